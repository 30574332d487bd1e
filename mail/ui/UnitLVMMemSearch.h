// TLVMMemSearch: the hit list of the member search. Delete deletes each
// selected member from its group at once.
#pragma once
#include "UnitLVMMembers.h"

class TLVMMemSearch : public TLVMMembers {
public:
    TLVMMemSearch(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TLVMMemSearch"; }

    bool DeleteID(const AnsiString& ID, bool Complete) override;
};
