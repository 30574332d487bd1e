// The send engine end to end against a real SMTP server (aiosmtpd): tasks
// queued from the send post, sent through the event loop, the log read
// back from the log library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WhenTimer.h"
#include "../../Common/StorageTestSupport.h"
#include "../../net/FakeServer.h"
#include "../../net/NetServers.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FormsUI.h"
#include "MailTaskList.h"
#include "MainRoadSupport.h"
#include "MainPaths.h"
#include "MemberTestSupport.h"
#include "OldListSelectForm.h"
#include "MMSystem.h"
#include "SendMailForm.h"
#include "SMTP.h"
#include "SendProgress.h"
#include "SendQueue.h"
#include "StrList.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TextConv.h"
#include "UiSupport.h"
#include "UnitTrayHint.h"
#include "UnitTextDB.h"
#include "UnitTrayIcon.h"
#include "UnitMM.h"
#include "WinInet.h"

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the log that begin with one of the prefixes, in order.
std::vector<std::string> Picked(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (const std::string& p : prefixes)
            if (l.compare(0, p.size(), p) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

std::vector<std::string> Recipients(const SmtpServer& server) {
    std::vector<std::string> to;
    for (const auto& m : server.Messages())
        for (const auto& t : m.to) to.push_back(t);
    return to;
}

class SendMailTest : public ::testing::Test {
protected:
    DataFolder data;
    TreeDirectory groups;
    std::unique_ptr<TestDM> dm;
    std::unique_ptr<TDocManager> store;
    std::unique_ptr<TSendMail> engine;
    std::vector<std::string> sounds;

    void SetUp() override {
        ASSERT_TRUE(road::PrepareFolders());
        std::string message;
        ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
        dm = std::make_unique<TestDM>();
        (*dm)->SendOnce = 1;
        (*dm)->StartSoundFlag = true;
        (*dm)->StartSoundPath = "/snd/start.wav";
        (*dm)->PauseSoundFlag = true;
        (*dm)->PauseSoundPath = "/snd/pause.wav";
        (*dm)->EndSoundFlag = true;
        (*dm)->EndSoundPath = "/snd/end.wav";
        SetSoundRecorder([this](const AnsiString& path, UINT) { sounds.push_back(path.std()); });
        // The windows run while the session waits, as in the program.
        Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
        store = std::make_unique<TDocManager>(Application);
        DocManager = store.get();
        NewEngine();
        Dialogs().Clear();
    }
    void TearDown() override {
        DropEngine();
        DocManager = nullptr;
        store.reset();
        dm.reset();
        UnloadTallyrec();
        Application->MessagePump = nullptr;
        SetSoundRecorder(nullptr);
        SetInternetConnected(true);
        SetInternetDialRefused(false);
    }
    void NewEngine() {
        engine = std::make_unique<TSendMail>(Application);
        SendMail = engine.get();
    }
    void DropEngine() {
        SendMail = nullptr;
        engine.reset();
    }
    AnsiString Account(int port, int intervalMs = 0, const std::string& password = "secret") {
        road::Account a;
        a.smtpPort = port;
        a.intervalMs = intervalMs;
        a.password = password;
        return road::AddAccount(a);
    }
    // A group of members m0001@example.jp... (count of them).
    void Group(const char* id, int count, int first = 1) {
        std::vector<road::Member> all = road::NumberedMembers(first + count - 1);
        ASSERT_TRUE(road::AddMembers(id, {all.begin() + (first - 1), all.end()}));
    }
    int Store(const AnsiString& account, const AnsiString& to, const char* subject = "お知らせ",
              const char* body = "本文です。\r\n") {
        return road::StoreMail(store.get(), account, to, false, subject, body, nullptr);
    }
    AnsiString Gid(const AnsiString& folder, int record) { return store->GetMailField(folder, record, "GlobalID"); }
    // The progress snapshot an earlier send of the record's mail to every
    // member of the group left behind; the journal then advances to each
    // position given, marked accepted by the server or not.
    void EarlierRun(const AnsiString& gid, int record, const AnsiString& group,
                    std::initializer_list<std::pair<int, bool>> advances) {
        TMemberManager members;
        TStringList keys;
        members.GetRecipientKeys(group, false, &keys);
        TSendProgress progress;
        AnsiString error;
        TSendProgress::Target of;
        of.To = group;
        ASSERT_TRUE(progress.Begin(gid, record, true, &keys, 0, error, of)) << error.c_str();
        for (const auto& a : advances) progress.Advance(a.first, a.second);
    }
    // Lines in the mail's log, as an earlier run wrote them.
    void EarlierLog(const AnsiString& gid, std::initializer_list<std::string> lines) {
        const int32_t h = tallyrec_Create(MainPaths->DataPath.c_str(), "kx.log");
        ASSERT_NE(h, 0);
        for (const std::string& line : lines) EXPECT_NE(tallyrec_AddLog(h, gid.c_str(), line.c_str()), 0);
        tallyrec_Delete(h);
    }
    bool Sent(int count, int timeoutMs = 30000) {
        return road::PumpUntil([&] { return store->GetMailCount(store->SentID) >= count; }, timeoutMs);
    }
    bool Idle(int timeoutMs = 30000) {
        return road::PumpUntil([&] { return !engine->IsSessionRunning(); }, timeoutMs);
    }
    int State(int record) {
        const int i = engine->TaskList->IndexOf(record);
        return i < 0 ? -1 : engine->TaskList->Entry(i).State;
    }
};

}  // namespace

TEST_F(SendMailTest, ADeadMemberIsSkippedAndLoggedBetweenTheTwoMailsSent) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    ASSERT_TRUE(road::WriteDeadList({"<M0002@Example.JP>"}));
    const int record = Store(account, "G1");
    ASSERT_GE(record, 0);
    const AnsiString gid = Gid(store->SendPostID, record);
    // A second task that cannot start keeps the window open (it closes by
    // itself once every task is done).
    const int stays = Store(AnsiString("19990101000000"), "G1");
    ASSERT_TRUE(engine->AddTask(record));
    ASSERT_TRUE(engine->AddTask(stays));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(road::PumpUntil([&] { return State(stays) == 3; }, 10000));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(engine->Visible);
    EXPECT_EQ(AnsiString(engine->LabelStatus2->Caption).std(), "3 / 3 通目を送信");
    SaveFormShot(engine.get(), "SendMail");
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0003@example.jp"}));
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);  // the paused one
    EXPECT_EQ(store->GetMailCount(store->SentID), 1);
    const std::string host = "127.0.0.1";
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Host", "Connect", "Success", "Demon", "Disconnected"}),
              (std::vector<std::string>{"Host Resolved:" + host, "Connecting..." + host, "Connected:" + host,
                                        "Success:(1)m0001@example.jp", "Demon:(2)m0002@example.jp",
                                        "Success:(3)m0003@example.jp", "Disconnected:" + host}));
    // Start and end sounds; nothing is left of the task's progress.
    EXPECT_EQ(sounds, (std::vector<std::string>{"/snd/start.wav", "/snd/end.wav"}));
    EXPECT_TRUE(TSendProgress().List().empty());
}

TEST_F(SendMailTest, AnAddressListLosesItsAnglesSkipsDuplicatesAndGoesOnAfterARefusal) {
    SmtpServer server("refused@example.jp");
    const AnsiString account = Account(server.port());
    // A duplicate in other letter case, a refused address between two good ones.
    const int list = Store(account, "<a@example.jp>,refused@example.jp,A@EXAMPLE.JP,b@example.jp");
    ASSERT_GE(list, 0);
    const AnsiString gid = Gid(store->SendPostID, list);
    ASSERT_TRUE(engine->AddTask(list));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"a@example.jp", "b@example.jp"}));
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Has(log, "Skip:(3)A@EXAMPLE.JP"));
    const std::vector<std::string> failures = Picked(log, {"Failure:("});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Failure:(2)refused@example.jp -Error:MAIL TO:550", 0), 0u) << failures[0];
    ASSERT_FALSE(server.Messages().empty());
    EXPECT_NE(server.Messages()[0].data.find("To: <a@example.jp>"), std::string::npos);
}

TEST_F(SendMailTest, ATaskWithoutRecipientsIsDoneAtOnceAndTheLineIsHungUp) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G0", 0);
    const int record = Store(account, "G0");
    (*dm)->SendedHangup = true;
    ResetInternetHangupCount();
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    EXPECT_TRUE(engine->CBEndHangup->Checked);
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_EQ(engine->TaskList->Count(), 0);
    // The last task done: the line is hung up as the box says.
    EXPECT_EQ(InternetHangupCount(), 1);
}

TEST_F(SendMailTest, TheSendWindowOpensInTheMiddleOfTheScreen) {
    // The recipient position of the engine is its own field: the window's
    // placement is the form's.
    EXPECT_EQ(engine->Position, poScreenCenter);
    engine->StartSending();
    ASSERT_TRUE(engine->Visible);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(engine->Left, screen.x() + (screen.width() - engine->Width) / 2);
    EXPECT_EQ(engine->Top, screen.y() + (screen.height() - engine->Height) / 2);
    EXPECT_EQ(engine->GetRecipientPosition(), 0);
    SaveFormShot(engine.get(), "SendMail");
}

TEST_F(SendMailTest, APauseDuringTheWaitResumesAtTheSameRecipientOfTheSnapshotInANewRun) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    // The sixth member shares the first one's address.
    std::vector<road::Member> members = road::NumberedMembers(6);
    members[5].mail = "M0001@Example.JP";
    ASSERT_TRUE(road::AddMembers("G1", members));
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    // Two mails confirmed, the third handed over and waiting its interval.
    WhenTimer pause([&] { return engine->GetRecipientPosition() == 2 && AnsiString(engine->LabelStatus2->Caption).std() == "3 / 6 通目を送信"; },
                    [&] { engine->TBPauseClick(nullptr); });
    ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
    EXPECT_EQ(server.Messages().size(), 2u);
    EXPECT_EQ(engine->TaskList->GetData(record), 2);
    EXPECT_EQ(State(record), 3);
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "/snd/pause.wav") != sounds.end());
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "/snd/end.wav") == sounds.end());

    // The program ends; members join the group meanwhile; a new run picks
    // the task up at the third member of the first snapshot.
    DropEngine();
    Group("G1", 2, 7);
    NewEngine();
    engine->RestoreUnfinishedTasks(false);
    EXPECT_EQ(engine->TaskList->GetData(record), 2);
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp",
                                                            "m0004@example.jp", "m0005@example.jp"}));
    // The address sent before the pause still counts as sent.
    EXPECT_TRUE(Has(road::ReadLog(gid), "Skip:(6)M0001@Example.JP"));
}

TEST_F(SendMailTest, AFailedConnectionPausesTheTaskAndTheNextOneGoesOn) {
    SmtpServer server;
    const AnsiString bad = Account(FreePort());
    const AnsiString good = Account(server.port());
    Group("G1", 2);
    const int first = Store(bad, "G1");
    const int second = Store(good, "G1");
    const AnsiString gid1 = Gid(store->SendPostID, first);
    const AnsiString gid2 = Gid(store->SendPostID, second);
    ASSERT_TRUE(engine->AddTask(first));
    ASSERT_TRUE(engine->AddTask(second));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(server.Messages().size(), 2u);
    EXPECT_EQ(State(first), 3);
    EXPECT_EQ(engine->TaskList->GetData(first), 0);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    // Each mail's log holds its own session's lines only.
    const std::vector<std::string> log1 = road::ReadLog(gid1);
    EXPECT_TRUE(Picked(log1, {"Success"}).empty());
    EXPECT_FALSE(Picked(log1, {"送信を中断しました"}).empty());
    EXPECT_EQ(Picked(road::ReadLog(gid2), {"Success"}).size(), 2u);
    // A session that failed told why in its lines: no box.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A login the session itself refuses pauses the task with that reason,
// not with a lost connection.
TEST_F(SendMailTest, ALoginTheProgramRefusesPausesTheTaskNamingWhy) {
    struct Case {
        const char* name;
        const char* password;
        bool remote;  // the server counts as another machine's (no TLS)
        const char* error;  // the session's error line
        const char* stop;   // the engine's line
    };
    const std::vector<Case> cases = {
        {"empty password", "", false,
         "error:AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください。",
         "送信を中断しました（AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください）"},
        {"password in the clear", "secret", true, nullptr, nullptr},
    };
    Group("G1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const AnsiString account = Account(server.port(), 0, c.password);
        const int record = Store(account, "G1");
        const AnsiString gid = Gid(store->SendPostID, record);
        auto saved = TWinsock::IsLocalAddress;
        if (c.remote) TWinsock::IsLocalAddress = [](const in_addr&) { return false; };
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        const bool paused = road::PumpUntil([&] { return State(record) == 3; }, 30000);
        TWinsock::IsLocalAddress = saved;
        ASSERT_TRUE(paused);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(server.Messages().empty());
        EXPECT_TRUE(server.AuthLog().empty());
        const std::string refusal = TSMTP::PlainTextLoginRefusal;
        const std::string error = c.error ? c.error : "error:" + refusal;
        const std::string stop = c.stop ? c.stop : "送信を中断しました（" + refusal + "）";
        const std::vector<std::string> log = road::ReadLog(gid);
        EXPECT_TRUE(Has(log, error));
        EXPECT_EQ(Picked(log, {"送信を中断しました"}), std::vector<std::string>{stop});
        EXPECT_EQ(AnsiString(engine->LabelStatus->Caption).std(), stop);
        store->DeleteMail(store->SendPostID, record);
        DropEngine();
        NewEngine();
    }
}

// The real server refuses a wrong password: the task pauses with a
// Japanese reason that names the user ID and password and carries the
// server's reply, not a lost connection.
TEST_F(SendMailTest, AWrongPasswordPausesTheTaskSayingTheServerRefusedIt) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 0, "not-the-password");
    Group("G1", 1);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3; }, 30000));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(server.Messages().empty());
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Has(log, "AuthorizationFailure"));
    const std::vector<std::string> stops = Picked(log, {"送信を中断しました"});
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], "送信を中断しました（サーバーがユーザーIDまたはパスワードを受け付けませんでした。"
                        "アカウントマネージャで確かめてください）:535 5.7.8 Authentication credentials invalid");
    EXPECT_EQ(stops[0].find("接続が切れた"), std::string::npos);
}

