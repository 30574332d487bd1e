#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../Common/KillPoints.h"
#include "../../Common/StorageTestSupport.h"
#include "../../Common/WriteFaultSupport.h"
#include "MemberTestSupport.h"
#include "SendProgress.h"
#include "SendQueue.h"
#include "TestSupport.h"

namespace {

const char kID[] = "20261214100000123";

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string Journal(DataFolder& data) { return ReadFile(data.file("SendTasks/" + std::string(kID) + ".pos")); }

}  // namespace

TEST(SendProgress, ASnapshotAndItsPositionsComeBackAfterTheWriterIsGone) {
    DataFolder data;
    {
        TSendProgress progress;
        TStringList keys;
        Fill(&keys, {"G1,1", "G1,2", "G2,7"});
        AnsiString error;
        ASSERT_TRUE(progress.Begin(kID, 12, true, &keys, 0, error)) << error.c_str();
        ASSERT_TRUE(progress.Advance(1));
        ASSERT_TRUE(progress.Advance(2));
        // One fixed line per outcome, appended, and the line kept for the
        // next outcome after the last.
        EXPECT_EQ(Journal(data), "P0000000000\r\nP0000000001\r\nP0000000002\r\nR----------\r\n");
        // No Close: as if the process had died here.
        TSendProgress other;
        TStringList back;
        bool isGroup = false;
        int record = -1, position = -1;
        ASSERT_TRUE(other.Load(kID, &back, isGroup, record, position));
        EXPECT_EQ(LinesOf(&back), (std::vector<std::string>{"G1,1", "G1,2", "G2,7"}));
        EXPECT_TRUE(isGroup);
        EXPECT_EQ(record, 12);
        EXPECT_EQ(position, 2);
        progress.Close();
        EXPECT_EQ(Journal(data), "P0000000002\r\n");  // compacted
    }
    TSendProgress progress;
    const std::vector<TSendProgress::Entry> entries = progress.List();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].GlobalID, kID);
    EXPECT_EQ(entries[0].Position, 2);
    progress.Finish(kID);
    EXPECT_TRUE(progress.List().empty());
}

TEST(SendProgress, ALineCutShortCountsForNothingAndABrokenSnapshotIsNoTask) {
    DataFolder data;
    TSendProgress progress;
    TStringList list;
    Fill(&list, {"a@example.jp", "b@example.jp"});
    AnsiString error;
    ASSERT_TRUE(progress.Begin(kID, 3, false, &list, 0, error));
    progress.Advance(1);
    progress.Close();
    const std::string pos = data.file("SendTasks/" + std::string(kID) + ".pos");
    struct Case {
        std::string journal;
        int position;
    } cases[] = {
        {"P0000000001\r\nP00000", 1},            // torn append
        {"P0000000001\r\nP0000000002\r", 1},     // torn before its LF
        {"garbage\r\nP0000000002\r\n", 2},       // the last whole line holds
        {"", 0},                                 // no position yet
        {"P0000000009\r\n", 2},                  // never past the end
    };
    for (const Case& c : cases) {
        WriteFile(pos, c.journal);
        bool isGroup = true;
        int record = 0, position = -1;
        TStringList back;
        ASSERT_TRUE(progress.Load(kID, &back, isGroup, record, position)) << c.journal;
        EXPECT_FALSE(isGroup);
        EXPECT_EQ(position, c.position) << c.journal;
    }
    const std::string snp = data.file("SendTasks/" + std::string(kID) + ".snp");
    const std::string good = ReadFile(snp);
    for (const std::string& broken : {good.substr(0, good.size() - 5), good.substr(0, good.size() - 2),
                                      std::string("CORVANE SNAPSHOT 1\r\nGlobalID=other\r\n")}) {
        WriteFile(snp, broken);
        bool isGroup = false;
        int record = 0, position = 0;
        TStringList back;
        Fill(&back, {"kept"});
        EXPECT_FALSE(progress.Load(kID, &back, isGroup, record, position)) << broken;
        EXPECT_EQ(back.Count, 1);
    }
}

