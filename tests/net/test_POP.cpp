// The POP3 client: parsing of fetched messages, a scripted server for
// replies in pieces and a connection that ends mid-message, and dovecot.
#include <gtest/gtest.h>

#include <algorithm>

#include "Charcode.h"
#include "FakeServer.h"
#include "NetServers.h"
#include "SessionLog.h"
#include "StrTestSupport.h"

namespace {

using F = FakeServer;

std::vector<std::pair<std::string, std::string>> FieldsOf(MailMessage& m) {
    std::vector<std::pair<std::string, std::string>> v;
    // Walks the field list from Begin until End, converting each name and value to std::string
    // with T.
    for (HeaderFieldNode* n = m.Fields->Begin(); n != m.Fields->End(); n = n->Next)
        v.push_back({T(n->Field->Name), T(n->Field->Value)});
    return v;
}

struct Fetched {
    int number;
    std::string text;
};

// A retrieval session whose callback keeps every message and asks for
// its deletion.
LoggingPOP* Retriever(SessionLog& log, std::vector<Fetched>& fetched, int port, bool remove = true) {
    // The callbacks hold log and fetched by reference, so both must outlive the session. The
    // message callback's return value is remove: true leads to DELE, as the first scripted test
    // hears, and false to none.
    LoggingPOP* p = new LoggingPOP(log);
    p->SetServer("127.0.0.1", static_cast<WORD>(port), "test", "secret",
                 [&log](bool f) { log.finished.push_back(f); },
                 [&fetched, remove](int n, MailMessage* m) {
                     fetched.push_back({n, T(m->Text)});
                     return remove;
                 });
    return p;
}

// What a login session (LogInAndQuit) was answered.
struct LoginRun {
    // Filled from the Login and Quit results; each stays false if that step is never reached.
    bool login = false;
    bool quit = false;
};

// A logging client connects (which must succeed), logs in as "test" with
// the password, sends QUIT and disconnects.
void LogInAndQuit(int port, const char* password, SessionLog& log, LoginRun& run,
                  int timeoutMs = kSessionTimeoutMs) {
    LoggingPOP* p = new LoggingPOP(log);
    // Set before SetServer and Connect, so the chosen time-out applies to the whole session.
    p->Timeout = timeoutMs;
    // ASSERT_TRUE in this void helper returns only from the helper, not from the test.
    ASSERT_TRUE(p->SetServer("127.0.0.1", static_cast<WORD>(port), "test", password, nullptr, nullptr));
    EXPECT_TRUE(p->Connect());
    run.login = p->Login();
    // QUIT is sent even after a failed login; the tests expect it as the last command heard.
    run.quit = p->Quit();
    p->Disconnect();
    // Runs synchronously on the test thread, so the test can delete the session itself instead of
    // waiting for it to free itself.
    delete p;
}

}  // namespace

TEST(MailMessage, FieldsWithContinuationLinesAndTheBody) {
    MailMessage m;
    m.SetText("Subject: a\r\n\tb\r\nContent-Type: text/plain; charset=us-ascii\r\nX-Empty:\r\n\r\nbody\r\n");
    // The continuation line stays in the Subject value with its CR LF and tab, and an empty field
    // keeps an empty value.
    EXPECT_EQ(FieldsOf(m), (std::vector<std::pair<std::string, std::string>>{
                               {"Subject", "a\r\n\tb"},
                               {"Content-Type", "text/plain; charset=us-ascii"},
                               {"X-Empty", ""}}));
    // 12 + 4 + 44 + 10 bytes: the offset of the empty line, which equals the length of Header.
    EXPECT_EQ(m.HeaderEnd, 70);
    EXPECT_EQ(T(m.Header), "Subject: a\r\n\tb\r\nContent-Type: text/plain; charset=us-ascii\r\nX-Empty:\r\n");
    EXPECT_EQ(T(m.Body), "body\r\n");
    HeaderField* type = m.Fields->Begin()->Next->Field;
    // Items are split at ';' and the blank after it is kept.
    ASSERT_EQ(type->Count(), 2);
    EXPECT_EQ(T(type->Item(0)), "text/plain");
    EXPECT_EQ(T(type->Item(1)), " charset=us-ascii");
}