TEST_F(SendMailTest, NoDialUpConnectionStopsEveryTask) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 1);
    const int record = Store(account, "G1");
    SetInternetConnected(false);
    SetInternetDialRefused(true);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 4; }, 10000));
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_EQ(AnsiString(engine->LabelStatus->Caption).std(), "Connection Failure or Canceled");
}

TEST_F(SendMailTest, ClosingTheWindowDuringASessionStopsEveryTask) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 300);
    Group("G1", 4);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    Dialogs().Answer(IDYES);
    // The first mail confirmed, the second chosen and waiting its interval:
    // the close ends the wait, and the second mail never goes.
    WhenTimer close([&] { return engine->GetRecipientPosition() == 1 && AnsiString(engine->LabelStatus2->Caption).std() == "2 / 4 通目を送信"; },
                    [&] { engine->Close(); });
    ASSERT_TRUE(road::PumpUntil([&] { return close.done && !engine->IsSessionRunning(); }, 30000));
    EXPECT_EQ(State(record), 4);
    EXPECT_EQ(Picked(road::ReadLog(gid), {"送信を中断しました"}), std::vector<std::string>{"送信を中断しました"});
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
}

// A server that refuses at its greeting: the task pauses, and its log and
// status carry the server's own words besides the failed connection.
TEST_F(SendMailTest, AServerThatRefusesAtItsGreetingIsQuotedInTheLog) {
    FakeServer refusing({FakeServer::Say("554 5.3.2 No SMTP service here\r\n")});
    const AnsiString account = Account(refusing.port());
    Group("G1", 1);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3; }, 30000));
    ASSERT_TRUE(Idle());
    const std::string failed = "Connection Failed:127.0.0.1 554 5.3.2 No SMTP service here";
    const std::string stop = "送信を中断しました（サーバーとの接続が切れたか、接続できませんでした）:" + failed;
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Has(log, failed));
    EXPECT_EQ(Picked(log, {"送信を中断しました"}), std::vector<std::string>{stop});
    EXPECT_EQ(AnsiString(engine->LabelStatus->Caption).std(), stop);
    // Nothing more was said to it.
    EXPECT_TRUE(refusing.Heard().empty());
}

// The user closes the send window when its task's session is made but
// before its dialogue has begun: it never reaches the network.
TEST_F(SendMailTest, ClosingTheWindowBeforeTheSessionBeginsMakesNoConnection) {
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path()}, true);
    ASSERT_GT(server.port(), 0);
    auto opened = [&] {
        const std::string log = ReadNative(serverDir.file("sessions.log"));
        int n = 0;
        for (size_t at = log.find("open\n"); at != std::string::npos; at = log.find("open\n", at + 1)) ++n;
        return n;
    };
    // The server's own check when it started.
    const int before = opened();
    const AnsiString account = Account(server.port());
    Group("G1", 2);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    // The task timer's tick makes the session; its dialogue begins once
    // the event loop runs again.
    engine->TimerTaskTimer(nullptr);
    ASSERT_TRUE(engine->IsSessionRunning());
    ASSERT_FALSE(engine->Engine()->InDialogue());
    Dialogs().Answer(IDYES);
    engine->Close();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(opened(), before);
    EXPECT_EQ(State(record), 4);
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Picked(log, {"Connecting...", "Connected:"}).empty());
    EXPECT_EQ(Picked(log, {"送信を中断しました"}), std::vector<std::string>{"送信を中断しました"});
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
}

namespace {

// A server that takes one mail whole and closes the connection instead of
// answering its end of data: the one case where a mail may have arrived
// without the engine knowing.
class SilentAfterDataServer {
public:
    SilentAfterDataServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentAfterDataServer() {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    void Run() {
        const int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        auto say = [c](const std::string& s) { (void)!::write(c, s.data(), s.size()); };
        std::string pending;
        auto line = [&](std::string& out) {
            for (;;) {
                const size_t lf = pending.find('\n');
                if (lf != std::string::npos) {
                    out = pending.substr(0, lf + 1);
                    pending.erase(0, lf + 1);
                    return true;
                }
                char buf[4096];
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) return false;
                pending.append(buf, static_cast<size_t>(n));
            }
        };
        say("220 fake\r\n");
        std::string l;
        while (line(l)) {
            if (l.rfind("EHLO", 0) == 0) say("250 fake\r\n");
            else if (l.rfind("DATA", 0) == 0) {
                say("354 go\r\n");
                while (line(l) && l != ".\r\n") {
                }
                break;  // the end of data is never answered
            } else say("250 ok\r\n");
        }
        ::close(c);
    }
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

TEST_F(SendMailTest, AMailWhoseEndOfDataIsNotAnsweredIsSentAgainOnResume) {
    SilentAfterDataServer silent;
    const AnsiString account = Account(silent.port());
    Group("G1", 2);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3; }, 30000));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(engine->TaskList->GetData(record), 0);
    const std::vector<std::string> failures = Picked(road::ReadLog(gid), {"Failure:("});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Failure:(1)m0001@example.jp -Error:Message Period:", 0), 0u) << failures[0];
    // The kept position is on disk: a new run sends from the first member.
    const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Position, 0);
    SmtpServer server;
    {
        // The account now points to the real server.
        road::Account a;
        a.smtpPort = server.port();
        TAccountSetFile accounts;
        const AnsiString path = MainPaths->DataPath + "AccountList.dat";
        accounts.LoadFromFile(path);
        accounts.WriteAccountParams(account, accounts.GetAccount(account));
        AccountParams p = accounts.GetAccount(account);
        p.SMTPPort = server.port();
        accounts.WriteAccountParams(account, p);
        accounts.SaveToFile(path);
    }
    DropEngine();
    NewEngine();
    // Asked once; Yes queues the task at its position and starts sending.
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    engine->RestoreUnfinishedTasks(true);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "前回送信が完了していないメールが 1 通あります。停止した位置から送信を再開しますか？");
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp"}));
}

TEST_F(SendMailTest, ATaskThatCannotStartIsPausedWithItsReasonAndTheNextGoesOn) {
    struct Case {
        const char* name;
        std::function<AnsiString(int goodPort)> account;  // the failing task's account
        const char* group;
        const char* reason;  // the start of the logged line
    };
    const std::vector<Case> cases = {
        {"deleted account", [](int) { return AnsiString("19990101000000"); }, "G1",
         "送信元のアカウントが削除された可能性があります。"},
        {"deleted group", [this](int port) { return Account(port); }, "GONE",
         "送信先のグループが削除された可能性があります。"},
        {"no server",
         [](int port) {
             road::Account a;
             a.smtpPort = port;
             const AnsiString id = road::AddAccount(a);
             TAccountSetFile accounts;
             const AnsiString path = MainPaths->DataPath + "AccountList.dat";
             accounts.LoadFromFile(path);
             AccountParams p = accounts.GetAccount(id);
             p.SMTP = "";
             accounts.WriteAccountParams(id, p);
             accounts.SaveToFile(path);
             return id;
         },
         "G1", "KXエラー：SMTPアドレスが入力されていません。"},
        {"POP before SMTP refused",
         [](int port) {
             road::Account a;
             a.smtpPort = port;
             a.popBeforeSmtp = true;
             a.popPort = FreePort();
             return road::AddAccount(a);
         },
         "G1", "POP before SMTPを実行するために、"},
    };
    Group("G1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const int bad = Store(c.account(server.port()), c.group);
        const int good = Store(Account(server.port()), "G1");
        ASSERT_GE(bad, 0);
        ASSERT_GE(good, 0);
        const AnsiString gid = Gid(store->SendPostID, bad);
        const int sentBefore = store->GetMailCount(store->SentID);
        // The reason in a box, as the window stands when it comes: the
        // status tells the reason, and only a resume is offered.
        Dialogs().Clear();
        std::vector<std::string> boxes, statuses;
        std::vector<bool> pauseEnabled, startEnabled;
        Dialogs().OnShow = [&](const ShownMessageBox& box) {
            boxes.push_back(box.text.std());
            statuses.push_back(AnsiString(engine->LabelStatus->Caption).std());
            pauseEnabled.push_back(engine->TBPause->Enabled);
            startEnabled.push_back(engine->TBStart->Enabled);
            EXPECT_EQ(State(bad), 3);
            EXPECT_EQ(box.caption.std(), "");
            EXPECT_TRUE(box.flags & MB_ICONINFORMATION);
        };
        ASSERT_TRUE(engine->AddTask(bad));
        ASSERT_TRUE(engine->AddTask(good));
        engine->StartSending();
        ASSERT_TRUE(Sent(sentBefore + 1));
        ASSERT_TRUE(Idle());
        Dialogs().OnShow = nullptr;
        EXPECT_EQ(State(bad), 3);
        EXPECT_EQ(server.Messages().size(), 1u);
        bool logged = false;
        for (const std::string& line : road::ReadLog(gid)) logged = logged || line.rfind(c.reason, 0) == 0;
        EXPECT_TRUE(logged);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind(c.reason, 0), 0u) << boxes[0];
        EXPECT_EQ(statuses[0], boxes[0]);
        EXPECT_FALSE(pauseEnabled[0]);
        EXPECT_TRUE(startEnabled[0]);
        // Clean table for the next case.
        store->DeleteMail(store->SendPostID, bad);
        DropEngine();
        NewEngine();
    }
}

TEST_F(SendMailTest, AnUnreadableDeadListPausesTheTaskBeforeAnyMail) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 1);
    ASSERT_EQ(::mkdir(data.file("DMList.lst").c_str(), 0700), 0);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3; }, 10000));
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_FALSE(Picked(road::ReadLog(gid), {"デッドメールリスト"}).empty());
    // The list was not written over.
    struct stat st {};
    ASSERT_EQ(::stat(data.file("DMList.lst").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SendMailTest, AnAddressLongerThanTheEnvelopeTakesIsRefusedNotCut) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    const std::string longAddress = std::string(250, 'a') + "@example.jp";
    const int record = Store(account, AnsiString(longAddress + ",b@example.jp"));
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), std::vector<std::string>{"b@example.jp"});
    const std::vector<std::string> refused = Picked(road::ReadLog(gid), {"Illegal Address:"});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("(1)" + longAddress), std::string::npos) << refused[0];
}

