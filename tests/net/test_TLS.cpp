// TLS under the sessions: STARTTLS and TLS from the first byte against
// aiosmtpd and dovecot with certificates of a test authority made for the
// run, the certificate and host name checks, and the failures a scripted
// server stages (a refused switch, a connection that ends or stalls in the
// handshake). A failure ends the session before anything secret is sent,
// and without TLS a login goes out only to this machine or where the
// account allows it.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "FakeServer.h"
#include "NetServers.h"
#include "SessionLog.h"

namespace {

using F = FakeServer;

// Checks the TLS behaviour of the SMTP and POP sessions. Session() builds a LoggingSMTP for a host
// with the test CA file and wantAuth set. RunSession() runs it synchronously, saves requests and
// GetState() and frees it. Real SmtpServer and PopServer instances judge certificates and log
// logins. FakeServer follows a script of Say and Hear steps, so refusals and stalled handshakes
// can be staged and its record of what it heard in the clear can be inspected.
// NoServerOnThisMachine swaps the process-wide TWinsock::IsLocalAddress for its lifetime, so
// plain-login rules can be checked for a remote server.
const TestMail mail1{"from@example.com", "one@example.com", {"Subject: 1"}, {"body 1"}};
const TestMail mail2{"from@example.com", "two@example.com", {"Subject: 2"}, {"body 2"}};
const std::string L = "localhost";

// Every test reads the same TestCertificates::Get() set, so the CA file, the server certificates
// and the keys are the same across tests.
const TestCertificates& Certs() { return TestCertificates::Get(); }

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

bool StartsWithAny(const std::vector<std::string>& v, const std::string& prefix) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

// An SMTP session to host with the test authority trusted.
LoggingSMTP* Session(SessionLog& log, const std::vector<TestMail>& mails, int port, const std::string& host = L) {
    // The session is allocated with new, and RunSession deletes it; callers must not use the
    // pointer after RunSession.
    LoggingSMTP* s = new LoggingSMTP(log, mails, port);
    s->UseHost(host);
    // The test authority is passed as an extra CA file; tests that must not trust it set CAFile to
    // an empty string.
    s->CAFile = AnsiString(Certs().caFile);
    s->wantAuth = true;
    return s;
}

// What a finished session asked for and left.
struct Outcome {
    // The session's requests value; every refused or failed handshake below expects 0.
    int asked = 0;
    // Starts at -1, so a session that was never read cannot pass a check for state 0.
    short state = -1;
};

Outcome RunSession(LoggingSMTP* s) {
    s->SMTPProcedure();
    // Both values are read before delete, since the session is gone afterwards.
    Outcome r{s->requests, s->GetState()};
    delete s;
    return r;
}

}  // namespace

TEST(SMTPTls, StartTlsThenEhloAgainThenAuthAndTheMailsOnlyOverTls) {
    // Both mechanisms must work after the switch to TLS.
    for (int mechanism : {TSMTP::AuthLogin, TSMTP::AuthPlain}) {
        SmtpServer server(SmtpServer::Tls::StartTls, Certs().serverCert, Certs().serverKey);
        SessionLog log;
        LoggingSMTP* s = Session(log, {mail1, mail2}, server.port());
        s->mechanism = mechanism;
        Outcome run = RunSession(s);
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{"Host Resolved:" + L, "Connecting..." + L, "Connected:" + L,
                                            "AuthorizationSucceed", "Success:(1)one@example.com",
                                            "Success:(2)two@example.com", "Disconnected:" + L, "[complete]"}));
        EXPECT_EQ(run.asked, 3);
        ASSERT_GE(log.sent.size(), 4u);
        // After STARTTLS the client sends EHLO again before AUTH, so the capabilities it uses are
        // the ones offered over TLS.
        EXPECT_EQ(std::vector<std::string>(log.sent.begin(), log.sent.begin() + 4),
                  (std::vector<std::string>{"EHLO localhost", "STARTTLS", "EHLO localhost",
                                            mechanism == TSMTP::AuthLogin ? "AUTH LOGIN" : "AUTH PLAIN"}));
        // The server saw the login and both mails over TLS, never in the clear.
        EXPECT_EQ(server.AuthLog(), (std::vector<std::string>{"tls test"}));
        std::vector<SmtpServer::Message> got = server.Messages();
        ASSERT_EQ(got.size(), 2u);
        for (const SmtpServer::Message& m : got) {
            EXPECT_TRUE(m.tls);
            EXPECT_EQ(m.login, "test");
        }
        EXPECT_EQ(got[1].data, "Subject: 2\r\n\r\nbody 2\r\n");
    }
}