TEST(MailMessage, LineWithABlankBeforeItsColonHasNoName) {
    MailMessage m;
    m.SetText("Bad Name: x\r\nGood: y\r\n\r\n");
    EXPECT_EQ(FieldsOf(m), (std::vector<std::pair<std::string, std::string>>{{"Good", "y"}}));
    // A blank in the name makes the line nameless, so it is not kept as a field. Only one blank
    // after the colon is removed: "A:  two blanks" leaves " two blanks".
    EXPECT_EQ(T(HeaderFieldCollection::GetFieldName("Bad Name: x")), "");
    EXPECT_EQ(T(HeaderFieldCollection::GetFieldValue("A:  two blanks")), " two blanks");
    EXPECT_EQ(T(HeaderFieldCollection::GetFieldValue("no colon")), "");
}

TEST(MailMessage, WithoutAnEmptyLineThereAreNoFieldsAndNoBody) {
    MailMessage m;
    m.SetText("Subject: a\r\nbody without a separator\r\n");
    EXPECT_EQ(m.Fields->Count(), 0);
    // Without an empty line, HeaderEnd is -1 and neither Header nor Body is filled.
    EXPECT_EQ(m.HeaderEnd, -1);
    EXPECT_EQ(T(m.Body), "");
    EXPECT_EQ(T(m.Header), "");
}

TEST(MailMessage, BodyIsConvertedToShiftJIS) {
    TCharcode code;
    std::string jis = code.SJISToJIS("本文").std() + code.GetKanjiOut().std();
    MailMessage m;
    m.SetText(("Subject: x\r\n\r\n" + jis + "\r\n").c_str());
    // The converter drops the CR of a final CR LF.
    EXPECT_EQ(T(m.Body), "本文\n");
    // GetBody(false) returns the raw JIS bytes with CR LF intact.
    EXPECT_EQ(T(m.GetBody(false)), jis + "\r\n");
}

TEST(TPOP, ParseStatAndReplyTypes) {
    SessionLog log;
    LoggingPOP p(log);
    int count = -1, size = -1;
    // Each ParseStat call also fires OnStat, so the three calls give three Stat lines. Missing or
    // non-numeric fields yield 0.
    p.ParseStat("+OK 2 320\r\n", count, size);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 320);
    p.ParseStat("+OK\r\n", count, size);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);
    p.ParseStat("+OK x y\r\n", count, size);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Stat:2,320", "Stat:0,0", "Stat:0,0"}));
    // 1 for "+OK", 2 for "-ERR", 0 for anything else.
    EXPECT_EQ(TPOP::GetReplyType("+OK ready"), 1);
    EXPECT_EQ(TPOP::GetReplyType("-ERR no"), 2);
    EXPECT_EQ(TPOP::GetReplyType("OK"), 0);
}

TEST(TPOP, SetServerRefusesAnInvalidHost) {
    SessionLog log;
    LoggingPOP p(log);
    // The square brackets make the host invalid; the error line is logged and false is returned.
    EXPECT_FALSE(p.SetServer("pop[1]", 110, "u", "p", nullptr, nullptr));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"error:ホスト名が正しくありません:pop[1]"}));
}

