/*
 * Tests TListViewEx, a controller that attaches to a TListView. It sorts the list on a column
 * click and saves the sort mode and column widths in the registry. It also builds columns from a
 * text, renames on F2 through the TInputStrQuery dialog, and deletes on Delete or Shift+Delete
 * after a confirmation. It opens an item on Enter or double-click, selects all on Ctrl+A and moves
 * a sort mark image to the sorted column. TestList overrides the controller's hooks: it logs each
 * call in log and answers from its flags. The fixture fills a ListForm with three columns and four
 * rows before attaching the controller. Dialog answers are queued through Dialogs() before the key
 * or call that shows the dialog.
 */
#include <gtest/gtest.h>

#include <QHeaderView>

#include <QPixmap>
#include <functional>
#include <memory>

#include "DialogTestSupport.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InputStrQueryForm.h"
#include "ListTestSupport.h"
#include "ListViewEx.h"
#include "ListViewer.h"
#include "Registry.h"

namespace {

// The sort mode of each list is stored as an integer under this key, using the list's name as the
// value name; the column widths are stored as binary data under columnsKey.
const char* const sortKey = "\\Software\\Harbeck\\Common\\ListView\\SortMode";
const char* const columnsKey = "\\Software\\Harbeck\\Common\\ListView\\Columns";

// A list that records what the controller asks of it.
class TestList : public TListViewEx {
public:
    explicit TestList(TListView* view) : TListViewEx(view, "メール") {}
    std::vector<std::string> log;
    bool allowEnter = true;
    bool allowRename = true;
    bool allowDelete = true;
    std::vector<std::string> refused;  // captions IsAllowItemCaption refuses
    std::function<void()> onChange;

    // The controller calls this on list changes, so onChange lets a test act while a change is
    // still running.
    void ListViewChange(TObject*, TListItem*, TItemChange) override {
        if (onChange) onChange();
    }
    bool IsAllowEnter(TListItem*) override { return allowEnter; }
    void EnterItem(TListItem* item) override { log.push_back("enter " + item->Caption.std()); }
    bool IsAllowRename(TListItem*) override { return allowRename; }
    bool IsAllowItemCaption(const AnsiString& text) override {
        log.push_back("check " + text.std());
        for (const std::string& r : refused)
            if (r == text.std()) return false;
        return true;
    }
    void RenameItem(TListItem* item, const AnsiString& text) override {
        log.push_back("rename " + item->Caption.std() + " -> " + text.std());
    }
    bool IsAllowDelete(TListItem* item) override {
        log.push_back("allow delete " + item->Caption.std());
        return allowDelete;
    }
    void DeleteItem(TListItem* item, bool complete) override {
        log.push_back("delete " + item->Caption.std() + (complete ? " completely" : ""));
    }
    void DeletedItems() override { log.push_back("deleted"); }
};

class ListViewExTest : public ::testing::Test {
protected:
    // Rows are added before the controller attaches; the controller then sets the view's handlers,
    // which are checked once it is destroyed.
    ListViewExTest() {
        f = std::make_unique<ListForm>();
        fill(*f);
        list = std::make_unique<TestList>(f->list);
    }
    // Columns and four rows; 鈴木 has no remark.
    static void fill(ListForm& form) {
        form.list->Columns->Clear();
        for (const char* c : {"名前", "アドレス", "備考"}) form.list->Columns->Add()->Caption = c;
        form.add("田中", {"tanaka@example.jp", "b"});
        form.add("佐藤", {"sato@example.jp", "c"});
        form.add("鈴木", {"suzuki@example.jp"});
        form.add("高橋", {"takahashi@example.jp", "a"});
    }
    TListView* lv() const { return f->list; }
    void writeSortMode(const char* name, int mode) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(sortKey, true));
        reg.WriteInteger(name, mode);
    }
    void writeWidths(const char* name, std::vector<int> widths) {
        std::string bytes;
        for (int w : widths)
            for (int b = 0; b < 4; ++b) bytes += static_cast<char>((static_cast<unsigned>(w) >> (8 * b)) & 0xFF);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(columnsKey, true));
        reg.WriteBinaryData(name, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Answers the next new-caption dialog: checks it, types the text, OK.
    void answerRename(const char* text) {
        // The callback records the edit's first text and "caption|label" for later checks, then
        // types the answer and presses Enter.
        Dialogs().AnswerModal([this, text](TForm* form) {
            auto* dlg = static_cast<TInputStrQuery*>(form);
            shownTexts.push_back(dlg->Edit->Text.std());
            captions.push_back(dlg->Caption.std() + "|" + dlg->LabelComment->Caption.std());
            dlg->Edit->Text = text;
            PressEnter(dlg->Edit);
            return mrNone;
        });
    }

    RegistryFolder registry;
    std::unique_ptr<ListForm> f;
    std::unique_ptr<TestList> list;
    std::vector<std::string> shownTexts;
    std::vector<std::string> captions;
};

}  // namespace