TEST_F(SendMailTest, BodiesAreFoldedKeepingURLsAndGoToTheDebugFileOnlyWhenAskedFor) {
    (*dm)->AutoPara = 1;
    (*dm)->AutoKana = 0;
    (*dm)->LineCharCount = 20;
    const std::string url = "http://example.jp/a/very/long/path/index.html";
    const AnsiString folded = engine->FormatBody(AnsiString("12345678901234567890ABCDE\r\nsee " + url + " now"));
    EXPECT_EQ(folded.std(), "12345678901234567890\r\nABCDE\r\nsee " + url + "\r\n now\r\n");
    const std::string debug = data.file("Debug/test_divide_body.txt");
    struct stat st {};
    EXPECT_NE(::stat(debug.c_str(), &st), 0);
    engine->DebugBodyLog = true;
    engine->FormatBody("abc");
    ASSERT_EQ(::stat(data.file("Debug").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(ReadFile(debug).find("abc"), std::string::npos);
}

namespace {

// The body formatting done the plain way, for the whole body at once:
// kana widened over the whole text, then every line folded.
std::string WholeBodyFormat(const std::string& in, bool kana, bool para, int width) {
    AnsiString body(in);
    if (kana) body = TTextConvert().ToFullWidthKana(body);
    if (!para) return body.std();
    StrList lines;
    const std::string text = body.std();
    size_t start = 0;
    while (start < text.size()) {
        size_t brk = text.find_first_of("\r\n", start);
        if (brk == std::string::npos) {
            lines.Add(Str(text.substr(start).c_str()));
            break;
        }
        lines.Add(Str(text.substr(start, brk - start).c_str()));
        start = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
    }
    lines.Fold(width, StrList::FoldKeepURL);
    std::string out;
    for (StrNode* n = lines.Begin(); n != lines.End(); n = n->Next) {
        out.append(n->Data.GetData() ? n->Data.GetData() : "", static_cast<size_t>(n->Data.Length()));
        out += "\r\n";
    }
    return out;
}

}  // namespace

TEST_F(SendMailTest, EachBodyIsFormattedAsTheWholeBodyFormattedAtOnceWouldBe) {
    const std::string common = "いつもお世話になっております。ｺﾙｳﾞｪｰﾝ通信第12号をお届けします。\r\n"
                               "詳しくは https://www.example.co.jp/news/2026/12/index.html をご覧ください。\r\n\r\n";
    static const char withNul[] = "a NUL\0cut here\r\nnext ｱ\0ｲ\r\n";
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "line " + std::to_string(i) + " ｱｲｳｴｵ\r\n";
    // Bodies as tag expansion leaves them: the same lines for everyone,
    // personal lines, field values of several lines, every kind of line end.
    const std::vector<std::string> bodies = {
        "山田 太郎様\r\n\r\n" + common,
        "佐藤 花子様\r\n\r\n" + common,
        "鈴木様\r\n東京都千代田区１－２－３\r\nｶﾞｷﾞｸﾞｹﾞｺﾞ ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ ﾞﾟ ｶﾞﾞ\r\n" + common,
        "ＡＢＣ様\rCR only\nLF only\r\n\r\nlast line without a break",
        common + "\r\n\r\n",
        "あいうえおかきくけこさしすせそたちつてとなにぬねの12345678901234567890abcdefghij\r\n",
        "a stray lead byte \x82\r\n\xB1\xDE at the next line\r\n\x82\n\xB6\xDE\r\x82\r\xDF",
        std::string(withNul, sizeof withNul - 1),
        "see http://example.jp/a/very/long/path/index.html?x=1&y=2 now and http://x.jp/ too\r\n",
        "",
        "\r\n",
        many,
    };
    for (int para : {1, 0})
        for (int kana : {1, 0})
            for (int width : {2, 7, 20, 72}) {
                (*dm)->AutoPara = para;
                (*dm)->AutoKana = kana;
                (*dm)->LineCharCount = width;
                // Twice: the second round finds the lines folded before.
                for (int round = 0; round < 2; ++round)
                    for (size_t i = 0; i < bodies.size(); ++i)
                        ASSERT_EQ(engine->FormatBody(AnsiString(bodies[i])).std(),
                                  WholeBodyFormat(bodies[i], kana != 0, para != 0, width))
                            << "body " << i << " width " << width << " kana " << kana << " para " << para
                            << " round " << round;
            }
}

TEST_F(SendMailTest, RestartingFromAChosenRecipientSendsFromThatMemberOfTheTask) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    Group("G1", 4);
    const int record = Store(account, "G1");
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    WhenTimer pause([&] { return engine->GetRecipientPosition() == 2 && AnsiString(engine->LabelStatus2->Caption).std() == "3 / 4 通目を送信"; },
                    [&] { engine->TBPauseClick(nullptr); });
    ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
    std::vector<std::string> offered;
    Dialogs().AnswerModal([&](TForm* form) {
        auto* dlg = dynamic_cast<TOldListSelect*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return static_cast<int>(mrCancel);
        EXPECT_EQ(AnsiString(dlg->Caption).std(), "送信開始位置の指定");
        offered = LinesOf(dlg->ListBox->Items);
        dlg->ListBox->ItemIndex = 1;
        dlg->ButtonOK->Click();
        return 0;
    });
    engine->mRestartPosClick(nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"(1)m0001@example.jp", "(2)m0002@example.jp", "(3)m0003@example.jp"}));
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0002@example.jp",
                                                            "m0003@example.jp", "m0004@example.jp"}));
}

TEST_F(SendMailTest, SessionsTrustTheCertificatesOfTheCAFileSetting) {
    const TestCertificates& certs = TestCertificates::Get();
    SmtpServer server(SmtpServer::Tls::StartTls, certs.serverCert, certs.serverKey);
    const AnsiString account = Account(server.port());
    {
        TAccountSetFile accounts;
        const AnsiString path = MainPaths->DataPath + "AccountList.dat";
        accounts.LoadFromFile(path);
        AccountParams p = accounts.GetAccount(account);
        p.SMTP = "localhost";
        accounts.WriteAccountParams(account, p);
        accounts.SaveToFile(path);
    }
    Group("G1", 1);
    const int first = Store(account, "G1");
    const int second = Store(account, "G1");
    // Without the authority the server is not trusted: the task pauses.
    ASSERT_TRUE(engine->AddTask(first));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(first) == 3; }, 30000));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(server.Messages().empty());
    engine->CAFile = AnsiString(certs.caFile);
    ASSERT_TRUE(engine->AddTask(second));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_TRUE(server.Messages()[0].tls);
}

namespace {

// A loopback port that takes connections and never answers: the
// connections made to it wait to be accepted.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // The connections made so far (each taken and closed).
    int Connections() {
        int n = 0;
        for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ++n) ::close(c);
        return n;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

TEST_F(SendMailTest, TheEngineGoingWhileItsSessionWaitsToStartLeavesNothingBehind) {
    Listener server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    const int record = Store(account, "G1");
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return engine->IsSessionRunning(); }, 10000));
    // The session's thread is waiting for the main thread: the engine goes
    // first, and the session ends without calling into it.
    DropEngine();
    // Whatever it would have done has been done once the engine is gone
    // (the session is deleted with it); no connection was made.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    // The task's progress is kept for the next run.
    const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Position, 0);
    NewEngine();
}

TEST_F(SendMailTest, WithItsHintBitmapTheEngineHasATrayIconThatShowsTheSendStatus) {
    EXPECT_EQ(engine->GetTrayIcon(), nullptr);  // no bitmap, no tray
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(QString::fromUtf8((MainPaths->SystemPath + "KXTrayHint.bmp").c_str()), "BMP"));
    DropEngine();
    NewEngine();
    TOldTrayIcon* icon = engine->GetTrayIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->HintWidth, 80);
    EXPECT_EQ(icon->PopupMenu, engine->PMTray);
    engine->SetStatus("Success:(1)a@example.jp");
    engine->ShowProgress(1, 2);
    icon->OnHintTick();
    icon->OnShowHint(10, 20);
    TTrayHint* hint = nullptr;
    for (int i = 0; i < engine->ComponentCount; ++i)
        if (auto* h = dynamic_cast<TTrayHint*>(engine->Components[i])) hint = h;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(AnsiString(hint->LabelStatus->Caption).std(), "Success:(1)a@example.jp");
    EXPECT_EQ(AnsiString(hint->LabelStatus2->Caption).std(), "1 / 2 通目を送信");
    EXPECT_TRUE(hint->Visible);
    icon->OnHideHint();
    EXPECT_FALSE(hint->Visible);
    // Hidden in the background, the window comes back with a click.
    engine->Show();
    engine->Hide();
    icon->OnClick();
    EXPECT_TRUE(engine->Visible);
}

TEST_F(SendMailTest, AMailThatCannotReachTheSentFolderIsNotSentAgain) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 2);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    // The sent folder's table cannot be written (a folder in its place).
    const std::string sentTable = store->GetFolderFileName(store->SentID).std();
    ::unlink(sentTable.c_str());
    ASSERT_EQ(::mkdir(sentTable.c_str(), 0700), 0);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return server.Messages().size() >= 2 && !engine->IsSessionRunning(); }, 30000));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Gid(store->SendPostID, record), gid);
    EXPECT_TRUE(Has(road::ReadLog(gid), "送信済みフォルダへ移動できませんでした"));
    const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Position, 2);
    // Sent again, it reaches nobody a second time.
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    // The task has run (it leaves the table) and nothing was sent.
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == -1 && !engine->IsSessionRunning(); }, 30000));
    EXPECT_EQ(server.Messages().size(), 2u);
}

TEST_F(SendMailTest, TheWindowKeepsOnlyTheLastLinesOfTheLog) {
    engine->MaxLogLines = 10;
    for (int i = 0; i < 30; ++i) engine->AddLog("line " + IntToStr(i), true);
    const int count = engine->reLog->Lines->Count;
    EXPECT_GE(count, 10);
    EXPECT_LE(count, 12);
    EXPECT_EQ(engine->reLog->Lines->Strings[count - 1].std(), "line 29");
    EXPECT_EQ(engine->reLog->Lines->Strings[count - 10].std(), "line 20");
}

TEST_F(SendMailTest, ANewSendGoesToTheMailsCurrentRecipientsAndOnlyAResumeGoesOnInTheSnapshot) {
    // Each case: a first send that stopped (a failed start: the account's
    // port takes no connection; or a pause after the first mail), then a
    // change, then the mail sent again or resumed.
    enum class Then { SendAgain, Resume };
    struct Case {
        const char* name;
        std::string first;                      // the recipients of the first send
        bool failedStart;                       // else paused after the first mail
        std::function<std::string()> change;    // the recipients stored now ("" unchanged)
        Then then;
        std::vector<std::string> expected;      // every recipient the server had, in order
        bool changeLogged;
    };
    const std::vector<Case> cases = {
        {"failed start, then another group", "GA1", true, [this] { Group("GA2", 2, 11); return "GA2"; },
         Then::SendAgain, {"m0011@example.jp", "m0012@example.jp"}, false},
        {"failed start, then another address list", "a@example.jp", true, [] { return "b@example.jp"; },
         Then::SendAgain, {"b@example.jp"}, false},
        {"failed start, then a member added", "GC1", true, [this] { Group("GC1", 1, 3); return ""; },
         Then::SendAgain, {"m0001@example.jp", "m0002@example.jp", "m0003@example.jp"}, false},
        {"failed start, then another group, resumed", "GD1", true, [this] { Group("GD2", 1, 21); return "GD2"; },
         Then::Resume, {"m0021@example.jp"}, true},
        {"paused, a member added, resumed", "GE1", false, [this] { Group("GE1", 1, 3); return ""; }, Then::Resume,
         {"m0001@example.jp", "m0002@example.jp"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        if (c.first.find('@') == std::string::npos) Group(c.first.c_str(), 2);
        const AnsiString account = Account(c.failedStart ? FreePort() : server.port(), c.failedStart ? 0 : 400);
        const int record = Store(account, AnsiString(c.first));
        ASSERT_GE(record, 0);
        const AnsiString gid = Gid(store->SendPostID, record);
        const int sentBefore = store->GetMailCount(store->SentID);
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        if (c.failedStart) {
            ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3 && !engine->IsSessionRunning(); }, 30000));
            // The account mended.
            TAccountSetFile accounts;
            const AnsiString path = MainPaths->DataPath + "AccountList.dat";
            accounts.LoadFromFile(path);
            AccountParams p = accounts.GetAccount(account);
            p.SMTPPort = server.port();
            accounts.WriteAccountParams(account, p);
            accounts.SaveToFile(path);
        } else {
            WhenTimer pause(
                [&] { return engine->GetRecipientPosition() == 1 && AnsiString(engine->LabelStatus2->Caption).std() == "2 / 2 通目を送信"; },
                [&] { engine->TBPauseClick(nullptr); });
            ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
            ASSERT_EQ(State(record), 3);
        }
        const std::string now = c.change();
        if (!now.empty()) {
            // Stored again from the editor: the same GlobalID, other recipients.
            TStringList none;
            store->UpdateMail(store->SendPostID, record, "2026/12/14 10:00:00", account, "山田商店", AnsiString(now),
                              false, "会員", "", "お知らせ", 1);
            ASSERT_TRUE(store->UpdateMailText(gid, "2026/12/14 10:00:00", account, AnsiString(now), false, "お知らせ",
                                              "本文です。\r\n", &none));
            ASSERT_EQ(Gid(store->SendPostID, record), gid);
        }
        if (c.then == Then::SendAgain) {
            ASSERT_TRUE(engine->AddTask(record));
            engine->StartSending();
        } else {
            engine->mRestartClick(nullptr);
        }
        ASSERT_TRUE(Sent(sentBefore + 1));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Recipients(server), c.expected);
        EXPECT_EQ(Has(road::ReadLog(gid), "送信先が変更されているため、変更後の送信先に最初から送信します"),
                  c.changeLogged);
        EXPECT_TRUE(TSendProgress().List().empty());
        DropEngine();
        NewEngine();
    }
}

TEST_F(SendMailTest, AMailFullySentButNotMovedIsNotSentAgainWhenItsRecipientsStayTheSame) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    {
        // An earlier send reached the end of its list, but the mail stayed
        // in the send post.
        ASSERT_NO_FATAL_FAILURE(EarlierRun(gid, record, "G1", {{3, true}}));
    }
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SendMailTest, ATaskQueuedDuringASendStartsWhenThatOneIsPausedAndAPausedTaskOutlivesTheWindow) {
    SmtpServer server;
    const AnsiString slow = Account(server.port(), 2000);
    const AnsiString fast = Account(server.port());
    Group("G1", 3);
    Group("G2", 2, 11);
    const int first = Store(slow, "G1");
    const int second = Store(fast, "G2");
    ASSERT_TRUE(engine->AddTask(first));
    engine->StartSending();
    // Queued while the first one sends (the tick finds a session and
    // leaves it), then the first one is paused in its wait.
    std::chrono::steady_clock::time_point queuedAt;
    WhenTimer queue([&] { return engine->GetRecipientPosition() == 1; },
                    [&] {
                        EXPECT_TRUE(engine->AddTask(second));
                        engine->StartSending();
                        queuedAt = std::chrono::steady_clock::now();
                    });
    int waiting = -1;
    WhenTimer pause(
        [&] { return queue.done && std::chrono::steady_clock::now() - queuedAt > std::chrono::milliseconds(300); },
        [&] {
            waiting = State(second);
            engine->TBPauseClick(nullptr);
        });
    ASSERT_TRUE(Sent(1));
    EXPECT_EQ(waiting, 0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(State(first), 3);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    // Closing the idle window asks nothing and keeps the paused task: it
    // is resumed later where it stopped.
    Dialogs().Clear();
    engine->Close();
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(State(first), 3);
    engine->StartSending();
    engine->mRestartClick(nullptr);
    ASSERT_TRUE(Sent(2));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0011@example.jp", "m0012@example.jp",
                                                            "m0002@example.jp", "m0003@example.jp"}));
}

