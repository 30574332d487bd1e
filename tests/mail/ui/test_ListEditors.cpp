// The list dialogs: the line picker (TOldListSelect), the list editor
// (TListEditor) and the mail-address list editor (TMailListEditor), as
// real widgets driven through the scripted dialog host.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QtTest/QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "InputStrQueryForm.h"
#include "ListEditorForm.h"
#include "MailListEditorForm.h"
#include "MemoEditorForm.h"
#include "OldListSelectForm.h"

namespace {

// Reads the box's lines through LinesOf on its Items, so they compare directly with a
// TStringList's lines.
std::vector<std::string> ItemsOf(TListBox* box) { return LinesOf(box->Items); }

// Gives the selected row indices in ascending order, and an empty vector when nothing is selected;
// callers compare the whole vector, so the order matters.
std::vector<int> SelectedOf(TListBox* box) {
    std::vector<int> rows;
    for (int i = 0; i < box->Items->Count; ++i)
        if (box->Selected[i]) rows.push_back(i);
    return rows;
}

// What an input dialog was shown with.
struct InputSeen {
    std::string caption;
    std::string comment;
    std::string text;
};

// The next input dialog: records what it shows, then takes Text with OK
// (or is cancelled when Text is null).
void AnswerInput(const char* Text, InputSeen* seen = nullptr) {
    // Queues a handler for the next modal form. A form of the wrong type fails the expectation and
    // is answered with mrCancel so the caller still returns; otherwise a button is clicked and the
    // handler returns 0.
    Dialogs().AnswerModal([Text, seen](TForm* form) {
        auto* dlg = dynamic_cast<TInputStrQuery*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return mrCancel;
        // Recorded before Edit->Text is overwritten, so seen.text is the text the dialog opened
        // with, which the add test uses to see a refused entry offered again.
        if (seen) *seen = {AnsiString(dlg->Caption).std(), AnsiString(dlg->LabelComment->Caption).std(),
                           AnsiString(dlg->Edit->Text).std()};
        if (!Text) {
            dlg->ButtonCancel->Click();
            return 0;
        }
        dlg->Edit->Text = Text;
        dlg->ButtonOK->Click();
        return 0;
    });
}

// The next memo editor gets these lines with OK.
void AnswerMemo(const char* Text) {
    Dialogs().AnswerModal([Text](TForm* form) {
        auto* dlg = dynamic_cast<TMemoEditor*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return mrCancel;
        // Replaces the whole memo text; callers separate the lines with "\n".
        dlg->reMemo->Text = Text;
        dlg->ButtonOK->Click();
        return 0;
    });
}

// GetClipboardLines and the TimerClip poll both read this text.
void SetClipboard(const std::string& text) { Clipboard()->AsText = AnsiString(text); }

}  // namespace

// ---- TOldListSelect ----

TEST(OldListSelect, RestartPositionReturnsTheChosenLine) {
    TOldListSelect dlg(nullptr);
    // The dialog's content area is its PanelMain.
    EXPECT_EQ(dlg.ContentPanel, dlg.PanelMain);
    ASSERT_NE(dlg.ButtonOK, nullptr);
    ASSERT_NE(dlg.ButtonCancel, nullptr);
    EXPECT_EQ(dlg.ButtonOK->Caption, "OK(&O)");
    EXPECT_EQ(dlg.ButtonCancel->Caption, "キャンセル");
    TStringList lines;
    Fill(&lines, {"1: a@example.jp", "2: b@example.jp", "3: c@example.jp"});
    // Set up before Execute, which runs it while the dialog is shown; the checks must happen there
    // because the dialog's state is only live during Execute.
    WhileModal([&] {
        EXPECT_EQ(dlg.Caption, "送信開始位置の指定");
        EXPECT_EQ(dlg.LabelGuide->Caption, "再開する位置を選んでください。");
        EXPECT_FALSE(dlg.ListBox->MultiSelect);
        EXPECT_EQ(ItemsOf(dlg.ListBox), LinesOf(&lines));
        // Execute's last argument, 2, is the line selected on opening.
        EXPECT_EQ(dlg.ListBox->ItemIndex, 2);  // the initial line
        EXPECT_TRUE(dlg.ButtonOK->Enabled);
        SaveFormShot(&dlg, "OldListSelect");
        dlg.ListBox->ItemIndex = 1;
        dlg.ButtonOK->Click();
    });
    EXPECT_EQ(dlg.Execute("送信開始位置の指定", "再開する位置を選んでください。", &lines, 2), 1);
    EXPECT_TRUE(dlg.IsOK);
    // Enter accepts the initial line as it is.
    WhileModal([&] { PressEnter(dlg.ListBox); });
    // With an initial line of 0 and only Enter pressed, Execute returns that same 0.
    EXPECT_EQ(dlg.Execute("送信開始位置の指定", "", &lines, 0), 0);
    // No message box was shown in any of these runs.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(OldListSelect, TheInitialLineIsInView) {
    TOldListSelect dlg(nullptr);
    TStringList lines;
    for (int i = 1; i <= 200; ++i) lines.Add(AnsiString(i) + ": member" + AnsiString(i) + "@example.jp");
    WhileModal([&] {
        // Lets pending events run first, so the scroll to the initial line has taken effect before
        // TopIndex is read.
        ProcessEvents();
        const int top = dlg.ListBox->TopIndex;
        EXPECT_GT(top, 150);
        EXPECT_LE(top, 199);
        SaveFormShot(&dlg, "OldListSelectLong");
        dlg.ButtonOK->Click();
    });
    EXPECT_EQ(dlg.Execute("送信開始位置の指定", "", &lines, 199), 199);
}