TEST_F(ListViewExTest, AColumnClickSortsAndTheSortModeIsFoundAgainAfterARestart) {
    // With no stored mode, the default 0 is returned and the rows are sorted by caption in byte
    // order.
    EXPECT_EQ(list->LoadSortMode("KXTest", 0), 0);
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"高橋", "佐藤", "田中", "鈴木"}));
    // The remarks: the row without one sorts first.
    ClickHeader(lv(), 2);
    EXPECT_EQ(list->SortMode, 2);
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"鈴木", "高橋", "田中", "佐藤"}));
    list->SaveSortMode("KXTest");
    lv()->Columns->Items[1]->Width = 222;
    list->SaveColumnsWidth("KXTest");
    // The controller is released before the form whose list it refers to.
    list.reset();
    f.reset();

    // A new controller on a new list reads the same registry.
    ListForm again;
    fill(again);
    TestList second(again.list);
    second.LoadColumnsWidth("KXTest");
    EXPECT_EQ(again.list->Columns->Items[1]->Width, 222);
    // Loading the mode also re-sorts the new list, as the captions check shows.
    EXPECT_EQ(second.LoadSortMode("KXTest", 0), 2);
    EXPECT_EQ(again.captions(), (std::vector<std::string>{"鈴木", "高橋", "田中", "佐藤"}));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(sortKey, false));
    EXPECT_EQ(reg.ReadInteger("KXTest"), 2);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ListViewExTest, WithSortingDisabledAHeaderClickDoesNothing) {
    list->SortEnabled = false;
    // With sorting disabled, the default is still returned, but the rows keep their insertion
    // order.
    EXPECT_EQ(list->LoadSortMode("KXTest", 1), 1);
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"田中", "佐藤", "鈴木", "高橋"}));
    ClickHeader(lv(), 0);
    EXPECT_EQ(list->SortMode, 1);
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"田中", "佐藤", "鈴木", "高橋"}));
}

TEST_F(ListViewExTest, AStoredSortModeBeyondTheColumnsComparesEmptyTexts) {
    writeSortMode("KXTest", 9);
    // Column 9 does not exist, so every row compares as "" and the insertion order stays.
    EXPECT_EQ(list->LoadSortMode("KXTest", 0), 9);
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"田中", "佐藤", "鈴木", "高橋"}));
    // With no column at index 9, no column shows the mark.
    list->SetColumnSortImage(3);
    for (int i = 0; i < lv()->Columns->Count; ++i) EXPECT_EQ(lv()->Columns->Items[i]->ImageIndex, -1);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ListViewExTest, TheCompareRuleIsByteOrderOfTheColumnsText) {
    struct Case {
        const char* caption1;
        std::vector<const char*> subs1;
        const char* caption2;
        std::vector<const char*> subs2;
        int column;
        int expected;
    };
    const Case cases[] = {
        {"同じ", {}, "同じ", {}, 0, 0},
        {"b", {}, "a", {}, 0, 1},
        {"a", {}, "b", {}, 0, -1},
        {"ｱ", {}, "ア", {}, 0, 1},  // B1 against 83 41: bytes, not the reading
        {"x", {"1", "z"}, "y", {"1", "z"}, 2, 0},
        {"x", {"1", "a"}, "y", {"1", "b"}, 2, -1},
        {"x", {"1"}, "y", {"1", "b"}, 2, -1},  // a missing sub-item is ""
        {"x", {"1", "b"}, "y", {}, 2, 1},
        {"x", {}, "y", {}, 5, 0},
    };
    for (const Case& c : cases) {
        TListItem* a = f->add(c.caption1, c.subs1);
        TListItem* b = f->add(c.caption2, c.subs2);
        // The result is set to 99 first, so a comparison that left it unset would fail. Column 0
        // compares captions; column n compares sub-item n-1, and a missing one counts as "".
        int result = 99;
        list->ListViewCompare(lv(), a, b, c.column, result);
        EXPECT_EQ(result, c.expected) << c.caption1 << " " << c.caption2 << " column " << c.column;
    }
}