TEST(SMTPTls, ImplicitTlsFromTheFirstByte) {
    SmtpServer server(SmtpServer::Tls::Implicit, Certs().serverCert, Certs().serverKey);
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port());
    s->ImplicitTLS = true;
    RunSession(s);
    EXPECT_EQ(log.lines.back(), "[complete]");
    // With implicit TLS the first command is EHLO inside the TLS connection, and STARTTLS never
    // appears.
    EXPECT_EQ(log.sent.front(), "EHLO localhost");
    EXPECT_FALSE(Contains(log.sent, "STARTTLS"));
    EXPECT_EQ(server.AuthLog(), (std::vector<std::string>{"tls test"}));
    std::vector<SmtpServer::Message> got = server.Messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].tls);
}

TEST(SMTPTls, Ports465And995MeanTlsFromTheFirstByte) {
    TSMTP* smtp = new TSMTP;
    // Port 465 sets ImplicitTLS.
    EXPECT_TRUE(smtp->SetServer("localhost", 465, nullptr, nullptr));
    EXPECT_TRUE(smtp->ImplicitTLS);
    // A later SetServer with 587 clears the flag again, so SetServer sets it both ways.
    EXPECT_TRUE(smtp->SetServer("localhost", 587, nullptr, nullptr));
    EXPECT_FALSE(smtp->ImplicitTLS);
    delete smtp;
    TPOP* pop = new TPOP;
    // For POP, 995 sets ImplicitTLS and 110 clears it, in the same way.
    EXPECT_TRUE(pop->SetServer("localhost", 995, "u", "p", nullptr, nullptr));
    EXPECT_TRUE(pop->ImplicitTLS);
    EXPECT_TRUE(pop->SetServer("localhost", 110, "u", "p", nullptr, nullptr));
    EXPECT_FALSE(pop->ImplicitTLS);
    delete pop;
}

namespace {

struct Refusal {
    const char* name;
    bool implicit;
    bool selfSigned;      // the server shows a certificate signed by itself
    bool otherName;       // the server shows a certificate for another name
    bool trustAuthority;  // the test authority is in the extra CA file
    std::string error;    // the log line
};

// gtest prints a parameter through this, so failure messages show the row name instead of raw
// bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SMTPTlsRefused : public ::testing::TestWithParam<Refusal> {};

const std::string failed = "error:TLSの開始に失敗しました(certificate check failed: ";

}  // namespace

