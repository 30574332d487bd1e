/*
 * Tests drive the member-edit form as a user would, through its controls, key presses and
 * input-method events. The checks cover its layout against the TMemberFields lists, the display
 * name built from the two names, readings taken from input-method pre-edit, Enter and Esc, the
 * required name, which addresses may go to the desktop, the reading dialog, and Alt keys. The
 * fixture owns one fresh form per test. showWith loads values and sets EditMode 1; showNew sets
 * EditMode 0. Opened swaps the desktop opener for a recorder while it lives, so no program is
 * launched.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <memory>

#include "../../Common/ui/DialogTestSupport.h"
#include "MemberTestSupport.h"
#include "QtText.h"
#include "ShellApi.h"
#include "UnitPersonalInfo.h"
#include "UnitPersonalInfoRubi.h"

namespace {

// The input method as the edit hears it: a pre-edit text while it
// composes, a committed text at the end.
void compose(TEdit* edit, const char* preedit, const char* commit = "") {
    QInputMethodEvent event(ToQString(preedit), {});
    // The commit string is set only when one is given, so a call with only a pre-edit updates the
    // composition without ending it.
    if (*commit) event.setCommitString(ToQString(commit));
    QCoreApplication::sendEvent(edit->Widget(), &event);
}

// What the desktop was asked to open.
class Opened {
public:
    Opened() {
        // Each request is recorded as "operation file" and reported as successful, so the form
        // carries on as if the desktop had opened it.
        SetShellOpener([this](const AnsiString& op, const AnsiString& file, const AnsiString&, const AnsiString&) {
            files.push_back(op.std() + " " + file.std());
            return true;
        });
    }
    // The lambda captures this, so the opener is cleared before the vector it writes to goes away.
    ~Opened() { SetShellOpener(nullptr); }
    std::vector<std::string> files;
};

class PersonalInfoTest : public ::testing::Test {
protected:
    std::unique_ptr<TPersonalInfo> form = std::make_unique<TPersonalInfo>(Application, "メンバーの編集");

    // Shows the form (not modally) in edit mode with these values.
    void showWith(const std::map<int, const char*>& fields) {
        MemberValues(form->Values, fields);
        form->EditMode = 1;
        form->Show();
    }
    void showNew() {
        form->EditMode = 0;
        form->Show();
    }
    // Replaces an edit's text as typing does.
    void type(TEdit* edit, const QString& text) {
        edit->SetFocus();
        // Selecting all and pressing Delete empties the edit through the key path, so its change
        // handling runs as it would for a user before the new text is typed.
        edit->SelectAll();
        PressKey(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
};

}  // namespace

TEST_F(PersonalInfoTest, TheFormsControlsGiveTheMemberLayout) {
    EXPECT_EQ(form->Caption, "メンバーの編集");
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(form->Position, poScreenCenter);
    EXPECT_EQ(form->PageControl->Style, tsButtons);
    // The form has 45 fields, and the same count is expected of Values after OK in the later
    // tests.
    EXPECT_EQ(form->GetFieldCount(), 45);
    std::vector<std::string> pages;
    for (int i = 0; i < form->PageControl->PageCount; ++i)
        pages.push_back(AnsiString(form->PageControl->Pages[i]->Caption).std());
    EXPECT_EQ(pages, (std::vector<std::string>{"名前", "メール", "URL", "住所", "電話", "備考"}));

    TStringList ids, widths, names, expectIds, expectWidths, expectNames;
    form->GetFieldIDList(&ids, "CID_");
    form->GetFieldWidthList(&widths);
    form->GetParamStrList(&names);
    TMemberFields::GetFieldIDList(&expectIds, "CID_");
    TMemberFields::GetFieldWidthList(&expectWidths);
    TMemberFields::GetParamStrList(&expectNames);
    // The form's ids, widths and parameter names must equal the TMemberFields lists line for line.
    EXPECT_EQ(LinesOf(&ids), LinesOf(&expectIds));
    EXPECT_EQ(LinesOf(&widths), LinesOf(&expectWidths));
    EXPECT_EQ(LinesOf(&names), LinesOf(&expectNames));
    // Building the form shows no message box.
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Field n's control: right kind, on its page, limited to the field's width.
    EXPECT_EQ(form->FieldControls[0], form->EDSei);
    EXPECT_EQ(form->FieldControls[9], form->EDMail[0]);
    EXPECT_EQ(form->FieldControls[10], form->CBMailGroup[0]);
    EXPECT_EQ(form->FieldControls[34], form->EDTel[0]);
    EXPECT_EQ(form->FieldControls[35], form->CBTelG[0]);
    EXPECT_EQ(form->FieldControls[44], form->Memo);
    EXPECT_EQ(form->EDMail[4]->Parent, form->TSMail);
    EXPECT_EQ(form->CBTelG[4]->Parent, form->TSTel);
    EXPECT_EQ(form->EDSei->MaxLength, 50);
    EXPECT_EQ(form->CBGender->MaxLength, 10);
    EXPECT_TRUE(form->EDSeiRubi->ReadOnly);
    EXPECT_FALSE(form->EDSeiRubi->TabStop);
    EXPECT_EQ(form->CBLand->Items->Count, 151);
    EXPECT_EQ(form->CBState->Items->Count, 47);
    EXPECT_EQ(form->CBTelG[2]->Items->Count, 7);
    EXPECT_EQ(form->CBURLGroup[1]->Items->Count, 2);
    EXPECT_TRUE(form->ButtonOK->Default);
    EXPECT_EQ(form->ButtonSendMail[0]->Caption, "送信");
    EXPECT_EQ(form->ButtonJumpToURL[0]->Caption, "移動");

    // The map keys are field indexes, as in FieldControls.
    showWith({{0, "山田"}, {1, "太郎"}, {2, "ﾔﾏﾀﾞ"}, {3, "ﾀﾛｳ"}, {4, "山田 太郎"}, {6, "男"}, {7, "日本(81)"},
              {9, "taro@example.jp"}, {10, "自宅"}});
    SaveFormShot(form.get(), "PersonalInfo");
    form->PageControl->ActivePage = form->TSMail;
    SaveFormShot(form.get(), "PersonalInfoMail");
}

TEST_F(PersonalInfoTest, TheDisplayNameFollowsTheNamesAndEmptiedNamesLoseTheirReadings) {
    showNew();
    type(form->EDMei, "Taro");
    // The display name is surname, a space, then given name, so an empty surname leaves a leading
    // space: "" + " " + "Taro".
    EXPECT_EQ(form->EDDispName->Text, " Taro");
    type(form->EDSei, "Yamada");
    EXPECT_EQ(form->EDDispName->Text, "Yamada Taro");

    form->EDSeiRubi->Text = "ﾔﾏﾀﾞ";
    form->EDMeiRubi->Text = "ﾀﾛｳ";
    // Emptying the surname clears only the surname's reading; the given name's reading and the
    // rebuilt display name follow.
    type(form->EDSei, "");
    EXPECT_EQ(form->EDSeiRubi->Text, "");
    EXPECT_EQ(form->EDMeiRubi->Text, "ﾀﾛｳ");
    EXPECT_EQ(form->EDDispName->Text, " Taro");
}

TEST_F(PersonalInfoTest, LoadingAMemberKeepsItsOwnDisplayName) {
    showWith({{0, "山田"}, {1, "太郎"}, {4, "やまちゃん"}, {44, "一行目\r\n二行目"}});
    EXPECT_EQ(form->EDDispName->Text, "やまちゃん");
    EXPECT_EQ(form->Memo->Text, "一行目\r\n二行目");
    form->ButtonOKClick(form->ButtonOK);
    ASSERT_TRUE(form->Accepted);
    ASSERT_EQ(form->Values->Count, 45);
    EXPECT_EQ(form->Values->Strings[4], "やまちゃん");
    EXPECT_EQ(form->Values->Strings[44], "一行目\r\n二行目");
}

TEST_F(PersonalInfoTest, ReadingsComeFromTheCompositionOfTheNames) {
    struct Case {
        // rubiZen picks full-width katakana readings (ヤマダ) over half-width ones (ﾔﾏﾀﾞ).
        bool rubiZen;
        std::vector<std::pair<const char*, const char*>> events;  // pre-edit, commit
        const char* name;
        const char* reading;
    };
    const Case cases[] = {
        // Kana typed, converted to kanji, committed: the kana is the reading.
        {false, {{"や", ""}, {"やまだ", ""}, {"山田", ""}, {"", "山田"}}, "山田", "ﾔﾏﾀﾞ"},
        {true, {{"や", ""}, {"やまだ", ""}, {"山田", ""}, {"", "山田"}}, "山田", "ヤマダ"},
        // Half-width kana as the input method delivers it.
        {false, {{"", "ﾔﾏﾀﾞ"}}, "ﾔﾏﾀﾞ", "ﾔﾏﾀﾞ"},
        {true, {{"", "ﾔﾏﾀﾞ"}}, "ﾔﾏﾀﾞ", "ヤマダ"},
        // Two compositions append; a cancelled one adds nothing.
        {true, {{"さいとう", ""}, {"斉藤", ""}, {"", "斉藤"}, {"ちゃん", ""}, {"", ""}}, "斉藤", "サイトウ"},
        {false, {{"おお", ""}, {"大", "大"}, {"の", ""}, {"野", ""}, {"", "野"}}, "大野", "ｵｵﾉ"},
        // Committed without a kana pre-edit (a word from a dictionary): no reading.
        {false, {{"", "ABC"}}, "ABC", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own form, so readings from one case cannot carry into the next.
        auto f = std::make_unique<TPersonalInfo>(Application, "");
        f->EditMode = 0;
        f->RubiZen = c.rubiZen;
        f->Show();
        // Events are applied in order. An empty pre-edit with a commit ends a composition, and an
        // empty pair cancels one.
        for (auto& [preedit, commit] : c.events) compose(f->EDSei, preedit, commit);
        EXPECT_EQ(f->EDSei->Text, c.name) << c.name;
        EXPECT_EQ(f->EDSeiRubi->Text, c.reading) << c.name;
        EXPECT_EQ(f->EDMeiRubi->Text, "") << c.name;
    }
    // The given name fills its own reading; text typed without the input
    // method leaves the readings as they are.
    showNew();
    compose(form->EDMei, "たろう");
    compose(form->EDMei, "太郎");
    compose(form->EDMei, "", "太郎");
    EXPECT_EQ(form->EDMeiRubi->Text, "ﾀﾛｳ");
    form->EDMei->SetFocus();
    form->EDMei->SelStart = 4;
    // TypeText does not go through the input method, so the readings stay as they were even though
    // the name changes.
    TypeText(form->EDMei, "2");
    EXPECT_EQ(form->EDMei->Text, "太郎2");
    EXPECT_EQ(form->EDMeiRubi->Text, "ﾀﾛｳ");
    EXPECT_EQ(form->EDSeiRubi->Text, "");
}

TEST_F(PersonalInfoTest, EnterStoresEscCancelsTheMemoAndOpenListsKeepTheirKeys) {
    form->EditMode = 0;
    AnsiString gender;
    // The body runs while ShowModal below is blocking, and ends it through the keys it presses.
    WhileModal([&] {
        type(form->EDMei, "Hanako");
        form->PageControl->ActivePage = form->TSMemo;
        form->Memo->SetFocus();
        TypeText(form->Memo, "a");
        // Enter in the memo inserts a line break instead of accepting the form, so ModalResult
        // stays mrNone.
        PressEnter(form->Memo);
        TypeText(form->Memo, "b");
        EXPECT_EQ(form->ModalResult, mrNone);
        EXPECT_EQ(form->Memo->Text, "a\r\nb");

        form->PageControl->ActivePage = form->TSName;
        form->CBGender->SetFocus();
        form->CBGender->DroppedDown = true;
        PressKeyboardKey(form->CBGender, Qt::Key_Down);
        // With the list dropped down, Enter only picks and closes; the form stays open.
        PressEnter(form->CBGender);  // picks a choice and closes the list
        EXPECT_FALSE(form->CBGender->DroppedDown);
        EXPECT_EQ(form->ModalResult, mrNone);
        gender = form->CBGender->Text;
        EXPECT_GE(form->CBGender->Items->IndexOf(gender), 0);

        form->EDNickname->SetFocus();
        // Enter in a single-line edit reaches the default OK button and accepts the form.
        PressEnter(form->EDNickname);
    });
    form->ShowModal();
    ASSERT_TRUE(form->Accepted);
    ASSERT_EQ(form->Values->Count, 45);
    EXPECT_EQ(form->Values->Strings[1], "Hanako");
    EXPECT_EQ(form->Values->Strings[4], " Hanako");
    EXPECT_EQ(AnsiString(form->Values->Strings[6]).std(), gender.std());
    EXPECT_EQ(form->Values->Strings[44], "a\r\nb");
    // Fields left untouched are stored as empty strings.
    for (int i : {0, 2, 3, 5, 7, 9, 29, 43}) EXPECT_EQ(form->Values->Strings[i], "") << i;

    // Esc leaves the values as they were.
    WhileModal([&] {
        type(form->EDSei, "Other");
        // Esc closes without accepting, so Values still hold what the previous OK stored.
        PressEsc(form->EDSei);
    });
    form->ShowModal();
    EXPECT_FALSE(form->Accepted);
    EXPECT_EQ(form->Values->Strings[1], "Hanako");
}

TEST_F(PersonalInfoTest, AMemberNeedsAName) {
    showNew();
    form->EDNickname->Text = "nick";
    // A nickname alone does not count as a name: the form stays open and shows one message.
    form->ButtonOKClick(form->ButtonOK);
    EXPECT_FALSE(form->Accepted);
    EXPECT_EQ(form->ModalResult, mrNone);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"姓名が入力されていません。"}));
}

TEST_F(PersonalInfoTest, OnlyWebAndMailAddressesGoToTheDesktop) {
    Opened opened;
    showNew();
    // With empty fields, each button shows its own message and nothing reaches the opener.
    form->ButtonSendMailClick(form->ButtonSendMail[1]);
    form->ButtonJumpToURLClick(form->ButtonJumpToURL[2]);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"メールアドレスが指定されていません。", "URLが指定されていません。"}));
    EXPECT_TRUE(opened.files.empty());
    // The dialogs are cleared so the count check after the allowed addresses starts from zero.
    Dialogs().Clear();

    form->EDMail[1]->Text = "hanako@example.jp";
    form->ButtonSendMailClick(form->ButtonSendMail[1]);
    // Scheme matching ignores case (HTTPS), and a mailto: address is accepted from a URL field
    // too.
    const char* allowed[] = {"http://example.jp/", "HTTPS://example.jp/a?b=c", "mailto:hanako@example.jp"};
    for (const char* url : allowed) {
        form->EDURL[3]->Text = url;
        form->ButtonJumpToURLClick(form->ButtonJumpToURL[3]);
    }
    // The send button prefixes the mail address with mailto: before opening it.
    EXPECT_EQ(opened.files, (std::vector<std::string>{"open mailto:hanako@example.jp", "open http://example.jp/",
                                                      "open HTTPS://example.jp/a?b=c",
                                                      "open mailto:hanako@example.jp"}));
    EXPECT_EQ(Dialogs().Count(), 0u);

    // Refused entries include other schemes, bare paths, a leading space, a scheme with no host,
    // and text with no scheme.
    const char* refused[] = {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.jp/",
                             " http://example.jp/", "http://", "www.example.jp"};
    for (const char* url : refused) {
        Dialogs().Clear();
        form->EDURL[0]->Text = url;
        form->ButtonJumpToURLClick(form->ButtonJumpToURL[0]);
        ASSERT_EQ(Dialogs().Count(), 1u) << url;
        EXPECT_NE(Dialogs().Last().text.Pos("このURLは開けません。"), 0) << url;
    }
    // None of the refused entries reached the opener: still the 4 from the allowed ones.
    EXPECT_EQ(opened.files.size(), 4u);
}

TEST_F(PersonalInfoTest, TheReadingDialogTakesReadingsAsTyped) {
    showWith({{0, "山田"}, {1, "太郎"}, {2, "ﾔﾏﾀﾞ"}, {3, "ﾀﾛｳ"}});
    // RubiZen is on, yet the dialog's text is expected to be stored as typed, without conversion.
    form->RubiZen = true;
    Dialogs().AnswerModal([](TForm* f) {
        auto* rubi = static_cast<TEditRubi*>(f);
        EXPECT_EQ(rubi->Caption, "フリガナの編集");
        EXPECT_EQ(rubi->EDSeiRubi->Text, "ﾔﾏﾀﾞ");
        EXPECT_EQ(rubi->EDMeiRubi->Text, "ﾀﾛｳ");
        SaveFormShot(rubi, "EditRubi");
        rubi->EDSeiRubi->Text = "ﾔﾏﾀﾞｲ";
        // Enter in the dialog accepts it and hands its readings back to the form.
        PressEnter(rubi->EDMeiRubi);
        return 0;
    });
    form->ButtonRubiClick(form->ButtonRubi);
    EXPECT_EQ(form->EDSeiRubi->Text, "ﾔﾏﾀﾞｲ");  // not made full-width
    EXPECT_EQ(form->EDMeiRubi->Text, "ﾀﾛｳ");

    Dialogs().AnswerModal([](TForm* f) {
        auto* rubi = static_cast<TEditRubi*>(f);
        rubi->EDSeiRubi->Text = "x";
        // Esc discards the dialog's edit, so the earlier reading stays.
        PressEsc(rubi->EDSeiRubi);
        return 0;
    });
    form->ButtonRubiClick(form->ButtonRubi);
    EXPECT_EQ(form->EDSeiRubi->Text, "ﾔﾏﾀﾞｲ");
}

// Alt with a key that is no accelerator of the form types nothing into a
// name (Alt+2 once made 山田 into 山田2, and OK stored it); the form's
// accelerators still move the focus. Keys through the window.
TEST_F(PersonalInfoTest, AltWithAKeyThatIsNoAcceleratorLeavesTheNameAsItIs) {
    showWith({{0, "山田"}, {1, "太郎"}, {4, "山田 太郎"}});
    form->EDSei->SetFocus();
    form->EDSei->SelStart = 4;
    // None of these characters is an accelerator of the form, so each Alt press must leave the
    // surname unchanged.
    UserChars(form->EDSei, "2cqwxz.", Qt::AltModifier);
    EXPECT_EQ(form->EDSei->Text, "山田");
    // Alt+M is the given-name label's accelerator, so only the focus moves, and that may take a
    // turn of the event loop.
    UserChar(form.get(), 'm', Qt::AltModifier);  // 名(&M)
    EXPECT_TRUE(WaitFor([&] { return form->EDMei->Widget()->hasFocus(); }, 5000));
    UserChars(form->EDMei, "2h", Qt::AltModifier);
    EXPECT_EQ(form->EDMei->Text, "太郎");
    // Return accepts the form, and the stored names show that no Alt character got in.
    UserKey(form->EDMei, Qt::Key_Return);
    ASSERT_TRUE(form->Accepted);
    EXPECT_EQ(form->Values->Strings[0], "山田");
    EXPECT_EQ(form->Values->Strings[1], "太郎");
}
