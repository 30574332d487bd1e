/*
 * Tests the string-input dialog TInputStrQuery. It checks the form's designed layout, how Execute
 * fills the caption, label and edit from its arguments and returns the typed text through its
 * reference argument, and how Esc, Cancel, Enter and OK end a showing or keep it open under the
 * empty and blank-only refusals. Each test first queues one WhileModal block per expected showing,
 * then calls Execute. The blocks run in the order they were queued, while each showing is modal.
 * After that the test checks the return value, the reference string and the message boxes recorded
 * by Dialogs().
 */
#include <gtest/gtest.h>

#include <memory>

#include "DialogTestSupport.h"
#include "Forms.h"
#include "InputStrQueryForm.h"

namespace {

class InputStrQueryTest : public ::testing::Test {
protected:
    // Each test gets a fresh dialog owned by Application; the first test checks that owner through
    // GetOwner.
    std::unique_ptr<TInputStrQuery> dlg = std::make_unique<TInputStrQuery>(Application);

    // A showing that is still running keeps ModalResult at mrNone, so any other value means an
    // action has closed the dialog.
    bool stillOpen() const { return dlg->ModalResult == mrNone; }
    // Replaces the edit's text as the user does: select all, type.
    void type(const QString& text) {
        dlg->Edit->SelectAll();
        // Delete removes the selected text, so TypeText replaces the whole edit text instead of
        // adding to it.
        PressKey(dlg->Edit, Qt::Key_Delete);
        TypeText(dlg->Edit, text);
    }
};

}  // namespace

TEST_F(InputStrQueryTest, TheFormIsBuiltAsDesigned) {
    EXPECT_EQ(dlg->Caption, "タイトル");
    EXPECT_EQ(dlg->BorderStyle, bsDialog);
    EXPECT_EQ(dlg->Position, poScreenCenter);
    EXPECT_TRUE(dlg->KeyPreview);
    EXPECT_EQ(dlg->Color, clWhite);
    EXPECT_EQ(dlg->ClientWidth, 391);
    EXPECT_EQ(dlg->ClientHeight, 138);
    EXPECT_EQ(dlg->GetOwner(), Application);

    EXPECT_EQ(dlg->LabelComment->Left, 8);
    EXPECT_EQ(dlg->LabelComment->Top, 16);
    EXPECT_EQ(dlg->ButtonOK->GetBoundsRect(), Rect(224, 104, 299, 129));
    EXPECT_EQ(dlg->ButtonOK->Caption, "OK(&O)");
    EXPECT_TRUE(dlg->ButtonOK->Default);
    EXPECT_EQ(dlg->ButtonCancel->GetBoundsRect(), Rect(304, 104, 379, 129));
    EXPECT_EQ(dlg->ButtonCancel->Caption, "キャンセル");
    EXPECT_EQ(dlg->Panel1->GetBoundsRect(), Rect(8, 40, 385, 97));
    EXPECT_EQ(dlg->Panel1->BevelOuter, bvLowered);
    EXPECT_EQ(dlg->Panel1->BevelWidth, 4);
    EXPECT_EQ(dlg->Panel1->Color, TColor(RGB(221, 255, 255)));
    EXPECT_EQ(dlg->Edit->Parent, dlg->Panel1);
    EXPECT_EQ(dlg->Edit->Left, 16);
    EXPECT_EQ(dlg->Edit->Top, 16);
    EXPECT_EQ(dlg->Edit->Width, 345);
    for (const char* name : {"LabelComment", "ButtonOK", "ButtonCancel", "Panel1", "Edit"})
        EXPECT_NE(dlg->FindComponent(name), nullptr) << name;
    // The three flags start false before any Execute sets them.
    EXPECT_FALSE(dlg->IsOK);
    EXPECT_FALSE(dlg->RefuseEmpty);
    EXPECT_FALSE(dlg->RefuseSpacesOnly);
}