TEST_P(SMTPTlsRefused, EndsEarlyWithTheReasonAndNothingSent) {
    const Refusal& c = GetParam();
    const TestCertificates& certs = Certs();
    // A self-signed certificate takes priority, then the one for another name; otherwise the
    // server shows its certificate from the test authority.
    SmtpServer server(c.implicit ? SmtpServer::Tls::Implicit : SmtpServer::Tls::StartTls,
                      c.selfSigned  ? certs.selfCert
                      : c.otherName ? certs.otherCert
                                    : certs.serverCert,
                      c.selfSigned  ? certs.selfKey
                      : c.otherName ? certs.otherKey
                                    : certs.serverKey);
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port());
    s->ImplicitTLS = c.implicit;
    // Without the extra CA file, the chain from the test authority cannot be built and the check
    // fails with "unable to get local issuer certificate".
    if (!c.trustAuthority) s->CAFile = "";
    auto start = std::chrono::steady_clock::now();
    Outcome run = RunSession(s);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(Contains(log.lines, c.error)) << testing::PrintToString(log.lines);
    EXPECT_EQ(log.lines.back(), "Disconnected:" + L);
    EXPECT_FALSE(Contains(log.lines, "[complete]"));
    EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
    // A failed check leaves requests at 0 and state at 0.
    EXPECT_EQ(run.asked, 0);
    EXPECT_EQ(run.state, 0);
    const std::vector<std::string> sent =
        c.implicit ? std::vector<std::string>{} : std::vector<std::string>{"EHLO localhost", "STARTTLS"};
    EXPECT_EQ(log.sent, sent);
    EXPECT_TRUE(server.AuthLog().empty());
    EXPECT_TRUE(server.Messages().empty());
    // The refusal must come straight from the certificate check, well under 4000 ms, not from
    // waiting out a time-out.
    EXPECT_LT(ms, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SMTPTlsRefused,
    ::testing::Values(Refusal{"SelfSigned", false, true, false, true, failed + "self-signed certificate)"},
                      Refusal{"AuthorityNotTrusted", false, false, false, false,
                              failed + "unable to get local issuer certificate)"},
                      Refusal{"WrongHostName", false, false, true, true, failed + "hostname mismatch)"},
                      Refusal{"ImplicitWrongHostName", true, false, true, true, failed + "hostname mismatch)"},
                      Refusal{"ImplicitSelfSigned", true, true, false, true, failed + "self-signed certificate)"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(SMTPTls, AddressInsteadOfTheCertificatesNameIsRefused) {
    SmtpServer server(SmtpServer::Tls::StartTls, Certs().serverCert, Certs().serverKey);
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port(), "127.0.0.1");
    RunSession(s);
    EXPECT_TRUE(Contains(log.lines, failed + "IP address mismatch)")) << testing::PrintToString(log.lines);
    EXPECT_TRUE(server.AuthLog().empty());
}

TEST(SMTPTls, UnreadableCAFileEndsTheSessionBeforeTheHandshake) {
    SmtpServer server(SmtpServer::Tls::StartTls, Certs().serverCert, Certs().serverKey);
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port());
    // An unreadable CA file must end the session with its own message naming the path, before any
    // handshake, so no login and no mail reach the server.
    s->CAFile = "/no/such/folder/ca.crt";
    RunSession(s);
    EXPECT_TRUE(
        Contains(log.lines, "error:TLSの開始に失敗しました(CA証明書ファイルを読み込めません:/no/such/folder/ca.crt)"))
        << testing::PrintToString(log.lines);
    EXPECT_TRUE(server.AuthLog().empty());
    EXPECT_TRUE(server.Messages().empty());
}

// ---- scripted failures ----

namespace {

// Greeting, then EHLO heard, then a capability list offering STARTTLS and AUTH LOGIN PLAIN, then
// STARTTLS heard.
const std::vector<F::Step> offersTls = {F::Say("220 fake ESMTP\r\n"), F::Hear(),
                                        F::Say("250-fake\r\n250-STARTTLS\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n"),
                                        F::Hear()};

std::vector<F::Step> OffersTlsThen(std::initializer_list<F::Step> more) {
    // Copies the shared opening so each test can append its own reply to STARTTLS.
    std::vector<F::Step> v = offersTls;
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// Nothing of the credentials crossed the plain connection.
void ExpectNoSecretIn(const std::string& plain) {
    // Checks that the password in the clear, any AUTH command and any MAIL FROM are absent from
    // the bytes read before any switch to TLS.
    for (const char* secret : {"AUTH", "secret", "c2VjcmV0", "dGVzdA", "MAIL FROM"})
        EXPECT_EQ(plain.find(secret), std::string::npos) << secret;
}

}  // namespace

TEST(SMTPTlsFake, RefusedStartTlsEndsTheSessionWithoutFallingBackToPlainText) {
    // A 454 reply to STARTTLS must end the session; the client must not go on with AUTH over the
    // plain connection.
    FakeServer server(OffersTlsThen({F::Say("454 4.7.0 TLS not available due to temporary reason\r\n")}));
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port(), "127.0.0.1");
    Outcome run = RunSession(s);
    const std::string H = "127.0.0.1";
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Host Resolved:" + H, "Connecting..." + H, "Connected:" + H,
                             "recv:454 4.7.0 TLS not available due to temporary reason",
                             "error:STARTTLSが拒否されました:454 4.7.0 TLS not available due to temporary reason",
                             "Disconnected:" + H}));
    EXPECT_EQ(run.asked, 0);
    // Waits up to 2000 ms for the client to close before reading what the server heard.
    ASSERT_TRUE(server.WaitClosed(2000));
    // EHLO and STARTTLS are the only commands that reached the server.
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"EHLO 127.0.0.1", "STARTTLS"}));
    ExpectNoSecretIn(server.Received());
}

