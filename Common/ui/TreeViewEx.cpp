/*
 * Attaches to an existing tree view and routes its events through virtual hooks. On top of these
 * hooks it implements the create, rename, delete and move commands. Selection changes pass through
 * changed, which uses Ready as a re-entrancy guard. The destructor clears Ready and detaches the
 * events, and the control watch nulls TreeView if the control goes first. Each command asks the
 * hooks for permission, acts on the tree, then tells the hooks what happened; the base versions of
 * required hooks show a reminder through MustOverride.
 */
#include "TreeViewEx.h"

#include "ControlWatch.h"
#include "Forms.h"
#include "InfoBox.h"
#include "InputStrQueryForm.h"

TTreeViewEx::TTreeViewEx(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName)
    : KindName(AKindName), ContentKindName(AContentKindName), TreeView(ATreeView),
      watch_(new TControlWatch(ATreeView, [this] { TreeView = nullptr; })) {
    TreeView->DragMode = dmAutomatic;
    TreeView->HideSelection = false;
    TreeView->ChangeDelay = 50;
    TreeView->OnChange = [this](TObject* Sender, TTreeNode* Node) { changed(Sender, Node); };
    TreeView->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { TreeViewKeyDown(Sender, Key, Shift); };
    TreeView->OnKeyPress = [this](TObject* Sender, char& Key) { TreeViewKeyPress(Sender, Key); };
    TreeView->OnEditing = [this](TObject* Sender, TTreeNode* Node, bool& AllowEdit) {
        TreeViewEditing(Sender, Node, AllowEdit);
    };
    TreeView->OnEdited = [this](TObject* Sender, TTreeNode* Node, AnsiString& S) { TreeViewEdited(Sender, Node, S); };
    TreeView->OnDragOver = [this](TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        TreeViewDragOver(Sender, Source, X, Y, State, Accept);
    };
    TreeView->OnDragDrop = [this](TObject* Sender, TObject* Source, int X, int Y) {
        TreeViewDragDrop(Sender, Source, X, Y);
    };
    TreeView->OnExpanding = [this](TObject* Sender, TTreeNode* Node, bool& AllowExpansion) {
        TreeViewExpanding(Sender, Node, AllowExpansion);
    };
    // Set last, so property changes made during set-up do not reach TreeViewChange.
    Ready = true;
}

TTreeViewEx::~TTreeViewEx() {
    // Cleared first so no further change is forwarded; the handlers are removed because their
    // lambdas capture this.
    Ready = false;
    if (TreeView) {
        TreeView->OnChange = nullptr;
        TreeView->OnKeyDown = nullptr;
        TreeView->OnKeyPress = nullptr;
        TreeView->OnEditing = nullptr;
        TreeView->OnEdited = nullptr;
        TreeView->OnDragOver = nullptr;
        TreeView->OnDragDrop = nullptr;
        TreeView->OnExpanding = nullptr;
    }
    delete watch_;
}

void TTreeViewEx::MustOverride(const char* operation) {
    InfoBox(AnsiString("TTreeViewEx::") + operation + " 継承先のクラスでこの関数をオーバーライドしてください");
}

// A change that TreeViewChange causes itself is not passed on again.
void TTreeViewEx::changed(TObject* Sender, TTreeNode* Node) {
    // An owner that cleared Ready also stops the call here. Ready is restored even when the hook
    // throws, and the exception passes on.
    if (!Ready) return;
    Ready = false;
    try {
        TreeViewChange(Sender, Node);
    } catch (...) {
        Ready = true;
        throw;
    }
    Ready = true;
}

// ---- Commands ----

TTreeNode* TTreeViewEx::CreateNewNode(AnsiString& Text) {
    auto* dialog = new TInputStrQuery(Application);
    bool accepted = false;
    // Loops until a caption passes IsAllowNodeText or the dialog is cancelled; a refused caption
    // stays in Text for the next round.
    while (dialog->Execute(KindName + "の新規作成", "新規に作成する" + KindName + "の名前を入力してください", Text, true,
                           true)) {
        if (IsAllowNodeText(Text)) {
            accepted = true;
            break;
        }
    }
    delete dialog;
    if (!accepted) return nullptr;
    TTreeNode* node = TreeView->Items->AddChild(TreeView->Selected, Text);
    node->ImageIndex = 1;
    node->SelectedIndex = 2;
    node->Expand(false);
    return node;
}

