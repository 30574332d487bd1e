/*
 * Tests TIDListView, which ties string identifiers to the rows of a list view, through MailList, a
 * subclass that logs each hook call it receives. The fixture builds a two-column multi-select list
 * with three rows and drives it by key presses, clicks and direct calls, answering message boxes
 * and modal input forms in advance through Dialogs(). The tests cover lookups between rows and
 * identifiers, selection, the editing list that stops an item from being opened twice or deleted
 * while open, the delete run with its confirmation and DeletedIDs report, renaming, teardown of
 * the controller and the read-only TIDListViewer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DialogTestSupport.h"
#include "IDListView.h"
#include "IDListViewer.h"
#include "InputStrQueryForm.h"
#include "ListTestSupport.h"

namespace {

// A list of mails whose editor stays open until told otherwise.
class MailList : public TIDListView {
public:
    // The second argument is the item name used in the delete messages checked below.
    explicit MailList(TListView* view) : TIDListView(view, "メール") {}
    // Hook calls in order, as text such as "open F1,2" or "delete F1,3 completely".
    std::vector<std::string> log;
    bool keepOpen = true;  // EnterID keeps the identifier (an editor opened)
    // Identifiers for which DeleteID reports failure.
    std::vector<std::string> undeletable;

    void ChangeID(const AnsiString& id) override { changes.push_back(id.std()); }
    void EnterID(const AnsiString& id) override {
        log.push_back("open " + id.std());
        // With keepOpen false the base EnterID runs too, which
        // AnItemOpenInAnEditorIsNotOpenedTwice relies on to clear the editing record again.
        if (!keepOpen) TIDListView::EnterID(id);
    }
    bool DeleteID(const AnsiString& id, bool complete) override {
        // The complete flag is true for a Shift+Delete run and is logged as "completely".
        log.push_back("delete " + id.std() + (complete ? " completely" : ""));
        for (const std::string& u : undeletable)
            if (u == id.std()) return false;
        return true;
    }
    // Each call stores one batch, so the number of batches counts delete runs.
    void DeletedIDs(TStrings* ids) override { deleted.push_back(LinesOf(ids)); }
    // Allowing every rename lets F2 reach the input form.
    bool IsAllowRenameID(const AnsiString&) override { return true; }
    void RenameID(const AnsiString& id, const AnsiString& caption) override {
        log.push_back("rename " + id.std() + " " + caption.std());
    }

    std::vector<std::string> changes;
    std::vector<std::vector<std::string>> deleted;
};

class IDListViewTest : public ::testing::Test {
protected:
    IDListViewTest() {
        f.list->Columns->Add()->Caption = "件名";
        f.list->Columns->Add()->Caption = "日時";
        f.list->MultiSelect = true;
        list = std::make_unique<MailList>(f.list);
        TStringList subs;
        subs.Add("2008/01/15");
        // Two AddItem forms: one with an image index and sub items; the third row has no image,
        // which later shows as ImageIndex -1.
        list->AddItem("F1,1", 0, "会議", &subs);
        list->AddItem("F1,2", 1, "案内", nullptr);
        list->AddItem("F1,3", "報告", nullptr);
    }
    TListView* lv() { return f.list; }
    // Clears the selection, selects the given rows and focuses the list so key presses reach it.
    void select(std::vector<int> rows) {
        lv()->Selected = nullptr;
        for (int r : rows) lv()->Items->Item[r]->Selected = true;
        lv()->SetFocus();
    }

    ListForm f;
    std::unique_ptr<MailList> list;
};

}  // namespace

TEST_F(IDListViewTest, ItemsCarryTheirIdentifiers) {
    // The controller sets whole-row selection and keeps the selection visible when the list loses
    // focus.
    EXPECT_TRUE(lv()->RowSelect);
    EXPECT_FALSE(lv()->HideSelection);
    TListItem* first = lv()->Items->Item[0];
    EXPECT_EQ(list->GetItemID(first), "F1,1");
    EXPECT_EQ(first->Caption, "会議");
    EXPECT_EQ(first->ImageIndex, 0);
    EXPECT_EQ(LinesOf(first->SubItems), (std::vector<std::string>{"2008/01/15"}));
    EXPECT_EQ(lv()->Items->Item[2]->ImageIndex, -1);
    EXPECT_EQ(list->GetIDItem("F1,2"), lv()->Items->Item[1]);
    // An unknown identifier gives nullptr; with nothing selected the selected identifier is empty
    // and the index is -1.
    EXPECT_EQ(list->GetIDItem("F1,9"), nullptr);
    EXPECT_EQ(list->GetSelectedID(), "");
    EXPECT_EQ(list->GetSelectedIndex(), -1);

    TStringList subs;
    subs.Add("2008/02/01");
    subs.Add("済");
    // UpdateItem replaces the caption, image and the whole set of sub items of the row with that
    // identifier.
    list->UpdateItem("F1,2", 3, "案内（改）", &subs);
    EXPECT_EQ(lv()->Items->Item[1]->Caption, "案内（改）");
    EXPECT_EQ(lv()->Items->Item[1]->ImageIndex, 3);
    EXPECT_EQ(LinesOf(lv()->Items->Item[1]->SubItems), (std::vector<std::string>{"2008/02/01", "済"}));
    // An unknown identifier changes no row, and nullptr sub items clear the row's existing ones.
    list->UpdateItem("F9,9", 5, "無い", &subs);
    list->UpdateItem("F1,1", 0, "会議", nullptr);
    EXPECT_EQ(lv()->Items->Item[0]->SubItems->Count, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NE(lv()->Items->Item[i]->Caption, "無い");

    // An item without data has the identifier "", which selections skip.
    lv()->Items->Add()->Caption = "データなし";
    select({0, 2, 3});
    TStringList ids;
    ids.Add("old");
    // The stale entry is replaced and row 3 has no identifier, leaving F1,1 and F1,3; the
    // single-item getters report the first selected row.
    list->GetSelectedIDs(&ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"F1,1", "F1,3"}));
    EXPECT_EQ(list->GetSelectedID(), "F1,1");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->GetItemID(lv()->Items->Item[3]), "");
}

TEST_F(IDListViewTest, ChangesOfItemsWithAnIdentifierReachChangeID) {
    lv()->Items->Add()->Caption = "データなし";
    list->changes.clear();
    select({3});
    // Selecting a row without an identifier makes no ChangeID call.
    EXPECT_TRUE(list->changes.empty());
    // A click on row 1 reaches ChangeID with that row's identifier.
    ClickAt(f.view()->viewport(), f.cell(1));
    ASSERT_FALSE(list->changes.empty());
    EXPECT_EQ(list->changes.back(), "F1,2");
}

TEST_F(IDListViewTest, SelectIDAddsTheItemToTheSelectionAndFocusesIt) {
    select({0});
    // SelectID adds to the existing selection rather than replacing it: two rows end up selected
    // and the new one is focused.
    list->SelectID("F1,3");
    EXPECT_EQ(lv()->SelCount, 2);
    EXPECT_TRUE(lv()->Items->Item[2]->Focused);
    EXPECT_TRUE(lv()->Items->Item[2]->Selected);
    // Unknown and empty identifiers leave both selection and focus as they were.
    list->SelectID("F9,9");
    list->SelectID("");
    EXPECT_EQ(lv()->SelCount, 2);
    EXPECT_TRUE(lv()->Items->Item[2]->Focused);
}

TEST_F(IDListViewTest, AnItemOpenInAnEditorIsNotOpenedTwice) {
    list->TrackEditing = true;
    select({1});
    // Two Return presses and a double click all try to open row 1; with tracking on and the editor
    // kept open, only the first reaches EnterID.
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    DoubleClickAt(f.view()->viewport(), f.cell(1));
    EXPECT_EQ(list->log, (std::vector<std::string>{"open F1,2"}));
    EXPECT_TRUE(list->IsEditingID("F1,2"));
    EXPECT_TRUE(list->IsSelectedEditing());
    // The editor closed.
    list->RemoveEditingID("F1,2");
    // Once removed, the next Return opens the item again, making the second log entry.
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(list->log.size(), 2u);

    // The base EnterID takes the identifier out again (no editor stays).
    list->keepOpen = false;
    list->RemoveEditingID("F1,2");
    // Each Return now opens the item and the base EnterID drops the record, so both presses open
    // it and the log grows from 2 to 4 entries.
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(list->log.size(), 4u);
    EXPECT_FALSE(list->IsEditingID("F1,2"));

    // Without tracking nothing is recorded.
    list->TrackEditing = false;
    list->keepOpen = true;
    PressKey(lv(), Qt::Key_Return, Qt::NoModifier, "\r");
    // The item still opens, but EditingIDList stays empty.
    EXPECT_EQ(list->EditingIDList->Count, 0);
}

TEST_F(IDListViewTest, EditingIdentifiersAreKeptPerOccurrence) {
    list->AddEditingID("F1,1");
    list->AddEditingID("F1,1");
    list->AddEditingID("");
    list->AddEditingID("f1,1");
    // Four adds leave three entries; after one RemoveEditingID the upper-case identifier is gone
    // while the lower-case one remains, so matching respects letter case.
    EXPECT_EQ(list->EditingIDList->Count, 3);
    list->RemoveEditingID("F1,1");
    EXPECT_FALSE(list->IsEditingID("F1,1"));
    EXPECT_TRUE(list->IsEditingID("f1,1"));
    list->ClearEditingIDs();
    EXPECT_EQ(list->EditingIDList->Count, 0);
}

TEST_F(IDListViewTest, ASelectionWithAnItemBeingEditedIsNotDeleted) {
    list->AddEditingID("F1,3");
    select({0, 2});
    // One of the two selected rows is being edited, so the whole delete is refused with one
    // information message and no DeleteID call, and all three rows remain.
    PressKey(lv(), Qt::Key_Delete);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"選択されているメールを編集中のため、削除できません"}));
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(list->log.empty());
    EXPECT_EQ(lv()->Items->Count, 3);
}

TEST_F(IDListViewTest, TheDeletedIdentifiersGoToDeletedIDsOncePerRun) {
    list->undeletable = {"F1,2"};
    select({0, 1, 2});
    // The confirmation question is answered yes in advance.
    Dialogs().Answer(IDYES);
    // Shift+Delete asks about complete deletion and passes complete as true.
    PressKey(lv(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Dialogs().Last().text, "選択されたメールを完全に削除します。宜しいですか？");
    // Rows are deleted from last to first: F1,3, then F1,2, then F1,1.
    EXPECT_EQ(list->log,
              (std::vector<std::string>{"delete F1,3 completely", "delete F1,2 completely", "delete F1,1 completely"}));
    ASSERT_EQ(list->deleted.size(), 1u);
    // DeletedIDs is called once for the run with only the identifiers DeleteID accepted, in
    // deletion order, and DeletedIDList is empty again afterwards.
    EXPECT_EQ(list->deleted[0], (std::vector<std::string>{"F1,3", "F1,1"}));
    EXPECT_EQ(list->DeletedIDList->Count, 0);
    // The refused item leaves the view as well.
    EXPECT_EQ(lv()->Items->Count, 0);

    // A run that deletes nothing still reports, with an empty list.
    list->AddItem("F2,1", 0, "次", nullptr);
    list->undeletable = {"F2,1"};
    select({0});
    Dialogs().Answer(IDYES);
    // Plain Delete: F2,1 is refused, yet DeletedIDs is still called, with an empty list.
    PressKey(lv(), Qt::Key_Delete);
    ASSERT_EQ(list->deleted.size(), 2u);
    EXPECT_TRUE(list->deleted[1].empty());
}

TEST_F(IDListViewTest, RenamingGoesThroughTheIdentifier) {
    select({0});
    // The callback fills the input form and presses Enter in it.
    Dialogs().AnswerModal([](TForm* form) {
        auto* dlg = static_cast<TInputStrQuery*>(form);
        dlg->Edit->Text = "定例会議";
        PressEnter(dlg->Edit);
        return mrNone;
    });
    // F2 opens the rename form for the selected row; RenameID gets the identifier and the new
    // caption, and the row shows the new caption but keeps its identifier.
    PressKey(lv(), Qt::Key_F2);
    EXPECT_EQ(list->log, (std::vector<std::string>{"rename F1,1 定例会議"}));
    EXPECT_EQ(lv()->Items->Item[0]->Caption, "定例会議");
    EXPECT_EQ(list->GetItemID(lv()->Items->Item[0]), "F1,1");
}

TEST_F(IDListViewTest, TheControllerTakesItsRecordsWithIt) {
    lv()->Items->Delete(0);
    TListItem* kept = lv()->Items->Item[0];
    int foreign = 0;
    TListItem* other = lv()->Items->Add();
    // A row whose Data points at a foreign int, next to rows the controller added.
    other->Data = &foreign;
    // Destroying the controller clears Data only on the rows it created, leaves the foreign
    // pointer alone and detaches its OnDeletion handler.
    list.reset();
    EXPECT_EQ(kept->Data, nullptr);
    EXPECT_EQ(other->Data, static_cast<void*>(&foreign));
    EXPECT_FALSE(static_cast<bool>(lv()->OnDeletion));
    // The rows are cleared with no deletion handler attached.
    lv()->Items->Clear();
}

TEST(IDListViewerTest, TheViewerIsReadOnlyAndF2DoesNothing) {
    ListForm f;
    f.list->Columns->Add()->Caption = "アカウント名";
    TIDListViewer viewer(f.list, "アカウント");
    // The viewer makes the list read-only: F2 opens no form and no message, and the row refuses
    // in-place editing.
    EXPECT_TRUE(f.list->ReadOnly);
    viewer.AddItem("20080115093012", 0, "既定", nullptr);
    f.list->Items->Item[0]->Selected = true;
    f.list->SetFocus();
    PressKey(f.list, Qt::Key_F2);
    EXPECT_TRUE(Dialogs().ModalForms().empty());
    EXPECT_TRUE(Dialogs().Shown().empty());
    EXPECT_FALSE(f.list->Items->Item[0]->EditCaption());
}

// Deleting a selected row moves the view's current row to a neighbour: the
// neighbour must not be taken for selected, in either selection mode.
TEST_F(IDListViewTest, OnlyTheRowsSelectedBeforeTheDeleteGo) {
    list->AddItem("F1,4", "連絡", nullptr);
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "multiple selection" : "single selection");
        lv()->MultiSelect = multi;
        list->log.clear();
        const int before = lv()->Items->Count;
        // In the second pass the first has already removed F1,2 and F1,4, so row 1 is F1,3.
        if (multi) select({1, 3});
        else select({1});
        Dialogs().Answer(IDYES);
        PressKey(lv(), Qt::Key_Delete);
        const std::vector<std::string> expected =
            multi ? std::vector<std::string>{"delete F1,4", "delete F1,2"} : std::vector<std::string>{"delete F1,3"};
        EXPECT_EQ(list->log, expected);
        // Exactly one row per expected delete leaves the view, never the neighbour that became
        // current.
        EXPECT_EQ(lv()->Items->Count, before - static_cast<int>(expected.size()));
    }
}
