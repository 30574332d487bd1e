// The SMTP session against a real server (aiosmtpd).
#include <gtest/gtest.h>

#include <fstream>

#include "Charcode.h"
#include "Forms.h"
#include "MailEdit.h"
#include "NetServers.h"
#include "SessionLog.h"

namespace {

// Checks an SMTP session end to end against a real server: each test builds mails as TestMail
// values, runs a LoggingSMTP session to the server's port, and compares three records. These are
// the hook log, the commands and replies in SessionLog, and what SmtpServer::Messages reports it
// received. Expected() gives the exact bytes the server must hold for each mail.
// EnvelopesWentOutTogether reads the logged dialogue to tell pipelined batches from one command
// per reply. RestorePump clears a message-pump hook a test installs.
const std::string H = "127.0.0.1";

// The message as the server must have received it.
std::string Expected(const TestMail& m) {
    // Header items, an empty line, then body items. With an empty body this gives only the header
    // and "\r\n", as in "Subject: empty body\r\n\r\n".
    std::string text;
    auto add = [&](const std::string& item) {
        // Each line of an item goes out ended by CR LF.
        std::string s;
        for (size_t i = 0; i < item.size(); ++i) {
            // A CR directly before LF is dropped so the LF alone yields one CR LF; without this a
            // CR LF pair would turn into two line breaks.
            if (item[i] == '\r' && i + 1 < item.size() && item[i + 1] == '\n') continue;
            // A lone LF or lone CR also becomes CR LF, so "a\nb" and "a\rb" both give "a\r\nb".
            if (item[i] == '\n' || item[i] == '\r') {
                s += "\r\n";
                continue;
            }
            s += item[i];
        }
        // Every item gets a closing CR LF even when it is empty, so an empty body line becomes a
        // bare "\r\n".
        text += s + "\r\n";
    };
    for (const std::string& h : m.header) add(h);
    text += "\r\n";
    for (const std::string& b : m.body) add(b);
    return text;
}

// A mail built by the mail builder: Japanese subject and text, one
// attachment.
TestMail BuiltMail(const std::string& to, const std::string& attachment, int n) {
    TMailEdit edit;
    TStringList text, header, body, files;
    // The lines below begin with a dot, and the last is a lone dot, so the builder's output
    // carries lines the client has to dot-stuff on the way out.
    text.Add("こんにちは、" + std::to_string(n) + "通目です。");
    text.Add(".で始まる行");
    text.Add(".");
    files.Add(AnsiString(attachment));
    // The subject goes in as raw text; the caller decides its encoding, as
    // PipelinedMailsReadBackAsSent shows when it overwrites the Subject line.
    edit.CreateHeader("2026/12/14 10:20:30", "差出人 <from@example.com>", AnsiString(to), "お知らせ その" + std::to_string(n),
                      "Corvane", true, &text, &header);
    edit.CreateMultipartBody(&header, &text, &body, &files);
    // The built header and body lists become the TestMail's lines, so Expected() can later derive
    // the bytes they must arrive as.
    return {"from@example.com", to, LinesOf(&header), LinesOf(&body)};
}

// Clears Application->MessagePump on scope exit. It is declared before the hook is installed, so
// the hook, which captures locals by reference, is gone before those locals are destroyed.
class RestorePump {
public:
    ~RestorePump() { Application->MessagePump = nullptr; }
};

}  // namespace

namespace {

// Whether the commands of each mail went out together (PIPELINING: MAIL
// FROM, RCPT TO and DATA in a row) or each command was answered before
// the next went out, as the hooks saw them.
bool EnvelopesWentOutTogether(const SessionLog& log, bool together) {
    // Entries starting with "> " were sent by the client and entries starting with "<" came from
    // the server.
    const std::vector<std::string>& d = log.dialogue;
    bool seen = false;
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i].rfind("> MAIL FROM:", 0) == 0) {
            seen = true;
            // Pipelined, each MAIL FROM must be followed at once by RCPT TO and then DATA, with no
            // reply logged between them.
            if (together && (i + 2 >= d.size() || d[i + 1].rfind("> RCPT TO:", 0) != 0 || d[i + 2] != "> DATA"))
                return false;
        }
        // One at a time, every sent line must be followed directly by a reply. A sent line that
        // ends the dialogue also fails.
        if (!together && d[i][0] == '>' && (i + 1 >= d.size() || d[i + 1][0] != '<')) return false;
    }
    // False when no MAIL FROM was logged at all, so an empty dialogue never passes as either
    // style.
    return seen;
}

}  // namespace

