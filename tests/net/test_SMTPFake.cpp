// The SMTP session against a scripted server: replies in pieces, odd
// replies and a misbehaving server, each with the send log it must leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "FakeServer.h"
#include "NetServers.h"
#include "SessionLog.h"
#include "SysDateTime.h"

namespace {

using F = FakeServer;

// Two one-recipient mails that differ only in recipient, subject and body; the expected logs,
// heard commands and wire bytes throughout the file are spelled out from these exact values.
const TestMail mail1{"from@example.com", "one@example.com", {"Subject: 1"}, {"body 1"}};
const TestMail mail2{"from@example.com", "two@example.com", {"Subject: 2"}, {"body 2"}};

const std::string H = "127.0.0.1";
// Besides being an expected log line, its presence in a row's log is what makes the table test
// install the silence clock.
const std::string timeoutError = "error:サーバーからの応答がありません(タイムアウト)";
// Expected log line when the server drops the connection mid-session, as in the
// ConnectionClosedMidSession row.
const std::string closedError = "error:サーバーが接続を切断しました";

// Banner, then the EHLO, then a two-line EHLO reply with neither AUTH nor PIPELINING, so the
// client sends one command per reply and does not authenticate.
std::vector<F::Step> Greeting() {
    return {F::Say("220 fake ESMTP\r\n"), F::Hear(), F::Say("250-fake\r\n250 HELP\r\n")};
}

// One accepted mail.
std::vector<F::Step> Accept() {
    // Eight steps for one mail: MAIL FROM, RCPT TO and DATA each read and answered, then the
    // message read up to its end and answered with 250. Rows that refuse a step spell out their
    // own steps instead.
    return {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"),
            F::HearData(), F::Say("250 queued\r\n")};
}

// The server reads QUIT and answers 221; rows that end the session on an error leave this out,
// which is how quitSent can be false.
std::vector<F::Step> Quit() { return {F::Hear(), F::Say("221 bye\r\n")}; }

// Concatenates scripts in the order given, so a row reads as greeting, mails, quit.
std::vector<F::Step> Join(std::initializer_list<std::vector<F::Step>> parts) {
    std::vector<F::Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One row of the table test: the server script, the mails the session is fed, the authentication
// settings, and what must be observed afterwards.
struct Case {
    const char* name;
    std::vector<F::Step> script;
    std::vector<TestMail> mails;
    bool wantAuth;
    // Rows use 0 or 1; the credentials test shows 0 sends AUTH PLAIN and 1 sends AUTH LOGIN.
    int mechanism;
    // Expected SessionLog lines, compared whole and in order.
    std::vector<std::string> log;
    int asked;          // requests for a mail (the last one finds none)
    // Whether the last command the server heard was QUIT; false for every row where the session
    // ends on an error or a failed connect.
    bool quitSent;
};

// The three lines a successful connect logs; every row that reaches the server starts with them.
const std::vector<std::string> opened = {"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H};

// Builds an expected log as the connect lines followed by the row's own lines.
std::vector<std::string> Opened(std::initializer_list<std::string> more) {
    std::vector<std::string> v = opened;
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// Forty extension lines of 46 or 47 bytes each (10 × 46 + 30 × 47 = 1870) put the AUTH line,
// second to last, far beyond the first 1024 bytes, so the client must read the whole multi-line
// reply to find AUTH.
std::string LongEhlo() {
    std::string r = "250-fake\r\n";
    for (int i = 0; i < 40; ++i) r += "250-X-EXTENSION-" + std::to_string(i) + " with parameters of its own\r\n";
    return r + "250-AUTH LOGIN PLAIN\r\n250 HELP\r\n";
}

// Each row drives one session; the row name states the behaviour and the log, asked and quitSent
// columns pin it down.
std::vector<Case> Cases() {
    // In the first row replies are cut mid-line and mid-code ("25" then "0 ok") with 50 ms pauses,
    // so a reply is only complete at its CRLF. An AUTH offered only on the last EHLO line leaves
    // authentication out. After 535, or after 334 as the last reply, no mail is ever requested
    // (asked 0). A refused RCPT or DATA is followed by RSET and the next mail; 421, a close or
    // silence ends the session with no QUIT. An empty script gives no greeting, so the connect
    // itself fails.
    return {
        {"MultiLineGreetingAndRepliesInPieces",
         {F::Say("220-fake"), F::Pause(50), F::Say(" ESMTP\r\n220-second line\r\n"), F::Pause(50),
          F::Say("220 ready\r\n"), F::Hear(), F::Say("250-fa"), F::Pause(50), F::Say("ke\r\n250 HELP\r\n"),
          F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("25"), F::Pause(50), F::Say("0 ok\r\n"), F::Hear(),
          F::Say("354 go\r\n"), F::HearData(), F::Say("250 que"), F::Pause(50), F::Say("ued\r\n"), F::Hear(),
          F::Say("221 bye\r\n")},
         {mail1}, false, 1,
         Opened({"Success:(1)one@example.com", "Disconnected:" + H, "[complete]"}), 2, true},
        {"EhloReplyLongerThan1024BytesWithAuth",
         Join({{F::Say("220 fake\r\n"), F::Hear(), F::Say(LongEhlo()), F::Hear(), F::Say("334 VXNlcm5hbWU6\r\n"),
                F::Hear(), F::Say("334 UGFzc3dvcmQ6\r\n"), F::Hear(), F::Say("235 2.7.0 ok\r\n")},
               Accept(), Quit()}),
         {mail1}, true, 1,
         Opened({"AuthorizationSucceed", "Success:(1)one@example.com", "Disconnected:" + H, "[complete]"}), 2,
         true},
        {"AuthOnTheLastEhloLineLeavesAuthenticationOut",
         Join({{F::Say("220 fake\r\n"), F::Hear(), F::Say("250-fake\r\n250 AUTH LOGIN PLAIN\r\n")}, Accept(),
               Quit()}),
         {mail1}, true, 1, Opened({"Success:(1)one@example.com", "Disconnected:" + H, "[complete]"}), 2, true},
        {"Auth535EndsTheSession",
         {F::Say("220 fake\r\n"), F::Hear(), F::Say("250-fake\r\n250-AUTH PLAIN\r\n250 HELP\r\n"), F::Hear(),
          F::Say("334 \r\n"), F::Hear(), F::Say("535 5.7.8 Authentication failed\r\n")},
         {mail1}, true, 0,
         Opened({"AuthorizationFailure", "recv:535 5.7.8 Authentication failed", "Disconnected:" + H}), 0,
         false},
        {"Auth334AsTheFinalReplyIsNoSuccess",
         {F::Say("220 fake\r\n"), F::Hear(), F::Say("250-fake\r\n250-AUTH LOGIN\r\n250 HELP\r\n"), F::Hear(),
          F::Say("334 VXNlcm5hbWU6\r\n"), F::Hear(), F::Say("334 UGFzc3dvcmQ6\r\n"), F::Hear(),
          F::Say("334 what?\r\n")},
         {mail1}, true, 1, Opened({"AuthorizationFailure", "recv:334 what?", "Disconnected:" + H}), 0, false},
        {"RefusedRcptIsReportedThenRsetThenTheNextMail",
         Join({Greeting(),
               {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("550 5.1.1 no such user\r\n"), F::Hear(),
                F::Say("250 flushed\r\n")},
               Accept(), Quit()}),
         {mail1, mail2}, false, 1,
         Opened({"recv:550 5.1.1 no such user", "Failure:(1)one@example.com -Error:MAIL TO:550 5.1.1 no such user",
                 "Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}),
         3, true},
        {"RefusedDataIsReportedThenRsetThenTheNextMail",
         Join({Greeting(),
               {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(),
                F::Say("554 no valid recipients\r\n"), F::Hear(), F::Say("250 flushed\r\n")},
               Accept(), Quit()}),
         {mail1, mail2}, false, 1,
         // RSET is judged in the state of the refused DATA, as ever.
         Opened({"recv:554 no valid recipients", "Failure:(1)one@example.com -Error:DATA:554 no valid recipients",
                 "recv:250 flushed", "Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}),
         3, true},
        {"ConnectionClosedMidSessionEndsItWithoutCountingTheMail",
         Join({Greeting(), {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Close()}}), {mail1, mail2}, false, 1,
         Opened({closedError, "recv:", "Failure:(1)one@example.com -Error:MAIL TO:", "Disconnected:" + H}), 1,
         false},
        {"Reply421EndsTheSessionWithoutRsetOrFurtherRecipients",
         Join({Greeting(), {F::Hear(), F::Say("421 4.3.2 shutting down\r\n")}}), {mail1, mail2}, false, 1,
         Opened({"recv:421 4.3.2 shutting down",
                 "Failure:(1)one@example.com -Error:MAIL FROM:421 4.3.2 shutting down", "Disconnected:" + H}),
         1, false},
        {"SilenceAfterDataEndsTheSessionAfterTheTimeOut",
         Join({Greeting(), {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear()}}),
         {mail1, mail2}, false, 1,
         Opened({timeoutError, "recv:", "Failure:(1)one@example.com -Error:DATA:", "Disconnected:" + H}), 1, false},
        {"SilenceAfterTheEndOfDataDoesNotCountTheMail",
         Join({Greeting(),
               {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"),
                F::HearData()}}),
         {mail1, mail2}, false, 1,
         Opened({timeoutError, "recv:", "Failure:(1)one@example.com -Error:Message Period:", "Disconnected:" + H}),
         1, false},
        {"SilenceAfterEhlo",
         {F::Say("220 fake\r\n"), F::Hear()}, {mail1}, false, 1,
         Opened({timeoutError, "recv:", "Disconnected:" + H}), 0, false},
        {"SilenceInsteadOfTheGreeting",
         {}, {mail1}, false, 1,
         {"Host Resolved:" + H, "Connecting..." + H, timeoutError, "Connection Failed:" + H, "Disconnected:" + H}, 0,
         false},
    };
}

// googletest prints a failing parameter with this, so the row name shows instead of raw struct
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SMTPFakeServer : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(SMTPFakeServer, EndsInItsHooksAndLogLinesWithinTheTimeOut) {
    const Case& c = GetParam();
    // The fake server listens on its own port and plays the row's script against the one client
    // that connects.
    FakeServer server(c.script);
    // The rows that end in the time-out wait it out on the silence clock.
    std::optional<SilenceClock> clock;
    // The optional stays empty for rows that never reach the time-out.
    if (std::find(c.log.begin(), c.log.end(), timeoutError) != c.log.end()) clock.emplace(server);
    SessionLog log;
    // Raw new and delete so the session is destroyed at a known point, before the log is checked;
    // everything needed from it is read before delete.
    LoggingSMTP* s = new LoggingSMTP(log, c.mails, server.port());
    s->wantAuth = c.wantAuth;
    s->mechanism = c.mechanism;
    // Short time-out keeps the silence rows fast; the elapsed-time check below relies on it.
    s->Timeout = kShortTimeoutMs;
    // Times the whole session, connect through disconnect.
    auto start = std::chrono::steady_clock::now();
    s->SMTPProcedure();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // asked counts every request for a mail, the final empty one included: one mail sent gives 2,
    // two mails give 3.
    int asked = s->requests;
    short state = s->GetState();
    delete s;
    EXPECT_EQ(log.lines, c.log);
    EXPECT_EQ(asked, c.asked);
    // The session state must be back to 0 after every row, whatever way it ended.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
    // Four seconds leaves room for one time-out plus the 50 ms pauses, but not for a session that
    // waits again or hangs.
    EXPECT_LT(ms, 4000);  // the time-out is 1 s
    // The socket is closed in every case.
    EXPECT_TRUE(server.WaitClosed(2000));
    std::vector<std::string> heard = server.Heard();
    // heard is empty in the no-greeting row, so emptiness is tested before back().
    EXPECT_EQ(!heard.empty() && heard.back() == "QUIT", c.quitSent);
}

// The name generator turns each row name into the test name; row names hold only letters and
// digits, as test names require.
INSTANTIATE_TEST_SUITE_P(Table, SMTPFakeServer, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// No FakeServer listens on this port, so the connect is refused; the log ends at the connect error
// with no Connected or Disconnected line and no mail requested.
TEST(SMTPFake, RefusedConnectionIsReportedAndNothingElse) {
    int port = FreePort();
    SessionLog log;
    // The session is built on a port where nothing listens.
    LoggingSMTP* s = new LoggingSMTP(log, {mail1}, port);
    s->SMTPProcedure();
    int asked = s->requests;
    delete s;
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H,
                                                   "error:サーバーソケットに接続失敗"}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
}

// The reserved .invalid domain never resolves, so the name lookup fails.
TEST(SMTPFake, UnknownHostIsReported) {
    SessionLog log;
    // The constructor's port is 25 and SetServer then replaces the host; only Connect is called,
    // not the whole procedure.
    LoggingSMTP* s = new LoggingSMTP(log, {mail1}, 25);
    ASSERT_TRUE(s->SetServer("no-such-host.invalid", 25, nullptr, nullptr));
    EXPECT_FALSE(s->Connect());
    delete s;
    // The lookup failure is the only log line; no Host Resolved or Connecting line comes before
    // it.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"error:ホスト no-such-host.invalid が見つかりません"}));
}

TEST(SMTPFake, SetServerRefusesAnInvalidHost) {
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {}, 25);
    // Drops whatever the constructor logged, so only the two refusals are compared.
    log.lines.clear();
    // An empty host and one with a comma are both refused; each error line ends with the host as
    // given, empty for the first.
    EXPECT_FALSE(s->SetServer("", 25, nullptr, nullptr));
    EXPECT_FALSE(s->SetServer("mail,example.com", 25, nullptr, nullptr));
    delete s;
    EXPECT_EQ(log.lines, (std::vector<std::string>{"error:SMTPホスト名が正しくありません:",
                                                   "error:SMTPホスト名が正しくありません:mail,example.com"}));
}

// Each header or body item may hold LF, CR or CRLF; every form becomes CRLF and every resulting
// line that starts with a dot gets one more.
TEST(SMTPFake, DotsAreDoubledAtTheStartOfEveryLineOfAnItem) {
    FakeServer server(Join({Greeting(), Accept(), Quit()}));
    SessionLog log;
    // The header and body items hold dots at line starts and every line-break form, including a
    // bare CR, a bare LF and an empty item.
    TestMail m{"from@example.com", "one@example.com", {"Subject: dots", "X-Folded: a\r\n.b"},
               {".", "..x", "line\r\n.\r\nnext", "end\n.bare\r.cr", "", "\r\r\n.z", "\n\r.w\r\n", "a.b"}};
    LoggingSMTP* s = new LoggingSMTP(log, {m}, server.port());
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    // Traced: ".." becomes "...x"'s neighbour "..", "end\n.bare\r.cr" becomes
    // "end\r\n..bare\r\n..cr\r\n", "\r\r\n.z" gives two empty lines then "..z", "\n\r.w\r\n" gives
    // two empty lines, "..w" and a trailing empty line; "a.b" is untouched since its dot is not at
    // a line start. A blank line separates header and body, and a lone "." ends the data.
    const std::string data = "DATA\r\nSubject: dots\r\nX-Folded: a\r\n..b\r\n\r\n..\r\n...x\r\nline\r\n..\r\nnext\r\n"
                             "end\r\n..bare\r\n..cr\r\n\r\n\r\n\r\n..z\r\n\r\n\r\n..w\r\n\r\na.b\r\n.\r\nQUIT\r\n";
    std::string received = server.Received();
    // The message is compared from DATA on, so the greeting and envelope need not be spelled out.
    ASSERT_NE(received.find("DATA\r\n"), std::string::npos);
    EXPECT_EQ(received.substr(received.find("DATA\r\n")), data);
    EXPECT_EQ(log.lines.back(), "[complete]");
}

// Runs once per mechanism; in each run the server closes the connection after the last credential
// instead of answering it, so the session ends right there.
TEST(SMTPFake, CredentialsNeverReachTheHooks) {
    for (int mechanism : {0, 1}) {
        std::vector<F::Step> script = {F::Say("220 fake\r\n"), F::Hear(),
                                       F::Say("250-fake\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n"), F::Hear(),
                                       F::Say("334 \r\n"), F::Hear()};
        // LOGIN sends user and password in two lines, so the server prompts a second time; PLAIN
        // sends both in one token after the first prompt.
        if (mechanism == 1) script.insert(script.end(), {F::Say("334 UGFzc3dvcmQ6\r\n"), F::Hear()});
        script.push_back(F::Close());
        FakeServer server(script);
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log, {mail1}, server.port());
        s->wantAuth = true;
        s->mechanism = mechanism;
        s->user = "someone";
        s->password = "pa55word";
        s->SMTPProcedure();
        delete s;
        ASSERT_TRUE(server.WaitClosed(2000));
        // The server got the real encoded credentials, while log.sent shows each credential line
        // as eight asterisks.
        std::vector<std::string> heard = server.Heard();
        // What went out, and what the hooks were shown of it.
        if (mechanism == 0) {
            EXPECT_EQ(heard[1], "AUTH PLAIN");
            EXPECT_EQ(heard[2], "c29tZW9uZQBzb21lb25lAHBhNTV3b3Jk");  // someone NUL someone NUL pa55word
            EXPECT_EQ(log.sent, (std::vector<std::string>{"EHLO 127.0.0.1", "AUTH PLAIN", "********"}));
        } else {
            EXPECT_EQ(heard[1], "AUTH LOGIN");
            EXPECT_EQ(heard[2], "c29tZW9uZQ==");
            EXPECT_EQ(heard[3], "cGE1NXdvcmQ=");
            EXPECT_EQ(log.sent, (std::vector<std::string>{"EHLO 127.0.0.1", "AUTH LOGIN", "********", "********"}));
        }
        std::string all = log.All();
        // Fragments of the encoded tokens sent above and the raw password must appear nowhere in
        // the whole log, not only in the sent lines.
        for (const char* secret : {"c29tZW9u", "cGE1NXdvcmQ", "pa55word", "AHBhNTV3b3Jk"})
            EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    }
}

// Five bad envelopes are fed first, then mail2; each bad one must be refused before anything of it
// reaches the server.
TEST(SMTPFake, EnvelopeAddressWithALineBreakOrAngleBracketIsRefusedWithNothingSent) {
    struct Bad {
        std::string from, to, error;
    };
    // The error text ends with the address as given, each CR or LF shown as a space: the CRLF in
    // the first row becomes two spaces.
    const std::string rcptError = "error:宛先のメールアドレスに使用できない文字(改行、<、>)が含まれています:";
    const std::string fromError = "error:差出人のメールアドレスに使用できない文字(改行、<、>)が含まれています:";
    const std::vector<Bad> bad = {
        {"from@example.com", "one@example.com\r\nRCPT TO:<evil@example.com>",
         rcptError + "one@example.com  RCPT TO:<evil@example.com>"},
        {"from@example.com", "two@example.com\nDATA", rcptError + "two@example.com DATA"},
        {"from@example.com\rRSET", "three@example.com", fromError + "from@example.com RSET"},
        {"from@example.com>", "four@example.com", fromError + "from@example.com>"},
        {"from@example.com", "<five@example.com", rcptError + "<five@example.com"},
    };
    std::vector<TestMail> mails;
    // Every bad mail gets the same one-line header and body, so only its envelope can cause the
    // refusal.
    for (const Bad& b : bad) mails.push_back({b.from, b.to, {"Subject: x"}, {"x"}});
    mails.push_back(mail2);
    FakeServer server(Join({Greeting(), Accept(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, mails, server.port());
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    // Only the good mail went out, and no RSET for the refused ones.
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"EHLO 127.0.0.1", "MAIL FROM: <from@example.com>",
                                                        "RCPT TO: <two@example.com>", "DATA", "Subject: 2", "",
                                                        "body 2", ".", "QUIT"}));
    for (const Bad& b : bad)
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), b.error), log.lines.end()) << b.error;
    EXPECT_EQ(log.lines.back(), "[complete]");
    int failures = 0;
    // rfind(prefix, 0) == 0 is a starts-with test; five failures, one per bad envelope.
    for (const std::string& l : log.lines) failures += l.rfind("Failure:", 0) == 0;
    EXPECT_EQ(failures, 5);
    // Plain addresses with dots, a hyphen and a plus must pass the check; the list includes the
    // empty address as well.
    for (const char* address : {"a@example.com", "", "a.b-c+d@example.co.jp"})
        EXPECT_TRUE(TSMTP::IsSafeAddress(address)) << address;
}

namespace {

// Stands in for the clock while it lives: every Sleep is recorded and
// returns at once.
class RecordedSleeps {
public:
    // SetSleepSource installs the lambda in place of real sleeping; each sleep's length is
    // appended to sleeps, and the optional callback gets the count of sleeps so far, starting at
    // 1. The lambda holds this, so the object must stay where it is while installed.
    explicit RecordedSleeps(std::function<void(int)> onSleep = nullptr) : onSleep_(std::move(onSleep)) {
        SetSleepSource([this](unsigned ms) {
            sleeps.push_back(static_cast<int>(ms));
            if (onSleep_) onSleep_(static_cast<int>(sleeps.size()));
        });
    }
    // Clears the installed sleep source when the object goes away, so later tests sleep for real
    // again.
    ~RecordedSleeps() { SetSleepSource(nullptr); }
    std::vector<int> sleeps;

private:
    std::function<void(int)> onSleep_;
};

// The status text shown during the pause, with the remaining seconds put in as given.
std::string Waiting(const char* seconds) {
    return std::string("次の送信まで待機しています。（次の送信まで、あと") + seconds + "秒)";
}

}  // namespace

TEST(SMTPFake, PauseCountsDownOnTheLayersClockInTenthsOfASecondWithoutSleeping) {
    // Two accepted mails, so the pause runs twice.
    FakeServer server(Join({Greeting(), Accept(), Accept(), Quit()}));
    SessionLog log;
    RecordedSleeps clock;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
    // Wait 3000 ms in steps of 100 ms is 30 steps per mail; two mails make 60 sleeps.
    s->Wait = 3000;
    auto start = std::chrono::steady_clock::now();
    s->SMTPProcedure();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    delete s;
    // 30 steps of 100 ms before each mail, the first included.
    EXPECT_EQ(clock.sleeps, std::vector<int>(60, 100));
    // 31 statuses per mail: 30 countdown lines (2.9 down to 0.0, shown after each step) then one
    // empty status that clears it; two mails give 62.
    ASSERT_EQ(log.statuses.size(), 62u);
    EXPECT_EQ(log.statuses[0], Waiting("2.9"));
    EXPECT_EQ(log.statuses[1], Waiting("2.8"));
    EXPECT_EQ(log.statuses[29], Waiting("0.0"));
    EXPECT_EQ(log.statuses[30], "");
    EXPECT_EQ(log.statuses[31], Waiting("2.9"));
    EXPECT_EQ(log.statuses[61], "");
    EXPECT_EQ(log.lines.back(), "[complete]");
    // Sixty real 100 ms sleeps would take six seconds; under two shows that nothing actually
    // slept.
    EXPECT_LT(ms, 2000);
}

TEST(SMTPFake, PauseOfAnOddLengthNeverShowsANegativeTime) {
    FakeServer server(Join({Greeting(), Accept(), Quit()}));
    SessionLog log;
    RecordedSleeps clock;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1}, server.port());
    // Three 100 ms steps cover 250 ms; the third overshoots by 50 ms and is shown as 0.0.
    s->Wait = 250;
    s->SMTPProcedure();
    delete s;
    // 150, 50 and -50 ms left, shown with one decimal as "%1.1f" does.
    EXPECT_EQ(log.statuses, (std::vector<std::string>{Waiting("0.1"), Waiting("0.1"), Waiting("0.0"), ""}));
}

TEST(SMTPFake, TerminateDuringThePauseCancelsBeforeTheNextStep) {
    // The script has no mail in it: after EHLO the next command the server expects is QUIT.
    FakeServer server(Join({Greeting(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1}, server.port());
    // Stops the session from inside the fifth sleep; s is captured by value and is still alive
    // then, since the callback only runs during SMTPProcedure.
    RecordedSleeps clock([s](int steps) {
        if (steps == 5) s->Terminate();
    });
    s->Wait = 3000;
    s->SMTPProcedure();
    delete s;
    // No sleep after the one in which Terminate was called.
    EXPECT_EQ(clock.sleeps.size(), 5u);
    // Five countdown lines (2.9 to 2.5) and the clearing status.
    ASSERT_EQ(log.statuses.size(), 6u);
    EXPECT_EQ(log.statuses[4], Waiting("2.5"));
    EXPECT_EQ(log.statuses[5], "");
    // A stop logs [cancel] and no mail result; the connection is still open here, so the heard
    // commands end with QUIT.
    EXPECT_EQ(log.lines, Opened({"[cancel]", "Disconnected:" + H}));
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"EHLO 127.0.0.1", "QUIT"}));
}