TEST_F(ListViewExTest, AFailedReadSaysReadAndTakesTheDefault) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(sortKey, true));
    // A string stored where an integer is read makes the read fail; the controller reports the
    // failure and uses the default 1.
    reg.WriteString("KXTest", "2");
    EXPECT_EQ(list->LoadSortMode("KXTest", 1), 1);
    // Sorted by the default column, the addresses.
    EXPECT_EQ(f->captions(), (std::vector<std::string>{"佐藤", "鈴木", "高橋", "田中"}));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TListViewEx::LoadSortMode データの読み込みに失敗");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));

    // A width record larger than the record is a failed read too.
    writeWidths("KXTest", std::vector<int>(31, 40));
    int before = lv()->Columns->Items[0]->Width;
    list->LoadColumnsWidth("KXTest");
    EXPECT_EQ(Dialogs().Last().text, "TListViewEx::LoadColumnsWidth データの読み込みに失敗");
    EXPECT_EQ(lv()->Columns->Items[0]->Width, before);
}

TEST_F(ListViewExTest, AFailedWriteIsReported) {
    // The registry folder cannot be made: a file stands in its way.
    winfs::WriteWholeFile(registry.path() + "/blocker", "x");
    ::setenv("CORVANE_REGISTRY_DIR", (registry.path() + "/blocker/registry").c_str(), 1);
    list->SortMode = 1;
    list->SaveSortMode("KXTest");
    list->SaveColumnsWidth("KXTest");
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"TListViewEx::SaveSortMode データの書き込みに失敗",
                                                      "TListViewEx::SaveColumnsWidth データの書き込みに失敗"}));
    for (const ShownMessageBox& box : Dialogs().Shown()) {
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.flags, UINT(MB_OK | MB_ICONINFORMATION));
    }
}

TEST_F(ListViewExTest, AWidthRecordSetsTheColumnsUpToItsEnd) {
    // The -1 ends the record: columns 0 and 1 take 100 and 120, columns 2 and 3 keep 70 and 71,
    // and the 300 is never used.
    writeWidths("KXTest", {100, 120, -1, 300});
    lv()->Columns->Add()->Caption = "四";
    lv()->Columns->Items[2]->Width = 70;
    lv()->Columns->Items[3]->Width = 71;
    list->LoadColumnsWidth("KXTest");
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i) widths.push_back(lv()->Columns->Items[i]->Width);
    EXPECT_EQ(widths, (std::vector<int>{100, 120, 70, 71}));

    // A list of one column takes only the first width.
    ListForm one;
    one.list->Columns->Add()->Caption = "名前";
    TestList oneList(one.list);
    oneList.LoadColumnsWidth("KXTest");
    EXPECT_EQ(one.list->Columns->Items[0]->Width, 100);
    // A list without a record stays as it is.
    oneList.LoadColumnsWidth("KXOther");
    EXPECT_EQ(one.list->Columns->Items[0]->Width, 100);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ListViewExTest, SavingWritesTheWidthsThenMinusOneIn120Bytes) {
    lv()->Columns->Items[0]->Width = 150;
    lv()->Columns->Items[1]->Width = 200;
    lv()->Columns->Items[2]->Width = 60;
    list->SaveColumnsWidth("KXTest");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(columnsKey, false));
    EXPECT_EQ(reg.GetDataType("KXTest"), rdBinary);
    // The record is always 120 bytes; only its first 16 are checked, holding the three widths set
    // above and then the -1 end mark.
    EXPECT_EQ(reg.GetDataSize("KXTest"), 120);
    unsigned char bytes[120];
    ASSERT_EQ(reg.ReadBinaryData("KXTest", bytes, 120), 120);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 16), Bytes("96 00 00 00 C8 00 00 00 3C 00 00 00 FF FF FF FF"));
}

