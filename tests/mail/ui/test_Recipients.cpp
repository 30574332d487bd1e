// The recipients dialog: a group (with or without its subgroups) or a
// list of mail addresses; the address list editor's checks; the
// recipients text as the mail list shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupTestSupport.h"
#include "IDTVGroup.h"
#include "IDTVSelGroup.h"
#include "InputStrQueryForm.h"
#include "ListEditorForm.h"
#include "MailListEditorForm.h"
#include "SelectGroupForm.h"
#include "UiSupport.h"
#include "UnitSetTo.h"

namespace {

// Group identifiers that MakeGroups creates; the tests expect kTokyo to be shown as 東京.
const char* const kSales = "N_20261214100000";
const char* const kTokyo = "N_20261214100001";

class RecipientsTest : public ::testing::Test {
protected:
    GroupData data;
};

// The list box's lines in order.
std::vector<std::string> Items(TListBox* box) { return LinesOf(box->Items); }

}  // namespace

TEST_F(RecipientsTest, AnAddressListOpensOnTheAddressPageAndComesBackJoined) {
    MakeGroups(data);
    // A comma-separated address list with false as the third argument; the dialog opens on the
    // address page with one item per address.
    TSetTo dlg(Application, "a@example.jp,b@example.jp", false);
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_EQ(dlg.Caption, "送信先の設定");
        EXPECT_EQ(dlg.PageControl1->ActivePage, dlg.tsMailList);
        EXPECT_EQ(dlg.tsSelGroup->Caption, "グループで指定");
        EXPECT_EQ(dlg.tsMailList->Caption, "メールアドレスで指定");
        EXPECT_EQ(Items(dlg.MailListEditor->ListBox), (std::vector<std::string>{"a@example.jp", "b@example.jp"}));
        EXPECT_EQ(dlg.MailListEditor->ItemName, "メールアドレス");
        EXPECT_TRUE(dlg.MailListEditor->MultiAdd);
        EXPECT_EQ(dlg.SelectGroup->LabelGuide->Caption, "送信先のグループを選択してください。");
        SaveFormShot(&dlg, "SetToAddresses");
        dlg.MailListEditor->ListBox->Items->Add("c@example.jp");
        // Enter in the list box closes the dialog as OK, and the three items are joined back with
        // commas.
        PressEnter(dlg.MailListEditor->ListBox);
        // mrNone leaves closing to the dialog itself.
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(dlg.IsOK);
    EXPECT_EQ(dlg.ToText, "a@example.jp,b@example.jp,c@example.jp");
    EXPECT_EQ(dlg.DispText, dlg.ToText);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(RecipientsTest, AGroupOpensOnTheGroupPageWithTheGroupSelected) {
    MakeGroups(data);
    // A group ID with true as the third argument opens the group page with that group selected and
    // the subgroup box checked.
    TSetTo dlg(Application, kSales, true);
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_EQ(dlg.PageControl1->ActivePage, dlg.tsSelGroup);
        EXPECT_EQ(dlg.SelectGroup->Tree->GetSelectedID(), kSales);
        EXPECT_TRUE(dlg.SelectGroup->CBSubGroup->Checked);
        EXPECT_TRUE(dlg.SelectGroup->PanelBottom->Visible);
        EXPECT_TRUE(dlg.SelectGroup->ButtonNew->Enabled);
        EXPECT_EQ(dlg.MailListEditor->ListBox->Items->Count, 0);
        SaveFormShot(&dlg, "SetTo");
        dlg.SelectGroup->Tree->SelectID(kTokyo);
        // The click unchecks the box, so IncludeSubGroup is false after OK, and the display text
        // is the group's name rather than its ID.
        ClickControl(dlg.SelectGroup->CBSubGroup);
        ClickControl(dlg.ButtonOK);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(dlg.IsOK);
    EXPECT_EQ(dlg.ToText, kTokyo);
    EXPECT_EQ(dlg.DispText, "東京");
    EXPECT_FALSE(dlg.IncludeSubGroup);
}

TEST_F(RecipientsTest, AnEmptyAddressListIsRefusedWithAWarning) {
    MakeGroups(data);
    TSetTo dlg(Application, "a@example.jp", true);
    bool stayed = false;
    Dialogs().AnswerModal([&](TForm*) {
        dlg.MailListEditor->ListBox->Items->Clear();
        // With no address, OK shows the warning and leaves the dialog open, which is what stayed
        // captures.
        ClickControl(dlg.ButtonOK);
        stayed = dlg.Visible;
        // Esc closes the dialog without OK, so ToText keeps the address it was given.
        PressEsc(dlg.MailListEditor->ListBox);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dlg.IsOK);
    EXPECT_EQ(dlg.ToText, "a@example.jp");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "最低でも1つのメールアドレスを追加してください");
    EXPECT_EQ(Dialogs().Last().caption, "警告");
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
}

TEST_F(RecipientsTest, TheRootIsRefusedOnTheGroupPage) {
    MakeGroups(data);
    // The root's ID selects the root on the group page; OK there shows the message and keeps the
    // dialog open.
    TSetTo dlg(Application, "S_KX", false);
    bool stayed = false;
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_EQ(dlg.SelectGroup->Tree->GetSelectedID(), "S_KX");
        ClickControl(dlg.ButtonOK);
        stayed = dlg.Visible;
        ClickControl(dlg.ButtonCancel);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dlg.IsOK);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Corvaneというルートが選択されています。\n"
                                                      "ルートにはメンバーを追加することができません。"}));
}