TEST(SendProgress, AnIdentifierThatCannotNameAFileIsRefused) {
    DataFolder data;
    TSendProgress progress;
    TStringList list;
    AnsiString error;
    for (const char* id : {"", "../x", "a/b", "a b"}) {
        EXPECT_FALSE(progress.Begin(id, 1, false, &list, 0, error)) << id;
        EXPECT_NE(error, "");
    }
}

TEST(SendProgress, ASnapshotKnowsWhomItWasTakenOfAndTheJournalWhetherTheLastMailWasSent) {
    DataFolder data;
    TSendProgress progress;
    TStringList keys;
    Fill(&keys, {"G1,1", "G1,2"});
    AnsiString error;
    TSendProgress::Target of;
    of.To = "G1";
    of.SubGroup = true;
    ASSERT_TRUE(progress.Begin(kID, 4, true, &keys, 0, error, of)) << error.c_str();
    ASSERT_TRUE(progress.Advance(1, true));  // the server accepted recipient 1's mail
    EXPECT_EQ(Journal(data), "P0000000000\r\nS0000000001\r\nR----------\r\n");
    TSendProgress::Target back;
    bool isGroup = false, lastSent = false;
    int record = -1, position = -1;
    ASSERT_TRUE(progress.Load(kID, nullptr, isGroup, record, position, &back, &lastSent));
    EXPECT_TRUE(back.Known);
    EXPECT_EQ(back.To, "G1");
    EXPECT_TRUE(back.SubGroup);
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(lastSent);
    progress.Close();
    EXPECT_EQ(Journal(data), "S0000000001\r\n");  // compacted, still telling it
    ASSERT_TRUE(progress.SetPosition(kID, 2));  // a skip or a chosen position
    ASSERT_TRUE(progress.Load(kID, nullptr, isGroup, record, position, &back, &lastSent));
    EXPECT_FALSE(lastSent);

    // A snapshot of the first layout still loads; whom it was taken of is
    // unknown.
    WriteFile(data.file("SendTasks/" + std::string(kID) + ".snp"),
              "CORVANE SNAPSHOT 1\r\nGlobalID=" + std::string(kID) +
                  "\r\nRecord=4\r\nKind=address\r\nCount=1\r\na@example.jp\r\nEND\r\n");
    TStringList list;
    ASSERT_TRUE(progress.Load(kID, &list, isGroup, record, position, &back, &lastSent));
    EXPECT_FALSE(back.Known);
    EXPECT_FALSE(isGroup);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"a@example.jp"}));
}

// A reserved line takes the next outcome's room ahead of it: on a full
// disk (the journal may not grow) the mark is still written, in place; the
// line after it, with no room reserved, is not, and the journal stays as it
// was. A reserved line that no outcome took is no position, and goes when
// the journal closes.
TEST(SendProgress, AMarkWrittenOverItsReservedLineNeedsNoNewSpace) {
    DataFolder data;
    TSendProgress progress;
    TStringList keys;
    Fill(&keys, {"G1,1", "G1,2", "G1,3"});
    AnsiString error;
    ASSERT_TRUE(progress.Begin(kID, 4, true, &keys, 0, error)) << error.c_str();
    ASSERT_TRUE(progress.Reserve());
    ASSERT_TRUE(progress.Reserve());  // one line at a time
    EXPECT_EQ(Journal(data), "P0000000000\r\nR----------\r\n");
    auto position = [] {
        TStringList back;
        bool isGroup = false;
        int record = -1, at = -1;
        return TSendProgress().Load(kID, &back, isGroup, record, at) ? at : -1;
    };
    EXPECT_EQ(position(), 0);
    EXPECT_TRUE(TSendProgress::SentMarks(kID).empty());
    {
        storage_test::FileSizeLimit full(26);
        ASSERT_TRUE(progress.Advance(1, true));
        EXPECT_FALSE(progress.Advance(2));
        EXPECT_FALSE(progress.Reserve());
    }
    EXPECT_EQ(Journal(data), "P0000000000\r\nS0000000001\r\n");
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(TSendProgress::SentMarks(kID), std::vector<int>{1});
    // The running journal already at a position takes no line for it (the
    // reserved line stays for the mail under way).
    ASSERT_TRUE(progress.Advance(2));
    ASSERT_TRUE(progress.Reserve());
    ASSERT_TRUE(progress.SetPosition(kID, 2));
    EXPECT_EQ(Journal(data), "P0000000000\r\nS0000000001\r\nP0000000002\r\nR----------\r\n");
    EXPECT_EQ(position(), 2);
    ASSERT_TRUE(progress.Close(false));
    EXPECT_EQ(Journal(data), "P0000000000\r\nS0000000001\r\nP0000000002\r\n");
}

