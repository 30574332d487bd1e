/*
 * Tests of TMemoEditor. The first test checks the layout right after construction. The others
 * queue a script with WhileModal that types into the memo, presses keys and clicks OK or Cancel
 * while Execute runs the modal loop. After Execute returns, they check its result and the list it
 * filled, which always loses its earlier contents.
 */
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "MemoEditorForm.h"

TEST(MemoEditor, TheFormIsACommonDialogWithAMemo) {
    TMemoEditor dlg(nullptr);
    // Constructing the form opens nothing, so the dialog record is still empty.
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(dlg.ClassName(), "TMemoEditor");
    EXPECT_EQ(dlg.Position, poScreenCenter);
    EXPECT_EQ(dlg.ContentPanel, dlg.PanelMain);
    EXPECT_EQ(dlg.PanelMain->Color, TColor(RGB(238, 255, 255)));
    EXPECT_EQ(dlg.Label1->Caption, "メールアドレスを入力してから、[OK]ボタンを押してください。(複数行入力可)");
    EXPECT_EQ(dlg.reMemo->Parent, dlg.PanelMain);
    EXPECT_EQ(dlg.reMemo->GetAnchors(), TAnchors() << akLeft << akTop << akRight << akBottom);
    // With EnterKeyOK off, Enter in the memo breaks the line instead of closing, which the two
    // Enters further down need.
    EXPECT_FALSE(dlg.EnterKeyOK);
    EXPECT_TRUE(dlg.EscKeyClose);
    ASSERT_NE(dlg.ButtonOK, nullptr);
    ASSERT_NE(dlg.ButtonCancel, nullptr);
    // The memo follows the dialog's content area.
    EXPECT_GT(dlg.reMemo->Width, 400);
    EXPECT_LE(dlg.reMemo->Left + dlg.reMemo->Width, dlg.PanelMain->ClientWidth);
    EXPECT_LE(dlg.reMemo->Top + dlg.reMemo->Height, dlg.PanelMain->ClientHeight);
}

TEST(MemoEditor, EnterMakesLinesAndOKReturnsEveryLine) {
    TMemoEditor dlg(nullptr);
    WhileModal([&] {
        EXPECT_EQ(dlg.Caption, "メールアドレスの追加");
        EXPECT_FALSE(dlg.ButtonOK->Default);
        EXPECT_TRUE(dlg.reMemo->Focused());
        SaveFormShot(&dlg, "MemoEditor");
        TypeText(dlg.reMemo, "a@example.jp");
        PressEnter(dlg.reMemo);
        // The second Enter leaves an empty line, so OK returns three lines with "" in the middle.
        PressEnter(dlg.reMemo);
        TypeText(dlg.reMemo, "b@example.jp");
        // EscKeyClose is on, yet Esc typed in the memo leaves ModalResult at mrNone.
        PressEsc(dlg.reMemo);  // the memo has the focus: the dialog stays
        EXPECT_EQ(dlg.ModalResult, mrNone);
        EXPECT_FALSE(dlg.IsOK);
        dlg.ButtonOK->Click();
    });
    TStringList lines;
    lines.Add("earlier");
    // The "earlier" line is gone from the result: Execute replaces the list rather than appending
    // to it.
    EXPECT_TRUE(dlg.Execute(&lines));
    EXPECT_EQ(LinesOf(&lines), (std::vector<std::string>{"a@example.jp", "", "b@example.jp"}));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(MemoEditor, CancelReturnsFalseWithTheListCleared) {
    TMemoEditor dlg(nullptr);
    WhileModal([&] {
        TypeText(dlg.reMemo, "a@example.jp");
        dlg.ButtonCancel->Click();
    });
    TStringList lines;
    lines.Add("earlier");
    // Cancel returns false and empties the list even though text was typed.
    EXPECT_FALSE(dlg.Execute(&lines));
    EXPECT_EQ(lines.Count, 0);
    // Esc outside the memo closes it too.
    WhileModal([&] {
        // With the focus on a button, Esc reaches the dialog and closes it.
        dlg.ButtonOK->SetFocus();
        PressEsc(dlg.ButtonOK);
    });
    EXPECT_FALSE(dlg.Execute(&lines));
}