TEST_F(ListViewExTest, TheColumnTextBuildsTheColumns) {
    // Columns are separated by "|" and each one is "caption,width". The width "abc" is not all
    // digits and 備考 has no width, so both columns fit their contents.
    list->SetColumns("名前,150|メールアドレス,abc|備考");
    ASSERT_EQ(lv()->Columns->Count, 3);
    EXPECT_EQ(lv()->Columns->Items[0]->Caption, "名前");
    EXPECT_EQ(lv()->Columns->Items[1]->Caption, "メールアドレス");
    EXPECT_EQ(lv()->Columns->Items[2]->Caption, "備考");
    EXPECT_EQ(lv()->Columns->Items[0]->Width, 150);
    // A width that is not all digits fits the column to its contents.
    for (int c : {1, 2}) {
        int width = lv()->Columns->Items[c]->Width;
        EXPECT_NE(width, 50) << c;
        f->view()->resizeColumnToContents(c);
        // Resizing to the contents again leaves the width as it is, so the column was already
        // fitted.
        EXPECT_EQ(lv()->Columns->Items[c]->Width, width) << c;
    }
    // A width too narrow for its Japanese caption grows to hold it whole;
    // one wide enough is kept.
    list->SetColumns("送信予定日時,20|件名,150");
    QHeaderView* header = f->view()->header();
    EXPECT_GT(lv()->Columns->Items[0]->Width, 20);
    // The too-narrow column takes the header's own size hint, which is wide enough for the whole
    // caption.
    EXPECT_EQ(lv()->Columns->Items[0]->Width, header->sectionSizeHint(0));
    EXPECT_EQ(lv()->Columns->Items[1]->Width, 150);
}

TEST_F(ListViewExTest, F2RenamesThroughTheDialogAndAsksAgainForAnUnchangedName) {
    lv()->Items->Item[1]->Selected = true;
    lv()->SetFocus();
    // The unchanged caption, then a refused one, then a new one.
    answerRename("佐藤");
    answerRename("斎藤");
    answerRename("加藤");
    list->refused = {"斎藤"};
    // First the unchanged name 佐藤 gives the "not changed" box and the dialog shows again with the
    // same text. Then 斎藤 is refused by IsAllowItemCaption with no box, and the dialog shows again
    // holding 斎藤. Last, 加藤 passes the check and is renamed. The unchanged name never reaches the
    // check.
    PressKey(lv(), Qt::Key_F2);
    EXPECT_EQ(Dialogs().ModalForms().size(), 3u);
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"佐藤", "佐藤", "斎藤"}));
    EXPECT_EQ(captions[0], "メールの名前の変更|新しいメールの名前を入力してください");
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"名前が変更されていません"}));
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(list->log, (std::vector<std::string>{"check 斎藤", "check 加藤", "rename 佐藤 -> 加藤"}));
    EXPECT_EQ(lv()->Items->Item[1]->Caption, "加藤");
}

TEST_F(ListViewExTest, CancellingTheRenameLeavesEverything) {
    lv()->Items->Item[0]->Selected = true;
    answerRename("田中");
    Dialogs().AnswerModal(mrCancel);
    list->RenameSelectedItem();
    // An unchanged name, then Cancel: two showings, one box, and no hook is called.
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"名前が変更されていません"}));
    EXPECT_TRUE(list->log.empty());
    EXPECT_EQ(lv()->Items->Item[0]->Caption, "田中");

    // Without a selection, or when renaming is refused, no dialog.
    list->allowRename = false;
    list->RenameSelectedItem();
    lv()->Selected = nullptr;
    list->allowRename = true;
    list->RenameSelectedItem();
    // Neither a refused rename nor a missing selection opens the dialog, so the count stays at
    // two.
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
}

TEST_F(ListViewExTest, DeleteAndShiftDeleteAskAndDeleteTheSelectionFromTheLast) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* question;
        const char* suffix;
    };
    const Case cases[] = {
        {Qt::NoModifier, "選択されたメールを削除します。宜しいですか？", ""},
        {Qt::ShiftModifier, "選択されたメールを完全に削除します。宜しいですか？", " completely"},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        ListForm form;
        fill(form);
        TestList ctl(form.list);
        form.list->MultiSelect = true;
        form.list->Items->Item[0]->Selected = true;
        form.list->Items->Item[2]->Selected = true;
        form.list->SetFocus();
        Dialogs().Answer(IDYES);
        PressKey(form.list, Qt::Key_Delete, c.modifiers);
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        EXPECT_EQ(Dialogs().Last().text, c.question);
        EXPECT_EQ(Dialogs().Last().caption, "削除確認");
        EXPECT_EQ(Dialogs().Last().flags, UINT(MB_YESNO | MB_ICONQUESTION));
        // IsAllowDelete is asked only for 田中, the first selected row. Rows are then deleted from
        // the last selected one, 鈴木, back to 田中, and DeletedItems is called once at the end.
        EXPECT_EQ(ctl.log, (std::vector<std::string>{"allow delete 田中", std::string("delete 鈴木") + c.suffix,
                                                     std::string("delete 田中") + c.suffix, "deleted"}));
        EXPECT_EQ(form.captions(), (std::vector<std::string>{"佐藤", "高橋"}));
        // Busy is cleared again once the deletion ends.
        EXPECT_FALSE(ctl.Busy);
    }
}

