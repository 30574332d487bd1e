/*
 * Tests the tag editor, the tag expander and the tag preview against a temporary data folder that
 * holds the installed Tags.def. The fixture writes that file before each test and clears
 * IgnoreCaseTag; editor() builds a TTagEditor, and memberWithEveryField adds a member to group G
 * whose values are laid out by field index. Each test first sets up Tags.set (absent, overriding,
 * empty-named or a folder) and then checks what the editor loads, converts, expands, saves or
 * shows. Expansion is checked along three paths, which must agree: editor with group and member,
 * static expansion over a value list, and TTagExpander over a read TMemberTable.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <set>

#include "../../Common/ui/DialogTestSupport.h"
#include "Clipbrd.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "MainHelp.h"
#include "MemberTable.h"
#include "MemberTestSupport.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "TagExpander.h"
#include "TagPreviewForm.h"
#include "TagSetting.h"
#include "UnitMM.h"

namespace {

// Tags.def as installed with the data folder.
std::string InstalledTagsDef() { return ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"); }

// A modification time to the nanosecond and the bytes: what a write changes.
std::string Stamp(const std::string& path) {
    // The stamp joins the modification time, to the nanosecond, with the content, so a rewrite
    // shows up even when it puts back the same bytes; a path that cannot be stat'ed stamps as
    // "missing".
    struct stat st;
    if (!winfs::Stat(path, st)) return "missing";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" + ReadFile(path);
}

class TagTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;

    // Tags.def is written fresh for each test, so Tags.set exists only where a test writes it;
    // IgnoreCaseTag 0 makes name matching case-exact unless a test turns it on.
    void SetUp() override {
        WriteFile(data.file("Tags.def"), InstalledTagsDef());
        dm->IgnoreCaseTag = 0;
    }
    // Mode 1 gives the plain editor (OK hidden, close button shown); mode 0 gives the chooser used
    // by SelectTag, with OK visible.
    std::unique_ptr<TTagEditor> editor(int mode = 1) {
        return std::make_unique<TTagEditor>(Application, nullptr, "タグ・エディター", "タグ", "パラメータ",
                                            "対応するタグ表記", nullptr, false, true, mode);
    }
    // One member of group G with a value in every field: "v" + field number.
    int memberWithEveryField(TStrings* values) {
        // values[i] becomes "v" plus i+1, so the body built in the expansion test can pair
        // identifier i with value i; Memo holds a CR LF so subject flattening can be seen.
        values->Clear();
        for (int i = 0; i < TMemberFields::Count; ++i) values->Add("v" + IntToStr(i + 1));
        values->Strings[TMemberFields::Sei] = "山田";
        values->Strings[TMemberFields::Memo] = "備考の一行目\r\n二行目";
        TMemberManager mm;
        return mm.AddMember("G", values);
    }
};

}  // namespace

TEST_F(TagTest, TheInstalledTagNamesCoverEveryField) {
    std::string def = InstalledTagsDef();
    EXPECT_EQ(Hex(def.substr(0, 18)), Hex("CID_EDSei=\"{" + Bytes("90 A9") + "}\"\r\n"));  // {姓}, Shift_JIS, CR LF
    auto e = editor();
    TStringList names, ids;
    e->GetTagNameList(&names);
    e->GetTagIDList(&ids);
    ASSERT_EQ(names.Count, 45);
    EXPECT_EQ(ids.Strings[0], "<_CID_EDSei_>");
    EXPECT_EQ(ids.Strings[44], "<_CID_Memo_>");
    std::set<std::string> distinct;
    // Every name must be non-empty and distinct, or converting a name back to its identifier would
    // be ambiguous.
    for (int i = 0; i < 45; ++i) {
        EXPECT_FALSE(AnsiString(names.Strings[i]).IsEmpty()) << i;
        distinct.insert(AnsiString(names.Strings[i]).std());
    }
    EXPECT_EQ(distinct.size(), 45u);
    EXPECT_EQ(names.Strings[9], "{メールアドレス1}");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(TagTest, ExpandingFillsEveryFieldOfTheMember) {
    TStringList values;
    int member = memberWithEveryField(&values);
    auto e = editor();
    TStringList ids;
    e->GetTagIDList(&ids);
    AnsiString body = "先頭\r\n", expected = "先頭\r\n";
    // Each line is "n:" plus the n-th identifier, and its expected line is "n:" plus the n-th
    // value, so this only holds if the identifier list is in field order.
    for (int i = 0; i < 45; ++i) {
        body += IntToStr(i + 1) + ":" + ids.Strings[i] + "\r\n";
        expected += IntToStr(i + 1) + ":" + values.Strings[i] + "\r\n";
    }
    EXPECT_EQ(e->ExpandTags(body, "G", member), expected);
    EXPECT_EQ(TTagEditor::ExpandTags(body, &values), expected);
    TMemberTable table;
    ASSERT_TRUE(TMemberManager().ReadTable("G", table));
    EXPECT_EQ(TTagExpander(body).Expand(table, table.IndexOf(member)), expected);

    // A tag twice: both places; an empty value removes the tag; tag names
    // and unknown identifiers stay as written.
    EXPECT_EQ(e->ExpandTags("<_CID_EDSei_>様、<_CID_EDSei_>様", "G", member), "山田様、山田様");
    values.Strings[TMemberFields::Mei] = "";
    // Trace: Mei is empty, so "[...]" becomes "[]"; the name {姓} is left alone because only
    // identifiers expand; an unknown identifier and a lowercase one stay; in "<<_CID_EDSei_>_>"
    // only the inner identifier matches, giving "<山田_>".
    EXPECT_EQ(TTagEditor::ExpandTags("[<_CID_EDMei_>]{姓}<_CID_Nothing_><_cid_edsei_><<_CID_EDSei_>_>", &values),
              "[]{姓}<_CID_Nothing_><_cid_edsei_><山田_>");
    // A value is put in as it is, never expanded again.
    values.Strings[TMemberFields::Sei] = "<_CID_EDMail1_>";
    // The value is itself an identifier, yet it comes out verbatim: expansion makes a single pass.
    EXPECT_EQ(TTagEditor::ExpandTags("<_CID_EDSei_>", &values), "<_CID_EDMail1_>");
    // Missing values count as empty.
    TStringList few;
    Fill(&few, {"A"});
    // A list with a single value: Sei takes "A", and Memo lies past the end of the list, so it
    // expands to nothing.
    EXPECT_EQ(TTagEditor::ExpandTags("<_CID_EDSei_>/<_CID_Memo_>/", &few), "A//");
}

TEST_F(TagTest, AnExpandedSubjectStaysOneHeaderLine) {
    TStringList values;
    int member = memberWithEveryField(&values);
    auto e = editor();
    AnsiString subject = "お知らせ <_CID_EDSei_> <_CID_Memo_>";
    // The Memo's CR and LF each become a space, hence the two spaces between its lines.
    EXPECT_EQ(e->ExpandSubject(subject, "G", member), "お知らせ 山田 備考の一行目  二行目");
    values.Strings[TMemberFields::Nickname] = "a\tb\x01\x7f" "c\nBcc: x@example.jp";
    // Tab, \x01 and \x7f each become one space, and the LF becomes one too, so the injected "Bcc:"
    // stays inside the subject and cannot start a header line.
    EXPECT_EQ(TTagEditor::ExpandSubject("<_CID_EDNickname_>", &values), "a b  c Bcc: x@example.jp");
}

TEST_F(TagTest, ConversionsBetweenNamesAndIdentifiers) {
    auto e = editor();
    const char* plain = "タグのない本文\r\n<_ではない_>";
    EXPECT_EQ(e->TagIDsToNames(plain), plain);
    EXPECT_EQ(e->TagNamesToIDs(plain), plain);
    TStringList values;
    MemberValues(&values, {});
    EXPECT_EQ(TTagEditor::ExpandTags(plain, &values), plain);

    EXPECT_EQ(e->TagNamesToIDs("{姓}{名}様 {メールアドレス1}"), "<_CID_EDSei_><_CID_EDMei_>様 <_CID_EDMail1_>");
    EXPECT_EQ(e->TagIDsToNames("<_CID_EDSei_><_CID_EDMei_>様 <_CID_EDMail1_>"), "{姓}{名}様 {メールアドレス1}");

    // Letter case: with IgnoreCaseTag a name in other letters is found.
    WriteFile(data.file("Tags.set"), "CID_EDNickname=\"%Nick%\"\r\n");
    auto e2 = editor();
    dm->IgnoreCaseTag = 0;
    EXPECT_EQ(e2->TagNamesToIDs("%NICK% %Nick%"), "%NICK% <_CID_EDNickname_>");
    // The flag is changed after e2 is built and still takes effect, so it is read at conversion
    // time.
    dm->IgnoreCaseTag = 1;
    EXPECT_EQ(e2->TagNamesToIDs("%NICK% %nick%"), "<_CID_EDNickname_> <_CID_EDNickname_>");
}

TEST_F(TagTest, AnEmptyTagNameHasNoTagForm) {
    // An empty name turns its identifier into nothing, and "[]" is not taken back to an
    // identifier.
    WriteFile(data.file("Tags.set"), "CID_EDNickname=\"\"\r\n");
    auto e = editor();
    EXPECT_EQ(e->TagIDsToNames("[<_CID_EDNickname_>]"), "[]");
    EXPECT_EQ(e->TagNamesToIDs("[]"), "[]");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(TagTest, LoadingTheTagNamesNeverWritesTags_set) {
    const std::string set = data.file("Tags.set");
    WriteFile(set, "CID_EDSei=\"[Sei]\"\r\n");
    // The stamp is taken before the editor loads, shows and closes unchanged, and before a
    // TTagSetting pair is made and destroyed; none of these may rewrite the file.
    const std::string before = Stamp(set);
    {
        auto e = editor();
        TStringList names;
        e->GetTagNameList(&names);  // 44 names come from Tags.def
        EXPECT_EQ(names.Strings[0], "[Sei]");
        e->Show();
        e->Close();  // closed unchanged
    }
    { TTagSetting pair(AnsiString(data.file("Tags.def")), AnsiString(set)); }
    EXPECT_EQ(Stamp(set), before);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(TagTest, AnUnreadableTags_setIsReportedAndLeftAsItIs) {
    // A folder where the file should be cannot be read, and must not be replaced.
    const std::string set = data.file("Tags.set");
    // A folder stands where Tags.set should be, so reading it fails.
    ASSERT_TRUE(winfs::MakeFolder(set, 0755));
    auto e = editor();
    // Exactly one box, raised while the editor is being built.
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("タグの設定ファイルを読み込めません。"), 0);
    TStringList names;
    e->GetTagNameList(&names);
    EXPECT_EQ(names.Strings[0], "{姓}");  // the defaults serve
    // Saving is refused instead of replacing the folder, which the stat below confirms.
    EXPECT_FALSE(e->TagNames->SaveNow());
    struct stat st;
    ASSERT_TRUE(winfs::Stat(set, st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(TagTest, EditedNamesHoldingCommasSurviveASaveAndALoad) {
    auto e = editor();
    e->Show();
    ASSERT_EQ(e->ListView->Items->Count, 45);
    EXPECT_EQ(e->ListView->Items->Item[0]->Caption, "姓");
    EXPECT_EQ(e->ListView->Items->Item[0]->SubItems->Strings[0], "{姓}");
    SaveFormShot(e.get(), "TagEditor");
    // The user edits two rows.
    e->ListView->Items->Item[0]->SubItems->Strings[0] = "[姓,名,]";
    e->ListView->Items->Item[5]->SubItems->Strings[0] = "%nick%";
    e->Close();
    EXPECT_EQ(e->TagIDsToNames("<_CID_EDSei_>"), "[姓,名,]");  // at once, in the same editor

    auto later = editor();
    EXPECT_EQ(later->TagIDsToNames("<_CID_EDSei_>/<_CID_EDNickname_>/<_CID_EDMei_>"), "[姓,名,]/%nick%/{名}");
    EXPECT_EQ(later->TagNamesToIDs("[姓,名,]"), "<_CID_EDSei_>");
    std::string file = ReadFile(data.file("Tags.set"));
    EXPECT_NE(file.find("CID_EDSei=\"[" + Bytes("90 A9") + "," + Bytes("96 BC") + ",]\"\r\n"), std::string::npos);
}

TEST_F(TagTest, SelectTagReturnsTheChosenNameOrNothing) {
    auto e = editor(0);
    EXPECT_TRUE(e->ButtonOK->Visible);
    // The callback runs inside the modal loop: it selects row 1 and presses OK, so SelectTag
    // returns that row's name.
    Dialogs().AnswerModal([&](TForm*) {
        e->ListView->Items->Item[1]->Selected = true;
        e->ButtonOKClick(e->ButtonOK);
        return 0;
    });
    EXPECT_EQ(e->SelectTag(), "{名}");
    // The same editor again, cancelled: nothing, not the earlier choice.
    Dialogs().AnswerModal([&](TForm*) {
        e->ListView->Items->Item[2]->Selected = true;
        return static_cast<int>(mrCancel);
    });
    EXPECT_EQ(e->SelectTag(), "");
    // Esc after a selection also returns nothing.
    Dialogs().AnswerModal([&](TForm*) {
        e->ListView->Items->Item[3]->Selected = true;
        PressEsc(e.get());
        return 0;
    });
    EXPECT_EQ(e->SelectTag(), "");
}

TEST_F(TagTest, TheCopyButtonAndHelp) {
    auto e = editor();
    // The close button keeps C; Copy takes P in this editor.
    EXPECT_EQ(e->ButtonCopy->Caption, "コピー(&P)");
    EXPECT_EQ(e->ButtonCopy->Parent, e->PanelMainRight);
    EXPECT_EQ(e->ButtonCopy->GetBoundsRect(), Rect(8, 64, 92, 89));
    EXPECT_FALSE(e->ButtonOK->Visible);
    EXPECT_EQ(e->ButtonCancel->Caption, "閉じる(&C)");
    e->Show();
    e->ListView->Items->Item[2]->Selected = true;
    EXPECT_TRUE(e->ButtonCopy->Enabled);
    Clipboard()->AsText = "before";
    e->ButtonCopyClick(e->ButtonCopy);
    EXPECT_EQ(Clipboard()->AsText, "{フリガナ（姓）}");
    // With the selected row's name emptied, Copy leaves the clipboard as it was.
    e->ListView->Items->Item[2]->SubItems->Strings[0] = "";
    Clipboard()->AsText = "before";
    e->ButtonCopyClick(e->ButtonCopy);
    EXPECT_EQ(Clipboard()->AsText, "before");
    e->EnableButtons(false);
    EXPECT_FALSE(e->ButtonCopy->Enabled);

    std::vector<std::string> topics;
    // The help hook records the topic asked for and is cleared before the check.
    SetMainHelp([&](const AnsiString& t) { topics.push_back(t.std()); });
    e->ButtonHelpClick(e->ButtonHelp);
    SetMainHelp(nullptr);
    EXPECT_EQ(topics, (std::vector<std::string>{"sc_tageditor.htm"}));
}

TEST_F(TagTest, ThePreviewShowsTheBodyForEachMemberAPageAtATime) {
    TreeDirectory tree;
    tree.names["G"] = "お客様";
    tree.names["H"] = "社員";
    TMemberManager mm;
    TStringList v;
    // 250 members in G at 100 per page gives 3 pages, the last with 50 rows starting at the 201st.
    for (int i = 0; i < 250; ++i) {
        AnsiString n = IntToStr(i);
        MemberValues(&v, {});
        v.Strings[TMemberFields::Sei] = "姓" + n;
        v.Strings[TMemberFields::DispName] = "会員" + n;
        v.Strings[TMemberFields::Mail1] = "m" + n + "@example.jp";
        mm.AddMember("G", &v);
    }
    MemberValues(&v, {{TMemberFields::Sei, "社員A"}, {TMemberFields::DispName, "A"}});
    mm.AddMember("H", &v);

    TTagPreview preview(Application, "G", "<_CID_EDSei_>様\r\n<_CID_EDMail1_>");
    EXPECT_EQ(preview.Caption, "タグのプレビュー");
    EXPECT_EQ(preview.EDGroup->Text, "お客様");
    preview.Show();
    EXPECT_EQ(preview.LVMembers->Items->Count, 100);
    EXPECT_EQ(preview.LabelPage->Caption, "1 / 3 ページ (1件目から表示)");
    EXPECT_FALSE(preview.ButtonPrev->Enabled);
    EXPECT_TRUE(preview.ButtonNext->Enabled);
    EXPECT_EQ(AnsiString(preview.RichEdit->Text).std(), "姓0様\r\nm0@example.jp");
    SaveFormShot(&preview, "TagPreview");

    // Rows in the list's order (by name): selecting one shows its member.
    EXPECT_EQ(preview.LVMembers->Items->Item[5]->Caption, "会員13");
    preview.LVMembers->Items->Item[5]->Selected = true;
    EXPECT_EQ(AnsiString(preview.RichEdit->Text).std(), "姓13様\r\nm13@example.jp");

    // Two Next steps reach page 3, whose first row, 会員200, is shown in the body.
    preview.aNextExecute(preview.ButtonNext);
    preview.aNextExecute(preview.ButtonNext);
    EXPECT_EQ(preview.LVMembers->Items->Count, 50);
    EXPECT_EQ(preview.LabelPage->Caption, "3 / 3 ページ (201件目から表示)");
    EXPECT_TRUE(preview.ButtonPrev->Enabled);
    EXPECT_FALSE(preview.ButtonNext->Enabled);
    EXPECT_EQ(AnsiString(preview.RichEdit->Text).std(), "姓200様\r\nm200@example.jp");
    preview.aPrevExecute(preview.ButtonPrev);
    EXPECT_EQ(preview.LabelPage->Caption, "2 / 3 ページ (101件目から表示)");

    // Another group from the picker starts at its first page.
    tree.pick = "H";
    preview.ButtonRefGroupClick(preview.ButtonRefGroup);
    ASSERT_EQ(tree.pickers.size(), 1u);
    EXPECT_EQ(tree.pickers[0].prompt, "検索先のグループを選択してください。");
    EXPECT_EQ(tree.pickers[0].preselected, "");
    EXPECT_EQ(preview.EDGroup->Text, "社員");
    EXPECT_EQ(preview.LVMembers->Items->Count, 1);
    EXPECT_EQ(preview.LabelPage->Caption, "1 / 1 ページ (1件目から表示)");
    EXPECT_EQ(AnsiString(preview.RichEdit->Text).std(), "社員A様\r\n");
    EXPECT_EQ(Dialogs().Count(), 0u);
}
