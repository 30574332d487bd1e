/*
 * Deletes each row's member at once through MemberManager, taking group and member from the row's
 * identifier; an identifier that does not split keeps its row.
 */
#include "UnitLVMMemSearch.h"

#include "UnitMM.h"

TLVMMemSearch::TLVMMemSearch(TListView* AListView, const AnsiString& AItemName) : TLVMMembers(AListView, AItemName) {}

bool TLVMMemSearch::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    AnsiString group;
    int member = -1;
    if (!SplitItemID(ID, group, member)) return false;
    MemberManager->DeleteMember(group, member);
    return true;
}
