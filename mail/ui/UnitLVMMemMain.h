// TLVMMemMain: the group manager's member list. Delete collects the
// selected rows and deletes their members in one go, then brings the
// paging up to date.
#pragma once
#include "UnitLVMMembers.h"

class TLVMMemMain : public TLVMMembers {
public:
    TLVMMemMain(TListView* AListView, const AnsiString& AItemName);
    ~TLVMMemMain() override;
    AnsiString ClassName() const override { return "TLVMMemMain"; }

    bool DeleteID(const AnsiString& ID, bool Complete) override;
    void DeletedItems() override;

    TStringList* DeleteList;
};