TEST(OldListSelect, CancelGivesMinusOne) {
    TOldListSelect dlg(nullptr);
    TStringList lines;
    Fill(&lines, {"a", "b"});
    WhileModal([&] { dlg.ButtonCancel->Click(); });
    // Cancel, Esc and the close box all give -1, whatever the initial line was.
    EXPECT_EQ(dlg.Execute("c", "g", &lines, 1), -1);
    WhileModal([&] { PressEsc(dlg.ListBox); });
    EXPECT_EQ(dlg.Execute("c", "g", &lines, 1), -1);
    // Closed by its close box (no hook).
    EXPECT_EQ(dlg.Execute("c", "g", &lines, 1), -1);
}

TEST(OldListSelect, OKOnlyWithASelectedLine) {
    TOldListSelect dlg(nullptr);
    TStringList lines;
    Fill(&lines, {"a", "b"});
    struct Case {
        int initial;
        bool enabled;
    };
    // An initial line of -1, or 2 in a two-line list (one past the end), leaves OK off; 0 and 1
    // turn it on.
    for (const Case& c : {Case{-1, false}, Case{2, false}, Case{0, true}, Case{1, true}}) {
        WhileModal([&] {
            EXPECT_EQ(dlg.ButtonOK->Enabled, c.enabled) << c.initial;
            dlg.ListBox->Selected[0] = true;
            dlg.ListBoxClick(dlg.ListBox);
            EXPECT_TRUE(dlg.ButtonOK->Enabled);
            dlg.ButtonCancel->Click();
        });
        EXPECT_EQ(dlg.Execute("c", "g", &lines, c.initial), -1);
    }
    // An empty list: nothing to choose.
    TStringList none;
    WhileModal([&] {
        EXPECT_FALSE(dlg.ButtonOK->Enabled);
        dlg.ButtonCancel->Click();
    });
    // An empty list leaves OK off even with an initial line of 0.
    EXPECT_EQ(dlg.Execute("c", "g", &none, 0), -1);
}

TEST(OldListSelect, ExecuteMultiCopiesTheSelectedLinesOnOK) {
    TOldListSelect dlg(nullptr);
    TStringList lines, chosen;
    Fill(&lines, {"a@example.jp", "b@example.jp", "c@example.jp"});
    chosen.Add("stale");
    WhileModal([&] {
        // ExecuteMulti opens with multi-select on, nothing selected and OK off until a line is
        // selected and ListBoxClick runs.
        EXPECT_TRUE(dlg.ListBox->MultiSelect);
        EXPECT_TRUE(SelectedOf(dlg.ListBox).empty());
        EXPECT_FALSE(dlg.ButtonOK->Enabled);
        dlg.ListBox->Selected[2] = true;
        dlg.ListBox->Selected[0] = true;
        dlg.ListBoxClick(dlg.ListBox);
        dlg.ButtonOK->Click();
    });
    EXPECT_TRUE(dlg.ExecuteMulti("c", "g", &lines, &chosen));
    EXPECT_EQ(LinesOf(&chosen), (std::vector<std::string>{"a@example.jp", "c@example.jp"}));
    // Cancelled: the out list is left alone.
    WhileModal([&] {
        dlg.ListBox->Selected[1] = true;
        dlg.ButtonCancel->Click();
    });
    // Cancel returns false and leaves the earlier result in the out list untouched.
    EXPECT_FALSE(dlg.ExecuteMulti("c", "g", &lines, &chosen));
    EXPECT_EQ(LinesOf(&chosen), (std::vector<std::string>{"a@example.jp", "c@example.jp"}));
}

