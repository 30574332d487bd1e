/*
 * Exercises TDocManager, the mail store, through a fixture that copies the shipped tag definitions
 * into a fresh data folder, writes one account and makes the system and temporary folders before
 * the store is built. Mails are added with fixed values through add, whose record index or -1 the
 * tests check, and are read back as index rows, fields, headers and whole texts by GlobalID.
 * Faults are made on disk by putting folders where files belong, by write-fault and file-size
 * limits, and by hand-written journal files that a newly built store replays. The editor side is
 * replaced by EditorRecorder, which registers itself for its lifetime and keeps what the store
 * asks of it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <memory>
#include <string>

#include "../../Common/StorageTestSupport.h"
#include "../../Common/WriteFaultSupport.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "Cp932.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "MailEditorLink.h"
#include "Forms.h"
#include "MailEdit.h"
#include "MemberTestSupport.h"
#include "SysUtils.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"
#include "UnitTextDBAdjustF.h"
#include "ExtCtrls.h"
#include "Thread.h"

namespace {

// The tag identifier that the installed tag file gives to {姓}. Index rows and stored bodies carry
// it, while the header, the display fields and the editor get the name. It is 13 bytes long, which
// the subject-cut cases count with.
const char* kTagSei = "<_CID_EDSei_>";  // its installed name is {姓}

class DocManagerTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    std::unique_ptr<TDocManager> store;
    AnsiString account;

    // Order matters here. The tag file, the account and the system and temporary folders are all
    // in place before the store is built, and the dialogs are cleared after it, so a test counts
    // only the boxes its own calls bring up.
    void SetUp() override {
        WriteFile(data.file("Tags.def"),
                  ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"));
        dm->IgnoreCaseTag = 0;
        // The one group the tests send to; its name is what a group mail's To header shows.
        groups.names["G1"] = "会員";
        account = WriteMainAccount(data);
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
        store = std::make_unique<TDocManager>(Application);
        Dialogs().Clear();
    }

    // Adds a mail with a fixed time stamp, sender name and displayed recipient, no send time, and
    // no attachments unless some are given. Returns what AddMail returns: the new record, or -1
    // when nothing was stored.
    int add(const AnsiString& folder, const AnsiString& recipients, const AnsiString& subject,
            const AnsiString& body = "本文", TStrings* attachments = nullptr, bool subGroup = false) {
        TStringList none;
        return store->AddMail(folder, "2026/12/14 10:00:00", account, "山田", recipients, subGroup, "宛先",
                              "", subject, body, attachments ? attachments : &none, 1);
    }
    // Looks up the row's GlobalID first, because texts are kept by GlobalID, not by folder and
    // record.
    AnsiString text(const AnsiString& folder, int record) {
        return store->GetMailText(store->GetMailField(folder, record, "GlobalID"));
    }
    AnsiString header(const AnsiString& folder, int record, const char* name) {
        return store->GetMailHeaderField(store->GetMailField(folder, record, "GlobalID"), name);
    }
};

}  // namespace

TEST_F(DocManagerTest, AnAddressListMailKeepsItsAddressesInItsToHeader) {
    int r = add("S_SENDPOST", "a@example.jp,b@example.jp", "件名");
    ASSERT_NE(r, -1);
    TStringList row;
    store->ReadRecord("S_SENDPOST", r, &row);
    // A row has 11 columns, in the order UpdateMailRewritesTheRowButItsGlobalID lists them; column
    // 4 is ToGroupID.
    ASSERT_EQ(row.Count, 11);
    EXPECT_EQ(row.Strings[4], "");  // ToGroupID
    EXPECT_EQ(header("S_SENDPOST", r, "To"), "a@example.jp,b@example.jp");
    // The row's ToGroupID column stays empty for an address list, yet the field reads back the
    // addresses that the To header holds.
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "ToGroupID"), "a@example.jp,b@example.jp");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DocManagerTest, AGroupMailNamesItsGroupInTheToHeader) {
    // Without sub-groups the To header is the group's name and SubGroup is "0". With them it names
    // the group and its sub-groups and SubGroup is "1". ToGroupID keeps the group's key either
    // way.
    struct Case {
        bool subGroup;
        const char* to;
        const char* flag;
    } cases[] = {{false, "会員", "0"}, {true, "'会員' およびそのサブグループ", "1"}};
    for (const Case& c : cases) {
        int r = add("S_SENDPOST", "G1", "件名", "本文", nullptr, c.subGroup);
        ASSERT_NE(r, -1);
        EXPECT_EQ(header("S_SENDPOST", r, "To"), c.to);
        EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "ToGroupID"), "G1");
        EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "SubGroup"), c.flag);
    }
}

TEST_F(DocManagerTest, TheStoredTextHoldsHeaderEmptyLineAndTheBodyInIso2022jp) {
    int r = add("S_SENDPOST", "G1", "{姓}様へ", "{姓}様\r\nこんにちは");
    ASSERT_NE(r, -1);
    AnsiString t = text("S_SENDPOST", r);
    // 18 characters; the last four are the counter digits that the counter tests read with
    // SubString(15, 4).
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "GlobalID").Length(), 18);
    EXPECT_EQ(header("S_SENDPOST", r, "From"), "山田<info@example.jp>");
    // The header keeps the tag names, the index the identifiers and names.
    EXPECT_EQ(header("S_SENDPOST", r, "Subject"), "{姓}様へ");
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "Subject"), AnsiString(kTagSei) + "様へ");
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "DispSubject"), "{姓}様へ");
    // The body: tag identifiers, ISO-2022-JP after one empty line.
    std::string raw = t.std();
    // The first empty line ends the header, so the body begins four bytes after it.
    size_t gap = raw.find("\r\n\r\n");
    ASSERT_NE(gap, std::string::npos);
    // The identifier is plain ASCII, so it starts the body with no escape before it; the Japanese
    // text after it is switched into and out of with escape sequences.
    EXPECT_EQ(raw.substr(gap + 4, 13), kTagSei);
    EXPECT_NE(raw.find("\x1b$B"), std::string::npos);
    EXPECT_EQ(raw.find(Bytes("82 B1")), std::string::npos);  // no Shift_JIS left
    EXPECT_EQ(raw.substr(gap + 4), std::string(kTagSei) + "\x1b$B" + Bytes("4D 4D") + "\x1b(B\r\n\x1b$B" +
                                       Bytes("24 33 24 73 24 4B 24 41 24 4F") + "\x1b(B\r\n");
    // Read back in Shift_JIS (the line break ending the text aside).
    EXPECT_EQ(TrimRight(store->GetMailBody(store->GetMailField("S_SENDPOST", r, "GlobalID"))),
              AnsiString(kTagSei) + "様\r\nこんにちは");
    // GetMailBody keeps the identifier, while the editor's form turns it back into the tag name.
    EXPECT_EQ(TrimRight(store->GetMailBodyForEdit("S_SENDPOST", r)), "{姓}様\r\nこんにちは");
}

TEST_F(DocManagerTest, AMissingRecordReadsEmptyAndCannotBeMoved) {
    // Record 7 does not exist in the empty folder: the field reads empty, the move returns -1 and
    // the target gains nothing.
    EXPECT_EQ(store->GetMailField("S_SENDPOST", 7, "ToGroupID"), "");
    EXPECT_EQ(store->MoveMail(7, "S_SENDPOST", "S_TRASH"), -1);
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);
}

TEST_F(DocManagerTest, MovingToTheSameFolderChangesNothing) {
    int r = add("S_SENDPOST", "G1", "件名");
    std::string before = ReadFile(data.file("S_SENDPOST.fdl"));
    // A move into the same folder returns the record it was given and leaves the table byte for
    // byte.
    EXPECT_EQ(store->MoveMail(r, "S_SENDPOST", "S_SENDPOST"), r);
    EXPECT_EQ(ReadFile(data.file("S_SENDPOST.fdl")), before);
}

TEST_F(DocManagerTest, AMovedMailKeepsItsGlobalIDAndText) {
    add("S_SENDED", "G1", "先客");  // takes record 0 of the target
    int r = add("S_SENDPOST", "x@example.jp", "件名");
    AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    AnsiString before = store->GetMailText(id);
    // Set beforehand so the check below can show that a move does not change it.
    store->ScheduleReady = 1;
    int moved = store->MoveMail(r, "S_SENDPOST", "S_SENDED");
    ASSERT_NE(moved, -1);
    EXPECT_EQ(store->ScheduleReady, 1);
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
    // The target already held one row, so the returned record is read back rather than assumed to
    // be 0. The GlobalID, the recipients and the subject come with the row.
    EXPECT_EQ(store->GetMailField("S_SENDED", moved, "GlobalID"), id);
    EXPECT_EQ(store->GetMailField("S_SENDED", moved, "ToGroupID"), "x@example.jp");
    EXPECT_EQ(store->GetMailField("S_SENDED", moved, "DispSubject"), "件名");
    EXPECT_EQ(store->GetMailText(id), before);
}

// A mail whose move was cut short by an earlier version is in both
// folders: moving it again leaves one row, the one already in the target.
TEST_F(DocManagerTest, AMailMovedAgainGetsNoSecondRowInItsTarget) {
    add("S_SENDED", "G1", "先客");
    int r = add("S_SENDPOST", "G1", "件名");
    AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    // Writes a row for the mail's GlobalID into the sent folder without composing a text, which
    // makes the row a move cut short would leave.
    int there = store->AppendRecord("S_SENDED", id, "2026/12/14 10:00:00", account, "山田", "G1", false, "宛先", "",
                                    "件名", "件名", 1);
    ASSERT_NE(there, -1);
    // The move finds that row and returns its record instead of appending another. The count of 2
    // below is the earlier mail plus that one row.
    EXPECT_EQ(store->MoveMail(r, "S_SENDPOST", "S_SENDED"), there);
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
    EXPECT_EQ(store->GetMailCount("S_SENDED"), 2);
    EXPECT_NE(store->GetMailText(id), "");
    EXPECT_FALSE(FileExists(store->GetJournalFileName())) << "nothing left to finish";
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// Two rows that share one text (as such a move left them): deleting one
// keeps the text for the other; deleting the last one takes it.
TEST_F(DocManagerTest, DeletingARowKeepsATextAnotherRowStillUses) {
    int r = add("S_SENDED", "G1", "件名");
    AnsiString id = store->GetMailField("S_SENDED", r, "GlobalID");
    const AnsiString text = store->GetMailText(id);
    // A second row, in the trash, naming the same GlobalID and so the same text.
    int trashed = store->AppendRecord("S_TRASH", id, "2026/12/14 10:00:00", account, "山田", "G1", false, "宛先", "",
                                      "件名", "件名", 1);
    TStringList records;
    records.Add(IntToStr(trashed));
    EXPECT_TRUE(store->DeleteMails("S_TRASH", &records));
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);
    // Deleting the trash row leaves the text, because the sent folder's row still names it.
    EXPECT_EQ(store->GetMailText(id), text);
    EXPECT_TRUE(store->IsGlobalIDUsed(id));
    EXPECT_EQ(Dialogs().Count(), 0u);
    store->DeleteMail("S_SENDED", r);
    // Deleting the last row takes the text, so the GlobalID is no longer in use.
    EXPECT_FALSE(store->IsGlobalIDUsed(id));
    TTextDB texts(store->MailsBasePath);
    EXPECT_FALSE(texts.DeleteText(id));  // nothing left under it
}

// A mail saved over while it was being sent goes to the sent folder with
// the row the send read, its saved form kept as a mail of its own. When
// that row cannot be written back (the table takes no write in place),
// the mail stays in the send post as it was saved, no copy is left, and
// the caller is told.
TEST_F(DocManagerTest, ASentRowThatCannotBeRestoredKeepsTheMailInTheSendPost) {
    const int r = add("S_SENDPOST", "G1", "件名");
    const AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    const AnsiString sentText = store->GetMailText(id);
    TStringList sentRow;
    store->ReadRecord("S_SENDPOST", r, &sentRow);
    // Changing the row after the send read it makes the saved form differ from what was sent, and
    // the assertion below makes sure of that.
    store->SetMailField("S_SENDPOST", r, "DispTo", "保存後の宛先");
    TStringList savedRow;
    store->ReadRecord("S_SENDPOST", r, &savedRow);
    ASSERT_NE(savedRow.Text, sentRow.Text);
    {
        // While this object lives, writes that change the send post's table in place fail.
        write_fault::WriteFaults full("S_SENDPOST.fdl", write_fault::WriteFaults::InPlaceOnly);
        EXPECT_FALSE(store->MailSent(id, sentText, &sentRow));
        // At least one write was refused, so the false result comes from the fault.
        EXPECT_GT(full.FailedWrites(), 0);
    }
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 1);
    EXPECT_EQ(store->GetMailCount("S_SENDED"), 0);
    TStringList row;
    store->ReadRecord("S_SENDPOST", r, &row);
    // The row is the saved form again and the text is unchanged, so nothing sent was lost or
    // copied.
    EXPECT_EQ(row.Text, savedRow.Text);
    EXPECT_EQ(store->GetMailText(id), sentText);
    // With room again, the same call does it.
    EXPECT_TRUE(store->MailSent(id, sentText, &sentRow));
    EXPECT_EQ(store->GetMailCount("S_SENDED"), 1);
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 1);  // the saved form, a mail of its own
}

TEST_F(DocManagerTest, AMoveThatCannotAppendLeavesTheMailInItsFolder) {
    int r = add("S_SENDPOST", "G1", "件名");
    std::string before = ReadFile(data.file("S_SENDPOST.fdl"));
    // The target table cannot be written: a folder stands in its place.
    ASSERT_TRUE(winfs::MakeFolder(data.file("S_TRASH.fdl"), 0755));
    TStringList records;
    records.Add(IntToStr(r));
    // The whole move fails, the source table keeps its bytes, and the mail's text is still there.
    EXPECT_FALSE(store->MoveMails(&records, "S_SENDPOST", "S_TRASH"));
    EXPECT_EQ(ReadFile(data.file("S_SENDPOST.fdl")), before);
    EXPECT_NE(text("S_SENDPOST", r), "");
}

TEST_F(DocManagerTest, AMailWhoseRowCannotBeWrittenLeavesNoText) {
    // A folder has taken the table's name, so the row cannot be written; AddMail returns -1 and
    // shows a box.
    ASSERT_TRUE(winfs::MakeFolder(data.file("S_SENDPOST.fdl"), 0755));
    Dialogs().Clear();
    EXPECT_EQ(add("S_SENDPOST", "G1", "件名"), -1);
    EXPECT_GE(Dialogs().Count(), 1u);
    TStringList fields;
    // The text index's fields, as name and width, so that TQuickDB can read Mails.qdb. Zero
    // records there means no text was kept for the refused mail.
    Fill(&fields, {"ID,50", "StartPos,10", "Size,10"});
    TQuickDB index(AnsiString(data.file("Mails.qdb")), &fields);
    EXPECT_EQ(index.GetRecordCount(), 0);
}

TEST_F(DocManagerTest, AnUnreadableAccountListStoresNothing) {
    // A folder where the file should be: it cannot be read.
    ASSERT_EQ(::unlink(winfs::NativePath(data.file("AccountList.dat")).c_str()), 0);
    ASSERT_TRUE(winfs::MakeFolder(data.file("AccountList.dat"), 0755));
    Dialogs().Clear();
    EXPECT_EQ(add("S_SENDPOST", "G1", "件名"), -1);
    ASSERT_GE(Dialogs().Count(), 1u);
    // The box carries the cannot-save wording, and no row is written.
    EXPECT_NE(Dialogs().Last().text.Pos("保存できません"), 0);
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
}

TEST_F(DocManagerTest, DeletingAMailRemovesItsRowAndText) {
    int r = add("S_TRASH", "G1", "件名");
    AnsiString id = store->GetMailField("S_TRASH", r, "GlobalID");
    TStringList records;
    records.Add(IntToStr(r));
    // DeleteMails takes record numbers as strings, and it removes both the row and its text.
    EXPECT_TRUE(store->DeleteMails("S_TRASH", &records));
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);
    TTextDB texts(store->MailsBasePath);
    EXPECT_FALSE(texts.DeleteText(id));  // nothing left under it
}

TEST_F(DocManagerTest, UpdatingTheTextComposesBeforeTheOldOneGoes) {
    TempDir files;
    // The bytes include zero and 0xFF, so the attachment is binary.
    WriteFile(files.file("a.bin"), std::string("\x00\x01\xff", 3));
    TStringList attachments;
    attachments.Add(AnsiString(files.file("a.bin")));
    int r = add("S_SENDPOST", "G1", "件名", "旧本文", &attachments);
    AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    AnsiString old = store->GetMailText(id);
    ASSERT_TRUE(store->GetMailBody(id).Pos("旧本文") > 0);

    // An attachment that is gone: nothing is composed, the old text stays.
    TStringList gone;
    gone.Add(AnsiString(files.file("missing.bin")));
    Dialogs().Clear();
    // Composing fails on the missing file before anything is replaced. One box tells of the
    // unreadable attachment, and the old text is unchanged.
    EXPECT_FALSE(store->UpdateMailText(id, "2026/12/14 11:00:00", account, "G1", false, "新件名", "新本文", &gone));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("添付ファイルを読み込めない"), 0);
    EXPECT_EQ(store->GetMailText(id), old);

    // A sound update replaces it under the same identifier.
    TStringList none;
    // The same call with no attachments replaces the text under the same GlobalID.
    EXPECT_TRUE(store->UpdateMailText(id, "2026/12/14 11:00:00", account, "G1", false, "新件名", "新本文", &none));
    EXPECT_EQ(store->GetMailHeaderField(id, "Subject"), "新件名");
    EXPECT_EQ(TrimRight(store->GetMailBody(id)), "新本文");
}

TEST_F(DocManagerTest, UpdateMailRewritesTheRowButItsGlobalID) {
    int r = add("S_IMCOMPLETE", "G1", "件名");
    AnsiString id = store->GetMailField("S_IMCOMPLETE", r, "GlobalID");
    // Every column is given anew; only the GlobalID of the old row is kept.
    store->UpdateMail("S_IMCOMPLETE", r, "2026/12/15 09:00:00", "A2", "差出人", "a@example.jp", true, "宛先2",
                      "2026/12/20 08:00:00", "{姓}さん", 2);
    TStringList row;
    store->ReadRecord("S_IMCOMPLETE", r, &row);
    // The recipient given is an address, so the ToGroupID column reads empty, as for an address
    // list added with AddMail. The subject is kept with its identifier in one column and with its
    // name in the next, and the last argument, 2, is written as it is.
    std::vector<std::string> expected = {id.std(), "2026/12/15 09:00:00", "A2", "差出人", "", "1", "宛先2",
                                         "2026/12/20 08:00:00", std::string(kTagSei) + "さん", "{姓}さん", "2"};
    EXPECT_EQ(LinesOf(&row), expected);
}

TEST_F(DocManagerTest, AttachmentsComeBackAsFilesAndAPlainMailWritesNone) {
    TempDir files;
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
    WriteFile(files.file("pic.png"), bytes);
    TStringList attachments;
    attachments.Add(AnsiString(files.file("pic.png")));
    int withFile = add("S_SENDPOST", "G1", "件名", "本文", &attachments);
    int plain = add("S_SENDPOST", "G1", "件名");

    TStringList list;
    list.Add("stale");
    // For a mail without attachments the stale line is cleared and nothing is written to the
    // temporary folder.
    store->GetAttachments(store->GetMailField("S_SENDPOST", plain, "GlobalID"), &list);
    EXPECT_EQ(list.Count, 0);
    std::vector<std::string> entries;
    ASSERT_TRUE(winfs::ListFolder(MainPaths->TempPath.std(), entries));
    EXPECT_EQ(entries.size(), 2u);  // "." and ".."

    store->GetAttachments(store->GetMailField("S_SENDPOST", withFile, "GlobalID"), &list);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(ExtractFileName(list.Strings[0]), "pic.png");
    // The attachment is written out under its own name, with the bytes it was added with.
    EXPECT_EQ(ReadFile(list.Strings[0].std()), bytes);
}

// ---- GlobalID ----

TEST_F(DocManagerTest, TheCounterStartsAgainAtZeroAfter9999) {
    // The counter file holds the next number to hand out. 9999 is given once, and the count then
    // goes on from 0000.
    WriteFile(data.file("GlobalID.id"), "9999\r\n");
    AnsiString first = store->CreateGlobalID();
    AnsiString second = store->CreateGlobalID();
    ASSERT_EQ(first.Length(), 18);
    // SubString counts from 1, so characters 15 to 18 are the counter.
    EXPECT_EQ(first.SubString(15, 4), "9999");
    EXPECT_EQ(second.SubString(15, 4), "0000");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DocManagerTest, AMissingCounterIsCreatedFromZero) {
    int r = add("S_SENDPOST", "G1", "件名");
    ASSERT_NE(r, -1);
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "GlobalID").SubString(15, 4), "0000");
    // With no counter file, the first mail gets 0000 and the file is made holding the next number,
    // 1.
    EXPECT_EQ(ReadFile(data.file("GlobalID.id")).substr(0, 1), "1");
}

TEST_F(DocManagerTest, ABrokenCounterStoresNothing) {
    // In one case the counter holds no number, and in the other it is a folder. Both must stop the
    // mail before anything is stored.
    struct Case {
        const char* name;
        bool folder;
        const char* content;
    } cases[] = {{"no number", false, "abc\r\n"}, {"not a file", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a data folder of its own, which the store built below works on, so the
        // fixture's folder is untouched.
        DataFolder local;
        WriteFile(local.file("Tags.def"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"));
        TDocManager s(Application);
        if (c.folder) ASSERT_TRUE(winfs::MakeFolder(local.file("GlobalID.id"), 0755));
        else WriteFile(local.file("GlobalID.id"), c.content);
        Dialogs().Clear();
        TStringList none;
        EXPECT_EQ(s.AddMail("S_SENDPOST", "2026/12/14 10:00:00", "", "", "G1", false, "", "", "件名", "本文", &none, 1),
                  -1);
        EXPECT_EQ(s.GetMailCount("S_SENDPOST"), 0);
        ASSERT_GE(Dialogs().Count(), 1u);
        EXPECT_NE(Dialogs().Last().text.Pos("メールを保存できません"), 0);
        // A counter file that was read but not understood keeps its bytes.
        if (!c.folder) {
            EXPECT_EQ(ReadFile(local.file("GlobalID.id")), c.content);
        }
        // Nothing was put into the text store either.
        EXPECT_EQ(ReadFile(local.file("Mails.tdb")), "");
    }
}

TEST_F(DocManagerTest, ACounterSetBackNeverHandsOutATakenIdentifier) {
    // Both draws must fall within one second to collide; try a few times.
    bool refused = false;
    for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
        // The counter is set back to the same number before each draw, so both draws get the same
        // counter digits.
        WriteFile(data.file("GlobalID.id"), "42\r\n");
        AnsiString first = store->CreateGlobalID();
        ASSERT_FALSE(first.IsEmpty());
        // Storing a text under the first identifier is what makes it taken for the second draw.
        ASSERT_TRUE(store->MailTexts->SetText(first, "taken"));
        WriteFile(data.file("GlobalID.id"), "42\r\n");
        Dialogs().Clear();
        AnsiString second = store->CreateGlobalID();
        // An empty result is the refusal, which comes with one box about the overlap with an
        // existing mail. When the second draw fell in another second, it is simply a different
        // identifier.
        if (second.IsEmpty()) {
            refused = true;
            ASSERT_EQ(Dialogs().Count(), 1u);
            EXPECT_NE(Dialogs().Last().text.Pos("既存のメールと重なる"), 0);
        } else {
            EXPECT_NE(second, first);
        }
    }
    // Across the five tries, at least one pair must have fallen within one second and been
    // refused.
    EXPECT_TRUE(refused);
}

// ---- Subjects cut to their field ----

TEST(DocManagerSubject, IsCutOnACharacterBoundaryAndNeverInsideATag) {
    TStringList tags;
    // Both the identifier and the name are given as tags, so a cut never splits either.
    tags.Add(kTagSei);
    tags.Add("{姓}");
    const std::string a255(255, 'a'), a250(250, 'a'), a246(246, 'a');
    const std::string kanji = Bytes("8A BF");  // one double-byte character
    // At a limit of 256, a double-byte character at bytes 256 and 257 is dropped whole, which
    // leaves 255. After 254 bytes it ends at 256 and stays. The 13-byte identifier after 250 bytes
    // would end at 263, so the cut is at 250; after 243 it ends at 256 exactly and stays. The
    // 4-byte name after 253 would end at 257 and goes. In the last case 246 bytes plus two
    // double-byte characters make 250, and the identifier after them would end at 263.
    struct Case {
        const char* name;
        std::string text;
        std::string cut;
    } cases[] = {
        {"short", "abc", "abc"},
        {"exactly 256", a255 + "b", a255 + "b"},
        {"ASCII over", a255 + "bcd", a255 + "b"},
        {"double-byte across 256", a255 + kanji + "x", a255},
        {"double-byte ending at 256", std::string(254, 'a') + kanji + "x", std::string(254, 'a') + kanji},
        {"tag across 256", a250 + kTagSei, a250},
        {"tag ending at 256", std::string(243, 'a') + kTagSei + "x", std::string(243, 'a') + kTagSei},
        {"tag name across 256", std::string(253, 'a') + "{姓}", std::string(253, 'a')},
        {"tag after double-byte run", a246 + kanji + kanji + kTagSei, a246 + kanji + kanji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared in hex, so a cut in the middle of a character shows as its bytes.
        EXPECT_EQ(Hex(TDocManager::CutSubject(AnsiString(c.text), 256, &tags).std()), Hex(c.cut));
    }
}

TEST_F(DocManagerTest, ALongSubjectIsCutInTheIndexButWholeInTheHeader) {
    std::string prefix(252, 'a');
    // 258 bytes as written; its tag identifier would cross 256.
    AnsiString subject = AnsiString(prefix) + "{姓}様";
    int r = add("S_SENDPOST", "G1", subject);
    ASSERT_NE(r, -1);
    // The subject is 252 + 4 + 2 = 258 bytes. In the index, Subject has the 13-byte identifier,
    // and 252 + 13 is more than 256, so only the prefix is left. DispSubject has the 4-byte name,
    // and 252 + 4 = 256, so it keeps the name and drops the last two bytes. The header keeps the
    // whole subject.
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "Subject"), AnsiString(prefix));
    EXPECT_EQ(store->GetMailField("S_SENDPOST", r, "DispSubject"), AnsiString(prefix) + "{姓}");
    EXPECT_EQ(header("S_SENDPOST", r, "Subject"), subject);
}

// ---- Optimiser and printing ----

TEST_F(DocManagerTest, TheOptimiserRewritesTheMailStoreWithoutDeadEntries) {
    int r = add("S_SENDPOST", "G1", "件名", "一回目");
    AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    TStringList none;
    // Replacing the text leaves the first one behind as dead space in Mails.tdb, which gives the
    // optimiser something to drop.
    ASSERT_TRUE(store->UpdateMailText(id, "2026/12/14 10:00:00", account, "G1", false, "件名", "二回目", &none));
    const AnsiString text = store->GetMailText(id);
    const size_t before = ReadFile(data.file("Mails.tdb")).size();
    // The optimiser runs in a modal form. The answer waits while it works, handing queued calls
    // over to this thread, and then fires the form's closing timer.
    Dialogs().AnswerModal([](TForm* form) {
        auto* f = static_cast<TAdjustTextDBForm*>(form);
        while (f->IsOptimizing()) CheckSynchronize(20);
        f->TimerClose->Fire();
        return 0;
    });
    // Afterwards the file is smaller, the live text reads the same, and one box tells that the
    // work is complete.
    store->AdjustTextDB();
    EXPECT_LT(ReadFile(data.file("Mails.tdb")).size(), before);
    EXPECT_EQ(store->GetMailText(id), text);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "最適化処理が完了しました。");
}

TEST_F(DocManagerTest, EachMailIsPrintedAsAJobOfItsOwnWithItsBodyReadable) {
    int first = add("S_SENDPOST", "G1", "一通目");
    int second = add("S_SENDPOST", "G1", "二通目");
    TempDir out;
    // One print answer is queued for each expected job and taken in order, so the first mail
    // prints to 1.pdf and the second to 2.pdf.
    for (const char* name : {"1.pdf", "2.pdf"}) {
        PrintDialogChoice answer;
        answer.FileName = AnsiString(out.file(name));
        Dialogs().AnswerPrint(answer);
    }
    TStringList records;
    records.Add(IntToStr(first));
    records.Add("99");  // no such mail: nothing printed for it
    records.Add(IntToStr(second));
    store->PrintMail("S_SENDPOST", &records);
    // There are two print dialogs, not three, because record 99 brought up none.
    EXPECT_EQ(Dialogs().PrintDialogs().size(), 2u);
    const char* subjects[] = {"Subject: 一通目", "Subject: 二通目"};
    for (int i = 0; i < 2; ++i) {
        QProcess p;
        // Given "-" as its output, pdftotext writes the PDF's text to standard output.
        p.start("pdftotext", {QString::fromStdString(winfs::NativePath(out.file(i ? "2.pdf" : "1.pdf"))), "-"});
        ASSERT_TRUE(p.waitForFinished(30000));
        // pdftotext may read a CJK glyph as its compatibility twin.
        std::string pdfText =
            QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).toStdString();
        EXPECT_NE(pdfText.find(cp932::toUtf8(subjects[i])), std::string::npos) << pdfText;
        EXPECT_NE(pdfText.find(cp932::toUtf8("\n本文")), std::string::npos) << pdfText;  // the body readable
        EXPECT_NE(pdfText.find("info@example.jp"), std::string::npos);
    }
}

// ---- Opening the mail editor ----

namespace {

// The mail editor's and account manager's side: records what is asked.
class EditorRecorder : public TMailEditorLink {
public:
    // Registered for the object's lifetime; the destructor unregisters it, so no later test
    // reaches a destroyed recorder.
    EditorRecorder() { SetMailEditorLink(this); }
    ~EditorRecorder() override { SetMailEditorLink(nullptr); }

    void NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID, const AnsiString& SendTime,
                 const AnsiString& Subject, const AnsiString& Body) override {
        // Keeps the five arguments as strings, in call order.
        newMails.push_back({FromAccountID.std(), ToGroupID.std(), SendTime.std(), Subject.std(), Body.std()});
    }
    void EditMail(const AnsiString& FolderID, int RecordID, const AnsiString& GlobalID, const AnsiString& TimeStamp,
                  const AnsiString& FromAccountID, const AnsiString& ToGroupID, bool SubGroup,
                  const AnsiString& SendTime, const AnsiString& Subject, const AnsiString& Body, bool ViewOnly,
                  TStrings* Attachments, TEditCloseEvent OnClose) override {
        Edit e;
        // Flattens the call into 11 strings, with the flags as "sub" or "-" and "view" or "edit",
        // so a test can compare a whole call with one vector.
        e.values = {FolderID.std(), IntToStr(RecordID).std(), GlobalID.std(), TimeStamp.std(),
                    FromAccountID.std(), ToGroupID.std(), SubGroup ? "sub" : "-", SendTime.std(),
                    Subject.std(), Body.std(), ViewOnly ? "view" : "edit"};
        e.attachments = LinesOf(Attachments);
        // The close callback is kept so that a test can call it as the editor would on closing.
        e.onClose = OnClose;
        edits.push_back(e);
    }
    // With useFile the base class looks at the account list; without it there is never an account.
    bool HasAccounts() override { return useFile ? TMailEditorLink::HasAccounts() : false; }
    // Counts the account editors opened. The returned ID is newAccount, and an empty one means no
    // account was made.
    AnsiString NewAccount() override {
        ++accountEditors;
        return AnsiString(newAccount);
    }

    struct Edit {
        std::vector<std::string> values;
        std::vector<std::string> attachments;
        TEditCloseEvent onClose;
    };
    std::vector<std::vector<std::string>> newMails;
    std::vector<Edit> edits;
    bool useFile = true;  // false: there is no account
    const char* newAccount = "";
    int accountEditors = 0;
};

}  // namespace

TEST_F(DocManagerTest, ANewMailTakesTheDefaultAccountNotTheCallers) {
    EditorRecorder editors;
    dm->DefaultAccountID = account;
    // The caller's account is ignored. The DefaultAccountID from the settings goes to the editor,
    // and no account editor opens.
    store->NewMail("someone-else", "a@example.jp", "", "件名", "本文\r\n");
    ASSERT_EQ(editors.newMails.size(), 1u);
    EXPECT_EQ(editors.newMails[0],
              (std::vector<std::string>{account.std(), "a@example.jp", "", "件名", "本文\r\n"}));
    EXPECT_EQ(editors.accountEditors, 0);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DocManagerTest, WithoutAnyAccountANewMailAsksForOneFirst) {
    EditorRecorder editors;
    editors.useFile = false;
    // Cancelled: no editor.
    store->NewMail("", "", "", "", "");
    // An information box with no caption tells the user that an account comes first, and then the
    // account editor opens. Its empty answer ends the call there.
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              "まだ送信元のメール・アカウントが１つも登録されていないため、\nまず、アカウントの新規追加を行います。");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_NE(Dialogs().Last().flags & MB_ICONINFORMATION, 0u);
    EXPECT_EQ(editors.accountEditors, 1);
    EXPECT_TRUE(editors.newMails.empty());
    // Made: the editor opens on the new account.
    editors.newAccount = "20261214100000";
    // The user is asked again, since HasAccounts is still false; the editor then opens on the ID
    // that the account editor returned.
    store->NewMail("", "G1", "", "s", "b");
    EXPECT_EQ(editors.accountEditors, 2);
    ASSERT_EQ(editors.newMails.size(), 1u);
    EXPECT_EQ(editors.newMails[0][0], "20261214100000");
}

TEST_F(DocManagerTest, TheAccountListTellsWhetherAnyAccountExists) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        bool any;
    } cases[] = {{"no file", nullptr, false},
                 {"empty file", "", false},
                 {"one section", "[20261214100000]\r\nName=\"main\"\r\n", true},
                 // There but unreadable: no empty list (storing reports it).
                 {"a folder", "/", true}};
    TMailEditorLink plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winfs::RemoveFile(data.file("AccountList.dat"));
        if (c.content && std::string(c.content) == "/") ASSERT_TRUE(winfs::MakeFolder(data.file("AccountList.dat")));
        else if (c.content) WriteFile(data.file("AccountList.dat"), c.content);
        EXPECT_EQ(plain.HasAccounts(), c.any);
        winfs::RemoveFolder(data.file("AccountList.dat"));
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DocManagerTest, EditMailOpensTheStoredMailWithItsTagNames) {
    EditorRecorder editors;
    TempDir files;
    WriteFile(files.file("doc.bin"), std::string("\x00\x01\x02", 3));
    TStringList attachments;
    attachments.Add(AnsiString(files.file("doc.bin")));
    TStringList none;
    int group = store->AddMail("S_SENDPOST", "2026/12/14 10:00:00", account, "山田", "G1", true, "会員",
                               "2026/12/20 08:00:00", "{姓}様へ", "{姓}様\r\n本文", &attachments, 1);
    int list = add("S_IMCOMPLETE", "a@example.jp,b@example.jp", "件名");
    ASSERT_NE(group, -1);
    std::vector<std::string> closed;
    // The callback given to EditMail is handed on to the editor. Record 99 opens nothing, so only
    // two edits are recorded.
    store->EditMail("S_SENDPOST", group, [&](const AnsiString& id) { closed.push_back(id.std()); });
    store->EditMail("S_IMCOMPLETE", list, nullptr);
    store->EditMail("S_IMCOMPLETE", 99, nullptr);  // no such row: nothing opens
    ASSERT_EQ(editors.edits.size(), 2u);

    const auto& e = editors.edits[0];
    const std::string id = store->GetMailField("S_SENDPOST", group, "GlobalID").std();
    std::vector<std::string> values = e.values;
    ASSERT_EQ(values.size(), 11u);
    // The body as the text part of the multipart mail reads back.
    EXPECT_EQ(TrimRight(AnsiString(values[9])), "{姓}様\r\n本文");
    // Blanked once it has been checked, so the rest of the call can be compared whole.
    values[9] = "(body)";
    // The editor gets the tag names, not the identifiers, along with the row's sub-group flag and
    // send time.
    EXPECT_EQ(values, (std::vector<std::string>{"S_SENDPOST", IntToStr(group).std(), id, "2026/12/14 10:00:00",
                                                account.std(), "G1", "sub", "2026/12/20 08:00:00", "{姓}様へ",
                                                "(body)", "edit"}));
    ASSERT_EQ(e.attachments.size(), 1u);
    EXPECT_EQ(ExtractFileName(AnsiString(e.attachments[0])), "doc.bin");
    // The attachment is written out to a file, with its original bytes, for the editor.
    EXPECT_EQ(ReadFile(e.attachments[0]), std::string("\x00\x01\x02", 3));
    ASSERT_TRUE(e.onClose);
    // Calling the kept callback reaches the test's lambda with its argument unchanged.
    e.onClose("S_SENDPOST,0");
    EXPECT_EQ(closed, std::vector<std::string>{"S_SENDPOST,0"});

    // An address list comes from the "To" header.
    EXPECT_EQ(editors.edits[1].values[5], "a@example.jp,b@example.jp");
    EXPECT_EQ(editors.edits[1].values[6], "-");
    EXPECT_TRUE(editors.edits[1].attachments.empty());
}

// A journal damaged from outside (a power cut, a disk error, a user's
// hand) is replayed only where it certainly names a change: whole lines,
// between two different folders of the data folder that exist.
TEST_F(DocManagerTest, TheJournalReplaysOnlyWholeChangesBetweenFoldersOfTheDataFolder) {
    // The data folder's own name, so that a source path can leave the folder by ".." and come back
    // into it.
    std::string dataFolder = data.file("");
    if (!dataFolder.empty() && dataFolder.back() == '/') dataFolder.pop_back();
    const std::string folderName = dataFolder.substr(dataFolder.rfind('/') + 1);
    struct Case {
        const char* what;
        std::string journal;  // "%" stands for the mail's GlobalID, "#" for its record
        const char* where;    // where the mail is afterwards ("" for deleted)
    };
    // Journal lines are split by tabs: M for a move or D for a deletion, the GlobalID, the source
    // folder, its record and, for a move, the target, ended by CR LF. Only the first two cases and
    // the move before the broken line are applied; every other case leaves the mail where it was.
    const Case cases[] = {
        {"a move", "M\t%\tS_SENDPOST\t#\tS_TRASH\r\n", "S_TRASH"},
        {"a deletion", "D\t%\tS_SENDPOST\t#\t\r\n", ""},
        {"a target cut short", "M\t%\tS_SENDPOST\t#\tS_TR", "S_SENDPOST"},
        {"a whole target without its line end", "M\t%\tS_SENDPOST\t#\tS_TRASH", "S_SENDPOST"},
        {"the same folder", "M\t%\tS_SENDPOST\t#\tS_SENDPOST\r\n", "S_SENDPOST"},
        {"a missing folder", "M\t%\tS_SENDPOST\t#\tS_NOWHERE\r\n", "S_SENDPOST"},
        {"no folder", "M\t%\tS_SENDPOST\t#\t\r\n", "S_SENDPOST"},
        {"a target outside", "M\t%\tS_SENDPOST\t#\t../corvane-journal-x\r\n", "S_SENDPOST"},
        {"a target far outside", "M\t%\tS_SENDPOST\t#\t../../corvane-journal-x\r\n", "S_SENDPOST"},
        {"a source by a way outside", "D\t%\t../" + folderName + "/S_SENDPOST\t#\t\r\n", "S_SENDPOST"},
        {"a move, then a line cut short", "M\t%\tS_SENDPOST\t#\tS_TRASH\r\nM\t%\tS_TRASH\t0\tS_SEN", "S_TRASH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store. The tables, the text index and text store, and any
        // journal are removed before one mail is added to the send post.
        store.reset();
        for (const char* name : {"S_SENDPOST.fdl", "S_TRASH.fdl", "Mails.qdb", "Mails.tdb", "MailStore.jnl"})
            winfs::RemoveFile(data.file(name));
        store = std::make_unique<TDocManager>(Application);
        const int r = add("S_SENDPOST", "G1", "件名");
        ASSERT_GE(r, 0);
        const AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
        const AnsiString text = store->GetMailText(id);
        EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);  // the folder's table exists
        // Destroyed before the journal is written, so the next construction is the one that reads
        // it.
        store.reset();
        std::string journal = c.journal;
        for (size_t at; (at = journal.find('%')) != std::string::npos;) journal.replace(at, 1, id.std());
        for (size_t at; (at = journal.find('#')) != std::string::npos;) journal.replace(at, 1, std::to_string(r));
        WriteFile(data.file("MailStore.jnl"), journal);

        Dialogs().Clear();
        store = std::make_unique<TDocManager>(Application);  // replays the journal
        const std::string where = c.where;
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), where == "S_SENDPOST" ? 1 : 0);
        EXPECT_EQ(store->GetMailCount("S_TRASH"), where == "S_TRASH" ? 1 : 0);
        if (!where.empty()) {
            EXPECT_EQ(store->GetMailField(AnsiString(where), 0, "GlobalID"), id);
            EXPECT_EQ(store->GetMailText(id), text);
        } else {
            EXPECT_FALSE(store->IsGlobalIDUsed(id));
        }
        // Whether it was applied or not, the journal is gone after the start.
        EXPECT_FALSE(FileExists(store->GetJournalFileName()));
        // No table is made for a cut-short, missing, empty or outside name.
        for (const char* name : {"S_TR.fdl", "S_SEN.fdl", "S_NOWHERE.fdl", ".fdl", "../corvane-journal-x.fdl",
                                 "../../corvane-journal-x.fdl"})
            EXPECT_FALSE(FileExists(AnsiString(data.file(name)))) << name;
        EXPECT_EQ(Dialogs().Count(), 0u);
    }
}

// A move of the journal that cannot be finished at the start (its row
// cannot be written into the target: a full disk) is not lost: the mail
// stays where it was, the journal keeps the move through the changes the
// user makes meanwhile, and a later start finishes it.
TEST_F(DocManagerTest, AJournalMoveThatCannotBeWrittenStaysInTheJournalUntilItIsDone) {
    const int r = add("S_SENDPOST", "G1", "件名");
    ASSERT_GE(r, 0);
    const AnsiString id = store->GetMailField("S_SENDPOST", r, "GlobalID");
    const AnsiString text = store->GetMailText(id);
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);  // the folder's table exists
    store.reset();
    // A move of the mail from the send post to the trash, as the journal records it.
    const std::string journal = "M\t" + id.std() + "\tS_SENDPOST\t" + std::to_string(r) + "\tS_TRASH\r\n";
    WriteFile(data.file("MailStore.jnl"), journal);
    struct stat st;
    // The trash table's present size becomes the limit below, so appending the mail's row must
    // fail.
    ASSERT_EQ(::stat(data.file("S_TRASH.fdl").c_str(), &st), 0);
    {
        // No file may grow past the target's table as it is.
        storage_test::FileSizeLimit full(static_cast<rlim_t>(st.st_size));
        store = std::make_unique<TDocManager>(Application);  // replays the journal
    }
    // The limit ended with its block. The replay could not write, so the mail is still in the send
    // post and the journal holds the same bytes.
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 1);
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 0);
    EXPECT_EQ(ReadFile(data.file("MailStore.jnl")), journal);
    // The user's own changes meanwhile keep it.
    const int other = add("S_SENDPOST", "G1", "別の件名");
    ASSERT_GE(other, 0);
    // Adding and deleting another mail both write to the store, yet neither drops the unfinished
    // move.
    store->DeleteMail("S_SENDPOST", other);
    EXPECT_EQ(ReadFile(data.file("MailStore.jnl")), journal);
    // The next start, with room: the move is done, and the journal goes.
    store.reset();
    // Built without a limit, the store replays the journal and finishes the move, keeping the same
    // GlobalID and text.
    store = std::make_unique<TDocManager>(Application);
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
    ASSERT_EQ(store->GetMailCount("S_TRASH"), 1);
    EXPECT_EQ(store->GetMailField("S_TRASH", 0, "GlobalID"), id);
    EXPECT_EQ(store->GetMailText(id), text);
    EXPECT_FALSE(FileExists(store->GetJournalFileName()));
}

// A stored attachment whose name no file system holds (270 bytes on disk:
// a mail from a system with longer names) cannot be written out: the mail
// opens with the other attachments, and the box names the one left out.
TEST_F(DocManagerTest, AnAttachmentThatCannotBeWrittenIsNamedAndTheMailStillOpens) {
    EditorRecorder editors;
    TempDir files;
    WriteFile(files.file("doc.bin"), std::string("\x00\x01\x02", 3));
    WriteFile(files.file("short.txt"), "text");
    TStringList attachments;
    attachments.Add(AnsiString(files.file("short.txt")));
    attachments.Add(AnsiString(files.file("doc.bin")));
    const int record = add("S_SENDPOST", "G1", "件名", "本文", &attachments);
    ASSERT_NE(record, -1);
    std::string longName;
    // Ninety characters and an extension: a name the temporary folder cannot take as a file name.
    for (int i = 0; i < 90; ++i) longName += "漢";
    longName += ".txt";
    // The stored mail as such a system stored it: the first name replaced.
    const AnsiString id = store->GetMailField("S_SENDPOST", record, "GlobalID");
    TMailEdit mime;
    std::string text = store->GetMailText(id).std();
    // The name as a MIME header word, the form in which such a mail would carry it.
    const std::string encoded = mime.EncodeHeaderWord(AnsiString(longName)).std();
    // Every quoted "short.txt" in the stored text, 11 bytes with its quotes, becomes the encoded
    // long name.
    for (size_t at; (at = text.find("\"short.txt\"")) != std::string::npos;)
        text.replace(at, 11, "\"" + encoded + "\"");
    // Written back under the same GlobalID, so the next open reads the changed text.
    ASSERT_TRUE(store->MailTexts->SetText(id, AnsiString(text)));

    Dialogs().Clear();
    store->EditMail("S_SENDPOST", record, nullptr);
    ASSERT_EQ(editors.edits.size(), 1u);
    // Only doc.bin is handed to the editor. The box names the long name and warns that it will be
    // dropped on saving.
    ASSERT_EQ(editors.edits[0].attachments.size(), 1u);
    EXPECT_EQ(ExtractFileName(AnsiString(editors.edits[0].attachments[0])), "doc.bin");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(),
              "次の添付ファイルをファイルに書き出せないため、添付ファイルから外してメールを開きました。\n" + longName +
                  "\n\nこのまま保存すると、この添付ファイルはメールから外れます。");
    EXPECT_NE(Dialogs().Last().flags & MB_ICONWARNING, 0u);
    // No empty folder left for it in the temporary folder: only doc.bin's.
    std::vector<std::string> entries;
    ASSERT_TRUE(winfs::ListFolder(MainPaths->TempPath.std(), entries));
    EXPECT_EQ(entries.size(), 3u);  // ".", ".." and doc.bin's folder
}

// The clean-up of opened mails' attachments takes only the folders the
// store made for them (eight capital letters): a folder of any other name
// in the temporary folder, however close, stays with what it holds.
TEST_F(DocManagerTest, TheAttachmentCleanUpTakesOnlyTheStoresOwnFolders) {
    TempDir files;
    WriteFile(files.file("pic.png"), "picture");
    TStringList attachments;
    attachments.Add(AnsiString(files.file("pic.png")));
    const int withFile = add("S_SENDPOST", "G1", "件名", "本文", &attachments);
    TStringList list;
    store->GetAttachments(store->GetMailField("S_SENDPOST", withFile, "GlobalID"), &list);
    ASSERT_EQ(list.Count, 1);
    // The folder the store made for the written attachment, which the clean-up must remove.
    const std::string opened = ExtractFilePath(list.Strings[0]).std();
    const std::string temp = MainPaths->TempPath.std();
    // Each name misses the store's pattern of eight capital letters in one way: seven letters,
    // nine letters, a lower-case letter or a digit last, an underscore, all lower case, another
    // word, or full-width letters.
    const char* const kept[] = {"ABCDEFG", "ABCDEFGHI", "ABCDEFGh", "ABCDEFG1", "ABCD_EFG", "abcdefgh", "Help", "ＡＢＣＤ"};
    for (const char* name : kept) {
        ASSERT_TRUE(winfs::MakeFolder(temp + name, 0755)) << name;
        WriteFile(temp + name + "/own.txt", name);
    }

    // Static and given the temporary folder; it removes the store's own folders and leaves
    // everything else, the folder itself included.
    TDocManager::RemoveAttachmentFolders(MainPaths->TempPath);
    EXPECT_FALSE(DirectoryExists(AnsiString(opened))) << opened;
    for (const char* name : kept) EXPECT_EQ(ReadFile(temp + name + "/own.txt"), name) << name;
    EXPECT_TRUE(DirectoryExists(MainPaths->TempPath));
}
