// TIDTreeViewer: a read-only identifier tree (the help contents): the
// same files and identifier operations as TIDTreeView, but no editing, no
// keys of its own and no dragging. A subclass overrides ChangeID.
#pragma once
#include "IDTreeView.h"

class TIDTreeViewer : public TIDTreeView {
public:
    // The tree view becomes read-only, with manual dragging.
    TIDTreeViewer(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                  const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort);
    AnsiString ClassName() const override { return "TIDTreeViewer"; }

    void TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) override;
    void TreeViewKeyPress(TObject* Sender, char& Key) override;
    void TreeViewEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit) override;
    void TreeViewEdited(TObject* Sender, TTreeNode* Node, AnsiString& S) override;
    void TreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
    void TreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y) override;
    void TreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion) override;
    void TreeViewDragDropEx(TControl* Source, TTreeNode* Target) override;
    void MoveNodeEx(TTreeNode* Node, TTreeNode* Target) override;
    void DeletedNodes(TStrings* IDs) override;
    void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) override;
    void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) override;
    bool RenamingNode(TTreeNode* Node, AnsiString& NewText) override;
    bool IsAllowNodeText(const AnsiString& Text) override;
    bool IsAllowEdit(TTreeNode* Node) override;
    bool IsDeleteOK(TTreeNode* Node) override;
    bool IsAllowMove(TTreeNode* Node, TTreeNode* Target) override;
};