TEST(SMTPTlsFake, ConnectionClosedOrStalledInTheHandshakeEndsTheSessionWithinTheTimeOut) {
    struct Case {
        std::vector<F::Step> script;
        std::string error;
    };
    const std::vector<Case> cases = {
        {OffersTlsThen({F::Say("220 2.0.0 go ahead\r\n"), F::Close()}),
         "error:TLSの開始中にサーバーが接続を切断しました(the server closed the connection during the handshake)"},
        {OffersTlsThen({F::Say("220 2.0.0 go ahead\r\n"), F::Pause(5000)}),
         "error:TLSの開始がタイムアウトしました(the server did not complete the handshake in time)"},
        // Implicit TLS: the server says nothing at all.
        {{F::Pause(5000)}, "error:TLSの開始がタイムアウトしました(the server did not complete the handshake in time)"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        FakeServer server(cases[i].script);
        // The SilenceClock is built on the scripted server for each case and lives until the case
        // ends.
        SilenceClock clock(server);
        SessionLog log;
        LoggingSMTP* s = Session(log, {mail1}, server.port(), "127.0.0.1");
        // Only the third case, where the server stays silent from the start, uses implicit TLS.
        s->ImplicitTLS = i == 2;
        // The short time-out is what ends the stalled cases within the 3000 ms limit checked
        // below.
        s->Timeout = kShortTimeoutMs;
        PumpWatch pumps;
        auto start = std::chrono::steady_clock::now();
        Outcome run = RunSession(s);
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(Contains(log.lines, cases[i].error)) << i << testing::PrintToString(log.lines);
        EXPECT_EQ(log.lines.back(), "Disconnected:127.0.0.1") << i;
        EXPECT_EQ(run.asked, 0) << i;
        // Each case ends in under 3000 ms, so the 5000 ms pauses are cut short by the time-out and
        // not waited out.
        EXPECT_LT(ms, 3000) << i;
        // The message pump must keep running while the handshake waits: no gap between pumps may
        // exceed 400 ms.
        EXPECT_LE(pumps.longestGapMs(), 400) << i;
        // What the server read in the clear before the switch: EHLO and
        // STARTTLS, nothing secret.
        std::string plain = server.Received();
        // The first two cases read EHLO and STARTTLS in the clear; the implicit case reads
        // nothing.
        EXPECT_EQ(plain, i < 2 ? "EHLO 127.0.0.1\r\nSTARTTLS\r\n" : "") << i;
        ExpectNoSecretIn(plain);
    }
}

TEST(SMTPTlsFake, ServerWithoutStartTlsStaysPlainAsBefore) {
    FakeServer server({F::Say("220 fake\r\n"), F::Hear(), F::Say("250-fake\r\n250 HELP\r\n"), F::Hear(),
                       F::Say("250 ok\r\n"), F::Hear(), F::Say("250 ok\r\n"), F::Hear(), F::Say("354 go\r\n"),
                       F::HearData(), F::Say("250 queued\r\n"), F::Hear(), F::Say("221 bye\r\n")});
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port(), "127.0.0.1");
    RunSession(s);
    EXPECT_EQ(log.lines.back(), "[complete]");
    EXPECT_FALSE(Contains(server.Heard(), "STARTTLS"));
}

// ---- POP3 ----

