/*
 * Defers member deletion. DeleteID only records each identifier and lets its row go; DeletedItems,
 * after the rows are gone, deletes the recorded members with one DeleteMembers call per group.
 * ChangeID passes the selected row's group and member to OnSelectMember.
 */
#include "UnitLVMMemTagPrev.h"

#include "SysUtils.h"
#include "UnitMM.h"

TLVMMemTagPrev::TLVMMemTagPrev(TListView* AListView, const AnsiString& AItemName)
    : TLVMMembers(AListView, AItemName), DeleteList(new TStringList) {}

TLVMMemTagPrev::~TLVMMemTagPrev() { delete DeleteList; }

bool TLVMMemTagPrev::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    DeleteList->Add(ID);
    return true;
}

void TLVMMemTagPrev::DeletedItems() {
    TLVMMembers::DeletedItems();
    // One deletion per group, each with the members of that group.
    TStringList groups;
    for (int i = 0; i < DeleteList->Count; ++i) {
        AnsiString group;
        int member = -1;
        // Groups are kept in first-seen order: "G1,3", "G2,5", "G1,7" give G1 with 3 and 7, then
        // G2 with 5. Identifiers that do not split are skipped.
        if (SplitItemID(DeleteList->Strings[i], group, member) && groups.IndexOf(group) < 0) groups.Add(group);
    }
    for (int g = 0; g < groups.Count; ++g) {
        TStringList members;
        for (int i = 0; i < DeleteList->Count; ++i) {
            AnsiString group;
            int member = -1;
            if (SplitItemID(DeleteList->Strings[i], group, member) && group == groups.Strings[g])
                members.Add(IntToStr(member));
        }
        MemberManager->DeleteMembers(groups.Strings[g], &members);
    }
    // Cleared so the next deletion run starts empty.
    DeleteList->Clear();
}

void TLVMMemTagPrev::ChangeID(const AnsiString& ID) {
    AnsiString group;
    int member = -1;
    if (!SplitItemID(ID, group, member)) return;
    if (OnSelectMember) OnSelectMember(group, member);
}
