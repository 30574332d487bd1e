// TLVMMemTagPrev: the member list of the tag preview. A new selection is
// told to the preview; Delete collects the selected rows and deletes their
// members, group by group, once the rows are gone.
#pragma once
#include <functional>

#include "UnitLVMMembers.h"

class TLVMMemTagPrev : public TLVMMembers {
public:
    TLVMMemTagPrev(TListView* AListView, const AnsiString& AItemName);
    ~TLVMMemTagPrev() override;
    AnsiString ClassName() const override { return "TLVMMemTagPrev"; }

    bool DeleteID(const AnsiString& ID, bool Complete) override;
    void DeletedItems() override;
    void ChangeID(const AnsiString& ID) override;

    TStringList* DeleteList;
    // The tag preview: told the selected row's group and member.
    std::function<void(const AnsiString& GroupID, int MemberID)> OnSelectMember;
};