TEST_F(SendMailTest, ClosingTheIdleWindowWithATaskWaitingAsksAndStopsItWithALogLine) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 1);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->Show();
    // No: the window stays and so does the task.
    Dialogs().Clear();
    Dialogs().Answer(IDNO);
    engine->Close();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "メールを送信中です。終了させても宜しいですか？");
    EXPECT_TRUE(engine->Visible);
    EXPECT_EQ(State(record), 0);
    // Yes: the task is stopped, and its mail's log says so.
    Dialogs().Answer(IDYES);
    engine->Close();
    EXPECT_FALSE(engine->TaskList->Contains(record));
    EXPECT_TRUE(Has(road::ReadLog(gid), "送信を中断しました"));
    EXPECT_EQ(engine->LVTaskList->Items->Item[0]->ImageIndex, 4);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(SendMailTest, AMemberWhoseFirstAddressHoldsABlankIsLoggedAndSkipped) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    {
        TMemberManager manager;
        TStringList values;
        for (const char* first : {"a b@example.jp", "m0002@example.jp"}) {
            std::map<int, const char*> fields{{TMemberFields::Sei, "x"}, {TMemberFields::Mail1, first},
                                              {TMemberFields::Mail1 + 2, "second@example.jp"}};
            MemberValues(&values, fields);
            ASSERT_GE(manager.AddMember("G1", &values), 0);
        }
    }
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), std::vector<std::string>{"m0002@example.jp"});
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Illegal Address:"}),
              std::vector<std::string>{
                  "Illegal Address:Bad address syntax（メールアドレスに不正な文字が含まれています( )）(1)a b@example.jp"});
}

TEST_F(SendMailTest, TheSuccessLineOfAMailTheJournalCountsAsSentIsRestoredOnceOnResume) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    {
        // An earlier run had the first two mails accepted; the program
        // ended before the second one's line reached the log.
        ASSERT_NO_FATAL_FAILURE(EarlierRun(gid, record, "G1", {{1, true}, {2, true}}));
        // An older run that reached the second member, then a restart from
        // the first: only the lines of the last run count.
        ASSERT_NO_FATAL_FAILURE(EarlierLog(gid, {"Date:2026/12/14 09:00:00", "Success:(1)m0001@example.jp",
                                                 "Success:(2)m0002@example.jp", "Date:2026/12/14 10:00:00",
                                                 "Success:(1)m0001@example.jp"}));
    }
    engine->RestoreUnfinishedTasks(false);
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), std::vector<std::string>{"m0003@example.jp"});
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_EQ(Picked(log, {"Success:(2)"}),
              (std::vector<std::string>{"Success:(2)m0002@example.jp", "Success:(2)m0002@example.jp"}));
    EXPECT_EQ(Picked(log, {"Success:(3)"}), std::vector<std::string>{"Success:(3)m0003@example.jp"});
    // Restored in the run that ended, before the line that says where the
    // send goes on and this run's first line.
    const auto restored = std::find(log.rbegin(), log.rend(), "Success:(2)m0002@example.jp");
    ASSERT_NE(restored, log.rend());
    EXPECT_EQ(*(restored + 1), "Success:(1)m0001@example.jp");
    EXPECT_EQ(*(restored - 1), "停止した位置から送信を再開します（3 通目から）");
    EXPECT_EQ((restored - 2)->rfind("Date:", 0), 0u) << *(restored - 2);
}

TEST_F(SendMailTest, TheSchedulerGoesOnWhereAnEarlierRunOfTheScheduleStopped) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    store->SetMailField(store->SendPostID, record, "SendTime", "2026/12/01 09:00:00");
    {
        // The scheduled send had reached the third member when it stopped.
        ASSERT_NO_FATAL_FAILURE(EarlierRun(gid, record, "G1", {{2, false}}));
    }
    (*dm)->SendPastTimeMail = true;
    store->ScheduleReady = 1;
    store->CheckSchedule();
    ASSERT_TRUE(engine->TaskList->Contains(record));
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), std::vector<std::string>{"m0003@example.jp"});
}

TEST_F(SendMailTest, ForgettingAMailsProgressLeavesTheRunningSendAlone) {
    TStringList list;
    list.Add("a@example.jp");
    AnsiString error;
    ASSERT_TRUE(TSendProgress().Begin("20261214100000001", 1, false, &list, 0, error));
    ASSERT_TRUE(TSendProgress().Begin("20261214100000002", 2, false, &list, 0, error));
    engine->Engine()->ForgetProgress("20261214100000001", "取り消しました");
    const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].GlobalID, "20261214100000002");
}

namespace {

// The engine alone, without the send window: what a window would show
// comes through its events, or goes nowhere when nothing listens.
class SendEngineTest : public SendMailTest {
protected:
    std::unique_ptr<TSendEngine> bare;

    void SetUp() override {
        SendMailTest::SetUp();
        DropEngine();
        bare = std::make_unique<TSendEngine>();
    }
    void TearDown() override {
        bare.reset();
        SendMailTest::TearDown();
    }
};

}  // namespace

TEST_F(SendEngineTest, ATaskGoesWholeWithoutAWindowAndTellsEachStep) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 3);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    bool started = false;
    std::vector<std::string> shown, tasks;
    std::vector<std::pair<int, int>> progress;
    std::vector<bool> dialogue, queueDone;
    bare->OnStartSending = [&] { started = true; };
    bare->OnLogLine = [&](const AnsiString& line, bool show) {
        if (show) shown.push_back(line.std());
    };
    bare->OnTaskAdded = [&](int task, const AnsiString& subject) {
        tasks.push_back("added " + std::to_string(task) + " " + subject.std());
    };
    bare->OnTaskState = [&](int task, int state) { tasks.push_back(std::to_string(task) + ":" + std::to_string(state)); };
    bare->OnProgress = [&](int pos, int total) { progress.emplace_back(pos, total); };
    bare->OnSessionFinished = [&](bool ended) { dialogue.push_back(ended); };
    bare->OnQueueFinished = [&](bool allDone) { queueDone.push_back(allDone); };

    ASSERT_TRUE(bare->AddTask(record));
    bare->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(road::PumpUntil([&] { return !queueDone.empty() && !bare->IsSessionRunning(); }, 30000));

    EXPECT_TRUE(started);
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp"}));
    const std::string r = std::to_string(record);
    EXPECT_EQ(tasks, (std::vector<std::string>{"added " + r + " お知らせ", r + ":1", r + ":2"}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(dialogue, (std::vector<bool>{false, true}));
    EXPECT_EQ(queueDone, std::vector<bool>{true});
    // The lines shown are the lines stored.
    const std::vector<std::string> success = {"Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp",
                                              "Success:(3)m0003@example.jp"};
    EXPECT_EQ(Picked(shown, {"Success"}), success);
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Success"}), success);
    EXPECT_EQ(bare->TaskList->Count(), 0);
    EXPECT_TRUE(TSendProgress().List().empty());
}

TEST_F(SendEngineTest, APausedTaskResumesAtItsNextRecipientWithNothingListening) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    Group("G1", 4);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(bare->AddTask(record));
    bare->StartSending();
    // Two mails confirmed; the session waits its interval before the third.
    WhenTimer pause([&] { return bare->GetRecipientPosition() == 2; }, [&] { bare->Pause(); });
    ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !bare->IsSessionRunning(); }, 30000));
    EXPECT_EQ(server.Messages().size(), 2u);
    EXPECT_EQ(bare->GetPausedTask(), record);
    EXPECT_EQ(bare->TaskList->GetData(record), 2);
    ASSERT_EQ(TSendProgress().List().size(), 1u);
    EXPECT_EQ(TSendProgress().List()[0].Position, 2);

    bare->ResumeTask();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(road::PumpUntil([&] { return !bare->IsSessionRunning(); }, 30000));
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp",
                                                            "m0004@example.jp"}));
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Success", "送信を停止"}),
              (std::vector<std::string>{"Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp",
                                        "送信を停止しました", "Success:(3)m0003@example.jp",
                                        "Success:(4)m0004@example.jp"}));
    EXPECT_TRUE(TSendProgress().List().empty());
}

// The program ends (its main window closed, a signal): the running task
// pauses at its next mail boundary with its position kept and the reason
// logged, and nothing starts any more, not even a task waiting.
TEST_F(SendEngineTest, TheProgramsEndPausesTheRunningTaskAtItsNextMailAndStartsNothing) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    Group("G1", 4);
    Group("G2", 2, 11);
    const int first = Store(account, "G1");
    const int second = Store(account, "G2");
    const AnsiString gid = Gid(store->SendPostID, first);
    std::vector<std::string> statuses;
    bare->OnStatus = [&](const AnsiString& text) { statuses.push_back(text.std()); };
    ASSERT_TRUE(bare->AddTask(first));
    ASSERT_TRUE(bare->AddTask(second));
    bare->StartSending();
    // Two mails answered, the third handed over and in its wait.
    WhenTimer end([&] { return bare->GetRecipientPosition() == 2; }, [&] { bare->EndForExit(); });
    ASSERT_TRUE(road::PumpUntil([&] { return end.done && !bare->IsSessionRunning(); }, 30000));
    // Whatever comes now starts nothing.
    bare->ResumeTask();
    bare->StartSending();
    // The task timer has ticked, and started nothing.
    ASSERT_TRUE(road::PumpUntil([&] { return !bare->TimerTask->Enabled; }, 30000));
    EXPECT_FALSE(bare->IsSessionRunning());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp"}));
    EXPECT_EQ(bare->TaskList->GetData(first), 2);
    EXPECT_EQ(bare->TaskList->Entry(bare->TaskList->IndexOf(first)).State, 3);
    EXPECT_EQ(bare->TaskList->Entry(bare->TaskList->IndexOf(second)).State, 0);
    const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Position, 2);
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Success", "プログラム"}),
              (std::vector<std::string>{"Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp",
                                        "プログラムを終了するため送信を停止しました"}));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "プログラムを終了するため送信を停止しました");
}

// A write that fails (a full disk: no file of this process may grow past
// the limit) pauses the task at the mail boundary after it, with the
// reason in a box once the session has gone; the position stays right,
// and a resume sends the rest once.
TEST_F(SendEngineTest, AJournalOrLogThatCannotBeWrittenPausesTheTaskWithABox) {
    struct Case {
        const char* name;
        const char* group;
        long long room;     // bytes the journal may still grow by
        const char* reason;  // the start of the box's text
    };
    const std::vector<Case> cases = {
        {"journal", "GJ", 0, "送信位置を記録できないため、送信を停止しました。"},
        {"log", "GL", 64, "送信ログを書き込めないため、送信を停止しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const AnsiString account = Account(server.port(), 400);
        Group(c.group, 4);
        const int record = Store(account, c.group);
        const AnsiString gid = Gid(store->SendPostID, record);
        std::vector<std::pair<std::string, bool>> failed;
        bool sessionGone = false;
        bare->OnTaskFailed = [&](const AnsiString& reason, bool box) {
            failed.emplace_back(reason.std(), box);
            sessionGone = !bare->IsSessionRunning();
        };
        ASSERT_TRUE(bare->AddTask(record));
        bare->StartSending();
        // Two mails answered; in the wait before the third the disk fills.
        std::unique_ptr<storage_test::FileSizeLimit> full;
        WhenTimer fill([&] { return bare->GetRecipientPosition() == 2; },
                       [&] {
                           struct stat journal {}, log {};
                           ASSERT_EQ(::stat(winfs::NativePath((TSendProgress::Folder() + gid + ".pos").std()).c_str(), &journal), 0);
                           ASSERT_EQ(::stat(winfs::NativePath((MainPaths->DataPath + "kx.log").std()).c_str(), &log), 0);
                           const long long limit = journal.st_size + c.room;
                           ASSERT_GT(log.st_size, limit);
                           full = std::make_unique<storage_test::FileSizeLimit>(static_cast<rlim_t>(limit));
                       });
        ASSERT_TRUE(road::PumpUntil([&] { return !failed.empty() && !bare->IsSessionRunning(); }, 30000));
        full.reset();
        // The third mail went (its answer came before the failure showed),
        // the fourth did not.
        EXPECT_EQ(Recipients(server).size(), 3u);
        EXPECT_EQ(bare->TaskList->GetData(record), 3);
        EXPECT_EQ(bare->TaskList->Entry(bare->TaskList->IndexOf(record)).State, 3);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].first.rfind(c.reason, 0), 0u) << failed[0].first;
        EXPECT_TRUE(failed[0].second);
        EXPECT_TRUE(sessionGone);
        // With room again, the task goes on after the third member.
        bare->ResumeTask();
        ASSERT_TRUE(road::PumpUntil([&] { return store->GetMailCount(store->SendPostID) == 0; }, 30000));
        ASSERT_TRUE(road::PumpUntil([&] { return !bare->IsSessionRunning(); }, 30000));
        const std::vector<std::string> to = Recipients(server);
        EXPECT_EQ(to, (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp",
                                                "m0004@example.jp"}));
        bare = std::make_unique<TSendEngine>();
    }
}