TEST(MailListEditorEdit, AnEditedAddressMustPassTheCheck) {
    TStringList list;
    Fill(&list, {"a@example.jp"});
    TMailListEditor ed(nullptr, nullptr, "メールアドレス", &list, true);
    ed.ListBox->ItemIndex = 0;
    std::vector<std::string> offered;
    // Each call queues one answer for the next input dialog; answers are used in the order they
    // were queued.
    auto answer = [&offered](const char* text) {
        Dialogs().AnswerModal([&offered, text](TForm* form) {
            auto* dlg = dynamic_cast<TInputStrQuery*>(form);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return int(mrCancel);
            // Records the text the dialog offers before it is replaced.
            offered.push_back(AnsiString(dlg->Edit->Text).std());
            dlg->Edit->Text = text;
            dlg->ButtonOK->Click();
            // 0 because the dialog has already closed through its OK button.
            return 0;
        });
    };
    // A bad address is refused with the check's message and offered again.
    answer("a.example.jp");
    answer("b@example.jp");
    // The first dialog offers the item's current text; the bad address is refused with one message
    // and offered again in a second dialog, where the good one is accepted.
    ed.ButtonEditClick(nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"a@example.jp", "a.example.jp"}));
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"メールアドレスに@マークが含まれていません。"});
    EXPECT_EQ(Items(ed.ListBox), std::vector<std::string>{"b@example.jp"});
    // Given up after a bad address: the item stays as it was.
    Dialogs().Clear();
    answer("c.example.jp");
    // The second dialog offers the bad address again; cancelling it leaves the item as it was.
    Dialogs().AnswerModal(mrCancel);
    ed.ButtonEditClick(nullptr);
    EXPECT_EQ(Items(ed.ListBox), std::vector<std::string>{"b@example.jp"});
}

// With a limit of 30 a text shorter than 30 bytes is shown whole; otherwise the first 26 bytes are
// kept and "..." added, 29 bytes in all, unless the 26th byte opens a two-byte character.
TEST(RecipientsText, IsCutOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::string a25(25, 'a');
    const std::string a26(26, 'a');
    const std::string kana = "\x82\xa0";  // あ
    const Case cases[] = {
        {std::string(29, 'a'), std::string(29, 'a')},
        {std::string(30, 'a'), a26 + "..."},
        // The 26th byte is the first half of a character: it goes too.
        {a25 + kana + "bbbb", a25 + "..."},
        // The character ends on the 26th byte: it stays.
        {std::string(24, 'a') + kana + "bbbb", std::string(24, 'a') + kana + "..."},
        {kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana,
         kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + "..."},
    };
    // Compared as hex, so a cut inside a character shows up as a readable byte difference.
    for (const Case& c : cases)
        EXPECT_EQ(Hex(CutRecipientsText(AnsiString(c.text), 30).std()), Hex(c.shown)) << Hex(c.text);
}
