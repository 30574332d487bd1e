/*
 * Tests the TTreeViewEx controller, which attaches to a TTreeView, installs its event handlers and
 * turns selection changes, renames, deletions and drags into calls to overridable hooks. The Probe
 * subclass writes one line into calls for each hook call and returns whatever its allow flags say.
 * Each test drives the tree with key presses, mouse drags or direct calls. It then compares the
 * recorded call order, the dialogs shown and the tree's outline. The fixture's second tree view is
 * used only as a foreign drag source, and the controller is destroyed before the form that owns
 * both trees.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FormsUI.h"
#include "InputStrQueryForm.h"
#include "QtText.h"
#include "TreeTestSupport.h"
#include "TreeViewEx.h"

namespace {

// A controller whose hooks record their calls and answer as told.
class Probe : public TTreeViewEx {
public:
    using TTreeViewEx::TTreeViewEx;
    // Each hook appends one line in the order it was called, and tests compare the whole vector,
    // so both a missing call and an extra call fail them.
    std::vector<std::string> calls;
    // Each flag is the return value of its hook; all start true so a test only flips the one it is
    // checking.
    bool allowText = true, allowEdit = true, allowRename = true, allowDelete = true, allowDeleting = true,
         allowMove = true, acceptDrag = true;
    // Runs inside TreeViewChange, letting a test change the selection while the controller is
    // still handling a change.
    std::function<void(TTreeNode*)> onChange;
    std::function<void(TTreeNode*)> onDeleteSub;

    void TreeViewChange(TObject*, TTreeNode* Node) override {
        calls.push_back("change " + Node->Text.std());
        if (onChange) onChange(Node);
    }
    bool IsAllowNodeText(const AnsiString& Text) override {
        calls.push_back("text " + Text.std());
        return allowText;
    }
    bool IsAllowEdit(TTreeNode* Node) override {
        calls.push_back("allow edit " + Node->Text.std());
        return allowEdit;
    }
    // Appends "!" so the tests can tell the adjusted text was the one applied: "Bee" becomes
    // "Bee!" on the node, and RenamedNode then reports "renamed Bee! Bee!".
    bool RenamingNode(TTreeNode* Node, AnsiString& NewText) override {
        calls.push_back("renaming " + Node->Text.std() + " " + NewText.std());
        NewText += "!";
        return allowRename;
    }
    void RenamedNode(TTreeNode* Node, const AnsiString& NewText) override {
        calls.push_back("renamed " + Node->Text.std() + " " + NewText.std());
    }
    bool IsDeleteOK(TTreeNode* Node) override {
        calls.push_back("delete ok " + Node->Text.std());
        return allowDelete;
    }
    bool DeletingNode(TTreeNode* Node) override {
        calls.push_back("deleting " + Node->Text.std());
        return allowDeleting;
    }
    void DeleteSubNode(TTreeNode* Node) override {
        // " gone" would mark a node already removed from the tree; the delete test expects no such
        // suffix, which proves the subtree is reported before removal.
        calls.push_back("sub " + Node->Text.std() + (TreeView->Items->Contains(Node) ? "" : " gone"));
        if (onDeleteSub) onDeleteSub(Node);
    }
    void DeletedNode() override { calls.push_back("deleted"); }
    bool IsDragOverAccept(TControl* Source, TTreeNode* Node) override {
        // A null source is logged as "?" so the line is still built.
        calls.push_back("over " + (Source ? Source->Name.std() : std::string("?")) + " " + Node->Text.std());
        return acceptDrag;
    }
    void TreeViewDragDropEx(TControl* Source, TTreeNode* Target) override {
        calls.push_back("drop " + (Source ? Source->Name.std() : std::string("?")) + " " + Target->Text.std());
    }
    bool IsAllowMove(TTreeNode* Node, TTreeNode* Target) override {
        calls.push_back("allow move " + Node->Text.std() + " " + Target->Text.std());
        return allowMove;
    }
    void MoveNodeEx(TTreeNode* Node, TTreeNode* Target) override {
        calls.push_back("moved " + Node->Text.std() + " " + Target->Text.std());
    }
    // Logs the request and then calls the base, so F2 still opens the in-place editor after the
    // log entry.
    void EditSelectedNode() override {
        calls.push_back("edit selected");
        TTreeViewEx::EditSelectedNode();
    }
};

class TreeViewExTest : public ::testing::Test {
protected:
    // The tree takes the left half and the drag source the right half of a shown form, so focus,
    // key events and node coordinates are real; the controller is attached last, to a tree that
    // already has its name and parent.
    TreeViewExTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 400;
        form->ClientHeight = 400;
        tree = new TTreeView(form);
        tree->Name = "TreeView1";
        tree->Parent = form;
        tree->SetBounds(0, 0, 200, 400);
        other = new TTreeView(form);
        other->Name = "ListSource";
        other->Parent = form;
        other->SetBounds(200, 0, 200, 400);
        form->Show();
        probe = std::make_unique<Probe>(tree, "フォルダ", "メール");
    }
    ~TreeViewExTest() override {
        // The controller goes first, while its tree still exists; the first test checks the
        // opposite order separately.
        probe.reset();
        delete form;
    }
    // "Root(A(B(C(D))) E)"
    void build() {
        TTreeNodes* items = tree->Items;
        TTreeNode* root = items->Add(nullptr, "Root");
        TTreeNode* a = items->AddChild(root, "A");
        TTreeNode* b = items->AddChild(a, "B");
        TTreeNode* c = items->AddChild(b, "C");
        items->AddChild(c, "D");
        items->AddChild(root, "E");
        // Every node is expanded so each has a visible row for dragging. Item indices are Root 0,
        // A 1, B 2, C 3, D 4, E 5.
        tree->FullExpand();
    }
    TTreeNode* node(const char* text) const { return FindNode(tree, text); }
    std::string outline() const { return Outline(tree->Items->GetFirstNode()); }
    // The next input dialog: its caption, comment and first text are noted,
    // then text is entered and Enter pressed (or Esc, with cancel).
    void answerInput(const char* text, bool cancel = false) {
        // Queues an answer for the next modal dialog. A failed cast ends it as cancelled.
        // Otherwise mrNone leaves the result to the Enter or Esc key pressed on the edit box.
        Dialogs().AnswerModal([this, text, cancel](TForm* f) {
            auto* dlg = dynamic_cast<TInputStrQuery*>(f);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return int(mrCancel);
            // Recorded before typing, so the third field shows the text the dialog opened with.
            seen.push_back(dlg->Caption.std() + "|" + dlg->LabelComment->Caption.std() + "|" + dlg->Edit->Text.std());
            if (cancel) {
                PressEsc(dlg->Edit);
            } else {
                dlg->Edit->Text = text;
                PressEnter(dlg->Edit);
            }
            return int(mrNone);
        });
    }

    TForm* form;
    TTreeView* tree;
    TTreeView* other;
    std::unique_ptr<Probe> probe;
    std::vector<std::string> seen;
};

}  // namespace

// Attaching sets DragMode, HideSelection and a 50 ms ChangeDelay and assigns all eight handlers;
// destroying the controller clears them again.
TEST_F(TreeViewExTest, TakesOverTheTreeViewAndLetsGoOfIt) {
    EXPECT_EQ(tree->DragMode, dmAutomatic);
    EXPECT_FALSE(tree->HideSelection);
    EXPECT_EQ(tree->ChangeDelay, 50);
    EXPECT_TRUE(probe->Ready);
    EXPECT_EQ(probe->TreeView, tree);
    EXPECT_EQ(probe->KindName, "フォルダ");
    EXPECT_EQ(probe->ContentKindName, "メール");
    for (bool assigned : {bool(tree->OnChange), bool(tree->OnKeyDown), bool(tree->OnKeyPress), bool(tree->OnEditing),
                          bool(tree->OnEdited), bool(tree->OnDragOver), bool(tree->OnDragDrop),
                          bool(tree->OnExpanding)})
        EXPECT_TRUE(assigned);
    probe.reset();
    EXPECT_FALSE(tree->OnChange);
    EXPECT_FALSE(tree->OnDragDrop);
    // A tree view that goes first leaves the controller without one.
    auto* t = new TTreeView(form);
    // The tree is deleted while its controller lives, and the controller's TreeView becomes null
    // rather than dangling.
    TTreeViewEx* ex = new Probe(t, "x", "");
    delete t;
    EXPECT_EQ(ex->TreeView, nullptr);
    delete ex;
}

TEST_F(TreeViewExTest, BaseHooksAskForAnOverride) {
    // The fixture's controller is removed so the base controller below is the only one attached to
    // the tree.
    probe.reset();
    build();
    TTreeViewEx base(tree, "フォルダ", "");
    TTreeNode* a = node("A");
    AnsiString s = "x";
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"IsAllowNodeText", [&] { EXPECT_FALSE(base.IsAllowNodeText("x")); }},
        {"IsAllowEdit", [&] { EXPECT_FALSE(base.IsAllowEdit(a)); }},
        {"RenamingNode", [&] { EXPECT_TRUE(base.RenamingNode(a, s)); }},
        {"IsDeleteOK", [&] { EXPECT_FALSE(base.IsDeleteOK(a)); }},
        {"DeletingNode", [&] { EXPECT_FALSE(base.DeletingNode(a)); }},
        {"DeletedNode", [&] { base.DeletedNode(); }},
        {"IsDragOverAccept", [&] { EXPECT_FALSE(base.IsDragOverAccept(other, a)); }},
        {"TreeViewDragDropEx", [&] { base.TreeViewDragDropEx(other, a); }},
        {"IsAllowMove", [&] { EXPECT_FALSE(base.IsAllowMove(a, a)); }},
        {"MoveNodeEx", [&] { base.MoveNodeEx(a, a); }},
    };
    // Clearing first ensures the single message counted belongs to this hook; each unoverridden
    // hook shows an information box naming itself.
    for (const Case& c : cases) {
        Dialogs().Clear();
        c.call();
        ASSERT_EQ(Dialogs().Count(), 1u) << c.name;
        EXPECT_EQ(Dialogs().Last().text, AnsiString("TTreeViewEx::") + c.name + " 継承先のクラスでこの関数をオーバーライドしてください");
        EXPECT_EQ(Dialogs().Last().caption, "");
        EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    }
    // The hooks that need no override stay quiet.
    Dialogs().Clear();
    base.RenamedNode(a, "x");
    base.DeleteSubNode(a);
    bool allow = true;
    base.TreeViewExpanding(tree, a, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // A selection change reaches the base TreeViewChange 50 ms later.
    ManualTimerHost clock;
    tree->Selected = a;
    EXPECT_EQ(Dialogs().Count(), 0u);
    clock.Advance(50);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TTreeViewEx::TreeViewChange この関数をオーバーライドしてください。");
}

// With ChangeDelay 0 a selection change reaches TreeViewChange at once. Selecting E from inside
// the handler for A moves the selection but produces no "change E".
TEST_F(TreeViewExTest, AChangeMadeWhileTreeViewChangeRunsIsNotPassedOn) {
    build();
    tree->ChangeDelay = 0;
    probe->onChange = [this](TTreeNode* n) {
        if (n->Text == "A") tree->Selected = node("E");
    };
    tree->Selected = node("A");
    EXPECT_EQ(tree->Selected, node("E"));
    EXPECT_EQ(probe->calls, std::vector<std::string>{"change A"});
    // An owner rebuilding the tree holds the changes back meanwhile.
    probe->Ready = false;
    tree->Selected = node("B");
    probe->Ready = true;
    tree->Selected = node("C");
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"change A", "change C"}));
}

TEST_F(TreeViewExTest, CreateNewNodeAsksUntilAcceptedOrCancelled) {
    build();
    // Nothing selected: a top-level node.
    answerInput("Top");
    AnsiString text;
    TTreeNode* n = probe->CreateNewNode(text);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Level, 0);
    EXPECT_EQ(text, "Top");
    EXPECT_EQ(seen, std::vector<std::string>{"フォルダの新規作成|新規に作成するフォルダの名前を入力してください|"});
    // Refused: shown again with the refused text; then accepted as the
    // last child of the selected node, with images 1 and 2, expanded.
    tree->Selected = node("A");
    probe->calls.clear();
    seen.clear();
    probe->allowText = false;
    // Two answers are queued in order: the first types "bad", and the second sees "bad" still in
    // the box on reopening, then allows the text and enters "New".
    answerInput("bad");
    Dialogs().AnswerModal([this](TForm* f) {
        auto* dlg = static_cast<TInputStrQuery*>(f);
        seen.push_back("again|" + dlg->Edit->Text.std());
        probe->allowText = true;
        dlg->Edit->Text = "New";
        PressEnter(dlg->Edit);
        return int(mrNone);
    });
    text = "";
    n = probe->CreateNewNode(text);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(seen.back(), "again|bad");
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"text bad", "text New"}));
    // New is the last child of the selected A; Top, from the first call, follows Root at the top
    // level.
    EXPECT_EQ(outline(), "Root(A(B(C(D)) New) E) Top");
    EXPECT_EQ(n->ImageIndex, 1);
    EXPECT_EQ(n->SelectedIndex, 2);
    EXPECT_TRUE(n->Expanded);
    // Refused, then cancelled: nothing.
    probe->allowText = false;
    answerInput("bad");
    answerInput("", true);
    text = "";
    EXPECT_EQ(probe->CreateNewNode(text), nullptr);
    // Six built nodes plus Top and New: the cancelled call added nothing. No queued answers
    // remain, so the dialog opened twice.
    EXPECT_EQ(tree->Items->Count, 8);
    EXPECT_EQ(Dialogs().PendingModalAnswers(), 0u);
}

TEST_F(TreeViewExTest, RenameSelectedNodeAsksOnceAndTellsTheSubclass) {
    build();
    // No answer is queued here; with nothing selected the command returns false without any
    // dialog.
    EXPECT_FALSE(probe->RenameSelectedNode());  // nothing selected
    tree->Selected = node("B");
    answerInput("Bee");
    EXPECT_TRUE(probe->RenameSelectedNode());
    EXPECT_EQ(seen, std::vector<std::string>{"フォルダ名の入力|フォルダ名を入力してください|B"});
    // The order is IsAllowEdit, text check, RenamingNode, then RenamedNode; by the last call the
    // node already carries the adjusted text "Bee!".
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"allow edit B", "text Bee", "renaming B Bee", "renamed Bee! Bee!"}));
    EXPECT_EQ(node("Bee!"), tree->Selected.Get());
    // A refused text ends the command: the dialog is not shown again.
    probe->calls.clear();
    probe->allowText = false;
    answerInput("x");
    answerInput("y");
    EXPECT_FALSE(probe->RenameSelectedNode());
    // One of the two answers is left, so a refused text ends the command after a single dialog.
    EXPECT_EQ(Dialogs().PendingModalAnswers(), 1u);
    Dialogs().Clear();
    // RenamingNode may cancel; IsAllowEdit may refuse before any dialog.
    probe->allowText = true;
    probe->allowRename = false;
    answerInput("z");
    EXPECT_FALSE(probe->RenameSelectedNode());
    EXPECT_EQ(node("Bee!"), tree->Selected.Get());
    probe->allowEdit = false;
    EXPECT_FALSE(probe->RenameSelectedNode());
    // Only the dialog answered with "z" opened after the clear; the refused IsAllowEdit opened
    // none.
    EXPECT_EQ(Dialogs().ModalForms().size(), 1u);
}

TEST_F(TreeViewExTest, DeleteKeyConfirmsAndReportsTheSubtreeBeforeRemovingIt) {
    build();
    tree->SetFocus();
    tree->Selected = node("A");
    // Queues the reply to the confirmation box. With No, only IsDeleteOK runs and all six nodes
    // remain.
    Dialogs().Answer(IDNO);
    PressKey(tree, Qt::Key_Delete);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              "選択されたフォルダとそれ以下にあるフォルダを削除します。\nフォルダの削除と同時にフォルダ内のメールも削除されます。\n宜しいですか？");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(probe->calls, std::vector<std::string>{"delete ok A"});
    EXPECT_EQ(tree->Items->Count, 6);
    // Yes: the descendants in tree order, then the node, all still in the
    // tree; then removal and DeletedNode.
    probe->calls.clear();
    Dialogs().Answer(IDYES);
    PressKey(tree, Qt::Key_Delete);
    // Descendants come in pre-order (B, C, D) and the node itself last, all while still in the
    // tree, then DeletedNode after removal.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"delete ok A", "deleting A", "sub B", "sub C", "sub D", "sub A",
                                                      "deleted"}));
    EXPECT_EQ(outline(), "Root(E)");
    // DeletingNode may still cancel.
    probe->calls.clear();
    probe->allowDeleting = false;
    tree->Selected = node("E");
    Dialogs().Answer(IDYES);
    // Called directly after a Yes: DeletingNode returning false stops the command after the
    // confirmation, and E stays.
    EXPECT_FALSE(probe->DeleteSelectedNode());
    EXPECT_EQ(outline(), "Root(E)");
    EXPECT_EQ(probe->calls.back(), "deleting E");
}

TEST_F(TreeViewExTest, WithoutAContentKindTheConfirmationHasAnEmptyMiddleLine) {
    probe.reset();
    probe = std::make_unique<Probe>(tree, "グループ", "");
    build();
    tree->Selected = node("E");
    Dialogs().Answer(IDNO);
    EXPECT_FALSE(probe->DeleteSelectedNode());
    // An empty ContentKindName leaves the middle line of the confirmation blank instead of
    // dropping it.
    EXPECT_EQ(Dialogs().Last().text, "選択されたグループとそれ以下にあるグループを削除します。\n\n宜しいですか？");
}

TEST_F(TreeViewExTest, ANodeRenamedInPlaceIsCheckedAndRestoredWhenRefused) {
    build();
    tree->SetFocus();
    tree->Selected = node("B");
    // F2 calls EditSelectedNode, which asks IsAllowEdit and opens the in-place editor; EditingText
    // keeps the text from before the edit.
    PressKey(tree, Qt::Key_F2);
    ASSERT_TRUE(tree->IsEditing());
    EXPECT_EQ(probe->EditingText, "B");
    // F2 again still asks for the edit; Delete stays with the edit box.
    PressKey(tree, Qt::Key_F2);
    PressKey(tree, Qt::Key_Delete);
    EXPECT_EQ(tree->InplaceEditor()->text(), "");
    EXPECT_EQ(Dialogs().Count(), 0u);
    TypeText(tree, "Bad");
    probe->allowText = false;
    PressKey(tree, Qt::Key_Return);
    EXPECT_FALSE(tree->IsEditing());
    // Refused text leaves B with its old caption at index 2.
    EXPECT_EQ(node("B"), tree->Items->Item[2]);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"edit selected", "allow edit B", "edit selected", "text Bad"}));
    // Accepted: RenamedNode hears the new caption.
    probe->calls.clear();
    probe->allowText = true;
    PressKey(tree, Qt::Key_F2);
    TypeText(tree, ToQString("ビー"));
    PressKey(tree, Qt::Key_Return);
    EXPECT_EQ(tree->Items->Item[2]->Text, "ビー");
    // Unlike RenameSelectedNode, an in-place rename calls RenamedNode while the node still shows
    // its old caption "B".
    EXPECT_EQ(probe->calls.back(), "renamed B ビー");
    // IsAllowEdit refuses: no edit box.
    probe->allowEdit = false;
    PressKey(tree, Qt::Key_F2);
    EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeViewExTest, DraggingANodeOntoItsGrandchildIsRefused) {
    build();
    // Dropping A on its grandchild C: IsAllowMove is asked first, then the ancestor check shows
    // its message and nothing moves; the dragged node stays selected.
    DragNode(node("A"), node("C"));
    EXPECT_EQ(tree->Selected, node("A"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "移動元が移動先の親にあたるため、\n移動できません");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(outline(), "Root(A(B(C(D))) E)");
    EXPECT_EQ(probe->calls, std::vector<std::string>{"allow move A C"});
    // Onto itself: nothing, not even a message. The root: its own message.
    Dialogs().Clear();
    probe->calls.clear();
    // Dropping a node on itself does nothing and shows no message. Dragging the root shows its own
    // message.
    DragNode(node("B"), node("B"));
    EXPECT_EQ(Dialogs().Count(), 0u);
    DragNode(node("Root"), node("E"));
    EXPECT_EQ(Dialogs().Last().text, "これはルートのため、移動できません");
    EXPECT_EQ(outline(), "Root(A(B(C(D))) E)");
    // A move: the first child of the target, then MoveNodeEx.
    probe->calls.clear();
    // A moved node becomes the first child of the target and keeps its subtree; B, moved after C,
    // is placed before it.
    DragNode(node("C"), node("E"));
    EXPECT_EQ(outline(), "Root(A(B) E(C(D)))");
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"allow move C E", "moved C E"}));
    DragNode(node("B"), node("E"));
    EXPECT_EQ(outline(), "Root(A E(B C(D)))");
    // IsAllowMove refuses: nothing moves.
    probe->allowMove = false;
    // With IsAllowMove refusing, D stays under C.
    DragNode(node("D"), node("A"));
    EXPECT_EQ(outline(), "Root(A E(B C(D)))");
}

TEST_F(TreeViewExTest, ADragFromAnotherControlAsksTheSubclass) {
    build();
    TTreeNode* item = other->Items->Add(nullptr, "mail");
    // The other control is the source now: drag from it onto this tree.
    other->DragMode = dmAutomatic;
    // A drag from another control asks IsDragOverAccept while over a node, then hands the drop to
    // TreeViewDragDropEx; both log the source's Name.
    DragNode(item, node("E"));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"over ListSource E", "drop ListSource E"}));
    // Refused over the node: no drop.
    probe->calls.clear();
    probe->acceptDrag = false;
    DragNode(item, node("E"));
    EXPECT_EQ(probe->calls, std::vector<std::string>{"over ListSource E"});
}

// A move with no button held ends the drag, so the later release drops nothing and no hook runs.
TEST_F(TreeViewExTest, ADragWhoseButtonUpWasLostEndsWithoutADrop) {
    build();
    QPoint a = NodeCentre(node("C"));
    QPoint b = NodeCentre(node("E"));
    TreeMouse(tree, QEvent::MouseButtonPress, a, Qt::LeftButton);
    TreeMouse(tree, QEvent::MouseMove, a + QPoint(12, 0), Qt::LeftButton);
    EXPECT_TRUE(tree->Dragging());
    TreeMouse(tree, QEvent::MouseMove, b, Qt::NoButton);
    EXPECT_FALSE(tree->Dragging());
    TreeMouse(tree, QEvent::MouseButtonRelease, b, Qt::NoButton);
    EXPECT_EQ(outline(), "Root(A(B(C(D))) E)");
    EXPECT_TRUE(probe->calls.empty());
}
