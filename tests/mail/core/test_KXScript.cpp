/*
 * Tests that TKXScript opens a mail script by passing its head fields and body to the registered
 * mail editor link, and that it refuses missing, empty, foreign or wrongly named files.
 * RecordingEditors stands in for the editor link and keeps each mail it is asked for. The fixture
 * gives the script a data folder with one default account and swaps its own document manager in
 * for the global one. Dialogs() records every message box, so each case clears it first and then
 * counts what appeared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "KXScript.h"
#include "MailEditorLink.h"
#include "MemberTestSupport.h"

namespace {

// The mail editor's side: records the new mails asked for.
class RecordingEditors : public TMailEditorLink {
public:
    // Registers itself through SetMailEditorLink for the fixture's lifetime. The destructor clears
    // the link so that nothing calls into a destroyed object afterwards.
    RecordingEditors() { SetMailEditorLink(this); }
    ~RecordingEditors() override { SetMailEditorLink(nullptr); }
    struct Mail {
        std::string account, recipients, sendTime, subject, body;
    };
    void NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID, const AnsiString& SendTime,
                 const AnsiString& Subject, const AnsiString& Body) override {
        mails.push_back({FromAccountID.std(), ToGroupID.std(), SendTime.std(), Subject.std(), Body.std()});
    }
    std::vector<Mail> mails;
};

class KXScriptTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    RecordingEditors editors;
    TempDir files;
    std::unique_ptr<TDocManager> store;
    TKXScript script;

    // Copies the shipped Tags.def into the data folder and saves an AccountList.dat with one
    // account, whose ID becomes dm's default. The global DocManager is swapped for this store and
    // put back in TearDown.
    void SetUp() override {
        WriteFile(data.file("Tags.def"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"));
        TAccountSetFile accounts;
        AccountParams p;
        p.Name = "main";
        p.FromAddress = "info@example.jp";
        dm->DefaultAccountID = accounts.AddAccount(p);
        accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
        store = std::make_unique<TDocManager>(Application);
        saved_ = DocManager;
        DocManager = store.get();
        Dialogs().Clear();
    }
    void TearDown() override { DocManager = saved_; }

    AnsiString write(const char* name, const std::string& content) {
        WriteFile(files.file(name), content);
        return AnsiString(files.file(name));
    }

private:
    TDocManager* saved_ = nullptr;
};

}  // namespace

TEST_F(KXScriptTest, AScriptOpensANewMailWithItsHeadAndBody) {
    // Each case pins a parsing rule. Section names match in any letter case, values may be
    // unquoted, and a // line is dropped in the head but kept in the body. Trailing blank lines
    // are cut: the first body ends in two line breaks and is expected with one. LF-only lines come
    // out as CRLF.
    struct Case {
        const char* name;
        std::string text;
        const char* subject;
        const char* to;
        std::string body;
    } cases[] = {
        {"head and body",
         "[Head]\r\nSubject=\"ご案内\"\r\nTo=\"a@example.jp,b@example.jp\"\r\n\r\n[Body]\r\n{姓}様\r\n\r\n// 残す行\r\n"
         "以上\r\n\r\n",
         "ご案内", "a@example.jp,b@example.jp", "{姓}様\r\n\r\n// 残す行\r\n以上\r\n"},
        {"no head", "[Body]\r\n本文だけ\r\n", "", "", "本文だけ\r\n"},
        {"no body, group, unquoted", "[head]\r\n// 宛先はグループ\r\nTo=G123\r\nSubject=件名\r\n", "件名", "G123", ""},
        {"empty head", "[Head]\r\n[Body]\r\nx\r\n", "", "", "x\r\n"},
        {"LF lines", "[Head]\nSubject=\"s\"\n[Body]\nline1\nline2\n", "s", "", "line1\r\nline2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.mails.clear();
        Dialogs().Clear();
        const AnsiString path = write("mail.kxs", c.text);
        EXPECT_TRUE(script.Open(path));
        ASSERT_EQ(editors.mails.size(), 1u);
        const auto& m = editors.mails[0];
        // The script names no account, so the mail goes out from the default account set in SetUp.
        EXPECT_EQ(m.account, dm->DefaultAccountID.std());
        EXPECT_EQ(m.subject, c.subject);
        EXPECT_EQ(m.recipients, c.to);
        EXPECT_EQ(m.sendTime, "");
        EXPECT_EQ(Hex(m.body), Hex(c.body));
        EXPECT_EQ(Dialogs().Count(), 0u);
        EXPECT_EQ(ReadFile(path.std()), c.text);  // read, never changed
    }
}

// A path that does not exist and a folder named like a script both fail silently, unlike the next
// test's files, which exist and are refused with a message.
TEST_F(KXScriptTest, AMissingFileIsFalseWithoutAMessage) {
    EXPECT_FALSE(script.Open(AnsiString(files.file("none.kxs"))));
    ASSERT_TRUE(winfs::MakeFolder(files.file("folder.kxs"), 0755));
    EXPECT_FALSE(script.Open(AnsiString(files.file("folder.kxs"))));
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_TRUE(editors.mails.empty());
}

TEST_F(KXScriptTest, AnEmptyOrForeignFileIsToldAndLeftAsItIs) {
    // The binary case gives an explicit length of 18 bytes so that its NULs stay in; even with a
    // [Body] line after them, the file is not taken as a script. Lines of only spaces and tabs
    // count as empty.
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"empty", "", "ファイルが空です。"},
        {"blank lines", "\r\n  \r\n\t\r\n", "ファイルが空です。"},
        {"plain text", "Subject=\"x\"\r\nこんにちは\r\n", "メール・スクリプトのファイルではありません"},
        {"other sections", "[Main]\r\nA=\"1\"\r\n", "メール・スクリプトのファイルではありません"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\x00\x00[Body]\r\n", 18), "メール・スクリプトのファイルではありません"},
        {"NUL only", std::string(4, '\0'), "メール・スクリプトのファイルではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        const AnsiString path = write("bad.kxs", c.content);
        EXPECT_FALSE(script.Open(path));
        ASSERT_EQ(Dialogs().Count(), 1u);
        const ShownMessageBox& box = Dialogs().Last();
        // Pos is 1-based, so 1 means the message starts with the error header naming the file, and
        // the reason follows later.
        EXPECT_EQ(box.text.Pos("KX 実行エラー\nファイル名：" + path + "\n"), 1);
        EXPECT_NE(box.text.Pos(c.reason), 0) << box.text.std();
        EXPECT_EQ(box.caption, "");
        EXPECT_NE(box.flags & MB_ICONINFORMATION, 0u);
        EXPECT_TRUE(editors.mails.empty());
        EXPECT_EQ(ReadFile(path.std()), c.content);
    }
}

TEST_F(KXScriptTest, TheExtensionIsKxsInAnyLetterCase) {
    EXPECT_EQ(script.Extension, "kxs");
    // Only the last extension counts, in any letter case: a.kxs.bak, a bare kxs, .kx and .kxsx all
    // fail, each with exactly one message in the same header format.
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {{"/tmp/a.kxs", true},  {"/tmp/a.KXS", true},       {"/tmp/メール.Kxs", true},
                 {"/tmp/a.txt", false}, {"/tmp/a.kxs.bak", false}, {"/tmp/kxs", false},
                 {"/tmp/a.kx", false},  {"/tmp/a.kxsx", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Dialogs().Clear();
        EXPECT_EQ(script.CheckExtension(c.path), c.ok);
        if (c.ok) {
            EXPECT_EQ(Dialogs().Count(), 0u);
        } else {
            ASSERT_EQ(Dialogs().Count(), 1u);
            EXPECT_EQ(Dialogs().Last().text, AnsiString("KX 実行エラー\nファイル名：") + c.path +
                                                 "\nこの拡張子のファイルには対応していません。");
            EXPECT_EQ(Dialogs().Last().caption, "");
        }
    }
}