TEST_F(InputStrQueryTest, ExecuteShowsTheTextsAndReturnsWhatWasTypedOnEnter) {
    // This block runs inside the Execute call below, so it sees the values Execute took from its
    // arguments; the two trailing true arguments appear here as RefuseEmpty and RefuseSpacesOnly.
    WhileModal([&] {
        EXPECT_EQ(dlg->Caption, "フォルダ名の入力");
        EXPECT_EQ(dlg->LabelComment->Caption, "フォルダ名を入力してください");
        EXPECT_EQ(dlg->Edit->Text, "受信箱");
        EXPECT_TRUE(dlg->Edit->Focused());
        EXPECT_TRUE(dlg->RefuseEmpty);
        EXPECT_TRUE(dlg->RefuseSpacesOnly);
        SaveFormShot(dlg.get(), "InputStrQuery");
        type("Inbox 2");
        PressEnter(dlg->Edit);
    });
    // Execute reads text as the edit's first value and, on OK, writes the typed text back into it.
    AnsiString text = "受信箱";
    EXPECT_TRUE(dlg->Execute("フォルダ名の入力", "フォルダ名を入力してください", text, true, true));
    EXPECT_EQ(text, "Inbox 2");
    EXPECT_TRUE(dlg->IsOK);
    // An accepted text closes the dialog without any message box.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(InputStrQueryTest, EscAndCancelLeaveTheTextAsItWas) {
    // Each of the three blocks closes one of the three Execute calls in the loop below, in this
    // order: Esc with the form previewing keys, the Cancel button, then Esc seen only by the edit.
    WhileModal([&] {
        type("changed");
        PressEsc(dlg->Edit);
        EXPECT_EQ(dlg->Edit->Text, "changed");  // the Esc character is not typed
    });
    WhileModal([&] {
        type("changed");
        dlg->ButtonCancel->Click();
    });
    WhileModal([&] {
        // Esc reaching the edit alone (the form not looking first).
        dlg->KeyPreview = false;
        PressEsc(dlg->Edit);
        // The edit alone still closes the dialog.
        EXPECT_FALSE(stillOpen());
    });
    for (int i = 0; i < 3; ++i) {
        AnsiString text = "元の名前";
        // Every way of cancelling returns false and leaves the reference string untouched.
        EXPECT_FALSE(dlg->Execute("c", "m", text, true, true)) << i;
        EXPECT_EQ(text, "元の名前");
        EXPECT_FALSE(dlg->IsOK);
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(InputStrQueryTest, OKChecksTheRefusalsAndStaysOpenOnARefusal) {
    const char* const empty = "何も入力されていません";
    const char* const spaces = "スペースのみの入力は許可されていません";
    struct Case {
        bool refuseEmpty;
        bool refuseSpacesOnly;
        std::string text;
        const char* message;  // nullptr: accepted
    };
    // A full-width blank counts as a blank but a tab does not; with only RefuseEmpty set, blanks
    // pass; with only RefuseSpacesOnly set, an empty text gets the blank-only message.
    const Case cases[] = {
        {true, true, "", empty},
        {true, true, " ", spaces},
        {true, true, "　", spaces},
        {true, true, "  　 　", spaces},
        {false, true, "", spaces},  // an empty text is blanks only too
        {true, false, "  　", nullptr},
        {false, false, "", nullptr},
        {true, true, " a ", nullptr},
        {true, true, "　名前　", nullptr},
        // Shift_JIS "＝" then "@": the bytes 81 40 appear, but not as a blank.
        {true, true, Bytes("81 81 40"), nullptr},
        {true, true, "\t", nullptr},
    };
    for (const Case& c : cases) {
        // Clearing per case makes the count of two below cover this case alone.
        Dialogs().Clear();
        WhileModal([&] {
            // The text is assigned rather than typed, so multibyte and control characters reach
            // the check exactly as written.
            dlg->Edit->Text = AnsiString(c.text);
            PressEnter(dlg->Edit);
            if (c.message) {
                EXPECT_TRUE(stillOpen());
                EXPECT_FALSE(dlg->IsOK);
                // The OK button checks the same way.
                dlg->ButtonOK->Click();
                EXPECT_TRUE(stillOpen());
                // Esc ends the refused showing, so Execute returns false for every refused case.
                PressEsc(dlg->Edit);
            }
        });
        AnsiString text = "before";
        bool ok = dlg->Execute("c", "m", text, c.refuseEmpty, c.refuseSpacesOnly);
        EXPECT_EQ(ok, c.message == nullptr) << c.text;
        EXPECT_EQ(text, ok ? AnsiString(c.text) : AnsiString("before"));
        if (c.message) {
            // One box comes from the Enter press and one from the OK click; both carry the same
            // message, an empty caption and the information icon.
            ASSERT_EQ(Dialogs().Count(), 2u) << c.text;
            for (const ShownMessageBox& box : Dialogs().Shown()) {
                EXPECT_EQ(box.text, c.message);
                EXPECT_EQ(box.caption, "");
                EXPECT_EQ(box.flags, UINT(MB_OK | MB_ICONINFORMATION));
            }
        } else {
            EXPECT_EQ(Dialogs().Count(), 0u) << c.text;
        }
    }
}

TEST_F(InputStrQueryTest, ACallerLoopShowsTheDialogAgainWithWhatWasTyped) {
    // The tree's new-folder loop: a name the caller refuses brings the
    // dialog back with the text as typed, until one is taken or cancelled.
    WhileModal([&] {
        // The caller passes the reference string in again for each showing, so each showing starts
        // from the previous result.
        EXPECT_EQ(dlg->Edit->Text, "新しいフォルダ");
        type(QString::fromStdU16String(u"受信箱"));
        PressEnter(dlg->Edit);
    });
    WhileModal([&] {
        EXPECT_EQ(dlg->Edit->Text, "受信箱");
        // IsOK is false again at the start of the second showing, although the first ended with
        // OK.
        EXPECT_FALSE(dlg->IsOK);
        // End puts the caret after the existing text, so the typed character is added at the end:
        // 受信箱 becomes 受信箱2.
        PressKey(dlg->Edit, Qt::Key_End);
        TypeText(dlg->Edit, "2");
        PressEnter(dlg->Edit);
    });
    AnsiString text = "新しいフォルダ";
    int shown = 0;
    bool accepted = false;
    // The first showing returns 受信箱, which the caller refuses (shown becomes 1). The second
    // showing returns 受信箱2 and is accepted (shown becomes 2).
    while (dlg->Execute("フォルダの新規作成", "新規に作成するフォルダの名前を入力してください", text, true, true)) {
        ++shown;
        if (text != "受信箱") {
            accepted = true;
            break;
        }
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(text, "受信箱2");
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
    // Both queued blocks were used and none is left for later showings.
    EXPECT_EQ(Dialogs().PendingModalAnswers(), 0u);

    // Cancelled on the second showing: the loop ends with the first text.
    WhileModal([&] {
        type(QString::fromStdU16String(u"受信箱"));
        PressEnter(dlg->Edit);
    });
    WhileModal([&] { PressEsc(dlg->Edit); });
    text = "x";
    shown = 0;
    while (dlg->Execute("c", "m", text, true, true)) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(text, "受信箱");
}

TEST_F(InputStrQueryTest, TheEscCharacterIsDroppedInTheEdit) {
    char key = 27;
    // Character 27 is Esc; the handler sets it to 0 so the edit does not insert it, and it passes
    // other characters through unchanged.
    dlg->EditKeyPress(dlg->Edit, key);
    EXPECT_EQ(key, 0);
    key = 'a';
    dlg->EditKeyPress(dlg->Edit, key);
    EXPECT_EQ(key, 'a');
}