TEST(TPOPFake, MessageInPiecesWithSplitTerminatorAndStuffedDots) {
    // The RETR reply and the start of the message share a piece; the
    // terminating line is split across two pieces.
    FakeServer server({F::Say("+OK ready\r\n"),
                       F::Hear(),
                       F::Say("-ERR unknown command\r\n"),
                       F::Hear(),
                       F::Say("+OK\r\n"),
                       F::Hear(),
                       F::Say("+OK logged in\r\n"),
                       F::Hear(),
                       F::Say("+OK 1 60\r\n"),
                       F::Hear(),
                       F::Say("+OK 60 octets\r\nSubject: dots\r\n\r\n..one dot\r\n"),
                       F::Pause(50),
                       F::Say("...two\r\nlast line\r\n"),
                       F::Pause(50),
                       F::Say("."),
                       F::Pause(50),
                       F::Say("\r\n"),
                       F::Hear(),
                       F::Say("+OK deleted\r\n"),
                       F::Hear(),
                       F::Say("+OK bye\r\n")});
    SessionLog log;
    std::vector<Fetched> fetched;
    LoggingPOP* p = Retriever(log, fetched, server.port());
    // POPProcedure runs on the test thread, so the callbacks have run by the time it returns.
    p->POPProcedure();
    delete p;
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].number, 1);
    EXPECT_EQ(fetched[0].text, "Subject: dots\r\n\r\n.one dot\r\n..two\r\nlast line\r\n");
    EXPECT_EQ(server.Heard(),
              (std::vector<std::string>{"CAPA", "USER test", "PASS secret", "STAT", "RETR 1", "DELE 1", "QUIT"}));
    // Accepted replies leave no trace in the send log. finished records two OnFinished calls:
    // false, then true.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Stat:1,60", "Disconnected"}));
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
}

TEST(TPOPFake, ConnectionEndingMidMessageDeletesNothing) {
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"), F::Hear(),
                       F::Say("+OK\r\n"), F::Hear(), F::Say("+OK\r\n"), F::Hear(), F::Say("+OK 2 600\r\n"), F::Hear(),
                       F::Say("+OK\r\nSubject: cut\r\n\r\nhalf a mess"), F::Close()});
    SessionLog log;
    std::vector<Fetched> fetched;
    LoggingPOP* p = Retriever(log, fetched, server.port());
    p->POPProcedure();
    delete p;
    EXPECT_TRUE(fetched.empty());
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"CAPA", "USER test", "PASS secret", "STAT", "RETR 1"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Stat:2,600", "error:サーバーが接続を切断しました",
                                                   "send:QUIT", "Disconnected"}));
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
}

TEST(TPOPFake, RefusedRetrIsSkippedWithoutReadingAMessage) {
    // RETR 1 is refused and message 2 is fetched. Because remove is false, no DELE follows.
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"), F::Hear(),
                       F::Say("+OK\r\n"), F::Hear(), F::Say("+OK\r\n"), F::Hear(), F::Say("+OK 2 100\r\n"), F::Hear(),
                       F::Say("-ERR no such message\r\n"), F::Hear(), F::Say("+OK\r\nSubject: 2\r\n\r\nx\r\n.\r\n"),
                       F::Hear(), F::Say("+OK\r\n"), F::Hear(), F::Say("+OK bye\r\n")});
    SessionLog log;
    std::vector<Fetched> fetched;
    LoggingPOP* p = Retriever(log, fetched, server.port(), false);
    p->POPProcedure();
    delete p;
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].number, 2);
    EXPECT_EQ(server.Heard(),
              (std::vector<std::string>{"CAPA", "USER test", "PASS secret", "STAT", "RETR 1", "RETR 2", "QUIT"}));
}

TEST(TPOPFake, AnyErrToUserOrPassIsAnAuthorizationFailure) {
    // Covers -ERR to USER and -ERR to PASS. PASS is heard only when USER was accepted, and the
    // script's last +OK answers QUIT.
    for (bool atUser : {true, false}) {
        std::vector<F::Step> script = {F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"),
                                       F::Hear()};
        if (!atUser) script.insert(script.end(), {F::Say("+OK\r\n"), F::Hear()});
        script.insert(script.end(), {F::Say("-ERR [AUTH] Authentication failed.\r\n"), F::Hear(), F::Say("+OK\r\n")});
        FakeServer server(script);
        SessionLog log;
        LoginRun run;
        LogInAndQuit(server.port(), "secret", log, run);
        EXPECT_FALSE(run.login);
        // AuthorizationFailure is logged before the refused reply's recv line.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "AuthorizationFailure",
                                                       "recv:-ERR [AUTH] Authentication failed.", "Disconnected"}));
        std::vector<std::string> heard = server.Heard();
        EXPECT_EQ(heard.back(), "QUIT");
        EXPECT_EQ(std::find(heard.begin(), heard.end(), "PASS secret") != heard.end(), !atUser);
    }
}