// A mail in flight: its line stands over the reserved one before it goes.
// Its outcome is written over that line; a mail whose answer never came
// (a kill) is sent again. When the server accepted it and its mark cannot
// be written, not even in place (a full disk that copies on write), the
// flag of the mails in flight goes, and the line in flight counts as the
// mail's mark: the member is not sent again, the next start restores its
// success line, and a mark appended later agrees with it.
TEST(SendProgress, AMailInFlightWhoseMarkCannotBeWrittenCountsAsSentOnlyWhenItsAnswerCame) {
    const std::string flag = "SendTasks/" + std::string(kID) + ".fly";
    struct Case {
        const char* name;
        bool answered;  // an outcome came (else: killed in flight)
        bool sent;      // the server accepted the mail
        bool full;      // the journal refuses every write then
        bool marked;    // Advance's result
        int position;   // what a restart reads
        bool lastSent;
        std::vector<int> marks;
        std::string journal;  // once the journal is closed without compaction
    };
    const std::vector<Case> cases = {
        {"killed in flight", false, false, false, false, 1, false, {},
         "P0000000000\r\nP0000000001\r\nF0000000002\r\n"},
        {"accepted", true, true, false, true, 2, true, {2},
         "P0000000000\r\nP0000000001\r\nS0000000002\r\n"},
        {"refused", true, false, false, true, 2, false, {},
         "P0000000000\r\nP0000000001\r\nP0000000002\r\n"},
        {"accepted, no room for its mark", true, true, true, false, 2, true, {2},
         "P0000000000\r\nP0000000001\r\nF0000000002\r\n"},
        {"refused, no room for its mark", true, false, true, false, 1, false, {},
         "P0000000000\r\nP0000000001\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        TSendProgress progress;
        TStringList keys;
        Fill(&keys, {"G1,1", "G1,2", "G1,3"});
        AnsiString error;
        ASSERT_TRUE(progress.Begin(kID, 4, true, &keys, 0, error)) << error.c_str();
        EXPECT_TRUE(Exists(data.file(flag)));
        ASSERT_TRUE(progress.Advance(1));
        ASSERT_TRUE(progress.InFlight(2));
        EXPECT_EQ(Journal(data), "P0000000000\r\nP0000000001\r\nF0000000002\r\n");
        if (c.answered) {
            write_fault::WriteFaults full(c.full ? "/SendTasks/" : "/no such folder/");
            EXPECT_EQ(progress.Advance(2, c.sent), c.marked);
            EXPECT_EQ(full.FailedWrites() > 0, c.full);
        }
        auto restart = [&](int& position, bool& lastSent) {
            TSendProgress other;
            bool isGroup = false;
            int record = -1;
            ASSERT_TRUE(other.Load(kID, nullptr, isGroup, record, position, nullptr, &lastSent));
        };
        int position = -1;
        bool lastSent = false;
        restart(position, lastSent);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(lastSent, c.lastSent);
        EXPECT_EQ(TSendProgress::SentMarks(kID), c.marks);
        if (!c.answered) continue;
        // The run stops (its marks kept): the line of the accepted mail
        // stays, and counts as its mark.
        ASSERT_TRUE(progress.Close(false));
        EXPECT_EQ(Journal(data), c.journal);
        restart(position, lastSent);
        EXPECT_EQ(position, c.position);
        // The mark written at the next chance.
        if (c.full && c.sent) {
            ASSERT_TRUE(progress.SetPosition(kID, 2, true));
            restart(position, lastSent);
            EXPECT_EQ(position, 2);
            EXPECT_TRUE(lastSent);
            EXPECT_EQ(TSendProgress::SentMarks(kID), std::vector<int>{2});
        }
        // A send begun again holds the flag again.
        ASSERT_TRUE(progress.Begin(kID, 4, true, nullptr, position, error)) << error.c_str();
        EXPECT_TRUE(Exists(data.file(flag)));
        progress.Finish(kID);
        EXPECT_FALSE(Exists(data.file(flag)));
    }
}

// The line in flight cannot be written (no room for it, not even in
// place): the mail must not go, and the journal stays as it was.
TEST(SendProgress, AMailThatCannotStandInFlightDoesNotGo) {
    DataFolder data;
    TSendProgress progress;
    TStringList keys;
    Fill(&keys, {"G1,1", "G1,2"});
    AnsiString error;
    ASSERT_TRUE(progress.Begin(kID, 4, true, &keys, 0, error)) << error.c_str();
    for (bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "over the reserved line" : "appended");
        if (reserved) {
            ASSERT_TRUE(progress.Reserve());
        }
        const std::string before = Journal(data);
        {
            write_fault::WriteFaults full("/SendTasks/");
            EXPECT_FALSE(progress.InFlight(1));
        }
        EXPECT_EQ(Journal(data), before);
    }
}