// The same series against the server as it is and offering PIPELINING.
TEST(SMTPServer, SeriesOfMailsOverOneSessionArriveByteForByte) {
    // The same mails and checks run twice, once against a server without PIPELINING and once with
    // it.
    for (bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        SmtpServer server("", pipelining);
        TempDir dir;
        {
            std::ofstream f(dir.file("data.bin"), std::ios::binary);
            // 7 has no common factor with 256, so every 256 consecutive values of i*7 cover every
            // byte value, including NUL, CR and LF.
            for (int i = 0; i < 3000; ++i) f.put(static_cast<char>(i * 7));
        }
        TCharcode code;
        // ISO-2022-JP text, followed by what GetKanjiOut returns, goes into a body line of the
        // second mail.
        std::string jis = code.SJISToJIS("日本語の本文です。").std() + code.GetKanjiOut().std();
        std::vector<TestMail> mails = {
            BuiltMail("one@example.com", dir.file("data.bin"), 1),
            {"from@example.com",
             "two@example.com",
             {"From: from@example.com", "To: two@example.com", "Subject: dots",
              "Content-Type: text/plain; charset=\"ISO-2022-JP\""},
             {".", "..two", "a line\r\n.\r\nwith an embedded end of data", jis, std::string(998, 'x'), "", "last"}},
            BuiltMail("three@example.com", dir.file("data.bin"), 3),
            {"from@example.com", "four@example.com", {"Subject: empty body"}, {}},
            {"sender@example.org", "five@example.com", {"Subject: five", "X-Folded: first\r\n\tsecond"}, {"5"}},
        };
        SessionLog log;
        // wantAuth is set, so every mail must arrive with login "test".
        LoggingSMTP* s = new LoggingSMTP(log, mails, server.port());
        s->wantAuth = true;
        ASSERT_TRUE(RunThreaded(s, log, 30000));  // the session frees itself

        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H,
                                            "AuthorizationSucceed", "Success:(1)one@example.com",
                                            "Success:(2)two@example.com", "Success:(3)three@example.com",
                                            "Success:(4)four@example.com", "Success:(5)five@example.com",
                                            "Disconnected:" + H, "[complete]"}));
        // Hooks must run on the main thread even though the session runs through RunThreaded.
        EXPECT_TRUE(log.hooksOnMainThread);
        // The finished hook fires twice, first with false and then with true.
        EXPECT_EQ(log.finished, (std::vector<bool>{false, true}));
        std::vector<SmtpServer::Message> got = server.Messages();
        ASSERT_EQ(got.size(), mails.size());
        for (size_t i = 0; i < mails.size(); ++i) {
            EXPECT_EQ(got[i].from, mails[i].from) << i;
            EXPECT_EQ(got[i].to, std::vector<std::string>{mails[i].to}) << i;
            EXPECT_EQ(got[i].login, "test") << i;
            // Compared byte for byte with Expected(). This catches stray or missing CR LF and any
            // dot-stuffing the server did not undo.
            EXPECT_EQ(got[i].data, Expected(mails[i])) << i;
        }
        // The lines that began with a dot arrive with one dot.
        EXPECT_NE(got[1].data.find("\r\n.\r\n..two\r\na line\r\n.\r\nwith"), std::string::npos);
        EXPECT_TRUE(EnvelopesWentOutTogether(log, pipelining));
    }
}