namespace {

struct PopLogin {
    bool connected = false;
    bool login = false;
};

// Connects to host:port with the test authority trusted, logs in as
// "test" / "secret", quits and disconnects.
PopLogin PopLogIn(SessionLog& log, int port, bool implicit, const std::string& host = L, bool trust = true) {
    // Both flags stay false when Connect fails, and login stays false when Connect succeeds but
    // Login fails.
    PopLogin r;
    LoggingPOP* p = new LoggingPOP(log);
    // A real dovecot: its handshake may take a while on a loaded machine
    // (the sanitizer run); the session's time-out is the generous one.
    p->SetServer(host.c_str(), static_cast<WORD>(port), "test", "secret", nullptr, nullptr);
    p->ImplicitTLS = implicit;
    if (trust) p->CAFile = AnsiString(Certs().caFile);
    r.connected = p->Connect();
    if (r.connected) r.login = p->Login();
    // Quit and Disconnect are called in every case, even after a failed connect or login.
    p->Quit();
    p->Disconnect();
    delete p;
    return r;
}

}  // namespace

TEST(POPTls, StlsWhenCapaListsItThenTheLoginOverTls) {
    PopServer server({}, Certs().serverCert, Certs().serverKey);
    SessionLog log;
    PopLogin r = PopLogIn(log, server.port(), false);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.login);
    // STLS follows CAPA and comes before USER; the password appears masked in the client log.
    EXPECT_EQ(log.sent, (std::vector<std::string>{"CAPA", "STLS", "USER test", "PASS ********", "QUIT"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Disconnected"}));
    // dovecot notes a login over TLS as such.
    std::string dovecot = server.Log();
    EXPECT_NE(dovecot.find("user=<test>"), std::string::npos) << dovecot;
    EXPECT_NE(dovecot.find("TLS"), std::string::npos) << dovecot;
}

TEST(POPTls, Pop3sFromTheFirstByte) {
    PopServer server({}, Certs().serverCert, Certs().serverKey);
    SessionLog log;
    // tlsPort is the server's TLS-from-the-start port, so no CAPA or STLS is sent.
    PopLogin r = PopLogIn(log, server.tlsPort(), true);
    EXPECT_TRUE(r.login);
    EXPECT_EQ(log.sent, (std::vector<std::string>{"USER test", "PASS ********", "QUIT"}));
    std::string dovecot = server.Log();
    EXPECT_NE(dovecot.find("user=<test>"), std::string::npos) << dovecot;
    EXPECT_NE(dovecot.find("TLS"), std::string::npos) << dovecot;
}

TEST(POPTls, UntrustedCertificateOrWrongNameEndsBeforeUserAndPass) {
    PopServer server({}, Certs().serverCert, Certs().serverKey);
    struct Case {
        bool implicit;
        std::string host;
        bool trust;
        std::string error;
    };
    // The first case does not trust the test authority; the second connects by address, which
    // fails the name check.
    for (const Case& c : std::vector<Case>{{false, L, false, failed + "unable to get local issuer certificate)"},
                                           {true, "127.0.0.1", true, failed + "IP address mismatch)"}}) {
        SessionLog log;
        PopLogin r = PopLogIn(log, c.implicit ? server.tlsPort() : server.port(), c.implicit, c.host, c.trust);
        // Either the connection or the login must fail.
        EXPECT_FALSE(r.connected && r.login);
        EXPECT_TRUE(Contains(log.lines, c.error)) << testing::PrintToString(log.lines);
        EXPECT_FALSE(Contains(log.sent, "USER test"));
        EXPECT_FALSE(StartsWithAny(log.sent, "PASS"));
    }
    // After both cases, dovecot's log must show no login by user "test".
    EXPECT_EQ(server.Log().find("user=<test>"), std::string::npos);
}

TEST(POPTlsFake, RefusedStlsEndsTheLoginWithoutUserOrPass) {
    // CAPA lists STLS, so the client asks for it, and the server refuses with -ERR.
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("+OK\r\nUSER\r\nSTLS\r\nUIDL\r\n.\r\n"), F::Hear(),
                       F::Say("-ERR TLS not available\r\n")});
    SessionLog log;
    PopLogin r = PopLogIn(log, server.port(), false, "127.0.0.1");
    // The connection itself succeeds; only the login is refused.
    EXPECT_TRUE(r.connected);
    EXPECT_FALSE(r.login);
    EXPECT_TRUE(Contains(log.lines, "error:STLSが拒否されました:-ERR TLS not available"))
        << testing::PrintToString(log.lines);
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"CAPA", "STLS"}));
}