// ---- TListEditor ----

TEST(ListEditor, BuildsItsListAndFormParts) {
    TStringList list;
    Fill(&list, {"alpha", "beta", "gamma"});
    // Arguments: no owner form, no host panel, the item name, the initial lines and false; the
    // label caption is built from the item name.
    TListEditor ed(nullptr, nullptr, "キーワード", &list, false);
    EXPECT_EQ(ed.Label->Caption, "キーワードのリスト(&L)");
    EXPECT_EQ(ItemsOf(ed.ListBox), LinesOf(&list));
    EXPECT_TRUE(ed.ListBox->MultiSelect);
    // The first line starts out both selected and current.
    EXPECT_EQ(SelectedOf(ed.ListBox), std::vector<int>{0});
    EXPECT_EQ(ed.ListBox->ItemIndex, 0);
    struct Expect {
        TButton* button;
        const char* caption;
    };
    for (const Expect& e : {Expect{ed.ButtonAdd, "追加(&A)"}, Expect{ed.ButtonEdit, "編集(&R)"},
                            Expect{ed.ButtonDelete, "削除(&E)"}, Expect{ed.ButtonUp, "↑上へ(&U)"},
                            Expect{ed.ButtonDown, "↓下へ(&D)"}, Expect{ed.ButtonAll, "すべて選択(&S)"},
                            Expect{ed.ButtonPaste, "貼り付け(&P)"}, Expect{ed.ButtonOK, "OK(&O)"},
                            Expect{ed.ButtonCancel, "キャンセル"}})
        EXPECT_EQ(e.button->Caption, e.caption);
    EXPECT_TRUE(ed.ButtonOK->Default);
    SaveFormShot(&ed, "ListEditor");
    // The clipboard poll runs every 1000 ms and is on from construction.
    EXPECT_EQ(ed.TimerClip->Interval, 1000u);
    EXPECT_TRUE(ed.TimerClip->Enabled);
    // The list box fills its panel less its own offsets and 4 pixels.
    EXPECT_EQ(ed.ListBox->Left + ed.ListBox->Width + 4, ed.PanelMainLeft->ClientWidth);
    EXPECT_EQ(ed.ListBox->Top + ed.ListBox->Height + 4, ed.PanelMainLeft->ClientHeight);
    // The relation above still holds after a resize, so the list box is laid out again on each
    // resize.
    ed.ClientWidth = 600;
    EXPECT_EQ(ed.ListBox->Left + ed.ListBox->Width + 4, ed.PanelMainLeft->ClientWidth);
    // GetList gives the lines back.
    TStringList out;
    out.Add("stale");
    // GetList replaces the out list's old lines with the box's lines.
    ed.GetList(&out);
    EXPECT_EQ(LinesOf(&out), LinesOf(&list));
    // An empty initial list: nothing selected, nothing to edit.
    TListEditor empty(nullptr, nullptr, "キーワード", nullptr, false);
    EXPECT_EQ(empty.ListBox->Items->Count, 0);
    EXPECT_FALSE(empty.ButtonEdit->Enabled);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(ListEditor, InAHostPanelTheHostHoldsTheList) {
    TForm host(nullptr);
    host.ClientWidth = 500;
    host.ClientHeight = 300;
    TPanel* area = new TPanel(&host);
    area->BevelOuter = bvNone;
    area->Align = alClient;
    area->Parent = &host;
    TStringList list;
    Fill(&list, {"a"});
    // Given a host form and a panel, the editor builds its list inside that panel.
    TListEditor ed(&host, area, "項目", &list, false);
    // PanelMain is moved into the host panel and spans its client width, so the list box's form
    // becomes the host.
    EXPECT_EQ(ed.PanelMain->Parent, area);
    EXPECT_EQ(ed.PanelMain->Width, area->ClientWidth);
    EXPECT_EQ(GetParentForm(ed.ListBox), &host);
    // The bottom panel keeps its place on the editor itself.
    EXPECT_EQ(ed.PanelBottom->Parent, &ed);  // OK and Cancel stay behind
}

TEST(ListEditor, ButtonsFollowTheSelection) {
    TStringList list;
    Fill(&list, {"a", "b", "c"});
    TListEditor ed(nullptr, nullptr, "項目", &list, false);
    struct Case {
        std::vector<int> selected;
        int current;
        bool edit, up, down;
    };
    // In these cases, Edit and Delete are on whenever some line is selected; Up is on when a line
    // is selected and the current line is not the first; Down is on when a line is selected and
    // the current line is not the last. A current line with nothing selected turns all four off.
    const Case cases[] = {
        {{0}, 0, true, false, true},  {{1}, 1, true, true, true},     {{2}, 2, true, true, false},
        {{0, 1}, 1, true, true, true}, {{}, 1, false, false, false}, {{}, -1, false, false, false},
    };
    for (const Case& c : cases) {
        ed.ListBox->ClearSelection();
        for (int i : c.selected) ed.ListBox->Selected[i] = true;
        ed.ListBox->ItemIndex = c.current;
        ed.ListBoxClick(ed.ListBox);
        EXPECT_EQ(ed.ButtonEdit->Enabled, c.edit) << c.current;
        EXPECT_EQ(ed.ButtonDelete->Enabled, c.edit) << c.current;
        EXPECT_EQ(ed.ButtonUp->Enabled, c.up) << c.current;
        EXPECT_EQ(ed.ButtonDown->Enabled, c.down) << c.current;
    }
    // Emptied: all four off.
    ed.ListBox->Items->Clear();
    // Called directly because the box was emptied without a click, so no ListBoxClick runs.
    ed.UpdateButtons();
    EXPECT_FALSE(ed.ButtonEdit->Enabled);
    EXPECT_FALSE(ed.ButtonUp->Enabled);
}

TEST(ListEditor, AddAsksUntilTheItemIsTakenAndRefusesDuplicates) {
    TStringList list;
    Fill(&list, {"a@example.jp", "b@example.jp"});
    // TMailListEditor is used here because it adds the address check to the add path.
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, false);
    // A malformed address is refused with a message and asked again with
    // the text as typed; the second answer is taken.
    InputSeen first, second;
    // Two answers are queued: the first fails the check and the second is taken.
    AnswerInput("c.example.jp", &first);
    AnswerInput("c@example.jp", &second);
    ed.ButtonAddClick(nullptr);
    EXPECT_EQ(first.caption, "メールアドレスの追加");
    EXPECT_EQ(first.comment, "追加したいメールアドレスを入力して、OKボタンを押してください。");
    EXPECT_EQ(first.text, "");
    // The refused text is offered again in the next dialog, so the user can correct it.
    EXPECT_EQ(second.text, "c.example.jp");
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"メールアドレスに@マークが含まれていません。"});
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a@example.jp", "b@example.jp", "c@example.jp"}));
    // The new line is appended and becomes the only selected line.
    EXPECT_EQ(SelectedOf(ed.ListBox), std::vector<int>{2});  // the only selected line
    // Already listed: the message, nothing added.
    Dialogs().Clear();
    // An address already listed is refused with a message and not asked again.
    AnswerInput("b@example.jp");
    ed.ButtonAddClick(nullptr);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"すでに追加されています。"});
    EXPECT_EQ(ed.ListBox->Items->Count, 3);
    // Cancelled: nothing.
    Dialogs().Clear();
    AnswerInput(nullptr);
    WORD key = VK_INSERT;  // Insert in the list adds as well
    // Insert in the list box runs the same add and consumes the key by setting it to 0.
    ed.ListBox->DoKeyDown(key, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ed.ListBox->Items->Count, 3);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Every queued answer was used: only one input dialog opened, and it was cancelled.
    EXPECT_EQ(Dialogs().PendingModalAnswers(), 0u);
}