bool TTreeViewEx::RenameSelectedNode() {
    if (TreeView->IsEditing()) return false;
    TTreeNode* node = TreeView->Selected;
    if (!node || !IsAllowEdit(node)) return false;
    auto* dialog = new TInputStrQuery(Application);
    AnsiString text = node->Text;
    bool renamed = false;
    // Order: the dialog, then the caption check, then RenamingNode, which may still change the
    // text or refuse. Only after all three is the caption set and RenamedNode told.
    if (dialog->Execute(KindName + "名の入力", KindName + "名を入力してください", text, true, true) &&
        IsAllowNodeText(text) && RenamingNode(node, text)) {
        node->Text = text;
        RenamedNode(node, text);
        renamed = true;
    }
    delete dialog;
    return renamed;
}

bool TTreeViewEx::DeleteSelectedNode() {
    if (TreeView->IsEditing()) return false;
    TTreeNode* node = TreeView->Selected;
    if (!node || !IsDeleteOK(node)) return false;
    AnsiString extra;
    // The sentence about contents is added only when ContentKindName is not empty.
    if (!ContentKindName.IsEmpty())
        extra = KindName + "の削除と同時に" + KindName + "内の" + ContentKindName + "も削除されます。";
    AnsiString question =
        "選択された" + KindName + "とそれ以下にある" + KindName + "を削除します。\n" + extra + "\n宜しいですか？";
    if (Application->MessageBox(question.c_str(), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (!DeletingNode(node)) return false;
    TTreeNodes* items = TreeView->Items;
    // Descendants follow the node in absolute order, so the scan stops at the first node not below
    // it. Example: deleting the node at index 3, whose two children are at 4 and 5, calls
    // DeleteSubNode for 4, then 5, then 3.
    for (int i = node->AbsoluteIndex + 1; i < items->Count; ++i) {
        TTreeNode* n = items->Item[i];
        if (!IsAncestorNode(node, n)) break;
        DeleteSubNode(n);
    }
    DeleteSubNode(node);
    // Removes the whole subtree from the control in one call, after the hooks have seen every
    // node.
    node->Delete();
    DeletedNode();
    return true;
}

bool TTreeViewEx::MoveNode(TTreeNode* Node, TTreeNode* Target) {
    if (Node == Target) return false;
    if (Node->AbsoluteIndex == 0) {
        InfoBox("これはルートのため、移動できません");
        return false;
    }
    if (IsAncestorNode(Node, Target)) {
        InfoBox("移動元が移動先の親にあたるため、\n移動できません");
        return false;
    }
    Node->MoveTo(Target, naAddChildFirst);
    return true;
}

bool TTreeViewEx::IsAncestorNode(TTreeNode* Ancestor, TTreeNode* Node) {
    if (!Node) return false;
    // Walks up from Node's parent, so a node is not its own ancestor; a null Node gives false.
    for (TTreeNode* p = Node->Parent; p; p = p->Parent)
        if (p == Ancestor) return true;
    return false;
}

// ---- Hooks ----

void TTreeViewEx::TreeViewChange(TObject* Sender, TTreeNode* Node) {
    (void)Sender;
    (void)Node;
    InfoBox("TTreeViewEx::TreeViewChange この関数をオーバーライドしてください。");
}

void TTreeViewEx::TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // F2 goes through EditSelectedNode so that TreeViewEditing knows the edit was asked for.
    if (Key == VK_F2) {
        EditSelectedNode();
    } else if (Key == VK_ESCAPE) {
        // Key 0 keeps the tree view from acting on Esc.
        Key = 0;
    } else if (Key == VK_DELETE && !TreeView->IsEditing()) {
        DeleteSelectedNode();
        Key = 0;
    }
}

void TTreeViewEx::TreeViewKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // 27 is the Esc character; it is swallowed here as in TreeViewKeyDown.
    if (Key == 27) Key = 0;
}

void TTreeViewEx::TreeViewEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit) {
    (void)Sender;
    // Kept so TreeViewEdited can put the old caption back.
    EditingText = Node->Text;
    // Asked for, a refusal is told; a click on a node that may not be
    // renamed just starts nothing.
    AllowEdit = (editAsked_ || IsEditableNode(Node)) && IsAllowEdit(Node);
}