TEST(POPTlsFake, ServerThatDoesNotKnowCapaStaysPlainAsBefore) {
    // CAPA is answered with -ERR, then USER, PASS and QUIT get +OK.
    FakeServer server({F::Say("+OK ready\r\n"), F::Hear(), F::Say("-ERR unknown command\r\n"), F::Hear(),
                       F::Say("+OK\r\n"), F::Hear(), F::Say("+OK logged in\r\n"), F::Hear(), F::Say("+OK bye\r\n")});
    SessionLog log;
    PopLogin r = PopLogIn(log, server.port(), false, "127.0.0.1");
    EXPECT_TRUE(r.login);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Disconnected"}));
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(server.Heard(), (std::vector<std::string>{"CAPA", "USER test", "PASS secret", "QUIT"}));
}

// ---- passwords only over TLS ----

namespace {

// While alive, no address is this machine's: the servers of the test, on
// loopback, are taken as other machines'.
class NoServerOnThisMachine {
public:
    // Saves the current function pointer, so destruction puts back whatever was there before, not
    // a fixed function.
    NoServerOnThisMachine() : saved_(TWinsock::IsLocalAddress) {
        TWinsock::IsLocalAddress = [](const in_addr&) { return false; };
    }
    ~NoServerOnThisMachine() { TWinsock::IsLocalAddress = saved_; }

private:
    bool (*saved_)(const in_addr&);
};

struct PlainLogin {
    const char* name;
    bool tls;            // the server offers STARTTLS / STLS
    bool onThisMachine;  // loopback counts as this machine
    bool allowPlain;     // the account allows a login in the clear
    bool loggedIn;
};

// A login is expected when TLS is offered, when the server is on this machine, or when the account
// allows plain text.
const PlainLogin kPlainLogins[] = {
    {"no TLS, server on this machine", false, true, false, true},
    {"no TLS, another machine", false, false, false, false},
    {"no TLS, another machine, the account allows it", false, false, true, true},
    {"TLS, another machine", true, false, false, true},
};

}  // namespace

TEST(PlainTextLogin, SMTPAuthGoesInTheClearOnlyToThisMachineOrWhereTheAccountAllowsIt) {
    for (const PlainLogin& c : kPlainLogins) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SmtpServer> server =
            c.tls ? std::make_unique<SmtpServer>(SmtpServer::Tls::StartTls, Certs().serverCert, Certs().serverKey)
                  : std::make_unique<SmtpServer>();
        std::unique_ptr<NoServerOnThisMachine> remote;
        // The guard is only created for rows where the server must count as another machine; it is
        // destroyed before the server when the loop body ends.
        if (!c.onThisMachine) remote = std::make_unique<NoServerOnThisMachine>();
        SessionLog log;
        LoggingSMTP* s = Session(log, {mail1}, server->port(), c.tls ? L : "127.0.0.1");
        s->AllowPlainTextLogin = c.allowPlain;
        const std::string H = c.tls ? L : "127.0.0.1";
        Outcome run = RunSession(s);
        if (c.loggedIn) {
            EXPECT_EQ(log.lines, (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H,
                                                           "Connected:" + H, "AuthorizationSucceed",
                                                           "Success:(1)one@example.com", "Disconnected:" + H,
                                                           "[complete]"}));
            EXPECT_EQ(server->AuthLog(), (std::vector<std::string>{(c.tls ? "tls" : "plain") + std::string(" test")}));
            ASSERT_EQ(server->Messages().size(), 1u);
            EXPECT_EQ(server->Messages()[0].login, "test");
        } else {
            // The session ends with the reason before anything of the login.
            EXPECT_EQ(log.lines, (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H,
                                                           "Connected:" + H,
                                                           std::string("error:") + TSMTP::PlainTextLoginRefusal,
                                                           "Disconnected:" + H}));
            EXPECT_EQ(log.sent, (std::vector<std::string>{"EHLO 127.0.0.1"}));
            EXPECT_EQ(run.asked, 0);
            EXPECT_TRUE(server->AuthLog().empty());
            EXPECT_TRUE(server->Messages().empty());
        }
    }
}

