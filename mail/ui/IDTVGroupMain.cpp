#include "IDTVGroupMain.h"

#include "ExchangePanelForm.h"
#include "UnitLVMMemMain.h"
#include "UnitMM.h"

TIDTVGroupMain::TIDTVGroupMain(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                               const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort,
                               TLVMMemMain* AMemberList, TExchangePanel* AStartPage)
    : TIDTVGroup(ATreeView, AKindName, AContentKindName, ATreeFileName, ADataFileName, ASort),
      MemberList(AMemberList), StartPage(AStartPage) {}

void TIDTVGroupMain::ShowMembers(const AnsiString& GroupID, int MemberID) {
    if (Busy) {
        MemberList->CancelFill();
        MemberList->RequestShow(GroupID, MemberID);
        return;
    }
    Busy = true;
    try {
        SelectID(GroupID);
        MemberList->ShowGroup(GroupID, MemberID);
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TIDTVGroupMain::ChangeID(const AnsiString& ID) {
    if (StartPage) {
        if (ID == RootID) StartPage->Exchange();
        else StartPage->Restore();
    }
    if (!ID.IsEmpty()) ShowMembers(ID, -1);
}

void TIDTVGroupMain::TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) {
    if (SourceName == "LVMembers") Accept = ID != RootID;
}

void TIDTVGroupMain::MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID,
                                const AnsiString& TargetID) {
    // Members dropped on their own group stay as they are: a move would
    // only give them new identifiers.
    if (SourceName != "LVMembers" || TargetID == SelectedID) return;
    TStringList keys;
    TStringList memberIDs;
    MemberList->GetSelectedIDs(&keys);
    if (keys.Count == 0) return;
    TMemberManager members;
    members.ExtractMemberIDs(&keys, &memberIDs);
    members.MoveMembers(&memberIDs, SelectedID, TargetID);
    // Shown again whether or not every member moved: the members moved
    // before a failure have left the group as well.
    ShowMembers(SelectedID, -1);
}