TEST_F(ListViewExTest, ADeletionAnsweredNoOrRefusedDeletesNothing) {
    lv()->Items->Item[3]->Selected = true;
    lv()->SetFocus();
    Dialogs().Answer(IDNO);
    PressKey(lv(), Qt::Key_Delete);
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
    list->allowDelete = false;
    PressKey(lv(), Qt::Key_Delete);
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
    // After the No answer the rows stay; with deletion refused no confirmation box is shown at
    // all.
    EXPECT_EQ(list->log, (std::vector<std::string>{"allow delete 高橋", "allow delete 高橋"}));
    EXPECT_EQ(lv()->Items->Count, 4);
}

TEST_F(ListViewExTest, CtrlASelectsAllAndKeysWaitMeanwhile) {
    lv()->MultiSelect = true;
    lv()->Items->Item[1]->Selected = true;
    lv()->SetFocus();
    int changes = 0;
    list->onChange = [&] {
        // A Delete pressed while the selection runs is ignored.
        if (changes++ == 0) {
            EXPECT_TRUE(list->Busy);
            PressKey(lv(), Qt::Key_Delete);
        }
    };
    // The text argument is the control character that Ctrl+A produces.
    PressKey(lv(), Qt::Key_A, Qt::ControlModifier, "\x01");
    EXPECT_EQ(lv()->SelCount, 4);
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(list->Busy);
    EXPECT_TRUE(Dialogs().Shown().empty());
    EXPECT_TRUE(list->log.empty());
}

TEST_F(ListViewExTest, EnterAndADoubleClickOpenTheSelectedItem) {
    lv()->Items->Item[1]->Selected = true;
    lv()->SetFocus();
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    // Enter opens the selected row 佐藤, and the double-click opens the row under it, 高橋.
    DoubleClickAt(f->view()->viewport(), f->cell(3));
    EXPECT_EQ(list->log, (std::vector<std::string>{"enter 佐藤", "enter 高橋"}));
    list->allowEnter = false;
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    // With Busy set, both Enter and the double-click are ignored even though entering is allowed,
    // so the log stays at two entries.
    list->Busy = true;
    list->allowEnter = true;
    DoubleClickAt(f->view()->viewport(), f->cell(0));
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(list->log.size(), 2u);
}

TEST_F(ListViewExTest, TheBaseAsksForItsOperationsToBeProvided) {
    TListViewEx base(lv(), "項目");
    lv()->Items->Item[0]->Selected = true;
    lv()->SetFocus();
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    PressKey(lv(), Qt::Key_Delete);
    Dialogs().AnswerModal(mrCancel);
    PressKey(lv(), Qt::Key_F2);
    // The base class's hooks each show a message asking for an override; the rename dialog still
    // appears once and is closed by the queued Cancel.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"TListViewEx::IsAllowEnter この関数を継承する必要があります。",
                                                      "TListViewEx::IsAllowDelete この関数を継承する必要があります。",
                                                      "TListViewEx::IsAllowRename この関数を継承する必要があります。"}));
    EXPECT_EQ(Dialogs().ModalForms().size(), 1u);
    bool allow = false;
    // The base ListViewEditing turns allow from false to true.
    base.ListViewEditing(lv(), lv()->Items->Item[0], allow);
    EXPECT_TRUE(allow);
    for (const ShownMessageBox& box : Dialogs().Shown()) {
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.flags, UINT(MB_OK | MB_ICONINFORMATION));
    }
}