// A stop during the wait after the server closed the idle connection: the
// session ends as for any stop, with no error of the server's end and no
// QUIT to a server that is gone.
TEST(SMTPFake, TerminateDuringThePauseAfterTheServerClosedTheConnectionIsNoError) {
    // After the first mail the server closes the connection and never takes another.
    FakeServer server(Join({Greeting(), Accept(), {F::Close()}}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
    bool seenClosed = false;
    RecordedSleeps clock([&](int steps) {
        // In the wait before the second mail (30 steps before each).
        if (steps == 35) {
            // Waits until the server has closed and the client sees the close, so Terminate surely
            // comes after it.
            seenClosed = server.WaitClosed(20000) && s->PeerClosed(20000);
            s->Terminate();
        }
    });
    s->Wait = 3000;
    s->SMTPProcedure();
    delete s;
    EXPECT_TRUE(seenClosed);
    // Only the first mail's success, then the stop; no error line for the closed connection.
    EXPECT_EQ(log.lines, Opened({"Success:(1)one@example.com", "[cancel]", "Disconnected:" + H}));
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"EHLO 127.0.0.1", "MAIL FROM: <from@example.com>",
                                                        "RCPT TO: <one@example.com>", "DATA", "Subject: 1", "",
                                                        "body 1", "."}));
}