void TTreeViewEx::TreeViewEdited(TObject* Sender, TTreeNode* Node, AnsiString& S) {
    (void)Sender;
    if (IsAllowNodeText(S)) {
        RenamedNode(Node, S);
    } else {
        // Writing the old caption into S makes the control keep it, so a refused caption is
        // undone.
        S = EditingText;
    }
}

void TTreeViewEx::TreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    (void)Sender;
    (void)State;
    // A drag whose button-up was lost ends here.
    if (!MouseButtonDown(mbLeft)) {
        TreeView->EndDrag(false);
        return;
    }
    // Drags inside the tree are always accepted here; IsAllowMove and MoveNode decide at the drop.
    if (Source == TreeView) {
        Accept = true;
        return;
    }
    // Over empty space Accept is left as passed in; the hook gets a null Source when the source is
    // not a control.
    if (TTreeNode* node = TreeView->GetNodeAt(X, Y)) Accept = IsDragOverAccept(dynamic_cast<TControl*>(Source), node);
}

void TTreeViewEx::TreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y) {
    (void)Sender;
    TTreeNode* target = TreeView->GetNodeAt(X, Y);
    if (!target) return;
    if (Source == TreeView) {
        TTreeNode* node = TreeView->Selected;
        // IsAllowMove may refuse first, then MoveNode applies its own checks and moves the node;
        // only a completed move reaches MoveNodeEx.
        if (node && IsAllowMove(node, target) && MoveNode(node, target)) MoveNodeEx(node, target);
    } else {
        TreeViewDragDropEx(dynamic_cast<TControl*>(Source), target);
    }
}

void TTreeViewEx::TreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion) {
    (void)Sender;
    (void)Node;
    (void)AllowExpansion;
}

bool TTreeViewEx::IsAllowNodeText(const AnsiString& Text) {
    (void)Text;
    // The base check hooks show the reminder and refuse; RenamingNode's base shows it and allows.
    MustOverride("IsAllowNodeText");
    return false;
}

bool TTreeViewEx::IsAllowEdit(TTreeNode* Node) {
    (void)Node;
    MustOverride("IsAllowEdit");
    return false;
}

bool TTreeViewEx::IsEditableNode(TTreeNode* Node) {
    (void)Node;
    return true;
}

bool TTreeViewEx::RenamingNode(TTreeNode* Node, AnsiString& NewText) {
    (void)Node;
    (void)NewText;
    MustOverride("RenamingNode");
    return true;
}

void TTreeViewEx::RenamedNode(TTreeNode* Node, const AnsiString& NewText) {
    (void)Node;
    (void)NewText;
}

bool TTreeViewEx::IsDeleteOK(TTreeNode* Node) {
    (void)Node;
    MustOverride("IsDeleteOK");
    return false;
}

bool TTreeViewEx::DeletingNode(TTreeNode* Node) {
    (void)Node;
    MustOverride("DeletingNode");
    return false;
}

void TTreeViewEx::DeleteSubNode(TTreeNode* Node) { (void)Node; }

void TTreeViewEx::DeletedNode() { MustOverride("DeletedNode"); }

bool TTreeViewEx::IsDragOverAccept(TControl* Source, TTreeNode* Node) {
    (void)Source;
    (void)Node;
    MustOverride("IsDragOverAccept");
    return false;
}

void TTreeViewEx::TreeViewDragDropEx(TControl* Source, TTreeNode* Target) {
    (void)Source;
    (void)Target;
    MustOverride("TreeViewDragDropEx");
}

bool TTreeViewEx::IsAllowMove(TTreeNode* Node, TTreeNode* Target) {
    (void)Node;
    (void)Target;
    MustOverride("IsAllowMove");
    return false;
}

void TTreeViewEx::MoveNodeEx(TTreeNode* Node, TTreeNode* Target) {
    (void)Node;
    (void)Target;
    MustOverride("MoveNodeEx");
}

void TTreeViewEx::EditSelectedNode() {
    TTreeNode* node = TreeView->Selected;
    if (!node) return;
    // TreeViewEditing, raised when EditText starts the edit, reads this flag so it allows an edit
    // that IsEditableNode would block for a click.
    editAsked_ = true;
    // Cleared on every exit; any exception is rethrown.
    try {
        node->EditText();
    } catch (...) {
        editAsked_ = false;
        throw;
    }
    editAsked_ = false;
}