TEST(ListEditor, EditReplacesTheCurrentLineUnchecked) {
    TStringList list;
    Fill(&list, {"a@example.jp", "b@example.jp"});
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, false);
    ed.ListBox->ClearSelection();
    ed.ListBox->ItemIndex = 1;
    ed.ListBox->Selected[1] = true;
    InputSeen seen;
    AnswerInput("a@example.jp", &seen);  // a duplicate is allowed here
    // Edit opens the same dialog as add, with the same caption, prefilled with the current line.
    ed.ButtonEditClick(nullptr);
    EXPECT_EQ(seen.caption, "メールアドレスの追加");
    EXPECT_EQ(seen.text, "b@example.jp");
    // The current line is replaced without the duplicate check, so two equal lines can result.
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a@example.jp", "a@example.jp"}));
    EXPECT_EQ(SelectedOf(ed.ListBox), std::vector<int>{1});
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Cancelled: unchanged.
    AnswerInput(nullptr);
    ed.ButtonEditClick(nullptr);
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a@example.jp", "a@example.jp"}));
    // No current line.
    ed.ListBox->ItemIndex = -1;
    // With no current line, a message is shown instead of the dialog.
    ed.ButtonEditClick(nullptr);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"メールアドレスが有効に選択されていません"});
}

TEST(ListEditor, DeleteAsksThenDeletesEverySelectedLine) {
    TStringList list;
    Fill(&list, {"a", "b", "c", "d"});
    TListEditor ed(nullptr, nullptr, "項目", &list, false);
    ed.ListBox->ClearSelection();
    ed.ListBox->Selected[1] = true;
    ed.ListBox->Selected[3] = true;
    // The confirmation comes first; answering No leaves all four lines.
    Dialogs().Answer(IDNO);
    ed.ButtonDeleteClick(nullptr);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "選択された項目を削除します。宜しいですか？");
    EXPECT_EQ(Dialogs().Last().caption, "確認");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(ed.ListBox->Items->Count, 4);
    Dialogs().Answer(IDYES);
    WORD key = VK_DELETE;
    // The Delete key with Yes removes every selected line, here b and d, leaving a and c.
    ed.ListBox->DoKeyDown(key, TShiftState());
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a", "c"}));
    // Nothing selected: no question.
    ed.ListBox->ClearSelection();
    Dialogs().Clear();
    // With nothing selected, no question is asked and nothing is removed.
    ed.ButtonDeleteClick(nullptr);
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(ed.ListBox->Items->Count, 2);
}