// The mails waiting to be sent come back in the order they were queued (a
// mail queued again goes to the end); a record cut short, or one that names
// another mail than its file, is none.
TEST(SendQueue, WaitingMailsComeBackInTheirOrderAndARecordNotWholeIsNone) {
    DataFolder data;
    auto ids = [] {
        std::vector<std::string> out;
        for (const TSendQueue::Entry& e : TSendQueue::List()) out.push_back(e.GlobalID.std() + "@" + std::to_string(e.Record));
        return out;
    };
    ASSERT_TRUE(TSendQueue::Add("B_2", 2));
    ASSERT_TRUE(TSendQueue::Add("A_1", 1));
    ASSERT_TRUE(TSendQueue::Add("C_3", 3));
    EXPECT_EQ(ids(), (std::vector<std::string>{"B_2@2", "A_1@1", "C_3@3"}));
    ASSERT_TRUE(TSendQueue::Add("B_2", 4));
    TSendQueue::Remove("A_1");
    EXPECT_EQ(ids(), (std::vector<std::string>{"C_3@3", "B_2@4"}));
    EXPECT_TRUE(TSendQueue::Contains("B_2"));
    EXPECT_FALSE(TSendQueue::Contains("A_1"));
    const std::string whole = ReadFile(data.file("SendTasks/C_3.que"));
    for (size_t cut : {whole.size() - 1, whole.size() - 5, whole.size() / 2}) {
        WriteFile(data.file("SendTasks/D_5.que"), whole.substr(0, cut));
        EXPECT_EQ(ids(), (std::vector<std::string>{"C_3@3", "B_2@4"})) << cut;
    }
    WriteFile(data.file("SendTasks/D_5.que"), whole);
    EXPECT_EQ(ids(), (std::vector<std::string>{"C_3@3", "B_2@4"}));
}

// A mail's wait recorded, or recorded again, by a process killed before each
// of its file-changing calls: the record is then the old one or the new
// one, whole (none only where there was none before).
TEST(SendQueue, AWaitRecordedByAProcessKilledAtAnyPointIsTheOldOrTheNew) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << why;
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "recorded again" : "recorded first");
        int kills = 0;
        for (int n = 1; n < 100; ++n) {
            DataFolder data;
            if (before) {
                ASSERT_TRUE(TSendQueue::Add(kID, 5));
            }
            const killpoints::Outcome o = killpoints::Run([] { return TSendQueue::Add(kID, 7) ? 0 : 1; }, n);
            ASSERT_TRUE(o.error.empty()) << o.error;
            const std::vector<TSendQueue::Entry> list = TSendQueue::List();
            ASSERT_LE(list.size(), 1u);
            if (o.completed) {
                EXPECT_EQ(o.exitCode, 0);
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list[0].Record, 7);
                break;
            }
            ++kills;
            if (list.empty()) {
                EXPECT_FALSE(before) << o.killedAt;
            } else {
                EXPECT_TRUE(list[0].Record == 5 || list[0].Record == 7) << o.killedAt;
            }
        }
        EXPECT_GT(kills, 1);
    }
}
