/*
 * Tests TAccountSetFile, which keeps sending accounts as key=value sections named by an identifier
 * taken from the clock, against real files in a temporary folder. The fixture pins the clock to a
 * fixed moment, so every identifier can be spelled out in the expectations. The tests cover the
 * written key order and CR LF line ends, and the scrambling of the POP password while the SMTP
 * password stays plain. They also cover interval text turned into milliseconds and back, and
 * defaults for missing or bad numbers. File modes of 0600, and export and import of one account
 * with their refusal boxes read back through Dialogs(), are checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "AccountSetFile.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Secret.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// Each test gets its own empty TempDir and a clock that changes only when the test assigns to it.
class AccountSetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the member on every call, so a test that reassigns clock (as the
        // year-end case does) moves the next identifier with it.
        SetNowSource([this] { return clock; });
    }
    // Clears the clock source set above, so no later test reads this fixture's member once it is
    // gone.
    void TearDown() override { SetNowSource(nullptr); }

    AnsiString Path(const char* name) const { return AnsiString(dir.file(name)); }
    // Masks to the permission bits (07777), so the file-type bits of st_mode do not spoil
    // comparisons with 0600 or 0644.
    unsigned Mode(const char* name) const {
        struct stat st {};
        EXPECT_TRUE(winfs::Stat(dir.file(name), st)) << name;
        return st.st_mode & 07777;
    }

    // Every field differs from its default except PlainTextLogin, with ports 587 and 995 and a
    // 1500 ms interval, so a field that is read back as its default shows up in a round trip.
    static AccountParams Sample() {
        AccountParams p;
        p.Name = "会社";
        p.FromAddress = "taro@example.jp";
        p.FromName = "山田太郎";
        p.ReplyTo = "reply@example.jp";
        p.SMTP = "smtp.example.jp";
        p.Authorization = "yes";
        p.UserID = "taro";
        p.Password = "smtp-secret";
        p.PopBeforeSmtp = "yes";
        p.POP = "pop.example.jp";
        p.POPUserID = "taro-pop";
        p.POPPass = "pop-secret";
        p.SMTPPort = 587;
        p.POPPort = 995;
        p.Interval = 1500;
        return p;
    }

    // Compares the sixteen fields one by one; a new AccountParams field needs a line here, or
    // round trips will not check it.
    static void ExpectSame(const AccountParams& a, const AccountParams& b) {
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.FromAddress, b.FromAddress);
        EXPECT_EQ(a.FromName, b.FromName);
        EXPECT_EQ(a.ReplyTo, b.ReplyTo);
        EXPECT_EQ(a.SMTP, b.SMTP);
        EXPECT_EQ(a.Authorization, b.Authorization);
        EXPECT_EQ(a.UserID, b.UserID);
        EXPECT_EQ(a.Password, b.Password);
        EXPECT_EQ(a.PopBeforeSmtp, b.PopBeforeSmtp);
        EXPECT_EQ(a.POP, b.POP);
        EXPECT_EQ(a.POPUserID, b.POPUserID);
        EXPECT_EQ(a.POPPass, b.POPPass);
        EXPECT_EQ(a.PlainTextLogin, b.PlainTextLogin);
        EXPECT_EQ(a.SMTPPort, b.SMTPPort);
        EXPECT_EQ(a.POPPort, b.POPPort);
        EXPECT_EQ(a.Interval, b.Interval);
    }

    // An export file of the sample account, as this program writes it.
    std::string SampleExport() {
        // A throwaway TAccountSetFile, so the export adds nothing to the list under test; the file
        // stays in the folder as "sample.kxa" for later imports.
        TAccountSetFile accounts;
        AnsiString id = accounts.AddAccount(Sample());
        EXPECT_TRUE(accounts.ExportAccount(id, Path("sample.kxa")));
        return ReadFile(dir.file("sample.kxa"));
    }

    // 2026-12-14 13:05:09.250; identifiers keep whole seconds only, so the first one is
    // "20261214130509", with the 250 ms dropped.
    TDateTime clock = TDateTime(2026, 12, 14) + TDateTime(13, 5, 9, 250);
    TempDir dir;
};

}  // namespace

// Fields left unset are still written, as empty values or the default ports 25 and 110, in one
// fixed order that ends with ReplyTo.
TEST_F(AccountSetFileTest, ANewAccountIsWrittenInTheKeyOrderWithThePopPasswordScrambled) {
    TAccountSetFile accounts;
    AccountParams p;
    p.Name = "自宅";
    p.FromAddress = "a@example.jp";
    p.FromName = "A";
    p.SMTP = "smtp.example.jp";
    p.Authorization = "no";
    p.Password = "typed";
    p.PopBeforeSmtp = "no";
    p.POPPass = "pw";
    p.Interval = TAccountSetFile::IntervalFromText("1.5");
    // CreateNewID does not reserve the identifier: the AddAccount that follows returns the same
    // one.
    EXPECT_EQ(accounts.CreateNewID(), "20261214130509");
    AnsiString id = accounts.AddAccount(p);
    EXPECT_EQ(id, "20261214130509");
    accounts.SaveToFile(Path("AccountList.dat"));

    TSecret secret;
    // The two-character "pw" scrambles to four characters, and that text is what the file holds,
    // not "pw".
    std::string scrambled = secret.Encode("pw").std();
    EXPECT_EQ(scrambled.size(), 4u);
    EXPECT_NE(scrambled, "pw");
    EXPECT_EQ(ReadFile(dir.file("AccountList.dat")),
              "[20261214130509]\r\nName=自宅\r\nFromAddress=a@example.jp\r\nFromName=A\r\nSMTP=smtp.example.jp\r\n"
              "Authorization=no\r\nUserID=\r\nPassword=typed\r\nPopBeforeSmtp=no\r\nPOP=\r\nPOPUserID=\r\n"
              "POPPass=" + scrambled + "\r\nSMTPPort=25\r\nPOPPort=110\r\nInterval=1500\r\nReplyTo=\r\n");
    // A freshly written account list is readable by its owner only.
    EXPECT_EQ(Mode("AccountList.dat"), 0600u);
}

// Round trip through the file: GetValue gives the POP password unscrambled, while the raw section
// still holds the scrambled text, and the SMTP password is stored as typed.
TEST_F(AccountSetFileTest, RoundTripWithTheDefaultsAndAnIntervalOfOneAndAHalfSeconds) {
    AccountParams p = Sample();
    p.SMTPPort = 25;
    p.POPPort = 110;
    p.Interval = TAccountSetFile::IntervalFromText("1.5");
    EXPECT_EQ(p.Interval, 1500);
    AnsiString id;
    {
        TAccountSetFile accounts;
        id = accounts.AddAccount(p);
        accounts.SaveToFile(Path("AccountList.dat"));
    }
    TAccountSetFile reread;
    reread.LoadFromFile(Path("AccountList.dat"));
    AccountParams q = reread.GetAccount(id);
    ExpectSame(p, q);
    EXPECT_EQ(reread.GetValue(id, "Interval"), "1500");
    EXPECT_EQ(reread.GetValue(id, "POPPass"), "pop-secret");
    EXPECT_EQ(reread.GetSection(id)->List->GetValue("Password"), "smtp-secret");
    EXPECT_NE(reread.GetSection(id)->List->GetValue("POPPass"), "pop-secret");
    // As the account editor shows it.
    EXPECT_EQ(TAccountSetFile::FormatInterval(q.Interval * 0.001), "1.5");
}

// Typed seconds keep one decimal: "1.25" becomes 1200 and "1.26" becomes 1300. The value is shown
// with one decimal, except that 0 is shown as "0", so "10" comes back as "10.0". Text that is not
// a number throws EConvertError.
TEST_F(AccountSetFileTest, IntervalsAsTypedStoredAndShown) {
    struct Case {
        const char* typed;
        int ms;
        const char* shown;
    } cases[] = {
        {"0", 0, "0"}, {"1.5", 1500, "1.5"}, {"2.3", 2300, "2.3"}, {"1.25", 1200, "1.2"},
        {"1.26", 1300, "1.3"}, {"10", 10000, "10.0"}, {"0.1", 100, "0.1"},
    };
    for (const Case& c : cases) {
        int ms = TAccountSetFile::IntervalFromText(c.typed);
        EXPECT_EQ(ms, c.ms) << c.typed;
        EXPECT_EQ(TAccountSetFile::FormatInterval(ms * 0.001), c.shown) << c.typed;
    }
    EXPECT_THROW(TAccountSetFile::IntervalFromText("abc"), EConvertError);
}

// Stored intervals under 100 are taken as seconds: 5 gives 5000 and 99 gives 99000, while 100
// stays 100 ms. A non-numeric interval reads as 0, and bad or negative ports read as 25 and 110.
TEST_F(AccountSetFileTest, MissingNumbersReadAsTheDefaultsAndSmallIntervalsAsSeconds) {
    WriteFile(dir.file("AccountList.dat"),
              "[A]\r\nName=a\r\n"
              "[B]\r\nInterval=5\r\n[C]\r\nInterval=5000\r\n[D]\r\nInterval=100\r\n[E]\r\nInterval=99\r\n"
              "[F]\r\nInterval=x\r\nSMTPPort=abc\r\nPOPPort=-1\r\n");
    TAccountSetFile accounts;
    accounts.LoadFromFile(Path("AccountList.dat"));
    AccountParams a = accounts.GetAccount("A");
    EXPECT_EQ(a.SMTPPort, 25);
    EXPECT_EQ(a.POPPort, 110);
    EXPECT_EQ(a.Interval, 0);
    EXPECT_EQ(accounts.GetValue("A", "SMTPPort"), "25");
    EXPECT_EQ(accounts.GetValue("A", "POPPort"), "110");
    EXPECT_EQ(accounts.GetValue("A", "Interval"), "0");
    struct Case {
        const char* id;
        int interval;
    } cases[] = {{"B", 5000}, {"C", 5000}, {"D", 100}, {"E", 99000}, {"F", 0}};
    for (const Case& c : cases) EXPECT_EQ(accounts.GetAccount(c.id).Interval, c.interval) << c.id;
    EXPECT_EQ(accounts.GetAccount("F").SMTPPort, 25);
    EXPECT_EQ(accounts.GetAccount("F").POPPort, 110);
    // A deleted account reads as the defaults.
    EXPECT_TRUE(accounts.DeleteAccount("A"));
    EXPECT_EQ(accounts.GetValue("A", "Name"), "");
    EXPECT_EQ(accounts.GetAccount("A").SMTPPort, 25);
    EXPECT_FALSE(accounts.DeleteAccount("A"));
}

// Keys already in the section keep their place and value slot, and unknown keys like Extra stay.
// The 13 missing keys are appended in key order, which gives 3 + 13 = 16 lines, from FromAddress
// at index 3 to ReplyTo at 15; PlainTextLogin is not added while it is "no".
TEST_F(AccountSetFileTest, AWriteReplacesExistingKeysAndAppendsMissingOnes) {
    WriteFile(dir.file("AccountList.dat"), "[X]\r\nSMTP=old\r\nExtra=1\r\nName=old\r\n");
    TAccountSetFile accounts;
    accounts.LoadFromFile(Path("AccountList.dat"));
    accounts.WriteAccountParams("X", Sample());
    TStringList lines;
    accounts.GetSection("X")->List->GetLines(&lines);
    ASSERT_EQ(lines.Count, 16);
    EXPECT_EQ(lines.Strings[0], "SMTP=smtp.example.jp");
    EXPECT_EQ(lines.Strings[1], "Extra=1");
    EXPECT_EQ(lines.Strings[2], "Name=会社");
    EXPECT_EQ(lines.Strings[3], "FromAddress=taro@example.jp");
    EXPECT_EQ(lines.Strings[15], "ReplyTo=reply@example.jp");
}

// Whether the passwords may go without TLS: a key after the others,
// written only once it has been "yes", so an account that never allowed
// it keeps its lines; absent or anything but "yes" reads as "no"; an
// export carries it, and an older export without it imports as "no".
TEST_F(AccountSetFileTest, ThePlainTextLoginKeyComesAfterTheOthersOnlyOnceTurnedOn) {
    TAccountSetFile accounts;
    AccountParams p = Sample();
    EXPECT_EQ(p.PlainTextLogin, "no");
    const AnsiString id = accounts.AddAccount(p);
    TStringList lines;
    accounts.GetSection(id)->List->GetLines(&lines);
    // Fifteen lines: the PlainTextLogin key is absent while it has never been "yes".
    ASSERT_EQ(lines.Count, 15);
    EXPECT_EQ(accounts.GetAccount(id).PlainTextLogin, "no");

    p.PlainTextLogin = "yes";
    accounts.WriteAccountParams(id, p);
    accounts.GetSection(id)->List->GetLines(&lines);
    ASSERT_EQ(lines.Count, 16);
    EXPECT_EQ(lines.Strings[15], "PlainTextLogin=yes");
    accounts.SaveToFile(Path("AccountList.dat"));
    TAccountSetFile reread;
    reread.LoadFromFile(Path("AccountList.dat"));
    EXPECT_EQ(reread.GetAccount(id).PlainTextLogin, "yes");

    // Turned off again: the line stays and says so.
    p.PlainTextLogin = "no";
    accounts.WriteAccountParams(id, p);
    accounts.GetSection(id)->List->GetLines(&lines);
    ASSERT_EQ(lines.Count, 16);
    EXPECT_EQ(lines.Strings[15], "PlainTextLogin=no");

    // Only the exact lowercase "yes" turns the flag on; "YES" and a missing key both read as "no".
    WriteFile(dir.file("odd.dat"), "[A]\r\nName=a\r\nPlainTextLogin=YES\r\n[B]\r\nName=b\r\n");
    TAccountSetFile odd;
    odd.LoadFromFile(Path("odd.dat"));
    EXPECT_EQ(odd.GetAccount("A").PlainTextLogin, "no");
    EXPECT_EQ(odd.GetAccount("B").PlainTextLogin, "no");

    // Export and import carry it; an export without the line imports as "no".
    p.PlainTextLogin = "yes";
    accounts.WriteAccountParams(id, p);
    ASSERT_TRUE(accounts.ExportAccount(id, Path("on.kxa")));
    EXPECT_NE(ReadFile(dir.file("on.kxa")).find("\r\nPlainTextLogin=yes\r\n"), std::string::npos);
    AccountParams q;
    ASSERT_TRUE(accounts.ReadAccountFile(Path("on.kxa"), q));
    EXPECT_EQ(q.PlainTextLogin, "yes");
    // The sample export has no PlainTextLogin line, so it stands in for an older export, and its
    // import gives "no".
    SampleExport();
    ASSERT_TRUE(accounts.ReadAccountFile(Path("sample.kxa"), q));
    EXPECT_EQ(q.PlainTextLogin, "no");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// Accounts added within one second take the following free seconds, 09, 10 and 11, although the
// clock stays at 13:05:09.
TEST_F(AccountSetFileTest, TwoAccountsOfOneSecondGetTwoIdentifiers) {
    TAccountSetFile accounts;
    AccountParams a = Sample();
    AccountParams b = Sample();
    b.Name = "二つ目";
    AnsiString first = accounts.AddAccount(a);
    AnsiString second = accounts.AddAccount(b);
    AnsiString third = accounts.AddAccount(b);
    EXPECT_EQ(first, "20261214130509");
    EXPECT_EQ(second, "20261214130510");
    EXPECT_EQ(third, "20261214130511");
    EXPECT_EQ(accounts.GetValue(first, "Name"), "会社");
    EXPECT_EQ(accounts.GetValue(second, "Name"), "二つ目");
    // Across midnight at the end of a year.
    clock = TDateTime(2026, 12, 31) + TDateTime(23, 59, 59, 0);
    AnsiString late = accounts.AddAccount(a);
    EXPECT_EQ(late, "20261231235959");
    EXPECT_EQ(accounts.AddAccount(a), "20270101000000");
}

// Files made 0644 beforehand check that saving and exporting tighten the mode, not only that new
// files start at 0600.
TEST_F(AccountSetFileTest, TheAccountsFileAndExportFilesAreOwnerOnlyAlsoWhenTheyWereNot) {
    WriteFile(dir.file("AccountList.dat"), "[A]\r\nName=a\r\nPassword=p\r\n");
    WriteFile(dir.file("old.kxa"), "Name=x\r\n");
    ASSERT_EQ(::chmod(winfs::NativePath(dir.file("AccountList.dat")).c_str(), 0644), 0);
    ASSERT_EQ(::chmod(winfs::NativePath(dir.file("old.kxa")).c_str(), 0644), 0);
    TAccountSetFile accounts;
    accounts.LoadFromFile(Path("AccountList.dat"));
    EXPECT_EQ(Mode("AccountList.dat"), 0644u);  // reading changes nothing
    accounts.SaveToFile(Path("AccountList.dat"));
    EXPECT_EQ(Mode("AccountList.dat"), 0600u);
    EXPECT_EQ(ReadFile(dir.file("AccountList.dat")), "[A]\r\nName=a\r\nPassword=p\r\n");

    AnsiString id = accounts.AddAccount(Sample());
    EXPECT_TRUE(accounts.ExportAccount(id, Path("new.kxa")));
    EXPECT_EQ(Mode("new.kxa"), 0600u);
    EXPECT_TRUE(accounts.ExportAccount(id, Path("old.kxa")));
    EXPECT_EQ(Mode("old.kxa"), 0600u);
    EXPECT_EQ(ReadFile(dir.file("old.kxa")), ReadFile(dir.file("new.kxa")));
    // Nothing left beside them.
    std::vector<std::string> names;
    // Five entries ("." and ".." plus the three files) show that saving and exporting leave no
    // temporary file behind.
    ASSERT_TRUE(winfs::ListFolder(dir.path(), names));
    EXPECT_EQ(names.size(), 5u);  // ".", "..", and the three files
}

TEST_F(AccountSetFileTest, ExportWritesTheSectionLinesAndImportingTwiceGivesTwoEqualAccounts) {
    // The export is the section's lines without the "[id]" header, with the POP password scrambled
    // as it is stored.
    std::string exported = SampleExport();
    TSecret secret;
    EXPECT_EQ(exported,
              "Name=会社\r\nFromAddress=taro@example.jp\r\nFromName=山田太郎\r\nSMTP=smtp.example.jp\r\n"
              "Authorization=yes\r\nUserID=taro\r\nPassword=smtp-secret\r\nPopBeforeSmtp=yes\r\nPOP=pop.example.jp\r\n"
              "POPUserID=taro-pop\r\nPOPPass=" + secret.Encode("pop-secret").std() +
                  "\r\nSMTPPort=587\r\nPOPPort=995\r\nInterval=1500\r\nReplyTo=reply@example.jp\r\n");

    TAccountSetFile accounts;
    // Each import gives a fresh identifier and saves the list at once; the reread below finds both
    // sections and mode 0600.
    AnsiString a = accounts.ImportAccount(Path("sample.kxa"), Path("AccountList.dat"));
    AnsiString b = accounts.ImportAccount(Path("sample.kxa"), Path("AccountList.dat"));
    EXPECT_EQ(a, "20261214130509");
    EXPECT_EQ(b, "20261214130510");
    ExpectSame(accounts.GetAccount(a), Sample());
    ExpectSame(accounts.GetAccount(b), Sample());
    EXPECT_EQ(Dialogs().Count(), 0u);
    TAccountSetFile reread;
    reread.LoadFromFile(Path("AccountList.dat"));
    EXPECT_EQ(reread.GetSectionCount(), 2);
    ExpectSame(reread.GetAccount(b), Sample());
    EXPECT_EQ(Mode("AccountList.dat"), 0600u);

    // Any order of lines, blanks and quotes, lines without "=" skipped.
    WriteFile(dir.file("reordered.kxa"),
              "ReplyTo=\r\n Name = \"別名\" \r\ncomment line\r\nFromAddress=x@example.jp\r\nFromName=X\r\n"
              "SMTP=s\r\nAuthorization=no\r\nUserID=\r\nPassword=\r\nPopBeforeSmtp=no\r\nPOP=\r\nPOPUserID=\r\n"
              "POPPass=\r\nSMTPPort=25\r\nPOPPort=110\r\nInterval=0\r\n");
    AccountParams p;
    // The reader trims blanks around key and value, strips the quotes, skips "comment line" (it
    // has no "="), and accepts keys in any order.
    ASSERT_TRUE(accounts.ReadAccountFile(Path("reordered.kxa"), p));
    EXPECT_EQ(p.Name, "別名");
    EXPECT_EQ(p.POPPass, "");
}

TEST_F(AccountSetFileTest, AMalformedOrTruncatedImportIsRefusedWithAClearMessageAndChangesNothing) {
    std::string good = SampleExport();
    // Drops the key's whole line, including its CR LF.
    auto without = [&](const std::string& key) {
        size_t at = good.find(key + "=");
        size_t end = good.find("\r\n", at) + 2;
        return good.substr(0, at) + good.substr(end);
    };
    // Keeps "key=" and the line end, and swaps only the value between them.
    auto replaced = [&](const std::string& key, const std::string& value) {
        size_t at = good.find(key + "=") + key.size() + 1;
        size_t end = good.find("\r\n", at);
        return good.substr(0, at) + value + good.substr(end);
    };
    struct Case {
        std::string name;
        std::string content;
        std::string says;
    } cases[] = {
        {"cut after the ports", good.substr(0, good.find("Interval=")), "Interval の行がありません"},
        {"cut inside the last name", good.substr(0, good.find("ReplyTo=") + 4), "ReplyTo の行がありません"},
        {"empty file", "", "Name の行がありません"},
        {"two accounts", good + good, "Name の行が複数あります"},
        {"no SMTP server", replaced("SMTP", ""), "SMTP が空です"},
        {"no sender", without("FromAddress"), "FromAddress の行がありません"},
        {"authorization", replaced("Authorization", "maybe"), "Authorization の値は yes か no"},
        {"port text", replaced("SMTPPort", "2x5"), "SMTPPort の値は 1 から 65535"},
        {"port zero", replaced("POPPort", "0"), "POPPort の値は 1 から 65535"},
        {"port too big", replaced("POPPort", "70000"), "POPPort の値は 1 から 65535"},
        {"interval", replaced("Interval", "1.5"), "Interval の値は数でなければなりません"},
        {"pop password", replaced("POPPass", "zz!"), "POPPass の値が正しくありません"},
        {"plain text login value", good + "PlainTextLogin=maybe\r\n", "PlainTextLogin の値は yes か no"},
        {"plain text login twice", good + "PlainTextLogin=yes\r\nPlainTextLogin=yes\r\n",
         "PlainTextLogin の行が複数あります"},
    };
    // An existing account, so "changes nothing" is checked against a non-empty list both in memory
    // and on disk.
    WriteFile(dir.file("AccountList.dat"), "[20200101000000]\r\nName=keep\r\n");
    const std::string before = ReadFile(dir.file("AccountList.dat"));
    TAccountSetFile accounts;
    accounts.LoadFromFile(Path("AccountList.dat"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        WriteFile(dir.file("bad.kxa"), c.content);
        // Each refusal returns "" and shows exactly one box. The box starts with the fixed
        // heading, names the fault, and shows neither password.
        EXPECT_EQ(accounts.ImportAccount(Path("bad.kxa"), Path("AccountList.dat")), "");
        ASSERT_EQ(Dialogs().Count(), 1u);
        std::string text = Dialogs().Last().text.std();
        EXPECT_EQ(text.rfind("アカウントファイルの内容が正しくないため、インポートできません。", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // Never a password on the screen.
        EXPECT_EQ(text.find("smtp-secret"), std::string::npos);
        EXPECT_EQ(text.find("pop-secret"), std::string::npos);
        EXPECT_EQ(accounts.GetSectionCount(), 1);
        EXPECT_EQ(ReadFile(dir.file("AccountList.dat")), before);
    }
    Dialogs().Clear();
    // An unreadable file gets its own message, followed by the path.
    EXPECT_EQ(accounts.ImportAccount(Path("missing.kxa"), Path("AccountList.dat")), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, AnsiString("アカウントファイルを読み込めません。\r\n") + Path("missing.kxa"));
    EXPECT_EQ(accounts.GetSectionCount(), 1);
}

// Saving into a folder that does not exist fails, so the imported account is removed from memory
// again (count 0). The box names the target path.
TEST_F(AccountSetFileTest, AnImportThatCannotBeSavedIsTakenBack) {
    SampleExport();
    TAccountSetFile accounts;
    AnsiString target = Path("no-such-folder/AccountList.dat");
    EXPECT_EQ(accounts.ImportAccount(Path("sample.kxa"), target), "");
    EXPECT_EQ(accounts.GetSectionCount(), 0);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, AnsiString("アカウントファイルを保存できません。\r\n") + target);
    // Confirms that the target itself cannot be created, so the refusal above comes from the save.
    EXPECT_THROW(accounts.SaveToFile(target), EFCreateError);
}

// An unknown identifier gives false and the internal-error box, and no file is created.
TEST_F(AccountSetFileTest, ExportOfAnAbsentAccountWritesNothing) {
    TAccountSetFile accounts;
    EXPECT_FALSE(accounts.ExportAccount("nothing", Path("x.kxa")));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "内部エラー：エクスポートできません");
    EXPECT_FALSE(FileExists(Path("x.kxa")));
}
