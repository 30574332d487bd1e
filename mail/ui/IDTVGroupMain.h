// TIDTVGroupMain: the group tree of the group manager. Selecting a group
// shows its first page of members in the member list; selecting the root
// shows the start page in the member panel's place. Members dragged from
// the member list ("LVMembers") onto another group move there.
#pragma once
#include "IDTVGroup.h"

class TExchangePanel;
class TLVMMemMain;

class TIDTVGroupMain : public TIDTVGroup {
public:
    TIDTVGroupMain(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                   const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort,
                   TLVMMemMain* AMemberList, TExchangePanel* AStartPage);
    AnsiString ClassName() const override { return "TIDTVGroupMain"; }

    // Selects the group and shows its first page with the member selected
    // (-1: the first row). While a page is being filled, the fill is told
    // to stop and to show this group instead.
    void ShowMembers(const AnsiString& GroupID, int MemberID);

    void ChangeID(const AnsiString& ID) override;
    // Members are accepted over any group but the root.
    void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) override;
    // The member list's selected members move from the shown group to the
    // target group (not onto the group shown).
    void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) override;

    bool Busy = false;
    TLVMMemMain* MemberList;
    TExchangePanel* StartPage;
};