TEST(PlainTextLogin, AServerOnAnotherMachineGetsMailWithoutALoginWhenTheAccountAsksForNone) {
    SmtpServer server;
    NoServerOnThisMachine remote;
    SessionLog log;
    LoggingSMTP* s = Session(log, {mail1}, server.port(), "127.0.0.1");
    // With no login asked for, the plain-text rule does not apply, and the mail goes to a remote
    // server with no AUTH.
    s->wantAuth = false;
    RunSession(s);
    EXPECT_EQ(log.lines.back(), "[complete]");
    EXPECT_FALSE(StartsWithAny(log.sent, "AUTH"));
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0].login, "");
}

TEST(PlainTextLogin, POPUserAndPassGoInTheClearOnlyToThisMachineOrWhereTheAccountAllowsIt) {
    for (const PlainLogin& c : kPlainLogins) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PopServer> server = c.tls ? std::make_unique<PopServer>(std::vector<std::string>{},
                                                                                Certs().serverCert, Certs().serverKey)
                                                  : std::make_unique<PopServer>(std::vector<std::string>{});
        std::unique_ptr<NoServerOnThisMachine> remote;
        if (!c.onThisMachine) remote = std::make_unique<NoServerOnThisMachine>();
        SessionLog log;
        LoggingPOP* p = new LoggingPOP(log);
        // Every row connects, so only the login decides the outcome.
        ASSERT_TRUE(p->SetServer(c.tls ? L.c_str() : "127.0.0.1", static_cast<WORD>(server->port()), "test",
                                 "secret", nullptr, nullptr));
        p->CAFile = AnsiString(Certs().caFile);
        p->AllowPlainTextLogin = c.allowPlain;
        ASSERT_TRUE(p->Connect());
        const bool login = p->Login();
        p->Quit();
        p->Disconnect();
        delete p;
        EXPECT_EQ(login, c.loggedIn);
        const std::string dovecot = server->Log();
        if (c.loggedIn) {
            EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected", "Disconnected"}));
            EXPECT_NE(dovecot.find("user=<test>"), std::string::npos) << dovecot;
        } else {
            EXPECT_EQ(log.lines, (std::vector<std::string>{"Connected",
                                                           std::string("error:") + TPOP::PlainTextLoginRefusal,
                                                           "Disconnected"}));
            // Neither the user nor the password went out.
            EXPECT_EQ(log.sent, (std::vector<std::string>{"CAPA", "QUIT"}));
            EXPECT_EQ(dovecot.find("user=<test>"), std::string::npos) << dovecot;
        }
    }
}

TEST(PlainTextLogin, OnlyLoopbackAddressesAreThisMachine) {
    struct Case {
        const char* address;
        bool local;
    } cases[] = {{"127.0.0.1", true}, {"127.1.2.3", true}, {"10.0.0.1", false}, {"192.168.1.10", false},
                 {"0.0.0.0", false},  {"128.0.0.1", false}};
    for (const Case& c : cases) {
        in_addr a{};
        ASSERT_EQ(::inet_pton(AF_INET, c.address, &a), 1) << c.address;
        EXPECT_EQ(TWinsock::IsLoopbackAddress(a), c.local) << c.address;
    }
    // By default IsLocalAddress points at IsLoopbackAddress, and NoServerOnThisMachine restores
    // that pointer when it ends.
    EXPECT_EQ(TWinsock::IsLocalAddress, &TWinsock::IsLoopbackAddress);
}