// Two paused tasks: the restart list, the chosen position and the resume
// are all of the task the user chose; the other keeps its position.
TEST_F(SendMailTest, RestartingOneOfTwoPausedTasksListsItsOwnRecipientsAndLeavesTheOtherAlone) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    Group("G1", 4);
    Group("G2", 3, 11);
    const int first = Store(account, "G1");
    const int second = Store(account, "G2");
    ASSERT_TRUE(engine->AddTask(first));
    ASSERT_TRUE(engine->AddTask(second));
    engine->StartSending();
    // The first pauses after two mails (the third handed over); the second
    // then starts and pauses after one (the second handed over).
    WhenTimer pauseFirst([&] { return engine->GetCurrentTask() == first && engine->GetRecipientPosition() == 2; },
                         [&] { engine->TBPauseClick(nullptr); });
    WhenTimer pauseSecond([&] { return engine->GetCurrentTask() == second && engine->GetRecipientPosition() == 1; },
                          [&] { engine->TBPauseClick(nullptr); });
    ASSERT_TRUE(road::PumpUntil([&] { return pauseSecond.done && !engine->IsSessionRunning(); }, 30000));
    ASSERT_EQ(State(first), 3);
    ASSERT_EQ(State(second), 3);
    EXPECT_EQ(engine->GetPausedTask(), second);
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp",
                                                            "m0011@example.jp"}));

    // The user selects the first task's row and restarts it from its
    // second recipient.
    TListItem* row = engine->LVTaskList->Items->Item[0];
    ASSERT_EQ(AnsiString(row->Caption).std(), "お知らせ");
    row->Focused = true;
    row->Selected = true;
    std::vector<std::string> offered;
    Dialogs().AnswerModal([&](TForm* form) {
        auto* dlg = dynamic_cast<TOldListSelect*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return static_cast<int>(mrCancel);
        offered = LinesOf(dlg->ListBox->Items);
        dlg->ListBox->ItemIndex = 1;
        dlg->ButtonOK->Click();
        return 0;
    });
    engine->mRestartPosClick(nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"(1)m0001@example.jp", "(2)m0002@example.jp", "(3)m0003@example.jp"}));
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(engine->TaskList->GetData(second), 1);
    std::vector<TSendProgress::Entry> kept = TSendProgress().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Position, 1);

    // The other one, resumed, goes on at its own position.
    engine->mRestartClick(nullptr);
    ASSERT_TRUE(Sent(2));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server),
              (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0011@example.jp", "m0002@example.jp",
                                        "m0003@example.jp", "m0004@example.jp", "m0012@example.jp",
                                        "m0013@example.jp"}));
}

// After a paused task, another task runs to its end: the restart list is
// the paused task's, and its last entry restarts it where it was.
TEST_F(SendMailTest, TheRestartListAfterAnotherTaskRanIsThePausedTasks) {
    SmtpServer server;
    const AnsiString slow = Account(server.port(), 400);
    const AnsiString fast = Account(server.port());
    Group("G1", 4);
    Group("G2", 2, 11);
    const int first = Store(slow, "G1");
    const int second = Store(fast, "G2");
    ASSERT_TRUE(engine->AddTask(first));
    ASSERT_TRUE(engine->AddTask(second));
    engine->StartSending();
    WhenTimer pause([&] { return engine->GetCurrentTask() == first && engine->GetRecipientPosition() == 2; },
                    [&] { engine->TBPauseClick(nullptr); });
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    std::vector<std::string> offered;
    Dialogs().AnswerModal([&](TForm* form) {
        auto* dlg = dynamic_cast<TOldListSelect*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return static_cast<int>(mrCancel);
        offered = LinesOf(dlg->ListBox->Items);
        // The entry offered first: the last one.
        dlg->ButtonOK->Click();
        return 0;
    });
    engine->mRestartPosClick(nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"(1)m0001@example.jp", "(2)m0002@example.jp", "(3)m0003@example.jp"}));
    ASSERT_TRUE(Sent(2));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0011@example.jp",
                                                            "m0012@example.jp", "m0003@example.jp",
                                                            "m0004@example.jp"}));
}

// A paused mail posted again from the editor, and いいえ to the question
// whether its next send goes on where it stopped: the paused task gives
// way, the mail's log says the next send begins anew, and that send goes
// to every recipient once; nothing resumes at a position that no longer
// counts. A task queued to resume at start-up becomes a new send the same
// way.
TEST_F(SendMailTest, PostingAPausedMailAgainReplacesItsPausedSendWithALogLine) {
    const std::string line = "停止していた送信を取り消しました。次の送信は最初の送信先から始まります";
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "queued to resume" : "paused");
        SmtpServer server;
        const AnsiString account = Account(server.port(), 400);
        const char* group = restored ? "GB" : "GA";
        Group(group, 3);
        const int record = Store(account, group);
        const AnsiString gid = Gid(store->SendPostID, record);
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        WhenTimer pause([&] { return engine->GetRecipientPosition() == 2; }, [&] { engine->TBPauseClick(nullptr); });
        ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
        if (restored) {
            DropEngine();
            NewEngine();
            engine->RestoreUnfinishedTasks(false);
            ASSERT_EQ(engine->TaskList->GetData(record), 2);
        }
        // What posting it from the editor does, answered いいえ.
        Dialogs().Clear();
        Dialogs().Answer(IDNO);
        engine->PostedAgain(record);
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_TRUE(Has(road::ReadLog(gid), line));
        EXPECT_TRUE(TSendProgress().List().empty());
        if (!restored) {
            EXPECT_FALSE(engine->TaskList->Contains(record));
            // Nothing paused is left to resume.
            engine->mRestartClick(nullptr);
            EXPECT_FALSE(engine->IsSessionRunning());
            ASSERT_TRUE(engine->AddTask(record));
        }
        engine->StartSending();
        ASSERT_TRUE(Sent(restored ? 2 : 1));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp",
                                                                "m0001@example.jp", "m0002@example.jp",
                                                                "m0003@example.jp"}));
        DropEngine();
        NewEngine();
    }
}

// A mail whose send stopped part-way (paused in this run, or left by an
// earlier run whose start-up offer the user answered いいえ), sent again
// from the send post: the user is asked where it begins, はい (the
// default) going on where it stopped and いいえ beginning at the first
// recipient; the table holds one task for the mail, the window one row,
// and the mail's log says which.
TEST_F(SendMailTest, SendingAStoppedMailAgainAsksWhereToBeginKeepsOneTaskAndLogsWhich) {
    const std::string question =
        "件名「お知らせ」のメールは、前回の送信が 4 通中 2 通目まで進んで停止しています。\n停止した位置から再開しますか？\n\n"
        "［はい］停止した位置から再開\n［いいえ］最初の送信先から送信";
    struct Case {
        const char* name;
        bool earlierRun;  // else paused in this run
        int answer;
        std::vector<std::string> then;  // the recipients of the send asked for
        const char* line;               // what the mail's log says
    };
    const std::vector<Case> cases = {
        {"paused, はい", false, IDYES, {"m0003@example.jp", "m0004@example.jp"}, "停止した位置から送信を再開します（3 通目から）"},
        {"paused, いいえ", false, IDNO,
         {"m0001@example.jp", "m0002@example.jp", "m0003@example.jp", "m0004@example.jp"},
         "停止していた送信を取り消し、最初の送信先から送信します"},
        {"earlier run, はい", true, IDYES, {"m0003@example.jp", "m0004@example.jp"}, "停止した位置から送信を再開します（3 通目から）"},
        {"earlier run, いいえ", true, IDNO,
         {"m0001@example.jp", "m0002@example.jp", "m0003@example.jp", "m0004@example.jp"},
         "停止していた送信を取り消し、最初の送信先から送信します"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const AnsiString account = Account(server.port(), 400);
        const std::string group = "GS" + std::to_string(++n);
        Group(group.c_str(), 4);
        const int record = Store(account, AnsiString(group));
        const AnsiString gid = Gid(store->SendPostID, record);
        const int sentBefore = store->GetMailCount(store->SentID);
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        WhenTimer pause([&] { return engine->GetRecipientPosition() == 2; }, [&] { engine->TBPauseClick(nullptr); });
        ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
        ASSERT_EQ(server.Messages().size(), 2u);
        Dialogs().Clear();
        if (c.earlierRun) {
            // The program ends; at its next start the user does not resume.
            DropEngine();
            NewEngine();
            Dialogs().Answer(IDNO);
            engine->RestoreUnfinishedTasks(true);
            ASSERT_EQ(Dialogs().Count(), 1u);
            EXPECT_EQ(engine->TaskList->Count(), 0);
            Dialogs().Clear();
        }
        // The send post's 選択送信 with the mail selected.
        Dialogs().Answer(c.answer);
        TStringList records;
        records.Add(IntToStr(record));
        store->SendMails(&records);
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text.std(), question);
        EXPECT_EQ(Dialogs().Last().flags & (MB_TYPEMASK | MB_DEFMASK), static_cast<UINT>(MB_YESNO | MB_DEFBUTTON1));
        EXPECT_EQ(engine->TaskList->Count(), 1);
        EXPECT_EQ(engine->LVTaskList->Items->Count, 1);
        ASSERT_TRUE(Sent(sentBefore + 1));
        ASSERT_TRUE(Idle());
        std::vector<std::string> expected = {"m0001@example.jp", "m0002@example.jp"};
        expected.insert(expected.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(Recipients(server), expected);
        const std::vector<std::string> log = road::ReadLog(gid);
        EXPECT_TRUE(Has(log, c.line));
        // Nothing paused is left behind.
        EXPECT_EQ(engine->TaskList->Count(), 0);
        EXPECT_EQ(engine->GetPausedTask(), -1);
        EXPECT_TRUE(TSendProgress().List().empty());
        DropEngine();
        NewEngine();
    }
}

// After いいえ a new send of the mail begins from its first member, and the
// earlier send's success lines never count for it: not when the new send's
// first line could not reach the log (a full disk) and the program ended
// before room came back, nor at the next start.
TEST_F(SendMailTest, AfterNoTheEarlierSendsSuccessLinesNeverCountForTheNewSend) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("GN", 4);
    const int record = Store(account, "GN");
    const AnsiString gid = Gid(store->SendPostID, record);
    {
        // An earlier send reached the second member and stopped.
        ASSERT_NO_FATAL_FAILURE(EarlierRun(gid, record, "GN", {{1, true}, {2, true}}));
        ASSERT_NO_FATAL_FAILURE(
            EarlierLog(gid, {"Date:2026/12/14 09:00:00", "Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp"}));
        // Another mail's lines: the log is the largest file the send writes.
        ASSERT_NO_FATAL_FAILURE(EarlierLog("OTHER", {std::string(4000, 'x')}));
    }
    Dialogs().Answer(IDNO);
    ASSERT_TRUE(engine->AddTask(record));
    ASSERT_EQ(Dialogs().Count(), 1u);
    // From here the log takes no line.
    struct stat log {};
    ASSERT_EQ(::stat(winfs::NativePath((MainPaths->DataPath + "kx.log").std()).c_str(), &log), 0);
    auto full = std::make_unique<storage_test::FileSizeLimit>(static_cast<rlim_t>(log.st_size));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3 && !engine->IsSessionRunning(); }, 30000));
    EXPECT_TRUE(server.Messages().empty());
    // The program ends on the full disk and starts again with room; the
    // user sends the mail again.
    DropEngine();
    full.reset();
    NewEngine();
    Dialogs().Clear();
    engine->RestoreUnfinishedTasks(false);
    ASSERT_TRUE(engine->AddTask(record));
    EXPECT_EQ(Dialogs().Count(), 0u);
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp",
                                                            "m0003@example.jp", "m0004@example.jp"}));
    std::vector<std::string> lastRun;
    for (const std::string& line : road::ReadLog(gid)) {
        if (line.rfind("Date:", 0) == 0) lastRun.clear();
        lastRun.push_back(line);
    }
    EXPECT_EQ(Picked(lastRun, {"Success:("}),
              (std::vector<std::string>{"Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp",
                                        "Success:(3)m0003@example.jp", "Success:(4)m0004@example.jp"}));
}

