// The main road end to end: a mail stored in the send post goes through
// the real send engine and the event loop to real servers (aiosmtpd with
// AUTH, dovecot for POP before SMTP), and what arrived is read back with
// Python's email package, as the members' mail programs would read it.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../net/NetServers.h"
#include "DocManagerForm.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainRoadSupport.h"
#include "MemberTestSupport.h"
#include "POP.h"
#include "SMTP.h"
#include "SendMailForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"

namespace {

std::string WithoutTrailingNewlines(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The index of the first line that begins with prefix; INT_MAX when none.
int FirstLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return INT_MAX;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

class MainRoadTest : public ::testing::Test {
protected:
    DataFolder data;
    TreeDirectory groups;
    std::unique_ptr<TestDM> dm;
    std::unique_ptr<TDocManager> store;
    std::unique_ptr<TSendMail> engine;

    void SetUp() override {
        ASSERT_TRUE(road::PrepareFolders());
        std::string message;
        ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
        dm = std::make_unique<TestDM>();
        (*dm)->SendOnce = 1;
        store = std::make_unique<TDocManager>(Application);
        DocManager = store.get();
        engine = std::make_unique<TSendMail>(Application);
        SendMail = engine.get();
        Dialogs().Clear();
    }
    void TearDown() override {
        SendMail = nullptr;
        engine.reset();
        DocManager = nullptr;
        store.reset();
        dm.reset();
        UnloadTallyrec();
    }

    AnsiString globalID(const AnsiString& folder, int record) {
        return store->GetMailField(folder, record, "GlobalID");
    }
    // Queues the records and starts the engine; true once every one of
    // them has left the send post (or false after the time-out).
    bool SendAndWait(const std::vector<int>& records, int expectSent, int timeoutMs = 90000) {
        for (int r : records)
            if (!engine->AddTask(r)) return false;
        engine->StartSending();
        return road::PumpUntil([&] { return store->GetMailCount(store->SentID) >= expectSent; }, timeoutMs);
    }
    // The state of the task of record, -1 when it is not in the table.
    int TaskState(int record) {
        for (int i = 0; i < TMailTaskList::MaxTasks; ++i) {
            const TMailTask& t = engine->TaskList->Entry(i);
            if (t.ID == -1) break;
            if (t.ID == record) return t.State;
        }
        return -1;
    }
};

// The attachment: every byte value, several times over, and a tail that
// ends without a line break.
std::string AttachmentBytes() {
    std::string bytes;
    for (int round = 0; round < 12; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes + "\r\n.\r\nend";
}

const char* kSubject = "{姓}{名}様へのお知らせ";
const char* kBody =
    "{姓} {名}様\r\n"
    "\r\n"
    "いつもお世話になっております。\r\n"
    ".で始まる行もそのまま届きます。\r\n"
    "資料を添付いたします。\r\n";

std::string ExpectedBody(const road::Member& m) {
    return m.sei + " " + m.mei +
           "様\n"
           "\n"
           "いつもお世話になっております。\n"
           ".で始まる行もそのまま届きます。\n"
           "資料を添付いたします。";
}

}  // namespace

TEST_F(MainRoadTest, AGroupMailReachesEveryValidMemberOncePersonalisedAndIsLogged) {
    SmtpServer server;
    road::Account account;
    account.smtpPort = server.port();
    const AnsiString accountID = road::AddAccount(account);
    ASSERT_NE(accountID, "");

    // 40 members in the group, 10 in its subgroup: 50 recipients. Numbers
    // below are positions in the send order (from 1).
    std::vector<road::Member> members = road::NumberedMembers(50);
    members[5 - 1].mail = "M0002@Example.JP";     // member 2's address in other letter case
    members[12 - 1].mail = "m0012@example.jp";    // in the dead list, there as <M0012@EXAMPLE.jp>
    members[20 - 1].mail = "m0020-example.jp";    // no "@": no address to send to
    members[27 - 1].mail = "//m0027@example.jp";  // commented out
    groups.children["G_ROAD"] = {"G_SUB"};
    groups.names["G_ROAD"] = "会員";
    groups.names["G_SUB"] = "支部";
    ASSERT_TRUE(road::AddMembers("G_ROAD", {members.begin(), members.begin() + 40}));
    ASSERT_TRUE(road::AddMembers("G_SUB", {members.begin() + 40, members.end()}));
    ASSERT_TRUE(road::WriteDeadList({"someone@elsewhere.jp", "<M0012@EXAMPLE.jp>"}));

    TempDir files;
    WriteFile(files.file("data.bin"), AttachmentBytes());
    TStringList attachments;
    attachments.Add(AnsiString(files.file("data.bin")));
    const int record = road::StoreMail(store.get(), accountID, "G_ROAD", true, kSubject, kBody, &attachments);
    ASSERT_NE(record, -1);
    const AnsiString id = globalID(store->SendPostID, record);

    ASSERT_TRUE(SendAndWait({record}, 1)) << Joined(road::ReadLog(id));

    // The mail moved to the sent folder with its identifier.
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 0);
    TStringList sent;
    store->GetMailIDList(store->SentID, &sent);
    ASSERT_EQ(sent.Count, 1);
    EXPECT_EQ(globalID(store->SentID, StrToInt(sent.Strings[0])), id);

    // Exactly one mail per valid member, each personal and whole.
    std::map<std::string, const road::Member*> expected;
    for (size_t i = 0; i < members.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (n == 5 || n == 12 || n == 20 || n == 27) continue;
        expected[members[i].mail] = &members[i];
    }
    std::vector<ReadMail> mails = ReadWithPython(server);
    std::vector<std::string> received;
    std::set<std::string> messageIDs;
    for (const ReadMail& mail : mails) {
        const std::string rcpt = mail.count("rcpt") ? mail.at("rcpt") : "";
        received.push_back(rcpt);
        auto it = expected.find(rcpt);
        if (it == expected.end()) {
            ADD_FAILURE() << "a mail to " << rcpt;
            continue;
        }
        const road::Member& m = *it->second;
        SCOPED_TRACE(rcpt);
        EXPECT_EQ(mail.at("to"), m.mail);
        EXPECT_EQ(mail.at("from"), "info@example.jp");
        EXPECT_EQ(Hex(mail.at("subject")), Hex(m.sei + m.mei + "様へのお知らせ"));
        EXPECT_EQ(Hex(WithoutTrailingNewlines(mail.at("body"))), Hex(ExpectedBody(m)));
        EXPECT_EQ(mail.at("parts"), "1");
        EXPECT_EQ(mail.at("attachment_name"), "data.bin");
        EXPECT_TRUE(mail.at("attachment") == AttachmentBytes()) << "attachment differs";
        EXPECT_EQ(mail.at("defects"), "");
        // Each personal mail has its own Message-ID in the sender's domain.
        const std::string mid = mail.at("message_id");
        EXPECT_EQ(mid.front(), '<') << mid;
        EXPECT_TRUE(mid.size() > 13 && mid.compare(mid.size() - 12, 12, "@example.jp>") == 0) << mid;
        EXPECT_TRUE(messageIDs.insert(mid).second) << "twice: " << mid;
    }
    std::sort(received.begin(), received.end());
    std::vector<std::string> wanted;
    for (const auto& e : expected) wanted.push_back(e.first);
    EXPECT_EQ(received, wanted);
    for (const SmtpServer::Message& m : server.Messages()) EXPECT_EQ(m.login, "test");

    // The mail's log: the session's lines and the skips, in order.
    std::vector<std::string> log = road::ReadLog(id);
    SCOPED_TRACE(Joined(log));
    const std::vector<std::string> order = {"Host Resolved:", "Connecting...", "Connected:",       "Success:(",
                                            "Skip:(",         "Demon:(",       "Illegal Address:", "Disconnected:"};
    int previous = -1;
    for (const std::string& prefix : order) {
        int at = FirstLine(log, prefix);
        ASSERT_NE(at, INT_MAX) << "no line " << prefix;
        EXPECT_GT(at, previous) << prefix << " out of order";
        previous = at;
    }
    EXPECT_EQ(log[FirstLine(log, "Host Resolved:")], "Host Resolved:127.0.0.1");
    EXPECT_EQ(log[FirstLine(log, "Connecting...")], "Connecting...127.0.0.1");
    EXPECT_EQ(log[FirstLine(log, "Skip:(")], "Skip:(5)M0002@Example.JP");
    EXPECT_EQ(log[FirstLine(log, "Demon:(")], "Demon:(12)m0012@example.jp");
    const std::string illegal = log[FirstLine(log, "Illegal Address:")];
    EXPECT_EQ(illegal.substr(illegal.size() - 4), "(20)");
    std::vector<std::string> successes;
    for (const std::string& line : log)
        if (line.rfind("Success:(", 0) == 0) successes.push_back(line);
    std::vector<std::string> wantedSuccesses;
    for (size_t i = 0; i < members.size(); ++i)
        if (expected.count(members[i].mail))
            wantedSuccesses.push_back("Success:(" + std::to_string(i + 1) + ")" + members[i].mail);
    EXPECT_EQ(successes, wantedSuccesses);
    const std::pair<const char*, int> counts[] = {
        {"Skip:(", 1}, {"Demon:(", 1}, {"Illegal Address:", 2}, {"Failure:(", 0}, {"error:", 0}};
    for (const auto& [prefix, wanted] : counts) {
        int count = 0;
        for (const std::string& line : log) count += line.rfind(prefix, 0) == 0;
        EXPECT_EQ(count, wanted) << prefix;
    }
    // The commented-out member has no line of its own; the address check,
    // which runs on every address, refuses its "/".
    std::vector<std::string> about27;
    for (const std::string& line : log)
        if (line.find("(27)") != std::string::npos) about27.push_back(line);
    ASSERT_EQ(about27.size(), 1u);
    EXPECT_EQ(about27[0].rfind("Illegal Address:", 0), 0u);
    EXPECT_EQ(about27[0].substr(about27[0].size() - 22), "(27)//m0027@example.jp");
}

TEST_F(MainRoadTest, PopBeforeSmtpLogsInToDovecotBeforeTheSession) {
    SmtpServer server;
    PopServer pop({});
    road::Account account;
    account.smtpPort = server.port();
    account.auth = false;
    account.popBeforeSmtp = true;
    account.popPort = pop.port();
    const AnsiString accountID = road::AddAccount(account);
    std::vector<road::Member> members = road::NumberedMembers(3);
    ASSERT_TRUE(road::AddMembers("G_POP", members));
    const int record = road::StoreMail(store.get(), accountID, "G_POP", false, kSubject, kBody, nullptr);
    ASSERT_NE(record, -1);
    const AnsiString id = globalID(store->SendPostID, record);

    ASSERT_TRUE(SendAndWait({record}, 1)) << Joined(road::ReadLog(id));

    std::vector<SmtpServer::Message> messages = server.Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(messages[i].to, std::vector<std::string>{members[i].mail});
    EXPECT_NE(pop.Log().find("user=<test>"), std::string::npos) << pop.Log();
    std::vector<std::string> log = road::ReadLog(id);
    SCOPED_TRACE(Joined(log));
    int connecting = FirstLine(log, "POP before SMTP:Connecting...");
    int connected = FirstLine(log, "POP before SMTP:Connected");
    int closed = FirstLine(log, "POP before SMTP:Deiconnected");
    int smtp = FirstLine(log, "Host Resolved:");
    EXPECT_LT(connecting, connected);
    EXPECT_LT(connected, closed);
    EXPECT_LT(closed, smtp);
    EXPECT_NE(FirstLine(log, "Success:(3)"), INT_MAX);
}

TEST_F(MainRoadTest, AWrongPopPasswordPausesItsTaskAndTheNextTaskGoesOn) {
    SmtpServer server;
    PopServer pop({});
    road::Account wrong;
    wrong.smtpPort = server.port();
    wrong.popBeforeSmtp = true;
    wrong.popPort = pop.port();
    wrong.popPassword = "not-the-password";
    road::Account right;
    right.smtpPort = server.port();
    right.fromAddress = "second@example.jp";
    const AnsiString wrongID = road::AddAccount(wrong);
    const AnsiString rightID = road::AddAccount(right);
    ASSERT_NE(wrongID, rightID);
    std::vector<road::Member> first = road::NumberedMembers(2);
    std::vector<road::Member> second = {{"木村", "一郎", "kimura@example.jp"}, {"林", "二郎", "hayashi@example.jp"}};
    ASSERT_TRUE(road::AddMembers("G_ONE", first));
    ASSERT_TRUE(road::AddMembers("G_TWO", second));
    const int paused = road::StoreMail(store.get(), wrongID, "G_ONE", false, kSubject, kBody, nullptr);
    const int next = road::StoreMail(store.get(), rightID, "G_TWO", false, kSubject, kBody, nullptr);
    const AnsiString pausedID = globalID(store->SendPostID, paused);

    ASSERT_TRUE(SendAndWait({paused, next}, 1)) << Joined(road::ReadLog(pausedID));
    // Nothing more is to come: no session, no task waiting, the task timer still.
    ASSERT_TRUE(road::PumpUntil(
        [&] { return !engine->Engine()->IsBusy() && !engine->Engine()->TimerTask->Enabled; }, 30000));

    // Only the second task's mails went out; the first waits, paused at
    // its first recipient, in the send post.
    std::vector<SmtpServer::Message> messages = server.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].to, std::vector<std::string>{"kimura@example.jp"});
    EXPECT_EQ(messages[1].to, std::vector<std::string>{"hayashi@example.jp"});
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    EXPECT_EQ(globalID(store->SendPostID, paused), pausedID);
    EXPECT_EQ(TaskState(paused), 3);
    EXPECT_EQ(engine->TaskList->GetData(paused), 0);
    std::vector<std::string> log = road::ReadLog(pausedID);
    EXPECT_NE(FirstLine(log, "POP before SMTP:"), INT_MAX) << Joined(log);
    EXPECT_EQ(FirstLine(log, "Success:("), INT_MAX) << Joined(log);
    EXPECT_EQ(FirstLine(log, "Connecting..."), INT_MAX) << Joined(log);
}

