/*
 * Exercises the tree view wrapper: building and walking nodes, moving and deleting subtrees,
 * selection announcements with and without a delay, in-place editing, expanding, hit testing,
 * sorting, mouse clicks, drag and drop within and between trees, and node images. The fixture owns
 * one shown form with a 200 by 400 tree named TreeView1, and build() fills it with the outline A(B
 * C(D)) E, which Outline and FindNode read back by caption. Mouse input is sent as Qt events to
 * the tree's viewport at the centre of a node's text rectangle, so handlers run as they would for
 * a real user.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <string>
#include <vector>

#include <QPixmap>

#include "ExtCtrls.h"
#include "ImgList.h"
#include "FormsUI.h"
#include "TestSupport.h"
#include "TreeTestSupport.h"
#include "TreeViews.h"
#include "UiSupport.h"

namespace {

// Builds a QString from a UTF-16 literal, for comparison with the text the widget shows.
QString q(const char16_t* text) { return QString::fromStdU16String(text); }

class TreeViewTest : public ::testing::Test {
protected:
    TreeViewTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 300;
        form->ClientHeight = 400;
        tree = new TTreeView(form);
        // The drag test relies on this name, because the drop names the tree it came from.
        tree->Name = "TreeView1";
        tree->Parent = form;
        tree->SetBounds(0, 0, 200, 400);
        form->Show();
    }
    ~TreeViewTest() override { delete form; }

    // The outline lists sibling captions separated by spaces, with children in parentheses, as in
    // A(B C(D)) E.
    std::string outline() const { return Outline(tree->Items->GetFirstNode()); }
    // Looks a node up by its caption, and captions in these tests are unique.
    TTreeNode* node(const char* text) const { return FindNode(tree, text); }
    // Builds "A(B C(D)) E".
    void build() {
        TTreeNodes* items = tree->Items;
        // Add with a sibling appends at that sibling's level, so E becomes a top-level node after
        // A, while AddChild appends under the given parent.
        TTreeNode* a = items->Add(nullptr, "A");
        items->AddChild(a, "B");
        TTreeNode* c = items->AddChild(a, "C");
        items->AddChild(c, "D");
        items->Add(a, "E");
        // Both parents are expanded so every node has a visible row for the mouse helpers.
        a->Expanded = true;
        c->Expanded = true;
    }
    QWidget* viewport() const { return static_cast<QTreeWidget*>(tree->Widget())->viewport(); }
    // The middle of a node's row, in viewport coordinates.
    QPoint at(TTreeNode* n) const {
        // DisplayRect(true) is the text area in the tree widget's coordinates, and its centre is
        // mapped into the viewport, where mouse events are sent.
        TRect r = n->DisplayRect(true);
        return viewport()->mapFrom(tree->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* w = viewport();
        // button is the one whose state changed and buttons are those held after the event, which
        // is why a release passes NoButton.
        QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Press on one node, move in steps to another, release there.
    void dragNode(TTreeNode* from, TTreeNode* to) {
        // The first move of 12 pixels with the button held starts the drag before the mouse moves
        // on to the target.
        QPoint a = at(from), b = at(to);
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, a + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }

    TForm* form;
    TTreeView* tree;
};

}  // namespace

TEST_F(TreeViewTest, NodesCountInTreeOrder) {
    TTreeNodes* items = tree->Items;
    // E is added as A's sibling, C as A's child and B as A's first child, then 0 is inserted
    // before A, and first is added as the first top-level node.
    TTreeNode* a = items->Add(nullptr, "A");
    TTreeNode* e = items->Add(a, "E");
    TTreeNode* c = items->AddChild(a, "C");
    items->AddChildFirst(a, "B");
    items->AddChild(c, "D");
    items->Insert(a, "0");
    items->AddFirst(e, "first");
    EXPECT_EQ(outline(), "first 0 A(B C(D)) E");
    ASSERT_EQ(items->Count, 7);
    std::vector<std::string> byIndex, byWalk;
    for (int i = 0; i < items->Count; ++i) {
        // AbsoluteIndex equals the position in the flat, depth-first order that Item[] uses.
        EXPECT_EQ(items->Item[i]->AbsoluteIndex, i);
        byIndex.push_back(items->Item[i]->Text.std() + "/" + std::to_string(items->Item[i]->Level));
    }
    // GetNext walks the same depth-first order, each parent before its children.
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) byWalk.push_back(n->Text.std() + "/" + std::to_string(n->Level));
    EXPECT_EQ(byIndex, (std::vector<std::string>{"first/0", "0/0", "A/0", "B/1", "C/1", "D/2", "E/0"}));
    EXPECT_EQ(byWalk, byIndex);
    std::vector<std::string> back;
    // GetPrev walks backwards from the last node, E, reaching the deepest descendant before its
    // parent.
    for (TTreeNode* n = items->Item[6]; n; n = n->GetPrev()) back.push_back(n->Text.std());
    EXPECT_EQ(back, (std::vector<std::string>{"E", "D", "C", "B", "A", "0", "first"}));
    // Index is the position among siblings, so C is A's second child.
    EXPECT_EQ(c->Index, 1);
    EXPECT_EQ(c->Parent, a);
    EXPECT_EQ(a->Item[1], c);
    EXPECT_EQ(c->getPrevSibling()->Text, "B");
    EXPECT_TRUE(c->HasChildren);
    EXPECT_FALSE(e->HasChildren);
    // Item with an index equal to Count throws EListError.
    EXPECT_THROW(items->Item[7], EListError);
    // The bytes stay as given; the widget shows them converted.
    TTreeNode* j = items->Add(nullptr, "フォルダ");
    EXPECT_EQ(j->Text, "フォルダ");
    // The new node is the fifth top-level item in the widget, after first, 0, A and E.
    EXPECT_EQ(static_cast<QTreeWidget*>(tree->Widget())->topLevelItem(4)->text(0), q(u"フォルダ"));
}

TEST_F(TreeViewTest, MoveToPlacesTheSubtreeByMode) {
    struct Case {
        // mode decides where D goes relative to destination, and level is D's depth afterwards.
        TNodeAttachMode mode;
        const char* destination;
        const char* result;
        int level;
    };
    // D starts as C's child under A. naAdd on B makes it the last sibling at B's level, and
    // naAddFirst the first sibling. naAddChild makes it the last child of B, and naAddChildFirst
    // A's first child. naInsert puts it just before E, and naAdd with no destination appends it as
    // the last top-level node.
    const Case cases[] = {
        {naAdd, "B", "A(B C D) E", 1},
        {naAddFirst, "B", "A(D B C) E", 1},
        {naAddChild, "B", "A(B(D) C) E", 2},
        {naAddChildFirst, "A", "A(D B C) E", 1},
        {naInsert, "E", "A(B C) D E", 0},
        {naAdd, nullptr, "A(B C) E D", 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh tree, because the previous move changed it.
        tree->Items->Clear();
        build();
        node("D")->MoveTo(c.destination ? node(c.destination) : nullptr, c.mode);
        EXPECT_EQ(outline(), c.result) << c.mode;
        EXPECT_EQ(node("D")->Level, c.level) << c.mode;
    }
    // A subtree travels whole, keeps its expanded state and the selection,
    // and the move announces nothing.
    tree->Items->Clear();
    build();
    tree->Selected = node("D");
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    // C moves together with its child D and becomes E's first child.
    node("C")->MoveTo(node("E"), naAddChildFirst);
    EXPECT_EQ(outline(), "A(B) E(C(D))");
    EXPECT_TRUE(node("C")->Expanded);
    EXPECT_EQ(tree->Selected, node("D"));
    // D's AbsoluteIndex follows the new order A, B, E, C, D, which gives 4.
    EXPECT_EQ(node("D")->AbsoluteIndex, 4);
    EXPECT_EQ(changes, 0);
    // Into its own subtree: nothing happens.
    node("C")->MoveTo(node("D"), naAddChild);
    node("E")->MoveTo(node("D"), naInsert);
    EXPECT_EQ(outline(), "A(B) E(C(D))");
}

TEST_F(TreeViewTest, DeletingTheSelectedNodeSelectsTheNextAndAnnouncesIt) {
    build();
    std::vector<std::string> changes, deleted;
    tree->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n ? n->Text.std() : "-"); };
    tree->OnDeletion = [&](TObject*, TTreeNode* n) { deleted.push_back(n->Text.std()); };
    tree->Selected = node("B");
    // Selecting B announced it, so that entry is cleared and only the announcements caused by
    // deletions are counted.
    changes.clear();
    node("B")->Delete();  // next sibling
    // Selecting D from code announces D, the second expected entry.
    tree->Selected = node("D");
    node("C")->Delete();  // the selection was inside: the parent, A (C has no siblings left)
    // OnDeletion fires for each deleted node, children before their parent, so D is reported
    // before C.
    EXPECT_EQ(changes, (std::vector<std::string>{"C", "D", "A"}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"B", "D", "C"}));
    EXPECT_EQ(outline(), "A E");
    tree->Selected = node("E");
    changes.clear();
    tree->Items->Delete(node("E"));  // last top-level node: the previous sibling
    EXPECT_EQ(changes, std::vector<std::string>{"A"});
    // Clearing the tree leaves no selection and announces no change, so the count stays at 1.
    tree->Items->Clear();
    EXPECT_EQ(tree->Items->Count, 0);
    EXPECT_EQ(tree->Selected, nullptr);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(TreeViewTest, ChangeDelayAnnouncesABurstOnceWithTheLastNode) {
    // A manual clock drives the timers, and Advance moves it forward.
    ManualTimerHost clock;
    build();
    std::vector<std::string> changes;
    tree->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n->Text.std()); };
    // With a delay of 50, selection changes are held back and announced only after the delay has
    // passed since the last one.
    tree->ChangeDelay = 50;
    tree->SetFocus();
    tree->Selected = node("A");
    // Two Down keys move the selection from A to B and then to C, and only the last node, C, is
    // announced.
    PressKey(tree, Qt::Key_Down);
    PressKey(tree, Qt::Key_Down);
    EXPECT_EQ(tree->Selected, node("C"));
    // Nothing is announced at 49, and the 50th unit brings the single announcement.
    clock.Advance(49);
    EXPECT_TRUE(changes.empty());
    clock.Advance(1);
    EXPECT_EQ(changes, std::vector<std::string>{"C"});
    // A long wait brings nothing more, so the burst is announced only once.
    clock.Advance(500);
    EXPECT_EQ(changes.size(), 1u);
    // Without a delay every change is announced at once.
    tree->ChangeDelay = 0;
    PressKey(tree, Qt::Key_Down);
    EXPECT_EQ(changes, (std::vector<std::string>{"C", "D"}));
}

TEST_F(TreeViewTest, OnChangingRefusesTheUsersAndTheProgramsSelection) {
    build();
    tree->Selected = node("A");
    std::vector<std::string> asked;
    tree->OnChanging = [&](TObject*, TTreeNode* n, bool& allow) {
        asked.push_back(n->Text.std());
        // Every node but E may be selected.
        allow = n->Text != "E";
    };
    // A click on E asks OnChanging, and because it is refused, A stays selected.
    mouse(QEvent::MouseButtonPress, at(node("E")), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(node("E")), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tree->Selected, node("A"));
    // An assignment by the program is asked the same way and is refused too.
    tree->Selected = node("E");
    EXPECT_EQ(tree->Selected, node("A"));
    tree->Selected = node("B");
    EXPECT_EQ(tree->Selected, node("B"));
    // Each attempt asks once, passing the node about to be selected.
    EXPECT_EQ(asked, (std::vector<std::string>{"E", "E", "B"}));
}

TEST_F(TreeViewTest, InPlaceEditingAsksTellsAndTakesTheEditedText) {
    build();
    tree->Selected = node("B");
    std::vector<std::string> log;
    tree->OnEditing = [&](TObject*, TTreeNode* n, bool& allow) {
        log.push_back("editing " + n->Text.std());
        allow = n->Text != "A";
    };
    tree->OnEdited = [&](TObject*, TTreeNode* n, AnsiString& S) {
        log.push_back("edited " + n->Text.std() + " -> " + S.std());
        if (S == "bad") S = "good";
    };
    // OnEditing refuses A, so EditText returns false and no editor opens, although the refusal is
    // still logged.
    EXPECT_FALSE(node("A")->EditText());
    EXPECT_FALSE(tree->IsEditing());
    ASSERT_TRUE(node("B")->EditText());
    ASSERT_TRUE(tree->IsEditing());
    // The in-place editor starts with the node's caption.
    EXPECT_EQ(tree->InplaceEditor()->text(), "B");
    // The editor's keys reach OnKeyDown; Delete stays with the editor.
    std::vector<WORD> keys;
    tree->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { keys.push_back(Key); };
    // Delete erases the editor's text, so the typed letters replace B entirely.
    PressKey(tree, Qt::Key_Delete);
    TypeText(tree, "bad");
    PressKey(tree, Qt::Key_Return);
    EXPECT_FALSE(tree->IsEditing());
    // Return ends the edit, OnEdited turns bad into good, and the node takes that text.
    EXPECT_EQ(node("good"), tree->Items->Item[1]);
    // Typed letters arrive as their uppercase virtual-key codes, so b, a and d are reported as B,
    // A and D.
    EXPECT_EQ(keys, (std::vector<WORD>{VK_DELETE, 'B', 'A', 'D', VK_RETURN}));
    // Esc ends without OnEdited.
    ASSERT_TRUE(node("good")->EditText());
    TypeText(tree, "x");
    // Escape throws away the typed x and calls no OnEdited, so the log gains only the editing good
    // entry.
    PressKey(tree, Qt::Key_Escape);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(log, (std::vector<std::string>{"editing A", "editing B", "edited B -> bad", "editing good"}));
    EXPECT_EQ(tree->Items->Item[1]->Text, "good");
    // EndEdit(false) takes the text as Enter does; ReadOnly refuses editing
    // without asking.
    ASSERT_TRUE(node("E")->EditText());
    TypeText(tree, q(u"名前"));
    node("E")->EndEdit(false);
    EXPECT_EQ(log.back(), "edited E -> 名前");
    // E is Item[4] in the flat order A, B, C, D, E.
    EXPECT_EQ(tree->Items->Item[4]->Text, "名前");
    tree->ReadOnly = true;
    log.clear();
    EXPECT_FALSE(node("C")->EditText());
    EXPECT_TRUE(log.empty());
}

TEST_F(TreeViewTest, AClickElsewhereEndsTheEditWithItsText) {
    build();
    std::vector<std::string> log;
    tree->OnEdited = [&](TObject*, TTreeNode* n, AnsiString& S) { log.push_back(n->Text.std() + " -> " + S.std()); };
    tree->Selected = node("B");
    ASSERT_TRUE(node("B")->EditText());
    TypeText(tree, "b2");
    // A press on another node ends the edit first, committing b2 through OnEdited, and then
    // selects E.
    mouse(QEvent::MouseButtonPress, at(node("E")), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(node("E")), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(log, std::vector<std::string>{"B -> b2"});
    EXPECT_EQ(tree->Items->Item[1]->Text, "b2");
    EXPECT_EQ(tree->Selected, node("E"));
    // Deleting the node being edited cancels the edit.
    ASSERT_TRUE(node("E")->EditText());
    node("E")->Delete();
    EXPECT_FALSE(tree->IsEditing());
    // Because deleting E cancelled its edit, OnEdited was not called, and the log keeps its one
    // entry.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TreeViewTest, ExpandingAsksFirstForTheUserAndTheProgram) {
    build();
    // Collapse(true) collapses A and its descendants as well, so C is collapsed too.
    node("A")->Collapse(true);
    std::vector<std::string> log;
    // OnExpanding reads allow each time it runs, so the test can refuse expanding and later permit
    // it.
    bool allow = false;
    tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& a) {
        log.push_back("expanding " + n->Text.std());
        a = allow;
    };
    tree->OnExpanded = [&](TObject*, TTreeNode* n) { log.push_back("expanded " + n->Text.std()); };
    tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool&) { log.push_back("collapsing " + n->Text.std()); };
    // Expanding from code asks OnExpanding first, and because it is refused, A stays collapsed.
    node("A")->Expanded = true;
    EXPECT_FALSE(node("A")->Expanded);
    // The user's way: Right arrow on the selected node.
    tree->SetFocus();
    tree->Selected = node("A");
    PressKey(tree, Qt::Key_Right);
    EXPECT_FALSE(node("A")->Expanded);
    // The Qt item also stays collapsed, so the refusal reaches the widget and not only the
    // property.
    EXPECT_FALSE(static_cast<QTreeWidget*>(tree->Widget())->topLevelItem(0)->isExpanded());
    allow = true;
    PressKey(tree, Qt::Key_Right);
    EXPECT_TRUE(node("A")->Expanded);
    EXPECT_TRUE(node("B")->IsVisible);
    // D is under the collapsed C, so it is not visible even though A is expanded.
    EXPECT_FALSE(node("D")->IsVisible);
    // MakeVisible expands C, which asks OnExpanding and adds the expanding C and expanded C
    // entries.
    node("D")->MakeVisible();
    EXPECT_TRUE(node("D")->IsVisible);
    node("A")->Expanded = false;
    // A is asked about three times: once for the assignment from code and once for each Right
    // press, and only the last is allowed.
    EXPECT_EQ(log, (std::vector<std::string>{"expanding A", "expanding A", "expanding A", "expanded A", "expanding C",
                                             "expanded C", "collapsing A"}));
    // FullExpand expands every node that has children.
    tree->FullExpand();
    EXPECT_TRUE(node("A")->Expanded && node("C")->Expanded);
    // A leaf keeps the state it is given.
    node("E")->Expanded = true;
    EXPECT_TRUE(node("E")->Expanded);
}

TEST_F(TreeViewTest, GetNodeAtFindsTheRowUnderAPoint) {
    build();
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        // DisplayRect(false) covers the whole row, so a point 2 pixels in from its left edge at
        // mid-height hits that node.
        TRect r = node(name)->DisplayRect(false);
        EXPECT_EQ(tree->GetNodeAt(r.Left + 2, (r.Top + r.Bottom) / 2), node(name)) << name;
    }
    // There is no node below the last row, nor to the right of the 200-wide tree.
    EXPECT_EQ(tree->GetNodeAt(5, 390), nullptr);
    EXPECT_EQ(tree->GetNodeAt(500, 5), nullptr);
    // With five rows in a 400-high tree, the first row is the top item.
    EXPECT_EQ(tree->TopItem, node("A"));
}

TEST_F(TreeViewTest, SortingByCaption) {
    TTreeNodes* items = tree->Items;
    TTreeNode* r = items->Add(nullptr, "r");
    for (const char* s : {"b", "z", "A", "c"}) items->AddChild(r, s);
    // Item[1] is b, the first child of r, so y and x become b's children.
    items->AddChild(items->Item[1], "y");
    items->AddChild(items->Item[1], "x");
    tree->Selected = node("z");
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    // AlphaSort(false) leaves the children in their order, and with one top-level node nothing
    // moves.
    tree->AlphaSort(false);
    EXPECT_EQ(outline(), "r(b(y x) z A c)");
    // The default sort reaches every level and ignores case: A comes before b, and x before y.
    tree->AlphaSort();
    EXPECT_EQ(outline(), "r(A b(x y) c z)");
    EXPECT_EQ(tree->Selected, node("z"));
    // z stays selected, and its AbsoluteIndex follows the new order r, A, b, x, y, c, z.
    EXPECT_EQ(node("z")->AbsoluteIndex, 6);
    // Sorting announces no selection change.
    EXPECT_EQ(changes, 0);
    // Kept sorted as nodes come and get new captions.
    tree->SortType = stText;
    items->AddChild(r, "a2");
    node("c")->Text = "0";
    EXPECT_EQ(outline(), "r(0 A a2 b(x y) z)");
}

TEST_F(TreeViewTest, RightClickSelectsOnlyWhenAsked) {
    build();
    tree->Selected = node("A");
    std::vector<std::string> downs;
    tree->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int X, int Y) {
        // The press position is looked up with GetNodeAt, so the handler names the node under the
        // mouse.
        TTreeNode* n = tree->GetNodeAt(X, Y);
        downs.push_back(std::string(b == mbRight ? "right " : "left ") + (n ? n->Text.std() : "-"));
    };
    // Without RightClickSelect, a right click reports the press but leaves A selected.
    mouse(QEvent::MouseButtonPress, at(node("E")), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at(node("E")), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(tree->Selected, node("A"));
    // With RightClickSelect on, the same click selects E.
    tree->RightClickSelect = true;
    mouse(QEvent::MouseButtonPress, at(node("E")), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at(node("E")), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(tree->Selected, node("E"));
    EXPECT_EQ(downs, (std::vector<std::string>{"right E", "right E"}));
}

// A click (left or right, with or without the selected node's edit armed)
// on the blank part of the tree below the last node keeps the selected
// node and announces no change.
TEST_F(TreeViewTest, AClickOnTheBlankPartKeepsTheSelectedNode) {
    build();
    tree->Selected = node("C");
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    // A point 60 pixels below E's centre, where the assert confirms there is no item.
    const QPoint blank(5, at(node("E")).y() + 60);
    ASSERT_EQ(static_cast<QTreeWidget*>(tree->Widget())->itemAt(blank), nullptr);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        mouse(QEvent::MouseButtonPress, blank, b, b);
        mouse(QEvent::MouseButtonRelease, blank, b, Qt::NoButton);
        // Pending events are processed after each click, so anything the click queued is done
        // before the check.
        ProcessEvents();
        EXPECT_EQ(tree->Selected, node("C"));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeViewTest, AnAutomaticDragSelectsTheNodeAndDropsOnTheTarget) {
    build();
    // With dmAutomatic, a press followed by a mouse move starts a drag.
    tree->DragMode = dmAutomatic;
    std::vector<std::string> log;
    auto name = [&](int X, int Y) {
        TTreeNode* n = tree->GetNodeAt(X, Y);
        return n ? n->Text.std() : std::string("-");
    };
    // By the time OnStartDrag runs, the pressed node D is already selected.
    tree->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start " + tree->Selected->Text.std()); };
    tree->OnDragOver = [&](TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        EXPECT_EQ(Sender, tree);
        EXPECT_EQ(Source, tree);
        // Accept comes in true for the tree's own drag, and the left button is held throughout.
        EXPECT_TRUE(Accept);
        EXPECT_TRUE(MouseButtonDown(mbLeft));
        log.push_back((State == dsDragEnter ? "enter " : State == dsDragMove ? "over " : "leave ") + name(X, Y));
    };
    tree->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        EXPECT_EQ(Source, tree);
        log.push_back("drop " + name(X, Y));
    };
    tree->OnEndDrag = [&](TObject*, TObject* Target, int X, int Y) {
        log.push_back(std::string("end ") + (Target == tree ? "tree " : "none ") + name(X, Y));
    };
    // Expected order: OnStartDrag, then OnDragOver entering and moving, then OnDragDrop, with
    // OnEndDrag last. No leave event comes before a drop.
    dragNode(node("D"), node("B"));
    EXPECT_EQ(log, (std::vector<std::string>{"start D", "enter D", "over B", "drop B", "end tree B"}));
    EXPECT_FALSE(tree->Dragging());
    // The press ended with the drag: the view started no edit and no
    // rubber band, and a plain click selects again.
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(tree->Selected, node("D"));
    // A plain click after the drag selects E and adds no drag events to the log.
    mouse(QEvent::MouseButtonPress, at(node("E")), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(node("E")), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tree->Selected, node("E"));
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(TreeViewTest, ARefusedOrCancelledDragDropsNothing) {
    build();
    tree->DragMode = dmAutomatic;
    std::vector<std::string> log;
    tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState State, bool& Accept) {
        // Refusing every position turns the release into a cancel: the target gets a leave and no
        // drop, and OnEndDrag gets no target.
        Accept = false;
        if (State == dsDragLeave) log.push_back("leave");
    };
    tree->OnDragDrop = [&](TObject*, TObject*, int, int) { log.push_back("drop"); };
    tree->OnEndDrag = [&](TObject*, TObject* Target, int, int) { log.push_back(Target ? "end on target" : "end"); };
    dragNode(node("D"), node("B"));
    EXPECT_EQ(log, (std::vector<std::string>{"leave", "end"}));
    // A drag whose button-up was lost: the target sees the button up and
    // cancels; the late release does nothing.
    log.clear();
    tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState State, bool&) {
        if (State == dsDragLeave) {
            log.push_back("leave");
        } else if (!MouseButtonDown(mbLeft)) {
            log.push_back("button up");
            // EndDrag(false) called from inside OnDragOver cancels the drag once the button is no
            // longer held.
            tree->EndDrag(false);
        }
    };
    QPoint a = at(node("E")), b = at(node("A"));
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // A move of 12 pixels up with the button held starts the drag.
    mouse(QEvent::MouseMove, a - QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(tree->Dragging());
    // This move reports no button held, standing for a lost release, so the handler cancels the
    // drag.
    mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(tree->Dragging());
    // The late release finds no drag and adds nothing to the log.
    mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"button up", "leave", "end"}));
    // Esc cancels a running drag.
    log.clear();
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, a - QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    tree->SetFocus();
    // Escape on the focused tree cancels the drag, so the target sees a leave and OnEndDrag gets
    // no target.
    PressKey(tree, Qt::Key_Escape);
    EXPECT_FALSE(tree->Dragging());
    EXPECT_EQ(log, (std::vector<std::string>{"leave", "end"}));
}

TEST_F(TreeViewTest, ADragFromOneTreeOverAnotherNamesTheSource) {
    build();
    auto* other = new TTreeView(form);
    other->Name = "Other";
    other->Parent = form;
    other->SetBounds(200, 0, 100, 400);
    // other is a second tree placed to the right of the first, holding one node, X.
    TTreeNode* x = other->Items->Add(nullptr, "X");
    tree->DragMode = dmAutomatic;
    TObject* source = nullptr;
    std::string dropped;
    // Source in OnDragOver is the tree the drag came from.
    other->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool&) { source = Source; };
    other->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        TTreeNode* n = other->GetNodeAt(X, Y);
        dropped = static_cast<TComponent*>(Source)->Name.std() + " on " + (n ? n->Text.std() : "-");
    };
    TObject* target = nullptr;
    tree->OnEndDrag = [&](TObject*, TObject* Target, int, int) { target = Target; };
    // Into the other tree's row of X, in this tree's viewport coordinates.
    TRect r = x->DisplayRect(true);
    QPoint dest = viewport()->mapFromGlobal(
        other->Widget()->mapToGlobal(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
    QPoint a = at(node("B"));
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, a + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, dest, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, dest, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(source, tree);
    EXPECT_EQ(dropped, "TreeView1 on X");
    // The source's OnEndDrag gets the tree that accepted the drop as its target.
    EXPECT_EQ(target, other);
}

TEST_F(TreeViewTest, ANodeShowsItsImageAndItsSelectedImageWhenSelected) {
    auto* images = new TImageList(form);
    // Three solid 16 by 16 images: red at index 0, green at 1 and blue at 2.
    for (QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
        QPixmap p(16, 16);
        p.fill(QColor(colour));
        images->Add(p);
    }
    build();
    tree->Images = images;
    TTreeNode* b = node("B");
    // B shows image 0 normally and image 2 while it is selected.
    b->ImageIndex = 0;
    b->SelectedIndex = 2;
    auto shown = [&] {
        // B is the first child of the first top-level item, and the centre pixel of its icon is
        // read, with 0 meaning no icon.
        QIcon icon = static_cast<QTreeWidget*>(tree->Widget())->topLevelItem(0)->child(0)->icon(0);
        return icon.isNull() ? QRgb(0) : icon.pixmap(16, 16).toImage().pixel(8, 8);
    };
    EXPECT_EQ(shown(), qRgb(255, 0, 0));
    tree->Selected = b;
    EXPECT_EQ(shown(), qRgb(0, 0, 255));
    // Selecting another node brings B back to its normal image.
    tree->Selected = node("E");
    EXPECT_EQ(shown(), qRgb(255, 0, 0));
    // The tree lets go of an image list that goes.
    delete images;
    EXPECT_EQ(tree->Images, nullptr);
    EXPECT_EQ(shown(), QRgb(0));
}