TEST(SMTPServer, AuthPlainAndLoginAndAWrongPassword) {
    struct Row {
        int mechanism;
        const char* password;
        bool accepted;
    };
    // Each of the two mechanisms is tried with the right and the wrong password, with a fresh
    // server for every row.
    for (Row row : {Row{0, "secret", true}, Row{1, "secret", true}, Row{0, "wrong", false}, Row{1, "wrong", false}}) {
        SmtpServer server;
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(
            log, {{"from@example.com", "to@example.com", {"Subject: auth"}, {"body"}}}, server.port());
        s->wantAuth = true;
        s->mechanism = row.mechanism;
        s->password = row.password;
        // Runs on this thread rather than through RunThreaded, so the test deletes the session
        // itself afterwards.
        s->SMTPProcedure();
        delete s;
        std::vector<std::string> expected = {"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H};
        if (row.accepted) {
            expected.insert(expected.end(),
                            {"AuthorizationSucceed", "Success:(1)to@example.com", "Disconnected:" + H, "[complete]"});
        } else {
            // On refusal the 535 reply is logged and the session disconnects; no Success line and
            // no "[complete]" follow.
            expected.insert(expected.end(), {"AuthorizationFailure",
                                             "recv:535 5.7.8 Authentication credentials invalid",
                                             "Disconnected:" + H});
        }
        EXPECT_EQ(log.lines, expected) << row.mechanism << row.password;
        EXPECT_EQ(server.Messages().size(), row.accepted ? 1u : 0u);
    }
}

TEST(SMTPServer, NoAuthenticationWhenTheAccountHasNoCredentials) {
    SmtpServer server;
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, {{"from@example.com", "to@example.com", {"Subject: x"}, {"x"}}},
                                     server.port());
    s->wantAuth = true;
    // An empty password with wantAuth set makes the session stop with the account-manager error
    // before any mail goes out.
    s->password = "";
    s->SMTPProcedure();
    delete s;
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H,
                                        "error:AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください。",
                                        "Disconnected:" + H}));
    EXPECT_TRUE(server.Messages().empty());
}

// Mails of the mail builder sent pipelined, read back by Python's email
// package.
TEST(SMTPServer, PipelinedMailsReadBackAsSent) {
    SmtpServer server("", true);
    TempDir dir;
    {
        std::ofstream f(dir.file("data.bin"), std::ios::binary);
        for (int i = 0; i < 3000; ++i) f.put(static_cast<char>(i * 7));
    }
    std::vector<TestMail> mails;
    for (int n = 1; n <= 3; ++n) {
        mails.push_back(BuiltMail("to" + std::to_string(n) + "@example.com", dir.file("data.bin"), n));
        // The builder takes the subject as given (the caller encodes it):
        // a plain one here.
        for (std::string& line : mails.back().header)
            if (line.rfind("Subject: ", 0) == 0) line = "Subject: notice " + std::to_string(n);
    }
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log, mails, server.port());
    s->SMTPProcedure();
    delete s;
    // With Wait left at its default, the session must reach "[complete]" for all three pipelined
    // mails.
    EXPECT_EQ(log.lines.back(), "[complete]");
    EXPECT_TRUE(EnvelopesWentOutTogether(log, true));
    const std::vector<ReadMail> read = ReadWithPython(server);
    ASSERT_EQ(read.size(), mails.size());
    for (size_t i = 0; i < mails.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(read[i].at("rcpt"), mails[i].to);
        EXPECT_EQ(read[i].at("to"), mails[i].to);
        EXPECT_EQ(read[i].at("from"), "from@example.com");
        EXPECT_EQ(read[i].at("subject"), "notice " + n);
        // The parser reads lines with LF endings, and the dot lines come back exactly as written,
        // so stuffed dots were removed once.
        EXPECT_EQ(read[i].at("body"), "こんにちは、" + n + "通目です。\n.で始まる行\n.\n");
        EXPECT_EQ(read[i].at("parts"), "1");
        EXPECT_EQ(read[i].at("attachment_name"), "data.bin");
        std::string bytes;
        for (int k = 0; k < 3000; ++k) bytes += static_cast<char>(k * 7);
        EXPECT_EQ(read[i].at("attachment"), bytes);
        // The email package must report no defects in the multipart structure.
        EXPECT_EQ(read[i].at("defects"), "");
    }
}

