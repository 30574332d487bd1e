/*
 * Exercises TListView in report style over a QTreeView. It covers items, sub-items and columns
 * mirrored into the view's model, deletion and change notices, single and multiple selection,
 * sorting, in-place renaming, keys, hit tests, header clicks, column widths, images, drag and
 * drop, update batching and scrolling, and the NewReportList helper. ListViewTest builds a shown,
 * active form with a three-column list of four items. Its helpers read cells from the model, list
 * the captions in order and find a row's centre in viewport coordinates. Mouse input goes through
 * sendEvent, so each effect is in place before the next assertion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeView>
#include <stdexcept>

#include "FormsUI.h"
#include "ImgList.h"
#include "ListViews.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

// Model data are QStrings, so expected Japanese text is built from a UTF-16 literal rather than a
// narrow one.
QString q(const char16_t* text) { return QString::fromStdU16String(text); }

// button is the one that changed and buttons those held afterwards. The global position is derived
// from the widget so both positions agree.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// A press then a release at one point; the release holds no buttons.
void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, mods);
}

// A shown form with a report list of three columns and four items.
class ListViewTest : public ::testing::Test {
protected:
    // The third item gets only one sub-item, leaving its third column empty for the tests on short
    // rows. Making the window active and processing events lets focus and clicks behave as they
    // would on a real window.
    ListViewTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 500;
        form->ClientHeight = 300;
        list = new TListView(form);
        list->Name = "LVTest";
        list->Parent = form;
        list->SetBounds(10, 10, 420, 250);
        list->ViewStyle = vsReport;
        for (const char* caption : {"名前", "メールアドレス", "備考"}) list->Columns->Add()->Caption = caption;
        add("田中", {"tanaka@example.jp", "b"});
        add("佐藤", {"sato@example.jp", "a"});
        add("鈴木", {"suzuki@example.jp"});
        add("高橋", {"takahashi@example.jp", "c"});
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        ProcessEvents();
    }
    ~ListViewTest() override { delete form; }

    // Sub-items fill columns 1 onward in the order given.
    TListItem* add(const char* caption, std::vector<const char*> subs) {
        TListItem* item = list->Items->Add();
        item->Caption = caption;
        for (const char* s : subs) item->SubItems->Add(s);
        return item;
    }
    QTreeView* view() const { return list->View(); }
    // Reads the display text of a cell from the view's model rather than from the items.
    QString shown(int row, int col) const { return view()->model()->index(row, col).data().toString(); }
    std::vector<std::string> captions() const {
        std::vector<std::string> r;
        for (int i = 0; i < list->Items->Count; ++i) r.push_back(list->Items->Item[i]->Caption.std());
        return r;
    }
    // The centre of an item's row in the viewport (column col).
    QPoint cell(int row, int col = 0) const { return view()->visualRect(view()->model()->index(row, col)).center(); }

    TForm* form;
    TListView* list;
};

}  // namespace

// Assigning Text replaces all sub-items, split on CRLF, so p lands in column 1 and q in column 2.
// Insert(1) shifts the later items and their Index. With five items, Item[5] and Insert(7) are out
// of range and throw EListError.
TEST_F(ListViewTest, ItemsAndColumnsShowInTheView) {
    EXPECT_EQ(list->Items->Count, 4);
    EXPECT_EQ(list->Columns->Count, 3);
    EXPECT_EQ(view()->model()->columnCount(), 3);
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal).toString(), q(u"メールアドレス"));
    EXPECT_EQ(shown(0, 0), q(u"田中"));
    EXPECT_EQ(shown(1, 1), "sato@example.jp");
    // A row with fewer sub-items shows empty cells.
    EXPECT_EQ(shown(2, 2), "");
    EXPECT_TRUE(view()->header()->isVisible());

    list->Items->Item[2]->SubItems->Add("d");
    EXPECT_EQ(shown(2, 2), "d");
    list->Items->Item[0]->SubItems->Strings[0] = "x@example.jp";
    EXPECT_EQ(shown(0, 1), "x@example.jp");
    list->Items->Item[0]->SubItems->Text = "p\r\nq\r\n";
    EXPECT_EQ(shown(0, 2), "q");

    TListItem* inserted = list->Items->Insert(1);
    inserted->Caption = "伊藤";
    EXPECT_EQ(captions(), (std::vector<std::string>{"田中", "伊藤", "佐藤", "鈴木", "高橋"}));
    EXPECT_EQ(inserted->Index, 1);
    EXPECT_EQ(list->Items->Item[4]->Index, 4);
    EXPECT_EQ(list->Items->IndexOf(inserted), 1);
    EXPECT_EQ(inserted->ListView, list);
    EXPECT_THROW(list->Items->Item[5], EListError);
    EXPECT_THROW(list->Items->Insert(7), EListError);
}

// OnDeletion sees each item while its caption is still readable. Deleting Item[1] and then index 0
// logs the second and first names, and Clear reports the rest in list order.
TEST_F(ListViewTest, DeletingAndClearingTellOnDeletionFirst) {
    std::vector<std::string> deleted;
    list->OnDeletion = [&](TObject* sender, TListItem* item) {
        EXPECT_EQ(sender, list);
        deleted.push_back(item->Caption.std());
    };
    list->Items->Item[1]->Delete();
    list->Items->Delete(0);
    EXPECT_EQ(captions(), (std::vector<std::string>{"鈴木", "高橋"}));
    EXPECT_EQ(view()->model()->rowCount(), 2);
    list->Items->Clear();
    EXPECT_EQ(deleted, (std::vector<std::string>{"佐藤", "田中", "鈴木", "高橋"}));
    EXPECT_EQ(list->Items->Count, 0);
    EXPECT_EQ(view()->model()->rowCount(), 0);
}

// Setting an unchanged caption or image index reports nothing, and sub-item and Data changes never
// reach OnChange. Selecting logs a state change before the selection event. With single selection,
// the old item is unselected before the new one is selected.
TEST_F(ListViewTest, OnChangeTellsCaptionImageAndStateChangesOnly) {
    std::vector<std::string> log;
    list->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
        static const char* names[] = {"text", "image", "state"};
        log.push_back(item->Caption.std() + ":" + names[change]);
    };
    list->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
        log.push_back(item->Caption.std() + (selected ? ":selected" : ":unselected"));
    };
    TListItem* item = list->Items->Item[0];
    item->Caption = "田中";  // unchanged
    item->Caption = "田中一郎";
    item->ImageIndex = 2;
    item->ImageIndex = 2;
    item->SubItems->Add("z");
    int data = 0;
    item->Data = &data;
    EXPECT_EQ(log, (std::vector<std::string>{"田中一郎:text", "田中一郎:image"}));

    log.clear();
    item->Selected = true;
    EXPECT_EQ(log, (std::vector<std::string>{"田中一郎:state", "田中一郎:selected"}));
    // Single selection: selecting another item takes the selection away.
    log.clear();
    list->Items->Item[1]->Selected = true;
    EXPECT_EQ(log, (std::vector<std::string>{"田中一郎:state", "田中一郎:unselected", "佐藤:state", "佐藤:selected"}));
    EXPECT_FALSE(item->Selected);
    EXPECT_EQ(list->Selected, list->Items->Item[1]);

    // A click focuses and selects; the last word is the new item's.
    log.clear();
    // The click goes to the viewport at row 3's caption cell. The log may hold other entries, so
    // only the order of the two entries and the final one are checked.
    click(view()->viewport(), cell(3));
    EXPECT_EQ(list->Selected, list->Items->Item[3]);
    EXPECT_EQ(list->ItemFocused, list->Items->Item[3]);
    auto at = [&](const char* entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_LT(at("佐藤:unselected"), at("高橋:selected"));
    EXPECT_LT(at("高橋:selected"), static_cast<long>(log.size()));
    EXPECT_EQ(log.back(), "高橋:selected");

    // Deleting items announces no state changes.
    log.clear();
    list->Items->Delete(3);
    EXPECT_TRUE(log.empty());
}

// Selected reports the lowest selected index, not the first selected in time. GetNextItem searches
// from the item after start, or from the top when start is null, downward for sdAll and upward for
// sdAbove. An empty state set matches any item, so starting from Item[0] yields Item[1].
TEST_F(ListViewTest, MultiSelectionAndTheSearchForSelectedItems) {
    list->MultiSelect = true;
    EXPECT_EQ(list->Selected, nullptr);
    EXPECT_EQ(list->SelCount, 0);
    list->Items->Item[3]->Selected = true;
    list->Items->Item[1]->Selected = true;
    EXPECT_EQ(list->SelCount, 2);
    EXPECT_EQ(list->Selected, list->Items->Item[1]);
    TListItem* next = list->GetNextItem(nullptr, sdAll, TItemStates() << isSelected);
    EXPECT_EQ(next, list->Items->Item[1]);
    next = list->GetNextItem(next, sdAll, TItemStates() << isSelected);
    EXPECT_EQ(next, list->Items->Item[3]);
    EXPECT_EQ(list->GetNextItem(next, sdAll, TItemStates() << isSelected), nullptr);
    EXPECT_EQ(list->GetNextItem(list->Items->Item[3], sdAbove, TItemStates() << isSelected), list->Items->Item[1]);
    EXPECT_EQ(list->GetNextItem(list->Items->Item[0], sdAll, TItemStates()), list->Items->Item[1]);

    // Ctrl+click adds to the selection.
    click(view()->viewport(), cell(0), Qt::ControlModifier);
    // Ctrl+click adds row 0 and focuses it, making three selected.
    EXPECT_EQ(list->SelCount, 3);
    EXPECT_TRUE(list->Items->Item[0]->Focused);

    // Focusing an item does not select it.
    list->ItemFocused = list->Items->Item[2];
    EXPECT_TRUE(list->Items->Item[2]->Focused);
    EXPECT_FALSE(list->Items->Item[2]->Selected);
    EXPECT_EQ(list->GetNextItem(nullptr, sdAll, TItemStates() << isFocused), list->Items->Item[2]);

    // A column added later does not lose the selection.
    list->Columns->Add()->Caption = "追加";
    // Selected now gives Item[0], the lowest of the three, since row 0 joined the selection.
    EXPECT_EQ(list->SelCount, 3);
    EXPECT_TRUE(list->Items->Item[3]->Selected);
    EXPECT_EQ(list->Selected, list->Items->Item[0]);

    list->SelectAll();
    EXPECT_EQ(list->SelCount, 4);
    // Assigning nullptr clears every selection, not just the first.
    list->Selected = nullptr;
    EXPECT_EQ(list->SelCount, 0);
}

// OnCompare orders by the third column's text, and an item without that column compares as empty.
// So the item with a single sub-item goes first, then a, b, c. data reaches every call as 2.
// Selection and focus travel with the item, now at index 2, and the sort fires no OnChange.
TEST_F(ListViewTest, CustomSortUsesOnCompareAndKeepsTheSelectionWithItsItems) {
    list->MultiSelect = true;
    list->Items->Item[0]->Selected = true;  // 田中
    list->Items->Item[0]->Focused = true;
    std::vector<int> datas;
    list->OnCompare = [&](TObject* sender, TListItem* a, TListItem* b, int data, int& compare) {
        EXPECT_EQ(sender, list);
        datas.push_back(data);
        AnsiString x = a->SubItems->Count > 1 ? a->SubItems->Strings[1] : AnsiString("");
        AnsiString y = b->SubItems->Count > 1 ? b->SubItems->Strings[1] : AnsiString("");
        compare = CompareStr(x, y);
    };
    int changes = 0;
    list->OnChange = [&](TObject*, TListItem*, TItemChange) { ++changes; };
    EXPECT_TRUE(list->CustomSort(nullptr, 2));
    EXPECT_EQ(captions(), (std::vector<std::string>{"鈴木", "佐藤", "田中", "高橋"}));
    EXPECT_FALSE(datas.empty());
    for (int d : datas) EXPECT_EQ(d, 2);
    EXPECT_EQ(shown(2, 0), q(u"田中"));
    EXPECT_TRUE(list->Items->Item[2]->Selected);
    EXPECT_TRUE(list->Items->Item[2]->Focused);
    EXPECT_EQ(list->SelCount, 1);
    EXPECT_EQ(changes, 0);

    // A sort procedure of its own (Shift_JIS bytes, descending); a
    // comparison that throws leaves the order.
    list->CustomSort([](TListItem* a, TListItem* b, int) { return CompareStr(b->Caption, a->Caption); }, 0);
    EXPECT_EQ(captions(), (std::vector<std::string>{"鈴木", "田中", "佐藤", "高橋"}));
    // The exception propagates out of CustomSort to the caller.
    EXPECT_THROW(list->CustomSort([](TListItem*, TListItem*, int) -> int { throw std::runtime_error("x"); }, 0),
                 std::runtime_error);
    EXPECT_EQ(captions(), (std::vector<std::string>{"鈴木", "田中", "佐藤", "高橋"}));

    // AlphaSort without OnCompare: by caption.
    list->OnCompare = nullptr;
    list->Items->Item[0]->Caption = "b";
    list->Items->Item[1]->Caption = "a";
    list->Items->Item[2]->Caption = "c";
    list->Items->Item[3]->Caption = "B";
    // Captions are compared case-sensitively in byte order, so B comes before a.
    list->AlphaSort();
    EXPECT_EQ(captions(), (std::vector<std::string>{"B", "a", "b", "c"}));
}

// Setting SortType to stText sorts at once by Shift_JIS bytes, and a later caption change moves
// its item: 93 6E sorts after 93 63 and before 97 E9.
TEST_F(ListViewTest, SortTypeKeepsTheListSortedAsCaptionsChange) {
    // Shift_JIS byte order: 高 8D 82, 佐 8D B2, 田 93 63, 鈴 97 E9.
    list->SortType = stText;
    EXPECT_EQ(captions(), (std::vector<std::string>{"高橋", "佐藤", "田中", "鈴木"}));
    list->Items->Item[0]->Caption = "渡辺";  // 93 6E
    EXPECT_EQ(captions(), (std::vector<std::string>{"佐藤", "田中", "渡辺", "鈴木"}));
}

// The caption editor keeps the Alt rule: Alt with a key that no
// accelerator takes types nothing into it (Ctrl+Alt, AltGr on some
// keyboards, does); keys come through the window, as from the keyboard.
TEST_F(ListViewTest, TheCaptionEditorTypesNoAltKeys) {
    // Focus reaches the editor asynchronously, hence the wait. end(false) moves the cursor to the
    // end without selecting, so typed characters append rather than replace. Alt with letters,
    // digits and punctuation, with or without Shift, leaves the text unchanged, while Ctrl+Alt+@
    // types @.
    list->OnEditing = [](TObject*, TListItem*, bool& allowEdit) { allowEdit = true; };
    TListItem* item = list->Items->Item[1];
    ASSERT_TRUE(item->EditCaption());
    auto* editor = view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }, 5000));
    editor->end(false);
    UserChars(list, "memq2z.h", Qt::AltModifier);
    UserChars(list, "2c", Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->text(), q(u"佐藤"));
    UserChar(list, '@', Qt::ControlModifier | Qt::AltModifier);
    UserChars(list, "ab", Qt::NoModifier);
    EXPECT_EQ(editor->text(), q(u"佐藤@ab"));
    PressKey(list, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(item->Caption, "佐藤@ab");
}

// When refused, EditCaption returns false after asking OnEditing once. When allowed, a QLineEdit
// editor opens in the viewport. OnEdited receives the new text while the item still has its old
// caption, and whatever it leaves in s becomes the caption, here with a suffix appended.
TEST_F(ListViewTest, RenamingInPlaceAsksOnEditingAndOnEdited) {
    std::vector<std::string> log;
    bool allow = false;
    list->OnEditing = [&](TObject*, TListItem* item, bool& allowEdit) {
        log.push_back("editing " + item->Caption.std());
        allowEdit = allow;
    };
    list->OnEdited = [&](TObject*, TListItem* item, AnsiString& s) {
        log.push_back("edited " + item->Caption.std() + " -> " + s.std());
        s = s + "さん";
    };
    TListItem* item = list->Items->Item[1];
    EXPECT_FALSE(item->EditCaption());
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(log, (std::vector<std::string>{"editing 佐藤"}));
    log.clear();

    allow = true;
    ASSERT_TRUE(item->EditCaption());
    EXPECT_TRUE(list->IsEditing());
    auto* editor = view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), q(u"佐藤"));
    editor->setText(q(u"斎藤"));
    PressKey(list, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(item->Caption, "斎藤さん");
    EXPECT_EQ(log, (std::vector<std::string>{"editing 佐藤", "edited 佐藤 -> 斎藤"}));

    // Esc cancels without OnEdited.
    log.clear();
    ASSERT_TRUE(item->EditCaption());
    view()->viewport()->findChild<QLineEdit*>()->setText("x");
    PressKey(list, Qt::Key_Escape);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(item->Caption, "斎藤さん");
    EXPECT_EQ(log, (std::vector<std::string>{"editing 斎藤さん"}));

    // Read-only lists are not renamed.
    list->ReadOnly = true;
    log.clear();
    // ReadOnly refuses before OnEditing is asked, so the log stays empty.
    EXPECT_FALSE(item->EditCaption());
    EXPECT_TRUE(log.empty());
}

// Keys arrive as virtual-key codes: Delete 46, F2 113, A 65, Return 13. The flag records Shift or
// Ctrl.
TEST_F(ListViewTest, KeysReachOnKeyDownWithVirtualKeyCodes) {
    std::vector<std::pair<int, bool>> keys;
    list->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        keys.emplace_back(key, shift.Contains(ssShift) || shift.Contains(ssCtrl));
        if (key == VK_DELETE) key = 0;
    };
    list->SetFocus();
    PressKey(list, Qt::Key_Delete, Qt::ShiftModifier);
    PressKey(list, Qt::Key_F2);
    PressKey(list, Qt::Key_A, Qt::ControlModifier, "\x01");
    PressKey(list, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{{46, true}, {113, false}, {65, true}, {13, false}}));
}

// GetItemAt takes coordinates of the view widget, so column 2's viewport point is mapped into the
// view first. Without RowSelect that point hits nothing; with it, the whole row counts. The mouse
// sequence is the press, release, double-click, release that Qt gives for a real double click, and
// OnDblClick fires once.
TEST_F(ListViewTest, DoubleClickAndItemAtAPoint) {
    int dbl = 0;
    list->OnDblClick = [&](TObject*) { ++dbl; };
    TRect r = list->Items->Item[2]->DisplayRect(drBounds);
    EXPECT_EQ(list->GetItemAt(r.Left + 3, r.Top + r.Height() / 2), list->Items->Item[2]);
    EXPECT_EQ(list->GetItemAt(r.Left + 3, r.Bottom + 200), nullptr);
    // Without RowSelect only the caption's column finds the item.
    int x2 = view()->viewport()->mapTo(view(), cell(2, 2)).x();
    EXPECT_EQ(list->GetItemAt(x2, r.Top + 2), nullptr);
    list->RowSelect = true;
    EXPECT_EQ(list->GetItemAt(x2, r.Top + 2), list->Items->Item[2]);

    QPoint p = cell(2);
    sendMouse(view()->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view()->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    sendMouse(view()->viewport(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view()->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(list->Selected, list->Items->Item[2]);
}

// sectionPoint is the middle of a section in the header's viewport. Clicks report the column
// index; with ColumnClick off, the third click reports nothing.
TEST_F(ListViewTest, AClickOnAHeaderTellsTheColumn) {
    std::vector<int> clicked;
    list->OnColumnClick = [&](TObject*, TListColumn* column) { clicked.push_back(column->Index); };
    QHeaderView* header = view()->header();
    auto sectionPoint = [&](int i) {
        return QPoint(header->sectionViewportPosition(i) + header->sectionSize(i) / 2, header->height() / 2);
    };
    click(header->viewport(), sectionPoint(1));
    click(header->viewport(), sectionPoint(0));
    EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
    list->ColumnClick = false;
    click(header->viewport(), sectionPoint(2));
    EXPECT_EQ(clicked.size(), 2u);
}

// Columns start 50 wide. Width -1 fits the column to its contents, ending wider than the 10 set
// before. Deleting column 2 leaves column 1's index and fitted width alone. After Clear the view
// still shows one column, holding the captions.
TEST_F(ListViewTest, ColumnWidthsAndHeaders) {
    TListColumn* c = list->Columns->Items[1];
    EXPECT_EQ(list->Columns->Items[0]->Width, 50);
    c->Width = 120;
    EXPECT_EQ(c->Width, 120);
    EXPECT_EQ(view()->header()->sectionSize(1), 120);
    // -1 fits the column to what it shows.
    c->Width = 10;
    c->Width = -1;
    int fitted = c->Width;
    EXPECT_GT(fitted, 10);
    c->Alignment = taRightJustify;
    EXPECT_EQ(view()->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    list->Columns->Delete(2);
    EXPECT_EQ(list->Columns->Count, 2);
    EXPECT_EQ(view()->model()->columnCount(), 2);
    EXPECT_EQ(c->Index, 1);
    EXPECT_EQ(c->Width, fitted);
    list->Columns->Clear();
    EXPECT_EQ(list->Columns->Count, 0);
    // The captions stay visible in the one column left.
    EXPECT_EQ(shown(0, 0), q(u"田中"));
    EXPECT_THROW(list->Columns->Items[0], EListError);
}

// In report style the decoration comes from SmallImages, and only for items and columns that set
// ImageIndex. vsIcon looks to the large images, of which there are none here, and hides the header
// and the other columns; switching back shows them again. Deleting the image list clears
// SmallImages and the decorations.
TEST_F(ListViewTest, ImagesComeFromTheImageListOfTheStyle) {
    auto* small = new TImageList(form);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    small->Add(red);
    list->SmallImages = small;
    list->Items->Item[0]->ImageIndex = 0;
    list->Columns->Items[0]->ImageIndex = 0;
    EXPECT_FALSE(view()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(view()->model()->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(view()->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
    // The large-icon style shows the large images (none here).
    list->ViewStyle = vsIcon;
    EXPECT_TRUE(view()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(view()->header()->isVisible());
    EXPECT_TRUE(view()->isColumnHidden(1));
    list->ViewStyle = vsReport;
    EXPECT_FALSE(view()->isColumnHidden(1));
    // A deleted image list is let go of.
    delete small;
    EXPECT_EQ(list->SmallImages, nullptr);
    EXPECT_TRUE(view()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
}

// The target covers x 440 to 490 of the form's client area, so 460,100 falls inside it once mapped
// into the source viewport. With dmAutomatic, a press followed by moves with the button held
// starts a drag. The drop reads the source's Selected, which is the pressed row, and OnEndDrag is
// told the target.
TEST_F(ListViewTest, AnItemDraggedOntoAnotherControlIsDropped) {
    auto* target = new TListView(form);
    target->Name = "LVTarget";
    target->Parent = form;
    target->SetBounds(440, 10, 50, 250);
    target->ViewStyle = vsReport;
    list->DragMode = dmAutomatic;
    std::vector<std::string> log;
    list->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
    target->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
        if (state == dsDragEnter) log.push_back("enter " + static_cast<TListView*>(source)->Name.std());
        accept = true;
    };
    target->OnDragDrop = [&](TObject*, TObject* source, int, int) {
        TListView* from = static_cast<TListView*>(source);
        log.push_back("drop " + from->Selected->Caption.std());
    };
    list->OnEndDrag = [&](TObject*, TObject* t, int, int) { log.push_back(t == target ? "end target" : "end none"); };
    ProcessEvents();

    QWidget* vp = view()->viewport();
    QPoint from = cell(1);
    QPoint to = vp->mapFrom(form->ClientWidget(), QPoint(460, 100));
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "enter LVTest", "drop 佐藤", "end target"}));
}

// BeginUpdate turns off the view's updates until EndUpdate turns them back on. MakeVisible scrolls
// row 80 into view, moving TopItem, and a huge negative Scroll stops at the top.
TEST_F(ListViewTest, BeginUpdateHoldsThePaintingAndScrollingShowsItems) {
    list->Items->BeginUpdate();
    for (int i = 0; i < 100; ++i) list->Items->Add()->Caption = AnsiString(i);
    EXPECT_FALSE(view()->updatesEnabled());
    list->Items->EndUpdate();
    EXPECT_TRUE(view()->updatesEnabled());
    EXPECT_EQ(list->TopItem, list->Items->Item[0]);
    EXPECT_GT(list->VisibleRowCount, 3);
    EXPECT_LT(list->VisibleRowCount, 100);
    list->Items->Item[80]->MakeVisible(false);
    EXPECT_NE(list->TopItem, list->Items->Item[0]);
    list->Scroll(0, -100000);
    EXPECT_EQ(list->TopItem, list->Items->Item[0]);
}

// Without bounds the list fills its parent with alClient. With bounds it stands at the given left,
// top, width and height: 8 + 416 = 424 and 26 + 266 = 292. Each list comes in report style with
// row select and single selection. The false argument gives the renamable list; the others refuse
// to edit captions.
TEST(NewReportList, FillsItsParentOrStandsWhereItIsPlaced) {
    TForm form(nullptr);
    form.ClientWidth = 500;
    form.ClientHeight = 300;
    TListView* filling = NewReportList(&form, &form, "LVResult");
    TListView* renamable = NewReportList(&form, &form, "LVTemplates", false);
    TListView* placed = NewReportList(&form, &form, "LVAccounts", 8, 26, 416, 266);
    for (TListView* list : {filling, renamable, placed}) {
        EXPECT_EQ(list->Owner, &form) << list->Name.std();
        EXPECT_EQ(list->Parent, &form) << list->Name.std();
        EXPECT_EQ(list->ViewStyle, vsReport) << list->Name.std();
        EXPECT_TRUE(list->RowSelect) << list->Name.std();
        EXPECT_FALSE(list->MultiSelect) << list->Name.std();
        list->Columns->Add()->Caption = "名前";
        list->Items->Add()->Caption = "田中";
    }
    EXPECT_EQ(filling->Align, alClient);
    EXPECT_EQ(filling->GetBoundsRect(), TRect(0, 0, 500, 300));
    EXPECT_EQ(placed->Align, alNone);
    EXPECT_EQ(placed->GetBoundsRect(), TRect(8, 26, 424, 292));
    // Only the one that is not read-only lets its captions be renamed.
    form.Show();
    ProcessEvents();
    EXPECT_FALSE(filling->Items->Item[0]->EditCaption());
    EXPECT_FALSE(placed->Items->Item[0]->EditCaption());
    EXPECT_TRUE(renamable->Items->Item[0]->EditCaption());
}