// A pause, the program's end or a stop asked for while the last mail is
// under way (the server holds its reply): the mail is answered, every
// member was handled, and the task is finished, its mail in the sent folder.
TEST_F(SendMailTest, AStopThatLandsOnTheLastMailFinishesTheTask) {
    struct Case {
        const char* name;
        std::function<void(TSendMail*)> press;
    };
    const std::vector<Case> cases = {
        {"pause", [](TSendMail* e) { e->TBPauseClick(nullptr); }},
        {"program's end", [](TSendMail* e) { e->Engine()->EndForExit(); }},
        {"stop", [](TSendMail* e) { e->StopSending(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir serverDir;
        ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold", "3",
                             "--hold-until-release"},
                            true);
        const AnsiString account = Account(server.port());
        const std::string group = "GL" + std::to_string(++n);
        Group(group.c_str(), 3);
        const int record = Store(account, AnsiString(group));
        const AnsiString gid = Gid(store->SendPostID, record);
        const int sentBefore = store->GetMailCount(store->SentID);
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        WhenTimer press([&] { return ReadNative(serverDir.file("holding")) != ""; },
                        [&] {
                            c.press(engine.get());
                            WriteNative(serverDir.file("release"), "");
                        });
        ASSERT_TRUE(road::PumpUntil([&] { return press.done && !engine->IsSessionRunning(); }, 30000));
        EXPECT_EQ(store->GetMailCount(store->SentID), sentBefore + 1) << ::testing::PrintToString(road::ReadLog(gid));
        EXPECT_EQ(store->GetMailCount(store->SendPostID), 0);
        EXPECT_FALSE(engine->TaskList->Contains(record));
        EXPECT_EQ(engine->GetPausedTask(), -1);
        EXPECT_EQ(engine->LVTaskList->Items->Item[0]->ImageIndex, TSendEngine::tsDone);
        EXPECT_TRUE(TSendProgress().List().empty());
        EXPECT_EQ(Picked(road::ReadLog(gid), {"Success"}),
                  (std::vector<std::string>{"Success:(1)m0001@example.jp", "Success:(2)m0002@example.jp",
                                            "Success:(3)m0003@example.jp"}));
        DropEngine();
        NewEngine();
    }
}

namespace {

// Stands in for the clock of the session's waits while it lives: a wait
// takes no time, and each of its 100 ms steps runs onStep (counted from
// 1 over every wait).
class WaitSteps {
public:
    explicit WaitSteps(std::function<void(int)> onStep) : onStep_(std::move(onStep)) {
        SetSleepSource([this](unsigned) { onStep_(++steps); });
    }
    ~WaitSteps() { SetSleepSource(nullptr); }
    int steps = 0;

private:
    std::function<void(int)> onStep_;
};

// Waits (without pumping: the caller is the session's wait) until done()
// holds; false after 20 s.
bool Await(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

// The account's interval (two minutes) is longer than the server's idle
// time-out: the server closes the connection in the wait before the first
// mail, and answers the first command after the wait before the second
// with 421. Each time the session connects anew, POP before SMTP first as
// the account asks, and the send goes on: every member once, no failure,
// the mail in the sent folder. The waits take no time.
TEST_F(SendMailTest, ASessionTheServerClosedOrRefusedDuringTheIntervalIsOpenedAgainAndTheSendGoesOn) {
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--close-when",
                         "close", "--refuse-when", "refuse"},
                        true);
    ASSERT_GT(server.port(), 0);
    PopServer pop({});
    road::Account a;
    a.smtpPort = server.port();
    a.intervalMs = 120000;
    a.popBeforeSmtp = true;
    a.popPort = pop.port();
    const AnsiString account = road::AddAccount(a);
    Group("G1", 3);
    const int record = Store(account, "G1");
    ASSERT_GE(record, 0);
    const AnsiString gid = Gid(store->SendPostID, record);
    const std::string sessions = serverDir.file("sessions.log");
    const int perWait = 120000 / 100;
    // Connections made before the send (the server's start-up check).
    const int opensBefore = CountLines(ReadFile(sessions), "open");
    const int closedBefore = CountLines(ReadFile(sessions), "closed");
    bool closed = false, refused = false;
    WaitSteps clock([&](int step) {
        if (step == 1) {
            // The idle time-out passes in the wait before the first mail.
            WriteFile(serverDir.file("close"), std::string());
            closed = Await([&] { return CountLines(ReadFile(sessions), "closed") == closedBefore + 1; });
        } else if (step == perWait + 1) {
            // In the wait before the second: the server says so when the
            // session speaks again.
            WriteFile(serverDir.file("refuse"), std::string());
            refused = Await([&] { return ::access(serverDir.file("refuse").c_str(), F_OK) != 0; });
        }
    });
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1)) << ::testing::PrintToString(road::ReadLog(gid));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(refused);
    EXPECT_EQ(clock.steps, 3 * perWait);
    EXPECT_EQ(ReadFile(serverDir.file("data.log")), "m0001@example.jp\nm0002@example.jp\nm0003@example.jp\n");
    EXPECT_EQ(CountLines(ReadFile(sessions), "open"), opensBefore + 3);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 0);
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_EQ(Picked(log, {"Success", "Failure", "サーバーが接続を切断", "POP before SMTP:Connected", "recv:421",
                           "送信を中断"}),
              (std::vector<std::string>{"POP before SMTP:Connected", "サーバーが接続を切断していたため、接続し直します",
                                        "POP before SMTP:Connected", "Success:(1)m0001@example.jp",
                                        "recv:421 4.4.2 Idle time-out, closing connection",
                                        "サーバーが接続を切断していたため、接続し直します",
                                        "POP before SMTP:Connected", "Success:(2)m0002@example.jp",
                                        "Success:(3)m0003@example.jp"}))
        << ::testing::PrintToString(log);
    EXPECT_TRUE(TSendProgress().List().empty());
}

// A mail whose stored text cannot be read (its entry damaged) is sent to
// nobody: its task pauses with the reason, and it stays in the send post.
TEST_F(SendMailTest, AMailWhoseTextCannotBeReadIsPausedUnsentAndStaysInTheSendPost) {
    SmtpServer server;
    Group("G1", 2);
    const int record = Store(Account(server.port()), "G1");
    ASSERT_GE(record, 0);
    const AnsiString gid = Gid(store->SendPostID, record);
    long long start = 0, size = 0;
    ASSERT_TRUE(store->MailTexts->GetTextInfo(gid, start, size));
    const std::string data = MainPaths->DataPath.std() + "Mails.tdb";
    std::string bytes = ReadNative(data);
    ASSERT_GT(bytes.size(), static_cast<size_t>(start));
    bytes[static_cast<size_t>(start)] = 'X';
    WriteNative(data, bytes);
    std::vector<std::string> boxes;
    Dialogs().OnShow = [&](const ShownMessageBox& box) { boxes.push_back(box.text.std()); };
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3; }, 30000));
    ASSERT_TRUE(Idle());
    Dialogs().OnShow = nullptr;
    const char* reason = "メールの内容を読み込めないため、送信できません。";
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_EQ(Gid(store->SendPostID, record), gid);
    EXPECT_EQ(store->GetMailCount(store->SentID), 0);
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Picked(log, {"Success", "Failure", "Connect"}).empty()) << ::testing::PrintToString(log);
    EXPECT_EQ(Picked(log, {reason}).size(), 1u) << ::testing::PrintToString(log);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind(reason, 0), 0u) << boxes.back();
}

// The mail being sent is trashed (or deleted) from the send post in the
// wait before its second member, and a new mail is posted, taking its
// record. The send goes on to its members; at its end the new mail stays
// in the send post unsent, and the trashed one stays in the trash.
TEST_F(SendMailTest, TheEndOfASendMovesOnlyItsOwnMailWhenItsRecordWasGivenToANewOne) {
    struct Case {
        const char* name;
        std::function<bool(TDocManager*, int)> remove;  // as the main window's commands do
        int inTrash;
    };
    const std::vector<Case> cases = {
        {"trashed",
         [](TDocManager* s, int r) {
             TStringList records;
             records.Add(IntToStr(r));
             return s->MoveMails(&records, s->SendPostID, s->TrashID);
         },
         1},
        {"deleted",
         [](TDocManager* s, int r) {
             TStringList records;
             records.Add(IntToStr(r));
             return s->DeleteMails(s->SendPostID, &records);
         },
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const AnsiString account = Account(server.port(), 1000);
        const std::string group = "GT" + std::to_string(++n);
        Group(group.c_str(), 3);
        const int record = Store(account, AnsiString(group), "送信中のメール", "送信中の本文\r\n");
        ASSERT_GE(record, 0);
        const AnsiString gid = Gid(store->SendPostID, record);
        const int trashBefore = store->GetMailCount(store->TrashID);
        int posted = -1;
        AnsiString postedID;
        WaitSteps clock([&](int step) {
            if (step != 11) return;
            // In the wait before the second member.
            ASSERT_TRUE(c.remove(store.get(), record));
            posted = Store(account, AnsiString(group), "新しいメール", "新しい本文\r\n");
            postedID = Gid(store->SendPostID, posted);
        });
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        ASSERT_TRUE(road::PumpUntil(
            [&] { return posted >= 0 && !engine->IsSessionRunning() && !engine->TaskList->Contains(record); }, 30000));
        ASSERT_TRUE(Idle());
        ASSERT_GE(posted, 0);
        // The record is the old one's: what the end of the send found there.
        EXPECT_EQ(posted, record);
        EXPECT_EQ(Recipients(server).size(), 3u);
        EXPECT_EQ(store->GetMailCount(store->SentID), 0);
        EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
        EXPECT_EQ(Gid(store->SendPostID, posted), postedID);
        EXPECT_EQ(store->GetMailBody(postedID).std().rfind("新しい本文", 0), 0u);
        EXPECT_EQ(store->GetMailCount(store->TrashID), trashBefore + c.inTrash);
        EXPECT_FALSE(engine->TaskList->Contains(record));
        EXPECT_EQ(Picked(road::ReadLog(gid), {"Success"}).size(), 3u);
        EXPECT_TRUE(road::ReadLog(postedID).empty());
        store->DeleteMail(store->SendPostID, posted);
        DropEngine();
        NewEngine();
    }
}

// The mail being sent is edited and saved (as the editor saves it) in the
// wait before its second member. Every member gets the text the send
// began with, and so does the sent folder; the saved edit stays in the
// send post as a mail of its own, with no send time.
TEST_F(SendMailTest, TheSentFolderKeepsWhatTheMembersGotWhenTheMailWasSavedDuringItsSend) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 1000);
    Group("G1", 3);
    const int record = Store(account, "G1", "Old subject", "old body line\r\n");
    ASSERT_GE(record, 0);
    const AnsiString gid = Gid(store->SendPostID, record);
    const AnsiString when = "2026/12/14 10:00:00";
    store->SetMailField(store->SendPostID, record, "SendTime", when);
    WaitSteps clock([&](int step) {
        if (step != 11) return;
        TStringList none;
        ASSERT_TRUE(store->UpdateMailText(gid, "2026/12/14 11:00:00", account, "G1", false, "New subject",
                                          "new body line\r\n", &none));
        store->UpdateMail(store->SendPostID, record, "2026/12/14 11:00:00", account, "山田商店", "G1", false, "会員",
                          when, "New subject", 1);
    });
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    const std::vector<SmtpServer::Message> got = server.Messages();
    ASSERT_EQ(got.size(), 3u);
    for (const SmtpServer::Message& m : got) {
        EXPECT_NE(m.data.find("old body line"), std::string::npos);
        EXPECT_EQ(m.data.find("new body line"), std::string::npos);
    }
    // The sent folder: the mail as it was sent, under its own identifier
    // (its log goes with it).
    TStringList sent;
    store->GetMailIDList(store->SentID, &sent);
    ASSERT_EQ(sent.Count, 1);
    const int sentRecord = StrToIntDef(sent.Strings[0], -1);
    EXPECT_EQ(Gid(store->SentID, sentRecord), gid);
    EXPECT_EQ(store->GetMailBody(gid).std(), "old body line\r\n");
    EXPECT_EQ(store->GetMailField(store->SentID, sentRecord, "Subject").std(), "Old subject");
    EXPECT_EQ(store->GetMailField(store->SentID, sentRecord, "SendTime"), when);
    EXPECT_EQ(Picked(road::ReadLog(gid), {"Success"}).size(), 3u);
    // The edit: a mail of its own in the send post, unsent.
    TStringList kept;
    store->GetMailIDList(store->SendPostID, &kept);
    ASSERT_EQ(kept.Count, 1);
    const int keptRecord = StrToIntDef(kept.Strings[0], -1);
    const AnsiString keptID = Gid(store->SendPostID, keptRecord);
    EXPECT_NE(keptID, gid);
    EXPECT_EQ(store->GetMailBody(keptID).std(), "new body line\r\n");
    EXPECT_EQ(store->GetMailField(store->SendPostID, keptRecord, "Subject").std(), "New subject");
    EXPECT_EQ(store->GetMailField(store->SendPostID, keptRecord, "SendTime"), "");
    EXPECT_TRUE(TSendProgress().List().empty());
}