// Without TLS a password goes only where the account allows it: with the
// servers taken as other machines', the account without the allowance
// sends neither its SMTP login nor its POP login, each task's log says
// why, and the account that allows it sends as before.
TEST_F(MainRoadTest, PasswordsGoWithoutTLSOnlyWhereTheAccountAllowsIt) {
    SmtpServer server;
    PopServer pop({});
    struct Remote {
        Remote() : saved(TWinsock::IsLocalAddress) { TWinsock::IsLocalAddress = [](const in_addr&) { return false; }; }
        ~Remote() { TWinsock::IsLocalAddress = saved; }
        bool (*saved)(const in_addr&);
    } remote;
    road::Account smtpAuth;
    smtpAuth.smtpPort = server.port();
    road::Account popLogin;
    popLogin.smtpPort = server.port();
    popLogin.auth = false;
    popLogin.popBeforeSmtp = true;
    popLogin.popPort = pop.port();
    popLogin.fromAddress = "pop@example.jp";
    road::Account allowed = smtpAuth;
    allowed.popBeforeSmtp = true;
    allowed.popPort = pop.port();
    allowed.plainTextLogin = true;
    allowed.fromAddress = "allowed@example.jp";
    const AnsiString smtpID = road::AddAccount(smtpAuth);
    const AnsiString popID = road::AddAccount(popLogin);
    const AnsiString allowedID = road::AddAccount(allowed);
    ASSERT_FALSE(allowedID.IsEmpty());
    ASSERT_TRUE(road::AddMembers("G_PLAIN", road::NumberedMembers(2)));
    const int first = road::StoreMail(store.get(), smtpID, "G_PLAIN", false, kSubject, kBody, nullptr);
    const int second = road::StoreMail(store.get(), popID, "G_PLAIN", false, kSubject, kBody, nullptr);
    const int third = road::StoreMail(store.get(), allowedID, "G_PLAIN", false, kSubject, kBody, nullptr);
    const AnsiString firstID = globalID(store->SendPostID, first);
    const AnsiString secondID = globalID(store->SendPostID, second);

    ASSERT_TRUE(SendAndWait({first, second, third}, 1)) << Joined(road::ReadLog(firstID));
    // Nothing more is to come: no session, no task waiting, the task timer still.
    ASSERT_TRUE(road::PumpUntil(
        [&] { return !engine->Engine()->IsBusy() && !engine->Engine()->TimerTask->Enabled; }, 30000));

    // Only the allowed account's mails, after its logins.
    std::vector<SmtpServer::Message> messages = server.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const SmtpServer::Message& m : messages) {
        EXPECT_EQ(m.from, "allowed@example.jp");
        EXPECT_EQ(m.login, "test");
    }
    EXPECT_EQ(server.AuthLog(), (std::vector<std::string>{"plain test"}));
    const std::string dovecot = pop.Log();
    const size_t login = dovecot.find("user=<test>");
    EXPECT_NE(login, std::string::npos) << dovecot;
    EXPECT_EQ(dovecot.find("user=<test>", login + 1), std::string::npos) << dovecot;

    std::vector<std::string> log = road::ReadLog(firstID);
    EXPECT_NE(FirstLine(log, std::string("error:") + TSMTP::PlainTextLoginRefusal), INT_MAX) << Joined(log);
    EXPECT_EQ(FirstLine(log, "Success:("), INT_MAX) << Joined(log);
    log = road::ReadLog(secondID);
    EXPECT_NE(FirstLine(log, TPOP::PlainTextLoginRefusal), INT_MAX) << Joined(log);
    EXPECT_EQ(FirstLine(log, "Host Resolved:"), INT_MAX) << Joined(log);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 2);
}