// A server whose idle time-out is shorter than the wait before a mail:
// it closes the connection during the wait, or answers the first command
// after it with 421. The session connects anew once for that wait and
// sends the mail, with no failure for it; a second refusal on the new
// connection is the mail's failure, and the session ends as before.
TEST(SMTPFake, AConnectionTheServerClosedDuringTheWaitIsMadeAnewOncePerWait) {
    // One case per way the server ends the idle connection and what follows on the new one.
    struct ReopenCase {
        const char* name;
        std::vector<F::Step> script;
        std::vector<TestMail> mails;
        int closedAtSleep;  // the sleep step that waits for the server's close (0: none)
        std::vector<std::string> log;
        std::vector<std::string> heard;
    };
    // The server reads the command sent after the wait, answers 421, closes, then takes a new
    // connection.
    const std::vector<F::Step> idle421 = {F::Hear(), F::Say("421 4.4.2 Idle time-out\r\n"), F::Close(), F::Accept()};
    // The server closes during the wait and takes a new connection.
    const std::vector<F::Step> closed = {F::Close(), F::Accept()};
    // Lines of a reconnect that succeeds: a marker, then the three connect lines again.
    const std::vector<std::string> again = {"[reconnect]", "Host Resolved:" + H, "Connecting..." + H,
                                            "Connected:" + H};
    // Lines of a reconnect whose greeting is refused: it ends with Connection Failed instead of
    // Connected.
    const std::vector<std::string> refusedAgain = {"[reconnect]", "Host Resolved:" + H, "Connecting..." + H,
                                                   "Connection Failed:" + H};
    // Concatenates expected string lists, as Join does for scripts.
    auto lines = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<std::string> ehlo = {"EHLO 127.0.0.1"};
    const std::vector<std::string> one = {"MAIL FROM: <from@example.com>", "RCPT TO: <one@example.com>", "DATA",
                                          "Subject: 1", "", "body 1", "."};
    const std::vector<std::string> two = {"MAIL FROM: <from@example.com>", "RCPT TO: <two@example.com>", "DATA",
                                          "Subject: 2", "", "body 2", "."};
    // The one MAIL FROM that meets the 421 on the old connection before the reconnect.
    const std::vector<std::string> from2 = {"MAIL FROM: <from@example.com>"};
    const std::vector<std::string> quit = {"QUIT"};
    // With Wait 300 there are 3 steps per mail, so closedAtSleep 4 is the first step before the
    // second mail and 1 the first before the first mail; the 421 rows use 0, since the close is
    // only found when the next command is answered.
    const std::vector<ReopenCase> cases = {
        {"ClosedInTheWaitBeforeTheSecondMail", Join({Greeting(), Accept(), closed, Greeting(), Accept(), Quit()}),
         {mail1, mail2}, 4,
         lines({opened, {"Success:(1)one@example.com"}, again,
                {"Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}}),
         lines({ehlo, one, ehlo, two, quit})},
        {"ClosedInTheWaitBeforeTheFirstMail", Join({Greeting(), closed, Greeting(), Accept(), Quit()}), {mail1}, 1,
         lines({opened, again, {"Success:(1)one@example.com", "Disconnected:" + H, "[complete]"}}),
         lines({ehlo, ehlo, one, quit})},
        {"Refused421AfterTheWait", Join({Greeting(), Accept(), idle421, Greeting(), Accept(), Quit()}),
         {mail1, mail2}, 0,
         lines({opened, {"Success:(1)one@example.com", "recv:421 4.4.2 Idle time-out"}, again,
                {"Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}}),
         lines({ehlo, one, from2, ehlo, two, quit})},
        {"Refused421AgainOnTheNewConnection",
         Join({Greeting(), Accept(), idle421, Greeting(), {F::Hear(), F::Say("421 4.3.2 shutting down\r\n")}}),
         {mail1, mail2}, 0,
         lines({opened, {"Success:(1)one@example.com", "recv:421 4.4.2 Idle time-out"}, again,
                {"recv:421 4.3.2 shutting down",
                 "Failure:(2)two@example.com -Error:MAIL FROM:421 4.3.2 shutting down", "Disconnected:" + H}}),
         lines({ehlo, one, from2, ehlo, from2})},
        // The new connection refused at its greeting: the mail's failure
        // quotes it, never a MAIL FROM that was not sent.
        {"ClosedInTheWaitThenTheGreetingRefused",
         Join({Greeting(), Accept(), closed, {F::Say("554 5.3.2 No SMTP service here\r\n")}}), {mail1, mail2}, 4,
         lines({opened, {"Success:(1)one@example.com"}, refusedAgain,
                {"Failure:(2)two@example.com -Error:Reconnect:554 5.3.2 No SMTP service here", "Disconnected:" + H}}),
         lines({ehlo, one})},
        {"Refused421AfterTheWaitThenTheGreetingRefused",
         Join({Greeting(), Accept(), idle421, {F::Say("554 5.3.2 No SMTP service here\r\n")}}), {mail1, mail2}, 0,
         lines({opened, {"Success:(1)one@example.com", "recv:421 4.4.2 Idle time-out"}, refusedAgain,
                {"Failure:(2)two@example.com -Error:Reconnect:554 5.3.2 No SMTP service here", "Disconnected:" + H}}),
         lines({ehlo, one, from2})},
        // The new connection's EHLO refused: that reply is quoted.
        {"ClosedInTheWaitThenEhloRefused",
         Join({Greeting(), Accept(), closed, {F::Say("220 fake\r\n"), F::Hear(), F::Say("550 5.7.1 go away\r\n")}}),
         {mail1, mail2}, 4,
         lines({opened, {"Success:(1)one@example.com"}, again,
                {"recv:550 5.7.1 go away", "Failure:(2)two@example.com -Error:Reconnect:550 5.7.1 go away",
                 "Disconnected:" + H}}),
         lines({ehlo, one, ehlo})},
        {"ClosedInTheWaitThenRefused421",
         Join({Greeting(), Accept(), closed, Greeting(), {F::Hear(), F::Say("421 4.3.2 shutting down\r\n")}}),
         {mail1, mail2}, 4,
         lines({opened, {"Success:(1)one@example.com"}, again,
                {"recv:421 4.3.2 shutting down",
                 "Failure:(2)two@example.com -Error:MAIL FROM:421 4.3.2 shutting down", "Disconnected:" + H}}),
         lines({ehlo, one, ehlo, from2})},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.script);
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log, c.mails, server.port());
        // Rows with no close to wait for start as seen.
        bool seenClosed = c.closedAtSleep == 0;
        RecordedSleeps clock([&](int steps) {
            // The server's idle time-out passes in this step of the wait.
            if (steps == c.closedAtSleep) seenClosed = server.WaitClosed(20000) && s->PeerClosed(20000);
        });
        // Three sleep steps before each mail, which the closedAtSleep values count on.
        s->Wait = 300;
        s->SMTPProcedure();
        delete s;
        EXPECT_TRUE(seenClosed);
        // No Failure line for a mail whose reconnect succeeded; a second refusal on the new
        // connection is that mail's failure and ends the session.
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
        // Waits long for the final close, since the server may still be on its second connection.
        ASSERT_TRUE(server.WaitClosed(20000));
        EXPECT_EQ(server.Heard(), c.heard);
    }
}

// Mails made apart from their envelope (OnComposeMail): the session asks
// for a mail's lines once its MAIL FROM is out and before the reply is
// read; nothing of a mail whose MAIL FROM or RCPT TO was refused, or that
// could not be made, goes out or reaches the next mail.
TEST(SMTPFake, MailIsMadeWhileTheServerReadsMailFrom) {
    // One case per way mail 1 goes; mail 2 is always accepted unless the session ended.
    struct MadeCase {
        const char* name;
        std::vector<F::Step> script;
        std::vector<bool> makeable;
        std::vector<std::string> log;
        std::vector<std::string> heard;
        // "250 queued" when mail 1 was sent, "250 flushed" when it ended with RSET.
        std::string beforeSecond;  // the last reply read when mail 2 is made
    };
    // Refuses MAIL FROM outright.
    const std::vector<F::Step> refuseFrom = {F::Hear(), F::Say("550 5.7.1 not you\r\n")};
    const std::vector<F::Step> takeFrom = {F::Hear(), F::Say("250 ok\r\n")};
    // Answers the RSET that follows a refused or unmade mail.
    const std::vector<F::Step> rset = {F::Hear(), F::Say("250 flushed\r\n")};
    const std::vector<std::string> data2 = {"DATA", "Subject: 2", "", "body 2", ".", "QUIT"};
    // Builds the expected heard list: EHLO, the commands of mail 1 as given, then all of mail 2
    // and QUIT.
    auto heard = [&data2](std::initializer_list<std::string> first) {
        std::vector<std::string> v = {"EHLO 127.0.0.1"};
        v.insert(v.end(), first.begin(), first.end());
        v.insert(v.end(), {"MAIL FROM: <from@example.com>", "RCPT TO: <two@example.com>"});
        v.insert(v.end(), data2.begin(), data2.end());
        return v;
    };
    const std::vector<MadeCase> cases = {
        {"BothAccepted", Join({Greeting(), Accept(), Accept(), Quit()}), {true, true},
         Opened({"Success:(1)one@example.com", "Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}),
         heard({"MAIL FROM: <from@example.com>", "RCPT TO: <one@example.com>", "DATA", "Subject: 1", "", "body 1",
                "."}),
         "250 queued"},
        {"RefusedMailFrom", Join({Greeting(), refuseFrom, rset, Accept(), Quit()}), {true, true},
         Opened({"recv:550 5.7.1 not you", "Failure:(1)one@example.com -Error:MAIL FROM:550 5.7.1 not you",
                 "Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}),
         heard({"MAIL FROM: <from@example.com>", "RSET"}), "250 flushed"},
        // Its text is made while MAIL FROM is read, and never goes out.
        {"RefusedRcptTo",
         Join({Greeting(), takeFrom, {F::Hear(), F::Say("550 5.1.1 no such user\r\n")}, rset, Accept(), Quit()}),
         {true, true},
         Opened({"recv:550 5.1.1 no such user", "Failure:(1)one@example.com -Error:MAIL TO:550 5.1.1 no such user",
                 "Success:(2)two@example.com", "Disconnected:" + H, "[complete]"}),
         heard({"MAIL FROM: <from@example.com>", "RCPT TO: <one@example.com>", "RSET"}), "250 flushed"},
        {"MailThatCannotBeMade", Join({Greeting(), takeFrom, rset, Accept(), Quit()}), {false, true},
         Opened({"Failure:(1)one@example.com -Error:DATA:", "Success:(2)two@example.com", "Disconnected:" + H,
                 "[complete]"}),
         heard({"MAIL FROM: <from@example.com>", "RSET"}), "250 flushed"},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.script);
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
        // The envelope from the test's list; the lines wait for the session.
        TStringList header, body;
        // Keeps the default supplier, which reads the test's mail list, and wraps it so header and
        // body land in local lists instead of the session's.
        const TGetNextMailEvent envelope = s->OnGetNextMail;
        s->OnGetNextMail = [&](char* f, char* t, TStringList* h, TStringList* b) {
            header.Clear();
            body.Clear();
            const bool more = envelope(f, t, &header, &body);
            // The session's own lists must stay empty here, so the mail text can only come from
            // OnComposeMail.
            EXPECT_EQ(h->Count + b->Count, 0);
            return more;
        };
        std::vector<std::string> sentBefore, repliesBefore;
        size_t made = 0;
        // Records the last command sent and the last reply read at the moment the mail is made.
        s->OnComposeMail = [&](TStringList* h, TStringList* b) {
            sentBefore.push_back(log.sent.empty() ? "" : log.sent.back());
            repliesBefore.push_back(log.received.empty() ? "" : log.received.back());
            // Returning false means this mail cannot be made; that row expects a DATA failure with
            // empty text and RSET instead of RCPT TO.
            if (!c.makeable[made++]) return false;
            h->Assign(&header);
            b->Assign(&body);
            return true;
        };
        s->SMTPProcedure();
        delete s;
        ASSERT_TRUE(server.WaitClosed(2000));
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(server.Heard(), c.heard);
        // Both mails are made even when MAIL FROM is refused, since making happens before its
        // reply is read.
        ASSERT_EQ(made, 2u);
        // Made after its MAIL FROM went out, before that command's reply
        // was read.
        EXPECT_EQ(sentBefore, (std::vector<std::string>(2, "MAIL FROM: <from@example.com>")));
        // "250 HELP", the last EHLO line, shows mail 1's MAIL FROM reply was still unread when it
        // was made.
        EXPECT_EQ(repliesBefore, (std::vector<std::string>{"250 HELP", c.beforeSecond}));
    }
}

namespace {

// Exact wire bytes of a pipelined envelope and of a message: header, blank line, body, terminating
// dot.
const std::string kGroup1 = "MAIL FROM: <from@example.com>\r\nRCPT TO: <one@example.com>\r\nDATA\r\n";
const std::string kMessage1 = "Subject: 1\r\n\r\nbody 1\r\n.\r\n";
const std::string kGroup2 = "MAIL FROM: <from@example.com>\r\nRCPT TO: <two@example.com>\r\nDATA\r\n";
const std::string kMessage2 = "Subject: 2\r\n\r\nbody 2\r\n.\r\n";

// Same banner as Greeting, but the EHLO reply offers PIPELINING, which switches the client to
// sending the envelope in one go.
std::vector<F::Step> PipeliningGreeting() {
    return {F::Say("220 fake ESMTP\r\n"), F::Hear(), F::Say("250-fake\r\n250-PIPELINING\r\n250 HELP\r\n")};
}

// The three commands of a mail heard before any reply, then the replies.
std::vector<F::Step> Group(const std::string& replies) { return {F::Hear(), F::Hear(), F::Hear(), F::Say(replies)}; }

// A pipelined envelope answered in one piece, then the message and its acceptance.
std::vector<F::Step> AcceptGroup() {
    return Join({Group("250 ok\r\n250 ok\r\n354 go\r\n"), {F::HearData(), F::Say("250 queued\r\n")}});
}

}  // namespace

// A server that offers PIPELINING gets MAIL FROM, RCPT TO and DATA in one
// go and its three replies are read in order, whatever the first ones
// said. A refusal is the mail's failure as without pipelining, then RSET;
// nothing of the message goes to a server that refused its recipient,
// even when it answered DATA with 354: the data ends at once.
TEST(SMTPFake, PipelinedEnvelopeReadsEveryReplyAndSendsNoContentAfterARefusal) {
    struct PipeCase {
        const char* name;
        std::vector<F::Step> firstMail;
        std::vector<std::string> log;      // between "Connected" and mail 2's success
        std::string bytes;                 // what mail 1 put on the wire
        bool secondMail;                   // the session went on to mail 2
    };
    // Answers the RSET sent after a refused mail.
    const std::vector<F::Step> rset = {F::Hear(), F::Say("250 flushed\r\n")};
    const std::vector<PipeCase> cases = {
        {"Accepted", AcceptGroup(), {"Success:(1)one@example.com"}, kGroup1 + kMessage1, true},
        {"RefusedMailFrom",
         Join({Group("550 5.7.1 not you\r\n503 5.5.1 sender first\r\n503 5.5.1 no valid recipients\r\n"), rset}),
         {"recv:550 5.7.1 not you", "recv:503 5.5.1 sender first", "recv:503 5.5.1 no valid recipients",
          "Failure:(1)one@example.com -Error:MAIL FROM:550 5.7.1 not you"},
         kGroup1 + "RSET\r\n", true},
        {"RefusedRcptThenDataRefused",
         Join({Group("250 ok\r\n550 5.1.1 no such user\r\n554 5.5.1 no valid recipients\r\n"), rset}),
         {"recv:550 5.1.1 no such user", "recv:554 5.5.1 no valid recipients",
          "Failure:(1)one@example.com -Error:MAIL TO:550 5.1.1 no such user"},
         kGroup1 + "RSET\r\n", true},
        {"RefusedRcptThenData354EndsTheDataAtOnce",
         Join({Group("250 ok\r\n550 5.1.1 no such user\r\n354 go\r\n"),
               {F::Hear(), F::Say("554 5.5.1 no valid recipients\r\n")}, rset}),
         {"recv:550 5.1.1 no such user", "recv:554 5.5.1 no valid recipients",
          "Failure:(1)one@example.com -Error:MAIL TO:550 5.1.1 no such user"},
         kGroup1 + ".\r\nRSET\r\n", true},
        {"RefusedData",
         Join({Group("250 ok\r\n250 ok\r\n451 4.3.0 try later\r\n"), rset}),
         // RSET is judged in the state of the refused DATA, as without
         // pipelining.
         {"recv:451 4.3.0 try later", "Failure:(1)one@example.com -Error:DATA:451 4.3.0 try later",
          "recv:250 flushed"},
         kGroup1 + "RSET\r\n", true},
        {"Reply421StopsReadingAndEndsTheSession",
         Group("421 4.3.2 shutting down\r\n"),
         {"recv:421 4.3.2 shutting down", "Failure:(1)one@example.com -Error:MAIL FROM:421 4.3.2 shutting down",
          "Disconnected:" + H},
         kGroup1, false},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<F::Step> script = Join({PipeliningGreeting(), c.firstMail});
        // Rows where the session goes on get mail 2 and QUIT appended to the script.
        if (c.secondMail) script = Join({script, AcceptGroup(), Quit()});
        FakeServer server(script);
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
        s->Timeout = kShortTimeoutMs;
        s->SMTPProcedure();
        delete s;
        ASSERT_TRUE(server.WaitClosed(2000));
        std::vector<std::string> expected = opened;
        expected.insert(expected.end(), c.log.begin(), c.log.end());
        if (c.secondMail)
            expected.insert(expected.end(), {"Success:(2)two@example.com", "Disconnected:" + H, "[complete]"});
        EXPECT_EQ(log.lines, expected);
        // Byte for byte: nothing of mail 1's message after a refusal.
        std::string wire = "EHLO 127.0.0.1\r\n" + c.bytes;
        if (c.secondMail) wire += kGroup2 + kMessage2 + "QUIT\r\n";
        // Compared byte for byte, so any message text after a refusal shows up as a mismatch.
        EXPECT_EQ(server.Received(), wire);
    }
}

// The hooks see every command and every reply line of a pipelined mail,
// each command as it goes out and each reply as it is read.
TEST(SMTPFake, PipelinedMailReportsEachCommandAndEachReply) {
    FakeServer server(Join({PipeliningGreeting(), AcceptGroup(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1}, server.port());
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    // "<" marks a reply line read and ">" a command sent; the three commands before their three
    // replies show the group went out in one go. Header and body lines are not listed, only the
    // final dot.
    EXPECT_EQ(log.dialogue,
              (std::vector<std::string>{"< 220 fake ESMTP", "> EHLO 127.0.0.1", "< 250-fake", "< 250-PIPELINING",
                                        "< 250 HELP",
                                        "> MAIL FROM: <from@example.com>", "> RCPT TO: <one@example.com>", "> DATA",
                                        "< 250 ok", "< 250 ok", "< 354 go", "> .", "< 250 queued", "> QUIT",
                                        "< 221 bye"}));
}

// Without PIPELINING in the EHLO reply every command waits for its reply:
// whenever the server speaks it has read all the client sent.
TEST(SMTPFake, ServerWithoutPipeliningGetsOneCommandPerReply) {
    // No PIPELINING offered, two mails.
    FakeServer server(Join({Greeting(), Accept(), Accept(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(log.lines.back(), "[complete]");
    // UnreadAtSay holds, for each Say, how much of what the client sent the server had not yet
    // read; every entry must be 0.
    const std::vector<size_t> unread = server.UnreadAtSay();
    EXPECT_EQ(unread, std::vector<size_t>(unread.size(), 0u));
    // 11 Says: banner, EHLO reply, four replies per mail for two mails, and the QUIT reply.
    EXPECT_EQ(unread.size(), 11u);
    EXPECT_EQ(log.dialogue,
              (std::vector<std::string>{"< 220 fake ESMTP", "> EHLO 127.0.0.1", "< 250-fake", "< 250 HELP",
                                        "> MAIL FROM: <from@example.com>", "< 250 ok", "> RCPT TO: <one@example.com>",
                                        "< 250 ok", "> DATA", "< 354 go", "> .", "< 250 queued",
                                        "> MAIL FROM: <from@example.com>", "< 250 ok", "> RCPT TO: <two@example.com>",
                                        "< 250 ok", "> DATA", "< 354 go", "> .", "< 250 queued", "> QUIT",
                                        "< 221 bye"}));
    EXPECT_EQ(server.Received(), "EHLO 127.0.0.1\r\n" + kGroup1 + kMessage1 + kGroup2 + kMessage2 + "QUIT\r\n");
}

// Mails made apart from their envelope, to a server that offers
// PIPELINING: each is made before anything of it goes out (once DATA is
// out only the mail may follow), and one that cannot be made sends no
// command of its own.
TEST(SMTPFake, PipelinedMailIsMadeBeforeItsCommandsGoOut) {
    // The script expects RSET before the one pipelined group it accepts.
    FakeServer server(Join({PipeliningGreeting(), {F::Hear(), F::Say("250 flushed\r\n")}, AcceptGroup(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
    TStringList header, body;
    const TGetNextMailEvent envelope = s->OnGetNextMail;
    s->OnGetNextMail = [&](char* f, char* t, TStringList*, TStringList*) {
        header.Clear();
        body.Clear();
        return envelope(f, t, &header, &body);
    };
    std::vector<std::string> sentBefore;
    s->OnComposeMail = [&](TStringList* h, TStringList* b) {
        sentBefore.push_back(log.sent.empty() ? "" : log.sent.back());
        // The first mail cannot be made; the second is made from the envelope's lists.
        if (sentBefore.size() == 1) return false;
        h->Assign(&header);
        b->Assign(&body);
        return true;
    };
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    // Mail 1 was made right after EHLO, before any of its commands; mail 2 after the RSET that
    // followed it.
    EXPECT_EQ(sentBefore, (std::vector<std::string>{"EHLO 127.0.0.1", "RSET"}));
    EXPECT_EQ(log.lines, Opened({"Failure:(1)one@example.com -Error:DATA:", "Success:(2)two@example.com",
                                 "Disconnected:" + H, "[complete]"}));
    // Nothing of mail 1 went out, neither its envelope nor its message; mail 2 went as a full
    // group.
    EXPECT_EQ(server.Received(), "EHLO 127.0.0.1\r\nRSET\r\n" + kGroup2 + kMessage2 + "QUIT\r\n");
}

// A reply that comes before its command went out would be read as that
// command's answer, and every later reply as the answer to the command
// before it: a "250" sent with the "354" would pass for the acceptance of
// the message. Whatever of the server's waits unread when a command or the
// message is written (beyond the replies of a pipelined group) ends the
// session as a protocol error: no mail counts as sent on it, and nothing
// more goes out. Replies of one group sent in one piece are no such thing.
TEST(SMTPFake, AReplyBeforeItsCommandEndsTheSessionAndCountsNoMail) {
    // The client's own error text for a reply that came unasked, with the log's "error:" prefix.
    const std::string error = "error:" + std::string(TWinsock::UnaskedReplyError);
    struct EarlyCase {
        const char* name;
        bool pipelining;
        // The script continues after the greeting; rejectData stays ready for data that never
        // comes.
        std::vector<F::Step> script;  // after the greeting
        std::vector<std::string> log;  // after "Connected"
        std::string bytes;             // what went out after EHLO
    };
    const std::vector<F::Step> rejectData = {F::HearData(), F::Say("554 5.7.1 rejected\r\n")};
    const std::vector<EarlyCase> cases = {
        {"A250WithThe354", false,
         Join({{F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(),
                F::Say("354 go\r\n250 ok\r\n")},
               rejectData}),
         {error + ":250 ok", "Failure:(1)one@example.com -Error:Message Period:" + error.substr(6) + ":250 ok",
          "Disconnected:" + H},
         kGroup1},
        {"TwoRepliesToMailFrom", false,
         {F::Hear(), F::Say("250 ok\r\n250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n")},
         {error + ":250 ok", "send:RCPT TO: <one@example.com>",
          "Failure:(1)one@example.com -Error:MAIL TO:" + error.substr(6) + ":250 ok", "Disconnected:" + H},
         "MAIL FROM: <from@example.com>\r\n"},
        {"AReplyAfterTheEndOfDataAnswersTheNextMail", false,
         {F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"),
          F::HearData(), F::Say("250 queued\r\n250 ok\r\n")},
         {"Success:(1)one@example.com", error + ":250 ok", "send:MAIL FROM: <from@example.com>",
          "Failure:(2)two@example.com -Error:MAIL FROM:" + error.substr(6) + ":250 ok", "Disconnected:" + H},
         kGroup1 + kMessage1},
        {"PipelinedA250WithThe354", true, Join({Group("250 ok\r\n250 ok\r\n354 go\r\n250 ok\r\n"), rejectData}),
         {error + ":250 ok", "Failure:(1)one@example.com -Error:Message Period:" + error.substr(6) + ":250 ok",
          "Disconnected:" + H},
         kGroup1},
        {"PipelinedTwoRepliesToTheEndOfData", true,
         Join({Group("250 ok\r\n250 ok\r\n354 go\r\n"), {F::HearData(), F::Say("250 queued\r\n250 again\r\n")}}),
         {"Success:(1)one@example.com", error + ":250 again", "send:MAIL FROM: <from@example.com>",
          "send:RCPT TO: <two@example.com>", "send:DATA",
          "Failure:(2)two@example.com -Error:MAIL FROM:" + error.substr(6) + ":250 again", "Disconnected:" + H},
         kGroup1 + kMessage1},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The greeting follows the row's pipelining flag; the row's script picks up after it.
        FakeServer server(Join({c.pipelining ? PipeliningGreeting() : Greeting(), c.script}));
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
        s->Timeout = kShortTimeoutMs;
        s->SMTPProcedure();
        delete s;
        ASSERT_TRUE(server.WaitClosed(2000));
        std::vector<std::string> expected = opened;
        expected.insert(expected.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(server.Received(), "EHLO 127.0.0.1\r\n" + c.bytes);
        EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
    }
}

// The replies of a pipelined group may come in one piece, and the
// greeting and the EHLO reply in several: none of that is early.
TEST(SMTPFake, RepliesOfAPipelinedGroupInOnePieceAreNoProtocolError) {
    // The greeting comes in two pieces, and both pipelined groups have their replies in one piece.
    FakeServer server(Join({{F::Say("220-fake\r\n"), F::Say("220 ESMTP\r\n"), F::Hear(),
                             F::Say("250-fake\r\n250-PIPELINING\r\n250 HELP\r\n")},
                            AcceptGroup(), AcceptGroup(), Quit()}));
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {mail1, mail2}, server.port());
    s->SMTPProcedure();
    delete s;
    ASSERT_TRUE(server.WaitClosed(2000));
    // Both mails count and the session ends normally, with no protocol error.
    EXPECT_EQ(log.lines, Opened({"Success:(1)one@example.com", "Success:(2)two@example.com", "Disconnected:" + H,
                                 "[complete]"}));
}
