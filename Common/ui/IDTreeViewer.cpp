/*
 * Makes a TIDTreeView display-only. The constructor sets the control to read-only with manual
 * dragging. Each key, editing, drag, move and delete hook is overridden with one that does nothing
 * or answers false, so no change of shape can start from the view. TreeViewChange and ChangeID are
 * not overridden here, so selection handling stays as TIDTreeView has it.
 */
#include "IDTreeViewer.h"

TIDTreeViewer::TIDTreeViewer(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                             const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort)
    : TIDTreeView(ATreeView, AKindName, AContentKindName, ATreeFileName, ADataFileName, ASort) {
    // The control itself then refuses in-place caption editing.
    TreeView->ReadOnly = true;
    // With manual dragging, no drag begins on its own when the mouse is pressed on a node.
    TreeView->DragMode = dmManual;
}

// Empty: the key is left as it came, and the base class's key handling does not run.
void TIDTreeViewer::TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Key;
    (void)Shift;
}

void TIDTreeViewer::TreeViewKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    (void)Key;
}

// AllowEdit keeps the value the control passed in; the read-only control does not start editing
// anyway.
void TIDTreeViewer::TreeViewEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit) {
    (void)Sender;
    (void)Node;
    (void)AllowEdit;
}

void TIDTreeViewer::TreeViewEdited(TObject* Sender, TTreeNode* Node, AnsiString& S) {
    (void)Sender;
    (void)Node;
    (void)S;
}

// Accept is left untouched, so nothing here widens what may be dropped.
void TIDTreeViewer::TreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                                     bool& Accept) {
    (void)Sender;
    (void)Source;
    (void)X;
    (void)Y;
    (void)State;
    (void)Accept;
}

void TIDTreeViewer::TreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y) {
    (void)Sender;
    (void)Source;
    (void)X;
    (void)Y;
}

void TIDTreeViewer::TreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion) {
    (void)Sender;
    (void)Node;
    (void)AllowExpansion;
}

void TIDTreeViewer::TreeViewDragDropEx(TControl* Source, TTreeNode* Target) {
    (void)Source;
    (void)Target;
}

void TIDTreeViewer::MoveNodeEx(TTreeNode* Node, TTreeNode* Target) {
    (void)Node;
    (void)Target;
}

void TIDTreeViewer::DeletedNodes(TStrings* IDs) { (void)IDs; }

void TIDTreeViewer::TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) {
    (void)SourceName;
    (void)ID;
    (void)Accept;
}

void TIDTreeViewer::MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID,
                               const AnsiString& TargetID) {
    (void)SourceName;
    (void)SelectedID;
    (void)TargetID;
}

bool TIDTreeViewer::RenamingNode(TTreeNode* Node, AnsiString& NewText) {
    (void)Node;
    (void)NewText;
    // False refuses every rename.
    return false;
}

bool TIDTreeViewer::IsAllowNodeText(const AnsiString& Text) {
    (void)Text;
    // No caption is accepted.
    return false;
}

bool TIDTreeViewer::IsAllowEdit(TTreeNode* Node) {
    (void)Node;
    // Every node is refused for editing.
    return false;
}

bool TIDTreeViewer::IsDeleteOK(TTreeNode* Node) {
    (void)Node;
    // Every node is refused for deletion.
    return false;
}

bool TIDTreeViewer::IsAllowMove(TTreeNode* Node, TTreeNode* Target) {
    (void)Node;
    (void)Target;
    // Every move is refused, whatever the target.
    return false;
}