TEST(ListEditor, MovesAndSelectsAll) {
    TStringList list;
    Fill(&list, {"a", "b", "c"});
    TListEditor ed(nullptr, nullptr, "項目", &list, false);
    ed.ListBox->ClearSelection();
    ed.ListBox->Selected[2] = true;
    ed.ListBox->ItemIndex = 2;
    ed.ButtonUpClick(nullptr);
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(SelectedOf(ed.ListBox), std::vector<int>{1});
    // Down moves the same line back to its place.
    ed.ButtonDownClick(nullptr);
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a", "b", "c"}));
    ed.ButtonAllClick(nullptr);
    EXPECT_EQ(SelectedOf(ed.ListBox), (std::vector<int>{0, 1, 2}));
}

// A click on a line of a list box, through its window, as a user gives it.
void ClickLine(TListBox* box, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // QTest::mouseClick is sent to the box's window, so the centre of the line's rectangle is
    // mapped from the viewport's coordinates to the window's.
    auto* view = qobject_cast<QListWidget*>(box->Widget());
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualItemRect(view->item(row));
    QTest::mouseClick(WindowOf(box), Qt::LeftButton, modifiers,
                      view->viewport()->mapTo(view->window(), r.center()));
}

// The user clicks lines, then the move and select buttons: the lines stay
// selected, and so Edit, Delete, Up and Down stay usable as they should.
TEST(ListEditor, AfterMovesAndSelectAllTheButtonsStayWithTheSelectedLines) {
    struct Case {
        const char* what;
        std::vector<int> clicked;  // the first plainly, the rest with Ctrl
        std::vector<const char*> buttons;
        std::vector<std::string> items;
        std::vector<int> selected;
        bool edit, up, down;
    };
    // In "two lines up", b and c each move up one place past a, and both stay selected at rows 0
    // and 1. With nothing clicked, select all leaves Up off and Down on, as when the first line is
    // current.
    const Case cases[] = {
        {"a down", {0}, {"down"}, {"b", "a", "c"}, {1}, true, true, true},
        {"c up twice", {2}, {"up", "up"}, {"c", "a", "b"}, {0}, true, false, true},
        {"b down to the end", {1}, {"down"}, {"a", "c", "b"}, {2}, true, true, false},
        {"two lines up", {1, 2}, {"up"}, {"b", "c", "a"}, {0, 1}, true, true, true},
        {"select all", {1}, {"all"}, {"a", "b", "c"}, {0, 1, 2}, true, true, true},
        {"select all, then down", {0}, {"all", "down"}, {"a", "b", "c"}, {0, 1, 2}, true, false, true},
        {"nothing clicked, select all", {}, {"all"}, {"a", "b", "c"}, {0, 1, 2}, true, false, true},
    };
    for (const Case& c : cases) {
        TStringList list;
        Fill(&list, {"a", "b", "c"});
        TListEditor ed(nullptr, nullptr, "項目", &list, false);
        ed.ListBox->ClearSelection();
        ed.ListBox->ItemIndex = -1;
        // The editor is shown and events are processed so its widgets exist on screen before the
        // real mouse clicks.
        ed.Show();
        ProcessEvents();
        for (size_t i = 0; i < c.clicked.size(); ++i)
            ClickLine(ed.ListBox, c.clicked[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        for (const char* b : c.buttons)
            UserClick(std::string(b) == "up" ? ed.ButtonUp : std::string(b) == "down" ? ed.ButtonDown : ed.ButtonAll);
        ProcessEvents();
        EXPECT_EQ(ItemsOf(ed.ListBox), c.items) << c.what;
        EXPECT_EQ(SelectedOf(ed.ListBox), c.selected) << c.what;
        EXPECT_EQ(ed.ButtonEdit->Enabled, c.edit) << c.what;
        EXPECT_EQ(ed.ButtonDelete->Enabled, c.edit) << c.what;
        EXPECT_EQ(ed.ButtonUp->Enabled, c.up) << c.what;
        EXPECT_EQ(ed.ButtonDown->Enabled, c.down) << c.what;
        if (std::string(c.what) == "select all") SaveFormShot(&ed, "ListEditor_SelectAll");
        // Each case builds and closes its own editor, so no selection carries over from one case
        // to the next.
        ed.Close();
    }
}

TEST(ListEditor, PasteOffersOnlyNewLinesThatPassTheCheck) {
    TStringList list;
    Fill(&list, {"a@example.jp"});
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, true);
    // The clipboard mixes "\r\n" and "\n" endings, a blank line, a listed address, a repeated
    // address, a text without "@" and "x@y", which has no dot.
    SetClipboard("a@example.jp\r\nnot an address\r\nb@example.jp\r\n\r\nc@example.jp\nb@example.jp\r\nx@y\r\n");
    TStringList offered;
    ed.GetClipboardLines(&offered);
    // Only lines that pass the check, are not already listed and did not appear earlier on the
    // clipboard are offered: a is listed, the second b repeats, and the others fail the check.
    EXPECT_EQ(LinesOf(&offered), (std::vector<std::string>{"b@example.jp", "c@example.jp"}));
    // Firing the timer runs the clipboard poll, which turns Paste on because there are lines to
    // offer.
    ed.TimerClip->Fire();
    EXPECT_TRUE(ed.ButtonPaste->Enabled);
    Dialogs().AnswerModal([&](TForm* form) {
        auto* dlg = dynamic_cast<TOldListSelect*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return mrCancel;
        EXPECT_EQ(dlg->Caption, "メールアドレスの貼り付け");
        EXPECT_EQ(dlg->LabelGuide->Caption, "追加したい項目を選択してから、[追加]ボタンを押してください。");
        EXPECT_EQ(ItemsOf(dlg->ListBox), (std::vector<std::string>{"b@example.jp", "c@example.jp"}));
        // The pick dialog for pasting is a TOldListSelect with a Yes button and no Cancel button.
        EXPECT_NE(dlg->ButtonYes, nullptr);
        EXPECT_EQ(dlg->ButtonCancel, nullptr);
        EXPECT_EQ(dlg->ButtonOK->Caption, "OK(&O)");
        SaveFormShot(dlg, "ListEditorPaste");
        dlg->ListBox->Selected[1] = true;
        dlg->ListBoxClick(dlg->ListBox);
        dlg->ButtonOK->Click();
        return 0;
    });
    ed.ButtonPasteClick(nullptr);
    // Only the line chosen in the dialog, c, is appended.
    EXPECT_EQ(ItemsOf(ed.ListBox), (std::vector<std::string>{"a@example.jp", "c@example.jp"}));
    // Now only b is new.
    ed.GetClipboardLines(&offered);
    // GetClipboardLines replaces the out list's lines, and c is no longer new.
    EXPECT_EQ(LinesOf(&offered), std::vector<std::string>{"b@example.jp"});
    // Nothing to paste: the message and the button off.
    SetClipboard("a@example.jp\r\nc@example.jp\r\n");
    ed.TimerClip->Fire();
    EXPECT_FALSE(ed.ButtonPaste->Enabled);
    // Clicking Paste with nothing new shows a message and opens no pick dialog.
    ed.ButtonPasteClick(nullptr);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"クリップボードに貼り付けるメールアドレスのデータが存在しません。"});
    EXPECT_EQ(ed.ListBox->Items->Count, 2);
    // The only modal form shown was the earlier pick dialog.
    EXPECT_EQ(Dialogs().ModalForms().size(), 1u);
}