TEST_F(ListViewExTest, SelectIndexSelectsFocusesAndShows) {
    // -1 and the out-of-range 4 both select, focus and show item 0; after the rows are cleared,
    // nothing is selected.
    list->SelectIndex(-1);
    EXPECT_EQ(lv()->Selected, lv()->Items->Item[0]);
    EXPECT_EQ(lv()->ItemFocused, lv()->Items->Item[0]);
    list->SelectIndex(4);
    EXPECT_EQ(lv()->Selected, lv()->Items->Item[0]);
    list->SelectIndex(2);
    EXPECT_EQ(lv()->Selected, lv()->Items->Item[2]);
    EXPECT_TRUE(lv()->Items->Item[2]->Focused);
    lv()->Items->Clear();
    list->SelectIndex(-1);
    EXPECT_EQ(lv()->Selected, nullptr);
}

TEST_F(ListViewExTest, TheSortMarkFollowsTheSortColumn) {
    // Called before any sort mode is set, it shows a message but still stores 4 as the image.
    list->SetColumnSortImage(4);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{
                  "TListViewEx::SetColumnSortImage\nSortModeが設定されていない状態で、この関数を呼び出さないでください。"}));
    EXPECT_EQ(list->SortImage, 4);
    // Setting a mode puts the image on that column only, and a header click moves it to the
    // clicked column.
    list->SetSortMode(1);
    EXPECT_EQ(lv()->Columns->Items[0]->ImageIndex, -1);
    EXPECT_EQ(lv()->Columns->Items[1]->ImageIndex, 4);
    ClickHeader(lv(), 2);
    EXPECT_EQ(lv()->Columns->Items[1]->ImageIndex, -1);
    EXPECT_EQ(lv()->Columns->Items[2]->ImageIndex, 4);
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
}

TEST_F(ListViewExTest, TheControllerLetsGoOfTheListWhenDeleted) {
    EXPECT_FALSE(lv()->HideSelection);
    EXPECT_EQ(list->SmallImages->Width, 16);
    EXPECT_EQ(list->LargeImages->Height, 32);
    auto* icons = new TImageList(f->form);
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    icons->Add(p);
    icons->Add(p);
    list->AddIcons(icons);
    EXPECT_EQ(list->SmallImages->Count, 2);
    lv()->SmallImages = list->SmallImages;
    list.reset();
    // Destroying the controller clears the view's image list and its key, change and compare
    // handlers, so the later Delete shows nothing.
    EXPECT_EQ(lv()->SmallImages, nullptr);
    EXPECT_FALSE(static_cast<bool>(lv()->OnKeyDown));
    EXPECT_FALSE(static_cast<bool>(lv()->OnChange));
    EXPECT_FALSE(static_cast<bool>(lv()->OnCompare));
    lv()->Items->Item[0]->Selected = true;
    lv()->SetFocus();
    PressKey(lv(), Qt::Key_Delete);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ListViewExTest, TheViewerFillsItselfAndOpensRenamesAndDeletesNothing) {
    list.reset();
    TListViewer viewer(lv(), "項目");
    TStringList lines;
    lines.Add("一\t二\t三");
    lines.Add("四");
    lines.Add("\t五");
    // Each line is split on the tab: the first field becomes the caption and the rest become
    // sub-items, so a leading tab gives an empty caption.
    viewer.SetRecords(&lines, "\t");
    ASSERT_EQ(lv()->Items->Count, 3);
    EXPECT_EQ(lv()->Items->Item[0]->Caption, "一");
    EXPECT_EQ(LinesOf(lv()->Items->Item[0]->SubItems), (std::vector<std::string>{"二", "三"}));
    EXPECT_EQ(lv()->Items->Item[1]->SubItems->Count, 0);
    EXPECT_EQ(lv()->Items->Item[2]->Caption, "");
    EXPECT_EQ(LinesOf(lv()->Items->Item[2]->SubItems), (std::vector<std::string>{"五"}));
    lv()->Items->Item[0]->Selected = true;
    lv()->SetFocus();
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    PressKey(lv(), Qt::Key_F2);
    PressKey(lv(), Qt::Key_Delete);
    // The viewer opens, renames and deletes nothing, and shows no box or dialog.
    EXPECT_TRUE(Dialogs().Shown().empty());
    EXPECT_TRUE(Dialogs().ModalForms().empty());
    EXPECT_EQ(lv()->Items->Count, 3);
}
