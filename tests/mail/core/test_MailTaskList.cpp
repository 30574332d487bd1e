/*
 * Tests TMailTaskList, a fixed-size table of send tasks kept in insertion order, and
 * TSendHistory's address matching. A task is added with an ID, a data value and a GlobalID;
 * lookups and changes of state and data act on it by ID. StartTask checks the GlobalID again
 * before a task runs, and places past Count read back as cleared entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailTaskList.h"
#include "SendHistory.h"

namespace {

// Lists the IDs of the Count occupied entries in table order.
std::vector<int> Ids(TMailTaskList& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Entry(i).ID);
    return ids;
}

// Appends the number's digits to give each task a distinct GlobalID, e.g. Gid(40) is
// 202612141300040.
AnsiString Gid(int n) { return AnsiString("2026121413000") + AnsiString(std::to_string(n)); }

}  // namespace

TEST(MailTaskList, RemoveClosesTheGapKeepingTheOrder) {
    TMailTaskList list;
    EXPECT_EQ(list.Count(), 0);
    // The second argument becomes the entry's Data, here id / 10, so task 40 carries 4.
    for (int id : {10, 20, 30, 40}) EXPECT_TRUE(list.Add(id, id / 10, Gid(id)));
    list.Remove(20);
    EXPECT_EQ(Ids(list), (std::vector<int>{10, 30, 40}));
    list.Remove(10);
    list.Remove(99);  // absent: nothing
    EXPECT_EQ(Ids(list), (std::vector<int>{30, 40}));
    // The moved entries keep all their fields.
    EXPECT_EQ(list.GetData(40), 4);
    EXPECT_EQ(list.GetGlobalID(40), Gid(40));
    // After two of the four are removed, index 2 is the first free place and must read as cleared:
    // ID and State -1, Data 0, empty GlobalID.
    EXPECT_EQ(list.Entry(2).ID, -1);
    EXPECT_EQ(list.Entry(2).State, -1);
    EXPECT_EQ(list.Entry(2).Data, 0);
    EXPECT_EQ(list.Entry(2).GlobalID, "");
}

TEST(MailTaskList, AFullTableRefusesTheNextTaskAndStaysAsItWas) {
    TMailTaskList list;
    // MaxTasks is 100, as the Count check below shows; the refused add leaves ID 100 in the last
    // place.
    for (int id = 1; id <= TMailTaskList::MaxTasks; ++id) ASSERT_TRUE(list.Add(id, 0, Gid(id)));
    EXPECT_FALSE(list.Add(500, 7, Gid(500)));
    EXPECT_EQ(list.Count(), 100);
    EXPECT_FALSE(list.Contains(500));
    EXPECT_EQ(list.Entry(99).ID, 100);
    // A place freed takes a task again, at the end.
    list.Remove(1);
    EXPECT_TRUE(list.Add(500, 7, Gid(500)));
    EXPECT_EQ(list.Entry(99).ID, 500);
    // Removing ID 1 moved every entry up by one, so ID 2 is now first.
    EXPECT_EQ(list.Entry(0).ID, 2);
}

TEST(MailTaskList, TheSameIdTwiceActsOnTheLaterEntryAndWaitsWithTheEarlier) {
    TMailTaskList list;
    list.Add(5, 1, Gid(1));
    list.Add(6, 0, Gid(6));
    list.Add(5, 2, Gid(2));
    EXPECT_EQ(list.Count(), 3);
    // Duplicate IDs are allowed; IndexOf, GetData, SetData and SetState all act on the later
    // entry, at index 2.
    EXPECT_EQ(list.IndexOf(5), 2);
    EXPECT_EQ(list.GetData(5), 2);
    list.SetData(5, 9);
    list.SetState(5, 1);
    EXPECT_EQ(list.Entry(2).Data, 9);
    EXPECT_EQ(list.Entry(2).State, 1);
    EXPECT_EQ(list.Entry(0).Data, 1);
    // The earlier entry for 5 is still in state 0, so GetNextWaiting keeps returning 5 after its
    // later entry moved to state 1 and 6 stopped waiting.
    EXPECT_EQ(list.GetNextWaiting(), 5);
    list.SetState(6, 1);
    EXPECT_EQ(list.GetNextWaiting(), 5);
    // Absent IDs change nothing.
    list.SetState(77, 3);
    list.SetData(77, 3);
    EXPECT_EQ(list.GetData(77), 0);
    EXPECT_EQ(list.IndexOf(77), -1);
}

TEST(MailTaskList, AllDoneAndStopAll) {
    TMailTaskList list;
    EXPECT_TRUE(list.AllDone());
    EXPECT_EQ(list.GetNextWaiting(), -1);
    list.Add(1, 0, Gid(1));
    list.Add(2, 0, Gid(2));
    list.Add(3, 0, Gid(3));
    // Task 3 stays in state 0; StopAll below turns states 3 and 0 into 4 and leaves 2, so nothing
    // waits afterwards.
    list.SetState(1, 2);
    list.SetState(2, 3);
    EXPECT_FALSE(list.AllDone());
    list.StopAll();
    EXPECT_EQ(list.Entry(0).State, 2);
    EXPECT_EQ(list.Entry(1).State, 4);
    EXPECT_EQ(list.Entry(2).State, 4);
    EXPECT_EQ(list.Entry(3).State, -1);  // free entries stay cleared
    EXPECT_EQ(list.GetNextWaiting(), -1);
    list.SetState(2, 2);
    list.SetState(3, 2);
    // With all three tasks in state 2, AllDone is true.
    EXPECT_TRUE(list.AllDone());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(MailTaskList, ATaskWhoseRecordNowHoldsAnotherMailIsDroppedWithALogLine) {
    TMailTaskList list;
    std::vector<std::pair<std::string, std::string>> log;
    list.OnLog = [&](const AnsiString& gid, const AnsiString& line) { log.push_back({gid.std(), line.std()}); };
    // StartTask is given the GlobalID the record holds now, which must equal the one stored with
    // the task.
    list.Add(7, 0, "202612141300000001");
    list.Add(8, 0, "202612141300000002");
    list.Add(9, 0, "202612141300000003");

    EXPECT_TRUE(list.StartTask(7, "202612141300000001"));
    EXPECT_TRUE(list.Contains(7));
    EXPECT_TRUE(log.empty());

    // Record 8 was deleted and reused by another mail.
    EXPECT_FALSE(list.StartTask(8, "202612141300000099"));
    EXPECT_FALSE(list.Contains(8));
    // A mismatch removes the task and sends one line through OnLog, keyed by the task's own
    // GlobalID and naming the record and both mails.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, "202612141300000002");
    EXPECT_EQ(log[0].second,
              AnsiString("error:送信タスクを取り消しました: 予約したメール 202612141300000002 は送信ポストにありません"
                         "（レコード 8 には別のメール 202612141300000099 があります）")
                  .std());

    // Record 9 is gone altogether.
    EXPECT_FALSE(list.StartTask(9, ""));
    // An empty current GlobalID also drops the task, with different wording in its log line.
    EXPECT_EQ(Ids(list), (std::vector<int>{7}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].second,
              AnsiString("error:送信タスクを取り消しました: 予約したメール 202612141300000003 は送信ポストにありません"
                         "（レコード 9 にはメールがありません）")
                  .std());
    // No task of that ID: nothing to start.
    EXPECT_FALSE(list.StartTask(42, "x"));
    EXPECT_EQ(log.size(), 2u);
}

TEST(SendHistory, AddressesMatchInAnyLetterCaseAndInsideAngleBrackets) {
    TSendHistory history;
    history.Add("Taro.Yamada@Example.JP");
    struct Case {
        const char* address;
        bool found;
    } cases[] = {
        {"taro.yamada@example.jp", true},
        {"TARO.YAMADA@EXAMPLE.JP", true},
        {"山田 太郎 <taro.yamada@example.jp>", true},
        {"  taro.yamada@example.jp  ", true},
        {"hanako@example.jp", false},
        {"<hanako@example.jp> taro.yamada@example.jp", false},
    };
    // Contains ignores letter case, trims spaces and takes the address inside angle brackets. In
    // the last case the bracketed address is the one compared, so the bare address after it does
    // not match.
    for (const Case& c : cases) EXPECT_EQ(history.Contains(c.address), c.found) << c.address;
    history.Add("\"Hanako\" <Hanako@example.jp>");
    EXPECT_TRUE(history.Contains("hanako@EXAMPLE.jp"));
    EXPECT_EQ(history.Count(), 2);
    // An address already held in another letter case is not counted again.
    history.Add("TARO.yamada@example.jp");
    EXPECT_EQ(history.Count(), 2);
    history.Clear();
    EXPECT_FALSE(history.Contains("taro.yamada@example.jp"));
}