TEST(TPOPFake, EmptyPasswordSendsTheBarePassCommand) {
    // As any command with an empty argument: the word alone, no blank.
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"), F::Hear(),
                       F::Say("+OK\r\n"), F::Hear(), F::Say("-ERR [AUTH] Authentication failed.\r\n"), F::Hear(),
                       F::Say("+OK\r\n")});
    SessionLog log;
    LoginRun run;
    LogInAndQuit(server.port(), "", log, run);
    EXPECT_FALSE(run.login);
    // Waits for the server to see the close, so that Heard and Received hold everything the client
    // sent.
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"CAPA", "USER test", "PASS", "QUIT"}));
    // Checks the raw bytes: "PASS" with no trailing blank, between two CR LFs.
    EXPECT_NE(server.Received().find("\r\nPASS\r\n"), std::string::npos);
    EXPECT_EQ(log.sent, (std::vector<std::string>{"CAPA", "USER test", "PASS", "QUIT"}));
}

TEST(TPOPFake, SilentServerEndsTheLoginAfterTheTimeOut) {
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"), F::Hear()});
    SilenceClock clock(server);
    SessionLog log;
    LoginRun run;
    // With the short time-out, the empty reply logs as "recv:" after the time-out error, and the
    // QUIT that follows fails to send.
    LogInAndQuit(server.port(), "secret", log, run, kShortTimeoutMs);
    EXPECT_FALSE(run.login);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "error:サーバーからの応答がありません(タイムアウト)",
                                                   "recv:", "send:QUIT", "Disconnected"}));
}

TEST(TPOPDovecot, PopBeforeSmtpLogsIn) {
    PopServer server({});
    SessionLog log;
    LoginRun run;
    LogInAndQuit(server.port(), "secret", log, run);
    // A successful login shows that the server got the real password.
    EXPECT_TRUE(run.login);
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Disconnected"}));
    // The server hears the password; the send log never does.
    EXPECT_EQ(log.sent, (std::vector<std::string>{"CAPA", "USER test", "PASS ********", "QUIT"}));
}

TEST(TPOPDovecot, WrongPasswordIsAnAuthorizationFailure) {
    PopServer server({});
    SessionLog log;
    LoginRun run;
    LogInAndQuit(server.port(), "wrong", log, run);
    EXPECT_FALSE(run.login);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "AuthorizationFailure",
                                                   "recv:-ERR [AUTH] Authentication failed.", "Disconnected"}));
}

TEST(TPOPDovecot, RetrievalFetchesEveryMessageWholeAndDeletesIt) {
    TCharcode code;
    std::string jis = code.SJISToJIS("日本語").std() + code.GetKanjiOut().std();
    // Stored with LF line ends, as in a maildir; POP3 sends CR LF.
    std::vector<std::string> stored = {
        "From: a@example.com\nSubject: first\n\n.leading dot\n..two dots\n.\nend\n",
        "From: b@example.com\nSubject: second\nContent-Type: text/plain; charset=ISO-2022-JP\n\n" + jis + "\n",
    };
    PopServer server(stored);
    SessionLog log;
    std::vector<Fetched> fetched;
    LoggingPOP* p = Retriever(log, fetched, server.port());
    // Runs threaded, so the callbacks arrive through CheckSynchronize.
    ASSERT_TRUE(RunThreaded(p, log, 20000));
    ASSERT_EQ(fetched.size(), 2u);
    std::vector<std::string> texts = {fetched[0].text, fetched[1].text};
    // Converts the stored LF text to the CR LF the client receives. The ".leading dot" and lone
    // "." lines must come back as stored, not stuffed and not ending the message early.
    for (std::string& s : stored) {
        std::string crlf;
        for (char c : s) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        s = crlf;
    }
    // Sorting makes the comparison independent of the order the messages were fetched in.
    std::sort(texts.begin(), texts.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(texts, stored);
    EXPECT_EQ(log.lines.front(), "Connected");
    EXPECT_EQ(log.lines.back(), "Disconnected");
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
    // Zero left in store means every fetched message was deleted.
    EXPECT_EQ(server.StoredCount(), 0);
}