// The mail being sent is saved over in the wait before its second member,
// as the editor saves it (its text composed again, then its row), one way
// per case. Whatever the save changed, the text or only a field of the row
// (another account of the same sender, a group of the same name, a send
// time...), both members get what the send began with, the sent folder
// keeps that text and that row under the mail's GlobalID, and what was
// saved stays in the send post as a mail of its own with no send time. A
// save that changed nothing, like no save at all, leaves no copy: the send
// itself writes nothing into the row that could count as a change.
TEST_F(SendMailTest, TheSentFolderKeepsTheRowAndTextTheMembersGotWhateverASaveDuringTheSendChanged) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 1000);
    const AnsiString twin = Account(server.port(), 1000);  // the same sender, another account
    groups.names["G1"] = "会員";
    groups.names["G2"] = "会員";
    Group("G1", 2);
    Group("G2", 1, 3);
    const AnsiString when = "2026/12/14 10:00:00";
    // What the editor hands the store, as the mail was stored.
    struct Save {
        AnsiString account, dispFrom = "山田商店", to = "G1";
        bool subGroup = false;
        AnsiString dispTo = "会員", sendTime, subject = "Old subject", body = "old body line\r\n";
        int image = 1;
    };
    struct Case {
        const char* name;
        std::function<void(Save&)> change;  // none: nothing is saved
        bool text;  // the save changes the text
        bool row;   // and the row
    };
    const std::vector<Case> cases = {
        {"nothing saved", nullptr, false, false},
        {"saved unchanged", [](Save&) {}, false, false},
        {"the text", [](Save& s) { s.body = "new body line\r\n"; }, true, false},
        {"the account, of the same sender", [&](Save& s) { s.account = twin; }, false, true},
        {"the account's name shown", [](Save& s) { s.dispFrom = "支店"; }, false, true},
        {"the group, of the same name", [](Save& s) { s.to = "G2"; }, false, true},
        {"the recipients shown", [](Save& s) { s.dispTo = "会員ほか"; }, false, true},
        {"the send time", [](Save& s) { s.sendTime = "2026/12/24 09:00:00"; }, false, true},
        {"incomplete", [](Save& s) { s.image = 0; }, false, true},
        {"the subject", [](Save& s) { s.subject = "New subject"; }, true, true},
        {"with the sub groups", [](Save& s) { s.subGroup = true; }, true, true},
        {"the text and the send time",
         [](Save& s) {
             s.body = "new body line\r\n";
             s.sendTime = "";
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool copied = c.text || c.row;
        const size_t before = server.Messages().size();
        Save save;
        save.account = account;
        save.sendTime = when;
        const int record = Store(account, "G1", "Old subject", "old body line\r\n");
        ASSERT_GE(record, 0);
        store->SetMailField(store->SendPostID, record, "SendTime", when);
        const AnsiString gid = Gid(store->SendPostID, record);
        const AnsiString sentText = store->GetMailText(gid);
        TStringList sentRow;
        store->ReadRecord(store->SendPostID, record, &sentRow);
        AnsiString savedText;
        TStringList savedRow;
        WaitSteps clock([&](int step) {
            if (step != 11 || !c.change) return;
            // In the wait before the second member.
            c.change(save);
            TStringList none;
            ASSERT_TRUE(store->UpdateMailText(gid, "2026/12/14 10:00:00", save.account, save.to, save.subGroup,
                                              save.subject, save.body, &none));
            store->UpdateMail(store->SendPostID, record, "2026/12/14 10:00:00", save.account, save.dispFrom, save.to,
                              save.subGroup, save.dispTo, save.sendTime, save.subject, save.image);
            savedText = store->GetMailText(gid);
            store->ReadRecord(store->SendPostID, record, &savedRow);
        });
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        ASSERT_TRUE(road::PumpUntil([&] { return !engine->TaskList->Contains(record); }, 30000));
        ASSERT_TRUE(Idle());
        if (c.change) {
            ASSERT_EQ(savedRow.Count, sentRow.Count);
            EXPECT_EQ(savedText != sentText, c.text);
            EXPECT_EQ(savedRow.Text != sentRow.Text, c.row);
        }
        // Each member once, the text the send began with.
        const std::vector<SmtpServer::Message> got = server.Messages();
        ASSERT_EQ(got.size(), before + 2);
        std::vector<std::string> to;
        for (size_t i = before; i < got.size(); ++i) {
            to.insert(to.end(), got[i].to.begin(), got[i].to.end());
            EXPECT_NE(got[i].data.find("old body line"), std::string::npos);
            EXPECT_EQ(got[i].data.find("new body line"), std::string::npos);
        }
        EXPECT_EQ(to, (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp"}));
        // The sent folder: the text and the row the send read.
        TStringList sentIDs;
        store->GetMailIDList(store->SentID, &sentIDs);
        int sent = -1;
        for (int i = 0; i < sentIDs.Count; ++i)
            if (Gid(store->SentID, StrToIntDef(sentIDs.Strings[i], -1)) == gid) sent = StrToIntDef(sentIDs.Strings[i], -1);
        ASSERT_GE(sent, 0);
        TStringList sentNow;
        store->ReadRecord(store->SentID, sent, &sentNow);
        EXPECT_EQ(sentNow.Text, sentRow.Text);
        EXPECT_EQ(store->GetMailText(gid), sentText);
        // The send post: what was saved, as a mail of its own, or nothing.
        TStringList left;
        store->GetMailIDList(store->SendPostID, &left);
        ASSERT_EQ(left.Count, copied ? 1 : 0);
        if (copied) {
            const int copy = StrToIntDef(left.Strings[0], -1);
            TStringList copyRow;
            store->ReadRecord(store->SendPostID, copy, &copyRow);
            ASSERT_EQ(copyRow.Count, savedRow.Count);
            EXPECT_NE(copyRow.Strings[0], gid);
            for (int i = 1; i < copyRow.Count; ++i)
                EXPECT_EQ(copyRow.Strings[i], i == 7 ? AnsiString() : AnsiString(savedRow.Strings[i])) << i;
            EXPECT_EQ(store->GetMailText(copyRow.Strings[0]), savedText);
            store->DeleteMail(store->SendPostID, copy);
        }
        EXPECT_TRUE(TSendProgress().List().empty());
        DropEngine();
        NewEngine();
    }
}

// 停止 in the wait between mails after the server closed the idle
// connection: the log says the user stopped the send, and no error of the
// server's end follows it (the server gone, nothing is said to it). The
// line is in the log at once, while the session is still ending.
TEST_F(SendMailTest, AStopInTheIntervalAfterTheServerClosedTheConnectionLogsTheStopAndNoError) {
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--close-when",
                         "close"},
                        true);
    ASSERT_GT(server.port(), 0);
    const AnsiString account = Account(server.port(), 120000);
    Group("G1", 3);
    const int record = Store(account, "G1");
    const AnsiString gid = Gid(store->SendPostID, record);
    const std::string sessions = serverDir.file("sessions.log");
    const int closedBefore = CountLines(ReadFile(sessions), "closed");
    const int perWait = 120000 / 100;
    bool closed = false, stopLogged = false;
    WaitSteps clock([&](int step) {
        if (step != perWait + 1) return;
        // In the wait before the second mail: the server's idle time-out,
        // then the user's 停止.
        WriteFile(serverDir.file("close"), std::string());
        closed = Await([&] { return CountLines(ReadFile(sessions), "closed") == closedBefore + 1; });
        engine->TBPauseClick(nullptr);
        stopLogged = Has(road::ReadLog(gid), "送信を停止しました");
    });
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return clock.steps > perWait && !engine->IsSessionRunning(); }, 30000));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(stopLogged);
    EXPECT_EQ(State(record), 3);
    EXPECT_EQ(engine->TaskList->GetData(record), 1);
    EXPECT_EQ(ReadFile(serverDir.file("data.log")), "m0001@example.jp\n");
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_EQ(Picked(log, {"Success", "Failure", "error", "recv", "送信を", "Disconnected"}),
              (std::vector<std::string>{"Success:(1)m0001@example.jp", "送信を停止しました", "Disconnected:127.0.0.1"}))
        << ::testing::PrintToString(log);
}

// The program ending under the question where a stopped send goes on (a
// SIGTERM: the box then gives its default for nobody) sends nothing and
// logs no resume; the kept position stays for the next start.
TEST_F(SendMailTest, TheProgramEndingUnderTheResumeQuestionLogsNoResumeAndKeepsThePosition) {
    SmtpServer server;
    const AnsiString account = Account(server.port(), 400);
    Group("GE", 4);
    const int record = Store(account, "GE");
    const AnsiString gid = Gid(store->SendPostID, record);
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    WhenTimer pause([&] { return engine->GetRecipientPosition() == 2; }, [&] { engine->TBPauseClick(nullptr); });
    ASSERT_TRUE(road::PumpUntil([&] { return pause.done && !engine->IsSessionRunning(); }, 30000));
    ASSERT_EQ(server.Messages().size(), 2u);
    // The send post's 選択送信: the program ends while the question is up
    // (what its end does to the engine), and the box gives its default.
    Dialogs().Clear();
    Dialogs().OnShow = [&](const ShownMessageBox&) { engine->Engine()->EndForExit(); };
    TStringList records;
    records.Add(IntToStr(record));
    store->SendMails(&records);
    Dialogs().OnShow = nullptr;
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.std().find("停止した位置から再開しますか"), std::string::npos);
    EXPECT_TRUE(road::PumpUntil([&] { return !engine->Engine()->IsBusy(); }, 10000));
    EXPECT_EQ(server.Messages().size(), 2u);
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_TRUE(Picked(log, {"停止した位置から送信を再開します"}).empty()) << ::testing::PrintToString(log);
    // The next start finds the send where it stopped.
    DropEngine();
    NewEngine();
    engine->RestoreUnfinishedTasks(false);
    EXPECT_EQ(engine->TaskList->GetData(record), 2);
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp",
                                                            "m0003@example.jp", "m0004@example.jp"}));
    EXPECT_EQ(Picked(road::ReadLog(gid), {"停止した位置から送信を再開します"}),
              std::vector<std::string>{"停止した位置から送信を再開します（3 通目から）"});
}

// A reply that comes before its command (a "250" sent together with the
// "354") would be taken for the acceptance of the message, though the
// server then refuses it: the session ends as a protocol error, the mail
// is not counted as sent, and the task pauses saying why; resumed, the
// mail goes again. With PIPELINING and without.
TEST_F(SendMailTest, AReplyBeforeItsCommandPausesTheTaskWithTheReasonAndCountsNoMail) {
    using F = FakeServer;
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "PIPELINING" : "one command at a time");
        std::vector<F::Step> script = {F::Say("220 fake ESMTP\r\n"), F::Hear(),
                                       F::Say(pipelining ? "250-fake\r\n250-PIPELINING\r\n250 HELP\r\n"
                                                         : "250-fake\r\n250 HELP\r\n")};
        if (pipelining) {
            script.insert(script.end(), {F::Hear(), F::Hear(), F::Hear(), F::Say("250 ok\r\n250 ok\r\n354 go\r\n250 ok\r\n")});
        } else {
            script.insert(script.end(), {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(),
                                         F::Say("354 go\r\n250 ok\r\n")});
        }
        script.insert(script.end(), {F::HearData(), F::Say("554 5.7.1 rejected\r\n")});
        F server(script);
        const std::string group = pipelining ? "GP" : "GO";
        Group(group.c_str(), 2);
        const int record = Store(Account(server.port()), AnsiString(group));
        const AnsiString gid = Gid(store->SendPostID, record);
        ASSERT_TRUE(engine->AddTask(record));
        engine->StartSending();
        ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3 && !engine->IsSessionRunning(); }, 30000));
        EXPECT_EQ(engine->TaskList->GetData(record), 0);
        ASSERT_TRUE(server.WaitClosed(10000));
        // Nothing of the message went out.
        EXPECT_EQ(server.Received().find("Subject"), std::string::npos) << server.Received();
        const std::string reason = std::string("送信を中断しました（") + TWinsock::UnaskedReplyError + ":250 ok）";
        const std::vector<std::string> log = road::ReadLog(gid);
        EXPECT_TRUE(Picked(log, {"Success"}).empty()) << ::testing::PrintToString(log);
        EXPECT_TRUE(Has(log, reason)) << ::testing::PrintToString(log);
        EXPECT_EQ(AnsiString(engine->LabelStatus->Caption).std(), reason);
        EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
        store->DeleteMail(store->SendPostID, record);
        engine->ResetTasks();
        DropEngine();
        NewEngine();
    }
}

// The connection made anew after the interval is refused at its greeting:
// the member's failure quotes the server's refusal (no MAIL FROM went on
// that connection), and the task pauses with the member still to send.
TEST_F(SendMailTest, AReconnectRefusedAfterTheIntervalIsQuotedInTheMembersFailure) {
    using F = FakeServer;
    F server({F::Say("220 fake ESMTP\r\n"), F::Hear(), F::Say("250-fake\r\n250 HELP\r\n"), F::Hear(),
              F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"), F::HearData(),
              F::Say("250 queued\r\n"), F::Close(), F::Accept(), F::Say("554 5.3.2 No SMTP service here\r\n")});
    road::Account a;
    a.smtpPort = server.port();
    a.intervalMs = 400;
    Group("GR", 2);
    const int record = Store(road::AddAccount(a), "GR");
    const AnsiString gid = Gid(store->SendPostID, record);
    bool closed = false;
    WaitSteps clock([&](int step) {
        // The server closes the idle connection in the wait before the
        // second mail.
        if (step == 5) closed = server.WaitClosed(20000);
    });
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return State(record) == 3 && !engine->IsSessionRunning(); }, 30000));
    EXPECT_TRUE(closed);
    EXPECT_EQ(engine->TaskList->GetData(record), 1);
    const std::vector<std::string> log = road::ReadLog(gid);
    EXPECT_EQ(Picked(log, {"Success", "Failure", "Connection Failed", "サーバーが接続を切断"}),
              (std::vector<std::string>{"Success:(1)m0001@example.jp",
                                        "サーバーが接続を切断していたため、接続し直します",
                                        "Connection Failed:127.0.0.1 554 5.3.2 No SMTP service here",
                                        "Failure:(2)m0002@example.jp -Error:Reconnect:554 5.3.2 No SMTP service here"}))
        << ::testing::PrintToString(log);
}