TEST(ListEditor, ALineCutAtTheClipboardLimitIsNotOffered) {
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", nullptr, true);
    // Lines of 16 bytes: 256 of them fill the 4096 bytes exactly.
    std::string text;
    for (int i = 0; i < 256; ++i) {
        char line[32];
        // Each line has 3 digits, "@", the 10-character "example.jp" and "\r\n": 16 bytes.
        std::snprintf(line, sizeof line, "%03d@example.jp\r\n", i);
        text += line;
    }
    ASSERT_EQ(text.size(), 4096u);
    struct Case {
        std::string tail;
        size_t offered;
        const char* last;
    };
    const Case cases[] = {
        {"", 256, "255@example.jp"},
        {"late@example.jp\r\n", 256, "255@example.jp"},  // wholly past the limit
    };
    for (const Case& c : cases) {
        SetClipboard(text + c.tail);
        TStringList offered;
        ed.GetClipboardLines(&offered);
        ASSERT_EQ(size_t(offered.Count), c.offered);
        EXPECT_EQ(offered.Strings[offered.Count - 1], c.last);
    }
    // The limit inside the last line: its first bytes "a@example.jp.exa"
    // would pass the check as another address; the line is left out.
    SetClipboard(text.substr(0, 4080) + "a@example.jp.example.org\r\n");
    TStringList offered;
    ed.GetClipboardLines(&offered);
    EXPECT_EQ(offered.Count, 255);
    EXPECT_EQ(offered.IndexOf("a@example.jp.exa"), -1);
    SetClipboard(text.substr(0, 4096 - 2) + "xx@cut.example.jp\r\n");
    ed.GetClipboardLines(&offered);
    EXPECT_EQ(offered.Count, 255);
    EXPECT_EQ(offered.Strings[254], "254@example.jp");
}

