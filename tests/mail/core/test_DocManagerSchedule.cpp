/*
 * Tests the store's scheduled sending, where a timer tick scans the send post for mails whose send
 * time has come and adds each to the send engine's task table once, starting the engine only when
 * something new was added. The fixture builds a data folder, a main-window link that counts list
 * refreshes, and a CountingStore installed as the global DocManager beside a fresh global SendMail
 * engine; TearDown puts both globals back. The clock is read through SetNowSource, so a test moves
 * time by assigning `now`. `post` stores a mail, `tick` fires the timer by hand, and `queued`
 * reads the table's record IDs in order. The cases cover the past-time option, the ImageIndex
 * marks 0 and 2, re-entrant and failing ticks, dialling, unreadable send times, a full table and
 * sending by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainWindowLink.h"
#include "MemberTestSupport.h"
#include "SendMailForm.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "UnitQDB.h"
#include "WinInet.h"

namespace {

// The main window's side: counts the refreshes of its mail list.
class RecordingMainWindow : public TMainWindowLink {
public:
    // The link is global, so the constructor registers this object and the destructor unregisters
    // it; otherwise a later test would call a destroyed window.
    RecordingMainWindow() { SetMainWindowLink(this); }
    ~RecordingMainWindow() override { SetMainWindowLink(nullptr); }
    // A refused dial and a successful MailSent each refresh the list once, and the tests check
    // this count.
    void RefreshMail() override { ++refreshes; }
    int refreshes = 0;
};

// A store that counts the starts of the send engine.
class CountingStore : public TDocManager {
public:
    explicit CountingStore(TComponent* owner) : TDocManager(owner) {}
    // Counts each start, then calls the base so the engine still runs; each tick that adds a new
    // task should raise this count by exactly one.
    void StartSendEngine() override {
        ++engineStarts;
        TDocManager::StartSendEngine();
    }
    int engineStarts = 0;
};

// The clock stands at 2026/12/14 10:00:00 unless a test moves it.
class ScheduleTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    RecordingMainWindow mainWindow;
    std::unique_ptr<CountingStore> store;
    AnsiString account;
    // The clock lambda in SetUp reads this member on every call, so assigning it here is seen by
    // the next tick.
    TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);

    // Each test starts online with dialling allowed; tests that need other conditions change them
    // after SetUp.
    void SetUp() override {
        WriteFile(data.file("Tags.def"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"));
        groups.names["G1"] = "会員";
        account = WriteMainAccount(data);
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
        SetNowSource([this] { return now; });
        SetInternetConnected(true);
        SetInternetDialRefused(false);
        store = std::make_unique<CountingStore>(Application);
        // While ScheduleReady is 0 a tick returns without doing any work, so the fixture opens it.
        store->ScheduleReady = 1;
        // The previous globals are saved here and put back in TearDown, so that other tests see
        // them unchanged.
        savedStore_ = DocManager;
        DocManager = store.get();
        savedEngine_ = SendMail;
        SendMail = new TSendMail(nullptr);
        Dialogs().Clear();
        Dialogs().OnShow = nullptr;
    }
    // DocManager is pointed back before the store is reset, so the global never refers to a freed
    // store.
    void TearDown() override {
        Dialogs().OnShow = nullptr;
        delete SendMail;
        SendMail = savedEngine_;
        DocManager = savedStore_;
        store.reset();
        SetInternetConnected(true);
        SetInternetDialRefused(false);
        SetNowSource(nullptr);
    }

    // A mail of the send post with a send time ("" for none).
    int post(const char* sendTime, int imageIndex = 1, const char* subject = "件名") {
        TStringList none;
        int r = store->AddMail(store->SendPostID, "2026/12/14 09:00:00", account, "山田", "G1", false, "会員",
                               sendTime, subject, "本文", &none, imageIndex);
        // AddMail returns -1 on failure; EXPECT lets the calling test carry on and report the
        // error.
        EXPECT_NE(r, -1);
        return r;
    }
    // The record identifiers in the engine's table, in table order.
    std::vector<int> queued() {
        std::vector<int> ids;
        for (int i = 0; i < SendMail->TaskList->Count(); ++i) ids.push_back(SendMail->TaskList->Entry(i).ID);
        return ids;
    }
    // Fires the timer directly, whatever its interval, so each tick runs synchronously inside the
    // test.
    void tick() { store->TimerCheck->Fire(); }

private:
    TDocManager* savedStore_ = nullptr;
    TSendMail* savedEngine_ = nullptr;
};

}  // namespace

TEST_F(ScheduleTest, TheTickQueuesWhatIsDueAsSendPastTimeMailSays) {
    struct Case {
        const char* name;
        const char* sendTime;
        int imageIndex;
        bool pastToo;
        bool queued;
    } cases[] = {
        {"no send time", "", 1, true, false},
        {"this very second", "2026/12/14 10:00:00", 1, false, true},
        {"a second ago, past mails off", "2026/12/14 09:59:59", 1, false, false},
        {"a day ago, past mails off", "2026/12/13 10:00:00", 1, false, false},
        {"a second ago, past mails on", "2026/12/14 09:59:59", 1, true, true},
        {"this very second, past mails on", "2026/12/14 10:00:00", 1, true, true},
        {"a second ahead", "2026/12/14 10:00:01", 1, true, false},
        {"incomplete mail", "2026/12/14 10:00:00", 0, true, false},
        {"dial-up failed before", "2026/12/14 10:00:00", 2, true, false},
    };
    // Each case starts with an empty table and an empty send post, so the only mail present is the
    // one just posted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendMail->TaskList->Clear();
        TStringList all;
        store->GetMailIDList(store->SendPostID, &all);
        store->DeleteMails(store->SendPostID, &all);
        // With the clock at 10:00:00, a mail for 09:59:59 is queued only when this option is on. A
        // mail for 10:00:00 is queued either way, and one for 10:00:01 is never queued.
        dm->SendPastTimeMail = c.pastToo;
        int r = post(c.sendTime, c.imageIndex);
        tick();
        EXPECT_EQ(queued(), c.queued ? std::vector<int>{r} : std::vector<int>{});
        // The mail stays in the send post either way.
        EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
        EXPECT_EQ(Dialogs().Count(), 0u);
    }
}

// `c` has the earliest time but is queued third, so the order comes from the file, not from the
// send times.
TEST_F(ScheduleTest, PastMailsAreQueuedInFileOrderAndTheEngineStartsOnce) {
    dm->SendPastTimeMail = true;
    int a = post("2026/12/14 09:00:00");
    int b = post("2026/12/20 09:00:00");  // not yet
    int c = post("2026/01/01 00:00:00");
    int d = post("2026/12/14 10:00:00");
    (void)b;
    EXPECT_EQ(store->engineStarts, 0);
    tick();
    EXPECT_EQ(queued(), (std::vector<int>{a, c, d}));
    EXPECT_EQ(store->engineStarts, 1);
    // The next tick finds them in the table and queues nothing again.
    tick();
    EXPECT_EQ(queued(), (std::vector<int>{a, c, d}));
    // A tick that adds nothing does not start the engine again.
    EXPECT_EQ(store->engineStarts, 1);
}

TEST_F(ScheduleTest, AMailAlreadyInTheTableIsNotQueuedTwiceByTheTick) {
    int r = post("2026/12/14 10:00:00");
    // The task is added by hand before the tick, so the tick finds it already in the table and
    // skips it.
    ASSERT_TRUE(SendMail->AddTask(r));
    tick();
    EXPECT_EQ(queued(), std::vector<int>{r});
    EXPECT_EQ(store->engineStarts, 0);  // nothing new: the engine is not started
}

TEST_F(ScheduleTest, NothingRunsBeforeStartUpIsOverOrDuringAMove) {
    int r = post("2026/12/14 10:00:00");
    store->ScheduleReady = 0;
    // The closed tick leaves the mail due, so the tick after reopening still queues it at the same
    // clock second.
    tick();
    EXPECT_TRUE(queued().empty());
    store->ScheduleReady = 1;
    tick();
    EXPECT_EQ(queued(), std::vector<int>{r});
}

TEST_F(ScheduleTest, TheTimerTicksEvery200msFromCreationAndStopsAtDestroy) {
    // The old store and its timer are gone before the manual clock exists. The new store is then
    // created after `clock`, so its timer runs on the manual clock.
    store.reset();
    DocManager = nullptr;
    ManualTimerHost clock;
    store = std::make_unique<CountingStore>(Application);
    DocManager = store.get();
    store->ScheduleReady = 1;
    EXPECT_EQ(store->TimerCheck->Interval, 200u);
    int r = post("2026/12/14 10:00:00");
    // After 199 ms nothing has happened; the 200th ms gives the first tick.
    clock.Advance(199);
    EXPECT_TRUE(queued().empty());
    clock.Advance(1);
    EXPECT_EQ(queued(), std::vector<int>{r});
    // Once FormDestroy runs, the timer stays stopped.
    store->FormDestroy(store.get());
    EXPECT_FALSE(store->TimerCheck->IsRunning());
    store->FormCreate(store.get());  // so that the store can be destroyed as usual
}

// Offline, with AutoConnect on and the dial refused, the tick shows a box, and the inner tick runs
// while that box is open.
TEST_F(ScheduleTest, ATickInsideARunningTickReturnsWithoutWork) {
    dm->AutoConnect = true;
    SetInternetConnected(false);
    SetInternetDialRefused(true);
    int r = post("2026/12/14 10:00:00");
    int inner = -1;
    Dialogs().OnShow = [&](const ShownMessageBox&) {
        // The box is open: ticks keep coming.
        EXPECT_EQ(store->TickBusy, 1);
        tick();
        inner = static_cast<int>(Dialogs().Count());
    };
    tick();
    // A count of 1 seen from inside the box means the inner tick found TickBusy set and returned
    // before showing a second box.
    EXPECT_EQ(inner, 1);  // the inner tick showed no second box
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(store->TickBusy, 0);
    EXPECT_EQ(store->GetMailField(store->SendPostID, r, "ImageIndex"), "2");
}

// The box throws out of the tick. The busy flag must still be cleared, or every later tick would
// return without work.
TEST_F(ScheduleTest, ATickEndedByAnErrorLetsTheNextTicksRun) {
    dm->AutoConnect = true;
    SetInternetConnected(false);
    SetInternetDialRefused(true);
    int first = post("2026/12/14 10:00:00");
    Dialogs().OnShow = [](const ShownMessageBox&) { throw std::runtime_error("box failed"); };
    EXPECT_THROW(tick(), std::runtime_error);
    EXPECT_EQ(store->TickBusy, 0);
    Dialogs().OnShow = nullptr;
    SetInternetDialRefused(false);
    int r = post("2026/12/14 10:00:00");
    tick();
    // The interrupted tick left `first` unmarked, so once the dial is allowed both due mails are
    // queued, in file order.
    EXPECT_EQ(queued(), (std::vector<int>{first, r}));
}

TEST_F(ScheduleTest, ARefusedDialUpMarksTheMailWithOneMessageAndQueuesNothing) {
    dm->AutoConnect = true;
    SetInternetConnected(false);
    SetInternetDialRefused(true);
    int r = post("2026/12/14 10:00:00");
    tick();
    ASSERT_EQ(Dialogs().Count(), 1u);
    // The message is shown with an empty caption and an information icon.
    EXPECT_EQ(Dialogs().Last().text, "自動接続に失敗しました。");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_NE(Dialogs().Last().flags & MB_ICONINFORMATION, 0u);
    // The mail is marked 2 so that it is not dialled for again, and the list is refreshed once to
    // show the mark.
    EXPECT_EQ(store->GetMailField(store->SendPostID, r, "ImageIndex"), "2");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(store->engineStarts, 0);
    EXPECT_EQ(mainWindow.refreshes, 1);
    // Marked "2", the mail is no longer the scheduler's.
    tick();
    EXPECT_EQ(Dialogs().Count(), 1u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(ScheduleTest, OfflineTheMailIsQueuedAfterADialOrWithoutAutoConnect) {
    // Refusal is set first. Without AutoConnect no dial is made, so the mail is queued while
    // offline.
    SetInternetDialRefused(true);  // dialling is never tried without AutoConnect
    for (bool autoConnect : {false, true}) {
        SCOPED_TRACE(autoConnect ? "dialled" : "no AutoConnect");
        SendMail->TaskList->Clear();
        dm->AutoConnect = autoConnect;
        SetInternetConnected(false);
        if (autoConnect) SetInternetDialRefused(false);
        int r = post("2026/12/14 10:00:00");
        tick();
        EXPECT_EQ(queued(), std::vector<int>{r});
        EXPECT_EQ(Dialogs().Count(), 0u);
        EXPECT_EQ(store->GetMailField(store->SendPostID, r, "ImageIndex"), "1");
        TStringList done;
        done.Add(IntToStr(r));
        // The mail is deleted so that the next round's tick finds only its own mail.
        store->DeleteMails(store->SendPostID, &done);
    }
}

TEST_F(ScheduleTest, AnUnreadableSendTimeIsToldOnceAndTheOthersGoOn) {
    dm->SendPastTimeMail = true;
    // Neither this send time nor the worded one below can be parsed. Each gets one box naming its
    // subject, and the first box also quotes the raw text.
    int bad = post("2026/13/45 99:00:00", 1, "壊れた予定");
    int good = post("2026/12/14 09:00:00");
    int words = post("あしたの朝", 1, "言葉の予定");
    tick();
    EXPECT_EQ(queued(), std::vector<int>{good});
    std::vector<std::string> texts = ShownTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(AnsiString(texts[0]).Pos("2026/13/45 99:00:00"), 0);
    EXPECT_NE(AnsiString(texts[0]).Pos("壊れた予定"), 0);
    EXPECT_NE(AnsiString(texts[1]).Pos("言葉の予定"), 0);
    // Later ticks say nothing more and keep going.
    int later = post("2026/12/14 09:30:00");
    // Each unreadable mail is reported only once; later ticks skip it without a box and still
    // queue newly due mails.
    tick();
    tick();
    EXPECT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(queued(), (std::vector<int>{good, later}));
    // Both stay in the send post as they were.
    EXPECT_EQ(store->GetMailField(store->SendPostID, bad, "SendTime"), "2026/13/45 99:00:00");
    EXPECT_EQ(store->GetMailField(store->SendPostID, words, "ImageIndex"), "1");
}

TEST_F(ScheduleTest, IsSendTimeDueGivesTheGlobalIDOnlyWhenDue) {
    dm->SendPastTimeMail = true;
    int due = post("2026/12/14 10:00:00");
    int notYet = post("2026/12/15 10:00:00");
    AnsiString id = "unchanged";
    // The out parameter is written only when the call returns true, so `id` keeps its old text
    // here.
    EXPECT_FALSE(store->IsSendTimeDue(store->SendPostID, notYet, id));
    EXPECT_EQ(id, "unchanged");
    EXPECT_TRUE(store->IsSendTimeDue(store->SendPostID, due, id));
    EXPECT_EQ(id, store->GetMailField(store->SendPostID, due, "GlobalID"));
}

TEST_F(ScheduleTest, SendMailsQueuesByHandWithoutDiallingAndOneTaskPerMail) {
    TStringList none;
    // An empty list adds nothing, and the engine is not started.
    store->SendMails(&none);
    EXPECT_EQ(store->engineStarts, 0);
    EXPECT_TRUE(queued().empty());

    dm->AutoConnect = true;
    SetInternetConnected(false);
    // Sending by hand never dials, so the refusal shows no box and the offline state does not stop
    // queueing.
    SetInternetDialRefused(true);  // a dial would fail with a message
    int a = post("");
    int b = post("2026/12/31 00:00:00", 0);  // by hand even an incomplete mail goes
    // SendAll queues every mail in the send post in file order, even one without a send time and
    // one marked incomplete.
    store->SendAll();
    EXPECT_EQ(queued(), (std::vector<int>{a, b}));
    // Both tasks share a single engine start.
    EXPECT_EQ(store->engineStarts, 1);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Sent again by hand while it waits: its one task stands (a second
    // would begin anew at the first recipient should the first pause).
    TStringList again;
    again.Add(IntToStr(a));
    store->SendMails(&again);
    EXPECT_EQ(queued(), (std::vector<int>{a, b}));
}

// The output list is replaced, so the stale line goes. Each key gives the text between its first
// comma and the next one, and a key with no comma gives nothing. So "S_SENDED,7,extra" gives "7",
// "S_KX," gives "", and five keys give four lines.
TEST(DocManagerKeys, ExtractRecordIDsTakesTheRecordOfEachKey) {
    DataFolder data;
    TDocManager store(Application);
    TStringList keys, records;
    Fill(&keys, {"S_SENDPOST,3", "S_TRASH,12", "nocomma", "S_SENDED,7,extra", "S_KX,"});
    records.Add("stale");
    store.ExtractRecordIDs(&keys, &records);
    EXPECT_EQ(LinesOf(&records), (std::vector<std::string>{"3", "12", "7", ""}));
}

TEST_F(ScheduleTest, ASentMailMovesToTheSentFolderAndTheListIsRefreshed) {
    int r = post("");
    AnsiString id = store->GetMailField(store->SendPostID, r, "GlobalID");
    // A failed send leaves the mail in place and does not refresh the list.
    store->MailSent(r, false);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    EXPECT_EQ(mainWindow.refreshes, 0);
    // A successful send moves the mail to the sent folder with the same GlobalID and refreshes the
    // list once. ScheduleReady is 1 again after the move.
    store->MailSent(r, true);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 0);
    TStringList sent;
    store->GetMailIDList(store->SentID, &sent);
    ASSERT_EQ(sent.Count, 1);
    EXPECT_EQ(store->GetMailField(store->SentID, StrToInt(sent.Strings[0]), "GlobalID"), id);
    EXPECT_EQ(mainWindow.refreshes, 1);
    EXPECT_EQ(store->ScheduleReady, 1);
}

TEST_F(ScheduleTest, AFullTaskTableIsToldOnceAndTheMailWaitsForRoom) {
    dm->SendPastTimeMail = true;
    // The table is filled to MaxTasks with IDs from 1000 up, which no posted mail uses.
    for (int i = 0; i < TMailTaskList::MaxTasks; ++i) ASSERT_TRUE(SendMail->TaskList->Add(1000 + i, 0, ""));
    int r = post("2026/12/14 09:00:00");
    // Five ticks give one box: the full table is reported once. The mail stays marked 1, so it is
    // still due.
    for (int i = 0; i < 5; ++i) tick();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("送信タスクがいっぱい"), 0);
    EXPECT_EQ(store->engineStarts, 0);
    EXPECT_EQ(store->GetMailField(store->SendPostID, r, "ImageIndex"), "1");
    // A task ends: the mail goes at the next tick.
    SendMail->TaskList->Remove(1000);
    tick();
    EXPECT_TRUE(SendMail->TaskList->Contains(r));
    EXPECT_EQ(store->engineStarts, 1);
    EXPECT_EQ(Dialogs().Count(), 1u);
}

TEST_F(ScheduleTest, AMailStoredOrChangedBetweenTicksIsQueuedAtItsTime) {
    // TDateTime counts in days, so one second is 1/86400.
    const TDateTime second = 1.0 / 86400.0;
    int later = post("2026/12/14 10:00:30");
    int incomplete = post("2026/12/14 10:00:04", 0);
    tick();
    EXPECT_TRUE(queued().empty());
    now = now + 2 * second;  // 10:00:02
    tick();
    // Between ticks: a new mail, a send time moved earlier, a mail made
    // complete, and one changed by a writer other than this store.
    int stored = post("2026/12/14 10:00:03");
    store->UpdateMail(store->SendPostID, later, "2026/12/14 09:00:00", account, "山田", "G1", false, "会員",
                      "2026/12/14 10:00:05", "件名", 1);
    store->SetMailField(store->SendPostID, incomplete, "ImageIndex", "1");
    int outside = post("2026/12/14 11:00:00");
    {
        // The table is opened directly on the folder file, as another writer would do. The block
        // closes it before the next tick reads the folder.
        TQuickDB table(store->GetFolderFileName(store->SendPostID), store->FieldList);
        table.SetFieldData(outside, "SendTime", "2026/12/14 10:00:06");
    }
    tick();
    EXPECT_TRUE(queued().empty());
    struct Step {
        int at;  // seconds after 10:00:00
        std::vector<int> queued;
    } steps[] = {
        {3, {stored}},
        {4, {stored, incomplete}},
        {5, {stored, incomplete, later}},
        {6, {stored, incomplete, later, outside}},
    };
    // Each step moves the clock one second and queues exactly one more mail, whether it was added,
    // changed earlier, completed or edited from outside. The four steps therefore give four engine
    // starts.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        now = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, s.at, 0);
        tick();
        EXPECT_EQ(queued(), s.queued);
    }
    EXPECT_EQ(store->engineStarts, 4);
}

TEST_F(ScheduleTest, TheClockGoingBackAndTheOptionAreSeenAtTheNextTick) {
    const TDateTime second = 1.0 / 86400.0;
    int r = post("2026/12/14 10:00:00");
    // At 10:00:05 a mail for 10:00:00 is in the past, so with the option off it is not queued.
    now = now + 5 * second;
    tick();
    EXPECT_TRUE(queued().empty());  // its second has passed
    now = now - 5 * second;         // the clock is set back
    // When the clock is set back to 10:00:00 the same mail is due again and is queued.
    tick();
    EXPECT_EQ(queued(), std::vector<int>{r});
    int past = post("2026/12/14 09:00:00");
    tick();
    EXPECT_EQ(queued(), std::vector<int>{r});
    // The option is read at each tick, so the mail for 09:00 waits only until the option is turned
    // on.
    dm->SendPastTimeMail = true;
    tick();
    EXPECT_EQ(queued(), (std::vector<int>{r, past}));
}
