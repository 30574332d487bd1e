// TTreeViewEx: the controller attached to a tree view of a form. It takes
// over the tree view's events and turns them into hooks (virtual
// operations) for a subclass, and carries the three commands every tree
// of the suite offers: a new child node, a new caption for the selected
// node, and deleting the selected node with its subtree. It does not own
// the tree view.
//
// Keys: F2 starts the in-place edit of the selected node (a click on the
// selected node starts it too, when the node may be renamed), Delete deletes
// it (after a confirmation; not while an in-place edit runs), Esc is
// swallowed. Dragging a node onto another makes it the first child of
// that node.
//
// Hooks that every subclass must provide show, in their base versions, an
// information box naming the operation; the checks among them then refuse.
#pragma once
#include "DragDrop.h"
#include "TreeViews.h"

class TControlWatch;

class TTreeViewEx : public TObject {
public:
    // Takes over the tree view's OnChange, OnKeyDown, OnKeyPress,
    // OnEditing, OnEdited, OnDragOver, OnDragDrop and OnExpanding; drags
    // start automatically, the selection stays visible without the focus,
    // and selection changes arrive 50 ms late, once per burst.
    TTreeViewEx(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName);
    // Lets go of the tree view's events. A tree view deleted first leaves
    // TreeView nullptr, and the controller then touches it no more.
    ~TTreeViewEx() override;
    AnsiString ClassName() const override { return "TTreeViewEx"; }

    // Asks for the caption of a new child of the selected node (a top-level
    // node when none is selected) until the caption is accepted or the user
    // cancels; the new node has images 1 and 2 and is expanded. nullptr
    // when cancelled; Text holds the last caption typed.
    TTreeNode* CreateNewNode(AnsiString& Text);
    // Asks once for a new caption of the selected node; true when it changed.
    bool RenameSelectedNode();
    // Confirms and deletes the selected node with its subtree.
    bool DeleteSelectedNode();
    // Makes Node (with its subtree) the first child of Target; refuses the
    // node itself, the first node of the tree and a target below the node.
    bool MoveNode(TTreeNode* Node, TTreeNode* Target);
    // Whether Ancestor is a parent, grandparent... of Node.
    bool IsAncestorNode(TTreeNode* Ancestor, TTreeNode* Node);

    // ---- Hooks, in slot order ----
    virtual void TreeViewChange(TObject* Sender, TTreeNode* Node);
    virtual void TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    virtual void TreeViewKeyPress(TObject* Sender, char& Key);
    virtual void TreeViewEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit);
    virtual void TreeViewEdited(TObject* Sender, TTreeNode* Node, AnsiString& S);
    virtual void TreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void TreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y);
    virtual void TreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
    virtual bool IsAllowNodeText(const AnsiString& Text);
    virtual bool IsAllowEdit(TTreeNode* Node);
    // Whether the node may be renamed at all, asked without a word: a
    // click on the selected node starts no edit of one that may not.
    virtual bool IsEditableNode(TTreeNode* Node);
    // The dialog rename is about to set NewText (which the hook may
    // change); false cancels.
    virtual bool RenamingNode(TTreeNode* Node, AnsiString& NewText);
    virtual void RenamedNode(TTreeNode* Node, const AnsiString& NewText);
    virtual bool IsDeleteOK(TTreeNode* Node);
    virtual bool DeletingNode(TTreeNode* Node);
    // For each node of a subtree about to go: the descendants in tree
    // order, the node itself last.
    virtual void DeleteSubNode(TTreeNode* Node);
    virtual void DeletedNode();
    // A drag from another control (Source, nullptr when not a control).
    virtual bool IsDragOverAccept(TControl* Source, TTreeNode* Node);
    virtual void TreeViewDragDropEx(TControl* Source, TTreeNode* Target);
    virtual bool IsAllowMove(TTreeNode* Node, TTreeNode* Target);
    virtual void MoveNodeEx(TTreeNode* Node, TTreeNode* Target);
    virtual void EditSelectedNode();

    // Caption of the node when its in-place edit began.
    AnsiString EditingText;
    // What a node is called, and what it holds (may be empty).
    AnsiString KindName;
    AnsiString ContentKindName;
    // While true, selection changes go to TreeViewChange; an owner that
    // rebuilds the tree clears it meanwhile.
    bool Ready = false;
    TTreeView* TreeView;

protected:
    // The information box of a hook that a subclass must provide.
    void MustOverride(const char* operation);

private:
    void changed(TObject* Sender, TTreeNode* Node);
    TControlWatch* watch_;
    // Set while EditSelectedNode starts the in-place edit the user asked for.
    bool editAsked_ = false;
};