TEST(ListEditor, OKSetsTheFlagCancelAndEscDoNot) {
    TStringList list;
    Fill(&list, {"a"});
    struct Case {
        // Enter in the list acts as OK, since the OK button is the default.
        int how;  // 0 OK button, 1 Enter, 2 Cancel button, 3 Esc
        bool ok;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        TListEditor ed(nullptr, nullptr, "項目", &list, false);
        WhileModal([&] {
            if (c.how == 0) ed.ButtonOK->Click();
            if (c.how == 1) PressEnter(ed.ListBox);
            if (c.how == 2) ed.ButtonCancel->Click();
            if (c.how == 3) PressEsc(ed.ListBox);
        });
        ed.ShowModal();
        EXPECT_EQ(ed.IsOK, c.ok) << c.how;
        // All four ways close the dialog with some result; only OK and Enter set IsOK.
        EXPECT_NE(ed.ModalResult, mrNone) << c.how;
    }
}

// ---- TMailListEditor ----

TEST(MailListEditor, SeveralAddressesAtOnceDropTheBadOnesSilently) {
    TStringList list;
    Fill(&list, {"a@example.jp"});
    // With true as the last argument the editor has a MailEdit, and Add opens a memo editor for
    // several addresses at once.
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, true);
    EXPECT_EQ(ed.Caption, "メールアドレス・リストの編集");
    ASSERT_NE(ed.MailEdit, nullptr);
    SetClipboard("");
    WhileModal([&] {
        ed.TimerClip->Fire();
        // With an empty clipboard the poll leaves Paste off.
        EXPECT_FALSE(ed.ButtonPaste->Enabled);
        SaveFormShot(&ed, "MailListEditor");
        // The blank line, the line without "@" and the line with a non-ASCII domain are dropped;
        // the repeat of the listed a is kept.
        AnswerMemo("b@example.jp\n\nno-at.example.jp\nc@example.jp\nd@例え.jp\na@example.jp");
        ed.ButtonAddClick(nullptr);
        ed.ButtonOKClick(nullptr);
    });
    ed.ShowModal();
    EXPECT_TRUE(ed.IsOK);
    EXPECT_EQ(Dialogs().Count(), 0u);  // no message for the dropped lines
    // Appended as typed (a duplicate of a listed address too), the first
    // appended line the only one selected.
    EXPECT_EQ(ItemsOf(ed.ListBox),
              (std::vector<std::string>{"a@example.jp", "b@example.jp", "c@example.jp", "a@example.jp"}));
    // The first appended line, at row 1, is the only one selected.
    EXPECT_EQ(SelectedOf(ed.ListBox), std::vector<int>{1});
    // The memo cancelled: nothing.
    Dialogs().AnswerModal(mrCancel);
    ed.ButtonAddClick(nullptr);
    EXPECT_EQ(ed.ListBox->Items->Count, 4);
}

