// TIDTVGroup: the rules of the group tree ("GTree.tv" and "GParams.dat" of
// the data folder). Every group is a node with a created identifier and
// the group's name as its caption (images 1 and 2); the root "S_KX" is a
// system node and holds no members. The data file keeps, per group, the
// value "AccountID": the account linked to the group.
//
// A group is deleted with the groups below it. Their member tables go
// only once the tree file without them has been written: a tree file that
// could not be written keeps the groups, and so their members.
#pragma once
#include "IDTreeView.h"

class TImageList;

class TIDTVGroup : public TIDTreeView {
public:
    // The base controller, a change delay of 300 ms, and the tree is
    // displayed at once.
    TIDTVGroup(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
               const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort);
    AnsiString ClassName() const override { return "TIDTVGroup"; }

    // A new group under the selected node (the root when none is
    // selected) through the group editor; its identifier, "" when
    // cancelled.
    AnsiString NewGroup();
    // The group editor on a group's name and account (a system node has
    // no properties).
    void GroupProperties(TTreeNode* Node);
    // The tree holds more than the root.
    bool HasGroups();
    // A value of a group's data section; "" for an address list.
    AnsiString GetGroupValue(const AnsiString& Recipients, const AnsiString& Name);
    bool IsGroupID(const AnsiString& Recipients);

    // The member tables of the groups deleted; see DeletedNode.
    void DeletedNodes(TStrings* IDs) override;
    // The tree file is written without the deleted groups, then their
    // member tables are deleted (each only when the file no longer holds
    // its group).
    void DeletedNode() override;
    void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) override;
    void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) override;
    void ChangeID(const AnsiString& ID) override;
    // F2: the rename dialog of the selected group.
    void EditSelectedNode() override;

    // The images of group trees: 0 the root, 1 a group, 2 a selected group.
    static TImageList* NewGroupImages(TComponent* Owner);

    TTreeView* GroupTreeView;
    const AnsiString RootID = "S_KX";

private:
    // Groups whose member tables go once the tree file is written.
    TStringList pendingTables_;
};