// Pipelined, the server's refusal of DATA (no recipient) is read and
// reported too, and nothing of the refused mail arrives.
TEST(SMTPServer, RefusedRecipientIsReportedAndTheNextOneIsSent) {
    for (bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        SmtpServer server("bad@example.com", pipelining);
        SessionLog log;
        LoggingSMTP* s = new LoggingSMTP(log,
                                         {{"from@example.com", "bad@example.com", {"Subject: 1"}, {"1"}},
                                          {"from@example.com", "good@example.com", {"Subject: 2"}, {"2"}}},
                                         server.port());
        s->SMTPProcedure();
        delete s;
        std::vector<std::string> expected = {"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H,
                                             "recv:550 5.1.1 No such user here"};
        // Pipelined, DATA went out before the RCPT refusal was read, so the server also answers
        // DATA with 503; that reply must be read and logged too.
        if (pipelining) expected.push_back("recv:503 Error: need RCPT command");
        expected.insert(expected.end(), {"Failure:(1)bad@example.com -Error:MAIL TO:550 5.1.1 No such user here",
                                         "Success:(2)good@example.com", "Disconnected:" + H, "[complete]"});
        EXPECT_EQ(log.lines, expected);
        EXPECT_TRUE(EnvelopesWentOutTogether(log, pipelining));
        std::vector<SmtpServer::Message> got = server.Messages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].to, std::vector<std::string>{"good@example.com"});
        // Only the second mail arrives, with nothing of the first mixed into its data.
        EXPECT_EQ(got[0].data, "Subject: 2\r\n\r\n2\r\n");
    }
}

TEST(SMTPServer, PauseBeforeEveryMailCountsDownInTenthsOfASecond) {
    SmtpServer server;
    SessionLog log;
    LoggingSMTP* s = new LoggingSMTP(log,
                                     {{"from@example.com", "a@example.com", {"Subject: 1"}, {"1"}},
                                      {"from@example.com", "b@example.com", {"Subject: 2"}, {"2"}}},
                                     server.port());
    // A 300 ms pause gives three countdown texts: 0.2, 0.1 and 0.0 seconds left.
    s->Wait = 300;
    s->SMTPProcedure();
    delete s;
    const std::string t = "次の送信まで待機しています。（次の送信まで、あと";
    // Each countdown ends with an empty status, which clears the text.
    std::vector<std::string> once = {t + "0.2秒)", t + "0.1秒)", t + "0.0秒)", ""};
    std::vector<std::string> twice = once;
    // Two mails give two full countdowns, so the pause also comes before the first mail, not only
    // between mails.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(log.statuses, twice);
    EXPECT_EQ(server.Messages().size(), 2u);
}

TEST(TSMTP, CountdownTextHasOneDecimalWithAFullStop) {
    // Formatted without the C locale, so a decimal comma never appears.
    EXPECT_EQ(TSMTP::WaitText(2900).std(), "次の送信まで待機しています。（次の送信まで、あと2.9秒)");
    // 12000 ms gives "12.0": one decimal place is kept even when it is zero.
    EXPECT_EQ(TSMTP::WaitText(12000).std(), "次の送信まで待機しています。（次の送信まで、あと12.0秒)");
}

TEST(SMTPServer, TerminateDuringThePauseCancelsAndQuits) {
    SmtpServer server;
    SessionLog log;
    RestorePump restore;
    LoggingSMTP* s = new LoggingSMTP(log, {{"from@example.com", "a@example.com", {"Subject: 1"}, {"1"}}},
                                     server.port());
    // A 1000 ms pause leaves enough countdown steps for the hook to cancel during the first one.
    s->Wait = 1000;
    // The user presses pause while the first countdown text shows.
    Application->MessagePump = [&] {
        // The hook waits until the first countdown text has been logged, then terminates the
        // session.
        if (!log.statuses.empty()) s->Terminate();
    };
    s->SMTPProcedure();
    delete s;
    // Terminating during the pause logs "[cancel]" instead of "[complete]", and the session still
    // disconnects.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Host Resolved:" + H, "Connecting..." + H, "Connected:" + H,
                                                   "[cancel]", "Disconnected:" + H}));
    // Exactly one countdown text is shown, and then the status is cleared.
    ASSERT_EQ(log.statuses.size(), 2u);
    EXPECT_EQ(log.statuses.back(), "");
    EXPECT_TRUE(server.Messages().empty());
}