TEST(MailListEditor, TheCheckNamesTheItemOnlyWithMessages) {
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", nullptr, true);
    struct Case {
        const char* text;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"a@example.jp", true, nullptr},
        {"a.example.jp", false, "メールアドレスに@マークが含まれていません。"},
        {"a@example", false, "メールアドレスに.が含まれていません。"},
        {"a b@example.jp", false, nullptr},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        // With false as the second argument, the check never shows a message.
        EXPECT_EQ(ed.CheckItem(c.text, false), c.ok) << c.text;
        EXPECT_EQ(Dialogs().Count(), 0u) << c.text;
        // With true, a failing check shows exactly one message and a passing check shows none.
        EXPECT_EQ(ed.CheckItem(c.text, true), c.ok) << c.text;
        EXPECT_EQ(Dialogs().Count(), c.ok ? 0u : 1u) << c.text;
        // The message for the address with a blank is not checked, only that there is one.
        if (c.message) {
            EXPECT_EQ(Dialogs().Last().text, c.message);
        }
    }
}

// The address list through its letters: 追加(&A) opens the address memo,
// where Alt with a key that is no accelerator types nothing (Alt+C and
// Alt+H once typed c and h); OK(&O) takes the typed address and OK(&O)
// closes the list. Keys through the windows.
TEST(MailListEditor, AltWithAKeyThatIsNoAcceleratorTypesNothingInTheAddressMemo) {
    TStringList list;
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, true);
    std::string typed;
    bool memoShown = false;
    WhileModal([&] {
        // Set up inside the hook, so it answers the memo opened by Alt+A while the editor itself
        // is modal.
        Dialogs().AnswerModal([&](TForm* form) {
            auto* memo = dynamic_cast<TMemoEditor*>(form);
            EXPECT_NE(memo, nullptr);
            if (!memo) return static_cast<int>(mrCancel);
            memoShown = true;
            UserType(memo->reMemo, "a@example.jp");
            // Alt with c, h, 2 and "." types nothing, so the memo still holds only the address.
            UserChars(memo->reMemo, "ch2.", Qt::AltModifier);
            typed = AnsiString(memo->reMemo->Text).std();
            UserChar(memo, 'o', Qt::AltModifier);
            // WaitFor polls for up to 5000 ms until Alt+O has closed the memo through its OK
            // button.
            EXPECT_TRUE(WaitFor([&] { return memo->ModalResult != mrNone; }, 5000));
            // Returns mrNone, so the memo's own result from its OK button is kept.
            return static_cast<int>(mrNone);
        });
        UserChar(&ed, 'a', Qt::AltModifier);
        // The add is finished once the typed address is in the list; only then does Alt+O go to
        // the editor.
        EXPECT_TRUE(WaitFor([&] { return ed.ListBox->Items->Count == 1; }, 5000));
        UserChar(&ed, 'o', Qt::AltModifier);
        EXPECT_TRUE(WaitFor([&] { return ed.ModalResult != mrNone; }, 5000));
    });
    ed.ShowModal();
    EXPECT_TRUE(memoShown);
    EXPECT_EQ(typed, "a@example.jp");
    EXPECT_TRUE(ed.IsOK);
    EXPECT_EQ(ItemsOf(ed.ListBox), std::vector<std::string>{"a@example.jp"});
}