// 停止 is in the log when it is clicked, not when the session has ended:
// with a server that never answers the QUIT that follows, the line is
// there while the session still waits for the answer. (Looked at from the
// loop the session's wait runs, as the windows are: the test's own loop
// runs again only once the session's dialogue has returned.)
TEST_F(SendMailTest, TheStopLineIsInTheLogWhileTheSessionStillWaitsForTheAnswerToItsQuit) {
    using F = FakeServer;
    auto server = std::make_unique<F>(std::vector<F::Step>{
        F::Say("220 fake ESMTP\r\n"), F::Hear(), F::Say("250-fake\r\n250 HELP\r\n"), F::Hear(), F::Say("250 ok\r\n"),
        F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"), F::HearData(), F::Say("250 queued\r\n"),
        F::Hear()});
    road::Account a;
    a.smtpPort = server->port();
    a.intervalMs = 400;
    Group("GQ", 2);
    const int record = Store(road::AddAccount(a), "GQ");
    const AnsiString gid = Gid(store->SendPostID, record);
    // In the wait before the second mail.
    WaitSteps clock([&](int step) {
        if (step == 5) engine->TBPauseClick(nullptr);
    });
    bool logged = false, waiting = false;
    WhenTimer look(
        [&] {
            const std::vector<std::string> heard = server->Heard();
            return !heard.empty() && heard.back() == "QUIT" && server->Silent();
        },
        [&] {
            // The QUIT is out and unanswered: the session waits for it.
            waiting = engine->IsSessionRunning() && engine->Engine()->InDialogue();
            logged = Has(road::ReadLog(gid), "送信を停止しました");
            // Then the server goes, and the session ends.
            server.reset();
        });
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(road::PumpUntil([&] { return look.done && !engine->IsSessionRunning(); }, 30000));
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(logged);
    EXPECT_EQ(State(record), 3);
    EXPECT_EQ(engine->TaskList->GetData(record), 1);
}

// Mails queued behind another: the user sends A, then B, which waits for A.
// The program ends while A runs; the next start offers both, with their
// number, and each member of either has the mail once. いいえ leaves them in
// the send post, B's log saying it was not sent, and the start after that
// offers them again.
TEST_F(SendMailTest, AMailWaitingBehindTheRunningOneIsOfferedWithItAtTheNextStart) {
    SmtpServer server;
    // A wait before each mail: the program's end falls between A's mails.
    const AnsiString account = Account(server.port(), 300);
    Group("GA", 3);
    Group("GB", 2, 11);
    const int a = Store(account, "GA", "先のお知らせ");
    const int b = Store(account, "GB", "後のお知らせ");
    const AnsiString gidB = Gid(store->SendPostID, b);
    ASSERT_TRUE(engine->AddTask(a));
    ASSERT_TRUE(engine->AddTask(b));
    engine->StartSending();
    std::vector<TSendEngine::PendingTask> pending;
    WhenTimer end([&] { return engine->GetRecipientPosition() >= 1; },
                  [&] {
                      pending = engine->Engine()->PendingTasks();
                      engine->Engine()->EndForExit();
                  });
    ASSERT_TRUE(road::PumpUntil([&] { return end.done && !engine->IsSessionRunning(); }, 30000));
    // What the program's end leaves: A sending, B waiting.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Record, a);
    EXPECT_TRUE(pending[0].Sending);
    EXPECT_EQ(pending[0].Subject.std(), "先のお知らせ");
    EXPECT_EQ(pending[1].Record, b);
    EXPECT_FALSE(pending[1].Sending);
    EXPECT_EQ(pending[1].Subject.std(), "後のお知らせ");
    EXPECT_EQ(pending[1].GlobalID, gidB);
    const size_t before = server.Messages().size();
    EXPECT_LT(before, 3u);

    const std::string offer = "前回送信が完了していないメールが 2 通あります。停止した位置から送信を再開しますか？";
    const std::string notSent = "前回、送信待ちのままプログラムが終了したため、このメールは送信されていません";
    DropEngine();
    NewEngine();
    Dialogs().Clear();
    Dialogs().Answer(IDNO);
    engine->RestoreUnfinishedTasks(true);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), offer);
    EXPECT_EQ(engine->TaskList->Count(), 0);
    EXPECT_EQ(Gid(store->SendPostID, b), gidB);
    EXPECT_EQ(road::ReadLog(gidB), (std::vector<std::string>{notSent}));

    DropEngine();
    NewEngine();
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    engine->RestoreUnfinishedTasks(true);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), offer);
    ASSERT_TRUE(Sent(2));
    ASSERT_TRUE(Idle());
    std::vector<std::string> to = Recipients(server);
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp",
                                            "m0011@example.jp", "m0012@example.jp"}));
    EXPECT_EQ(Picked(road::ReadLog(gidB), {"Success:"}),
              (std::vector<std::string>{"Success:(1)m0011@example.jp", "Success:(2)m0012@example.jp"}));
    EXPECT_TRUE(TSendQueue::List().empty());
    EXPECT_TRUE(TSendProgress().List().empty());
}

// A waiting mail's record never sends another mail than the one queued, nor
// one the user took out of the send post: trashed or deleted before the
// next start (its record number given to a new mail), or trashed while the
// start-up offer's box is up. One whose task began (its progress kept, the
// run ended before its record went) is offered once.
TEST_F(SendMailTest, AWaitingMailsRecordSendsOnlyTheMailStillInTheSendPostAndOnlyOnce) {
    Group("GB", 2);
    enum class Then { Trashed, Deleted, TrashedDuringTheOffer, Began };
    const std::vector<std::pair<Then, const char*>> cases = {{Then::Trashed, "trashed"},
                                                             {Then::Deleted, "deleted, its number reused"},
                                                             {Then::TrashedDuringTheOffer, "trashed during the offer"},
                                                             {Then::Began, "its task began"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        SmtpServer server;
        const AnsiString account = Account(server.port());
        const int b = Store(account, "GB");
        const AnsiString gid = Gid(store->SendPostID, b);
        ASSERT_TRUE(engine->AddTask(b));
        if (c.first == Then::Began) EarlierRun(gid, b, "GB", {{1, true}});
        // The run ends before the task began (a kill: nothing ends it).
        DropEngine();
        ASSERT_EQ(TSendQueue::List().size(), 1u);
        int other = -1;
        if (c.first == Then::Trashed) store->MoveMail(b, store->SendPostID, store->TrashID);
        if (c.first == Then::Deleted) {
            store->DeleteMail(store->SendPostID, b);
            other = Store(account, "GB");
        }
        NewEngine();
        Dialogs().Clear();
        Dialogs().Answer(IDYES);
        if (c.first == Then::TrashedDuringTheOffer)
            Dialogs().OnShow = [&](const ShownMessageBox&) { store->MoveMail(b, store->SendPostID, store->TrashID); };
        engine->RestoreUnfinishedTasks(true);
        Dialogs().OnShow = nullptr;
        const bool offered = c.first == Then::TrashedDuringTheOffer || c.first == Then::Began;
        ASSERT_EQ(Dialogs().Count(), offered ? 1u : 0u);
        if (offered) {
            EXPECT_EQ(Dialogs().Last().text.std(),
                      "前回送信が完了していないメールが 1 通あります。停止した位置から送信を再開しますか？");
        }
        if (c.first == Then::Began) {
            // On at its kept position: the second member only.
            ASSERT_TRUE(road::PumpUntil([&] { return Gid(store->SendPostID, b) != gid; }, 30000));
            ASSERT_TRUE(Idle());
            EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0002@example.jp"}));
        } else {
            EXPECT_EQ(engine->TaskList->Count(), 0);
            EXPECT_TRUE(server.Messages().empty());
        }
        EXPECT_TRUE(TSendQueue::List().empty());
        if (other >= 0) store->DeleteMail(store->SendPostID, other);
        DropEngine();
        NewEngine();
    }
}

// A scheduled mail whose time came while another was being sent waits
// behind it; the program ends (a kill) before it begins, and the next start
// comes after its time. It goes once: through the start-up offer, through
// the schedule (with past send times sent), or through whichever of the
// two comes first.
TEST_F(SendMailTest, AScheduledMailQueuedBeforeTheProgramEndedGoesOnceAfterItsTimePassed) {
    Group("GB", 2);
    TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);
    SetNowSource([&] { return now; });
    struct Case {
        const char* name;
        bool pastToo;
        bool tickFirst;
    };
    const std::vector<Case> cases = {{"past send times not sent, the offer", false, false},
                                     {"past send times not sent, a tick before the offer", false, true},
                                     {"past send times sent, the offer before a tick", true, false},
                                     {"past send times sent, a tick before the offer", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        const AnsiString account = Account(server.port());
        now = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);
        (*dm)->SendPastTimeMail = c.pastToo;
        const int b = Store(account, "GB");
        const AnsiString gid = Gid(store->SendPostID, b);
        store->SetMailField(store->SendPostID, b, "SendTime", "2026/12/14 10:00:00");
        store->SetMailField(store->SendPostID, b, "ImageIndex", "1");
        store->ScheduleReady = 1;
        // Its time comes: the schedule queues it; the run ends before it
        // begins.
        store->TimerCheck->Fire();
        ASSERT_TRUE(engine->TaskList->Contains(b));
        DropEngine();
        now = EncodeDate(2026, 12, 14) + EncodeTime(10, 5, 0, 0);
        NewEngine();
        Dialogs().Clear();
        Dialogs().Answer(IDYES);
        if (c.tickFirst) store->TimerCheck->Fire();
        engine->RestoreUnfinishedTasks(true);
        store->TimerCheck->Fire();
        EXPECT_EQ(Dialogs().Count(), c.pastToo && c.tickFirst ? 0u : 1u);
        ASSERT_TRUE(road::PumpUntil([&] { return Gid(store->SendPostID, b) != gid && !engine->IsSessionRunning(); },
                                    30000));
        // The schedule looks again once it is done: nothing more goes.
        store->TimerCheck->Fire();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Recipients(server), (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp"}));
        EXPECT_TRUE(TSendQueue::List().empty());
        DropEngine();
        NewEngine();
    }
    SetNowSource(nullptr);
}

// A long send keeps what its restart list needs as runs of recipients,
// not an entry per mail; the list still names every recipient handled.
TEST_F(SendMailTest, ALongSendsRestartListKeepsOneEntryPerRunNotOnePerMail) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 80);
    const int record = Store(account, "G1");
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    // Paused as the 61st mail is handed over (that mail is answered
    // first), whatever the pace of the send.
    int kept = -1;
    TSendEngine* const e = engine->Engine();
    const auto shown = e->OnProgress;
    e->OnProgress = [&, shown](int pos, int total) {
        shown(pos, total);
        if (pos != 61 || kept >= 0) return;
        kept = e->KeptProcessedEntries();
        e->Pause();
    };
    ASSERT_TRUE(road::PumpUntil([&] { return kept >= 0 && !engine->IsSessionRunning(); }, 60000));
    EXPECT_EQ(kept, 1);
    const int handled = engine->TaskList->GetData(record);
    ASSERT_EQ(handled, 61);
    TStringList lines;
    engine->Engine()->ProcessedList(record, lines);
    ASSERT_EQ(lines.Count, handled);
    const std::vector<road::Member> members = road::NumberedMembers(handled);
    for (int i = 0; i < handled; ++i)
        EXPECT_EQ(lines.Strings[i].std(), "(" + std::to_string(i + 1) + ")" + members[static_cast<size_t>(i)].mail);
}

// A task counts as busy from its beginning: while its recipients and its
// mail are prepared, before its session is made (the windows may run
// then), the send is not taken for over.
TEST_F(SendMailTest, ATaskIsBusyBeforeItsSessionIsMade) {
    SmtpServer server;
    const AnsiString account = Account(server.port());
    Group("G1", 2);
    const int record = Store(account, "G1");
    ASSERT_GE(record, 0);
    TSendEngine* e = engine->Engine();
    const auto shown = e->OnProgress;
    std::vector<std::string> seen;
    e->OnProgress = [&](int pos, int total) {
        if (!e->IsSessionRunning())
            seen.push_back(std::string(e->IsBusy() ? "busy" : "idle") + " before the session");
        if (shown) shown(pos, total);
    };
    ASSERT_TRUE(engine->AddTask(record));
    engine->StartSending();
    ASSERT_TRUE(Sent(1));
    ASSERT_TRUE(Idle());
    e->OnProgress = shown;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "busy before the session");
    EXPECT_FALSE(e->IsBusy());
}
