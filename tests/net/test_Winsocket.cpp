#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "FakeServer.h"
#include "Forms.h"
#include "NetServers.h"
#include "POP.h"
#include "SMTP.h"
#include "SessionLog.h"
#include "Winsocket.h"

namespace {

// The base class with a judgement of its own: any reply starting "2".
class BaseSession : public TWinsock {
public:
    BaseSession() : TWinsock(true) { Timeout = 1000; }
    bool CheckResponse(const char* reply) override { return reply[0] == '2'; }
    void OnReceive(bool accepted, AnsiString reply) override {
        received.push_back((accepted ? "+" : "-") + reply.std());
    }
    void OnSend(bool sent, AnsiString line) override { sent_.push_back((sent ? "+" : "-") + line.std()); }
    void OnError(AnsiString message) override { errors.push_back(message.std()); }
    // Connects and reads the greeting.
    bool Open(int port) {
        std::strcpy(Host, "127.0.0.1");
        State = StateConnecting;
        return ResolveHost() && OpenSocket() && ConnectSocket(port) && ReceiveReply();
    }
    std::vector<std::string> received, sent_, errors;
};

const std::string greeting = "220 fake\r\n";

}  // namespace

TEST(TWinsock, CommandPutsOneBlankBetweenWordAndArgumentOnlyWhenThereIsOne) {
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Say("250 a\r\n"), FakeServer::Hear(),
                       FakeServer::Say("250 b\r\n")});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_TRUE(s.Command("DATA", ""));
    EXPECT_TRUE(s.Command("USER", "me"));
    s.Disconnect();
    ASSERT_TRUE(server.WaitClosed(2000));
    EXPECT_EQ(server.Received(), "DATA\r\nUSER me\r\n");
    EXPECT_EQ(s.sent_, (std::vector<std::string>{"+DATA", "+USER me"}));
}

TEST(TWinsock, IsValidHostName) {
    for (const char* ok : {"mail.example.com", "smtp-1.example.co.jp", "127.0.0.1", "localhost"})
        EXPECT_TRUE(TWinsock::IsValidHostName(ok)) << ok;
    for (const char* bad : {"", "a,b", "[127.0.0.1]", "a!b", "a\"b", "a#b", "a$b", "a%b", "a&b", "a'b", "a(b",
                            "a)b", "a~b", "a\\b", "a]b", "a{b", "a}b"})
        EXPECT_FALSE(TWinsock::IsValidHostName(bad)) << bad;
}

TEST(TWinsock, StripCRLFRemovesEveryLineBreakByte) {
    char text[] = "250-a\r\n250 b\r\n\n\r";
    TWinsock::StripCRLF(text);
    EXPECT_STREQ(text, "250-a250 b");
}

TEST(TWinsock, ServicePortOfMailIsBuiltIn) {
    EXPECT_EQ(winsock::ServicePort("mail"), 25);
    EXPECT_EQ(winsock::ServicePort("pop3"), 110);
    EXPECT_EQ(winsock::ServicePort("no-such-service"), 0);
}

TEST(TWinsock, TwoLineReplyReachesOnReceiveAsOneTextInTheBaseClass) {
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Say("250-first\r\n250 last\r\n")});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_TRUE(s.SendCommand("NOOP"));
    EXPECT_EQ(s.received, (std::vector<std::string>{"+250-first250 last"}));
    EXPECT_STREQ(s.GetReply(), "250-first\r\n250 last\r\n");
}

TEST(TWinsock, ReplyInPiecesIsPutTogetherAndBytesThatArriveEarlyAreKept) {
    // The first reply comes in three pieces; the second arrives with the
    // end of the first, before its command was sent.
    FakeServer server({FakeServer::Say("22"), FakeServer::Pause(60), FakeServer::Say("0-multi\r\n220"),
                       FakeServer::Pause(60), FakeServer::Say(" greeting\r\n"), FakeServer::Hear(),
                       FakeServer::Say("25"), FakeServer::Pause(60), FakeServer::Say("0-a\r\n250 b\r\n251 early\r\n"),
                       FakeServer::Hear()});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_STREQ(s.GetReply(), "220-multi\r\n220 greeting\r\n");
    EXPECT_TRUE(s.SendCommand("ONE"));
    EXPECT_TRUE(s.SendCommand("TWO"));
    EXPECT_EQ(s.received, (std::vector<std::string>{"+250-a250 b", "+251 early"}));
    EXPECT_TRUE(s.errors.empty());
}

TEST(TWinsock, ReplyLongerThanTheReceiveBufferArrivesWholeAndTheNextStaysInStep) {
    std::string longReply;
    for (int i = 0; i < 80; ++i) longReply += "250-EXTENSION-" + std::to_string(i) + " with some words after it\r\n";
    longReply += "250 END\r\n";
    ASSERT_GT(longReply.size(), 2048u);
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Say(longReply), FakeServer::Hear(),
                       FakeServer::Say("250 next\r\n")});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_TRUE(s.SendCommand("EHLO x"));
    EXPECT_EQ(std::string(s.GetReply()), longReply);
    EXPECT_TRUE(s.SendCommand("NOOP"));
    EXPECT_STREQ(s.GetReply(), "250 next\r\n");
}

TEST(TWinsock, SilentServerEndsInOnErrorAfterTheTimeOutWhileTheWindowsKeepRunning) {
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear()});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    PumpWatch pumps;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.SendCommand("NOOP"));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.errors, (std::vector<std::string>{"サーバーからの応答がありません(タイムアウト)"}));
    EXPECT_EQ(s.received, (std::vector<std::string>{"-"}));
    EXPECT_TRUE(s.IsConnectionLost());
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 5000);
    EXPECT_GE(pumps.count(), 5);
    EXPECT_LE(pumps.longestGapMs(), 400);
    // Nothing more goes out on a lost connection.
    EXPECT_FALSE(s.SendCommand("QUIT"));
    EXPECT_EQ(s.sent_.back(), "-QUIT");
}

TEST(TWinsock, TheTimeOutIsReadOnTheSocketLayersClock) {
    // A minute's time-out passes at once on a clock that leaps while the
    // server is silent, and not before: the real time plays no part.
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Say("250 ok\r\n"),
                       FakeServer::Hear()});
    SilenceClock clock(server);
    BaseSession s;
    s.Timeout = 60000;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_TRUE(s.SendCommand("NOOP"));
    const winsock::TimePoint before = clock.Shown();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.SendCommand("NOOP"));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.errors, (std::vector<std::string>{"サーバーからの応答がありません(タイムアウト)"}));
    EXPECT_GE(clock.Shown() - before, std::chrono::seconds(60));
    EXPECT_LT(ms, 30000);
}

TEST(TWinsock, ConnectionClosedByTheServerIsReported) {
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Close()});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_FALSE(s.SendCommand("NOOP"));
    EXPECT_EQ(s.errors, (std::vector<std::string>{"サーバーが接続を切断しました"}));
    EXPECT_STREQ(s.GetReply(), "");
    EXPECT_TRUE(s.IsConnectionLost());
}

TEST(TWinsock, DisconnectClosesTheSocketAndCallsTheHook) {
    struct Session : BaseSession {
        void OnDisconnected() override { ++disconnected; }
        int disconnected = 0;
    };
    FakeServer server({FakeServer::Say(greeting)});
    Session s;
    ASSERT_TRUE(s.Open(server.port()));
    s.Disconnect();
    EXPECT_EQ(s.disconnected, 1);
    EXPECT_TRUE(server.WaitClosed(2000));
}

TEST(TWinsock, TheTimeOutBoundsAWholeReplyEvenWhileBytesTrickleIn) {
    // A byte every 50 ms for 5 s: each piece comes well within the time-out,
    // the reply never does.
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Trickle(std::string(100, 'x'), 50)});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    PumpWatch pumps;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.SendCommand("NOOP"));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.errors, (std::vector<std::string>{"サーバーからの応答がありません(タイムアウト)"}));
    EXPECT_TRUE(s.IsConnectionLost());
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 2500);
    // The windows keep running while the bytes come in.
    EXPECT_GE(pumps.count(), 7);
    EXPECT_LE(pumps.longestGapMs(), 250);
}

TEST(TWinsock, ReplyBeyondTheCapEndsTheSessionAsAProtocolError) {
    // 1.1 MiB without a line end, then a proper line that never counts.
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(),
                       FakeServer::Say(std::string((1u << 20) + 100000, 'y') + "\r\n250 ok\r\n")});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_FALSE(s.SendCommand("NOOP"));
    EXPECT_EQ(s.errors, (std::vector<std::string>{"サーバーの応答が長すぎます(プロトコルエラー)"}));
    EXPECT_STREQ(s.GetReply(), "");
    EXPECT_TRUE(s.IsConnectionLost());
    EXPECT_FALSE(s.SendCommand("QUIT"));
}

TEST(TWinsock, ReplyOfManyLinesJustBelowTheCapArrivesWhole) {
    std::string reply;
    while (reply.size() < TWinsock::MaxReplyBytes - 200) reply += "250-" + std::string(95, 'e') + "\r\n";
    reply += "250 end\r\n";
    FakeServer server({FakeServer::Say(greeting), FakeServer::Hear(), FakeServer::Say(reply), FakeServer::Hear(),
                       FakeServer::Say("250 next\r\n")});
    BaseSession s;
    ASSERT_TRUE(s.Open(server.port()));
    EXPECT_TRUE(s.SendCommand("EHLO x"));
    EXPECT_EQ(std::string(s.GetReply()), reply);
    EXPECT_TRUE(s.SendCommand("NOOP"));
    EXPECT_STREQ(s.GetReply(), "250 next\r\n");
    EXPECT_TRUE(s.errors.empty());
}

TEST(TWinsock, StateNamesKeepTheirNumbers) {
    // Subclasses of the mail program judge replies by these numbers.
    const std::vector<std::pair<int, int>> states = {
        {TWinsock::StateIdle, 0},      {TWinsock::StateConnecting, 1}, {TWinsock::StateQuit, 100},
        {TSMTP::StateEhlo, 11},        {TSMTP::StateAuth, 12},         {TSMTP::StateMailFrom, 13},
        {TSMTP::StateRcptTo, 14},      {TSMTP::StateData, 15},         {TSMTP::StateMessage, 16},
        {TSMTP::StateEndOfData, 17},   {TPOP::StateUser, 11},          {TPOP::StatePass, 12},
        {TPOP::StateStat, 13},         {TPOP::StateRetrieve, 14}};
    for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i].first, states[i].second) << i;
}

TEST(WinsockReceive, ReadsAReplyThatComesWhileItWaitsAndWithNoTimeLeftTakesWhatIsThere) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    char buffer[64];
    size_t got = 0;
    // A reply that comes only once the wait has begun (written by the
    // wait's first pump, however slow the machine) is read whole.
    bool written = false;
    const winsock::Pump late = [&] {
        if (!written) written = write(pair[1], "250 slow\r\n", 10) == 10;
    };
    EXPECT_EQ(winsock::Receive(pair[0], buffer, sizeof(buffer), got, 5000, late), winsock::Result::Ok);
    EXPECT_TRUE(written);
    EXPECT_EQ(std::string(buffer, got), "250 slow\r\n");
    // With no time left, what has already come is taken without a wait;
    // nothing there is a time-out.
    ASSERT_EQ(write(pair[1], "250 there\r\n", 11), 11);
    EXPECT_EQ(winsock::Receive(pair[0], buffer, sizeof(buffer), got, 0, nullptr), winsock::Result::Ok);
    EXPECT_EQ(std::string(buffer, got), "250 there\r\n");
    EXPECT_EQ(winsock::Receive(pair[0], buffer, sizeof(buffer), got, 0, nullptr), winsock::Result::TimedOut);
    // A silent peer ends in the time-out, and a closed one is closed.
    EXPECT_EQ(winsock::Receive(pair[0], buffer, sizeof(buffer), got, 100, nullptr), winsock::Result::TimedOut);
    close(pair[1]);
    EXPECT_EQ(winsock::Receive(pair[0], buffer, sizeof(buffer), got, 1000, nullptr), winsock::Result::Closed);
    close(pair[0]);
}

TEST(TWinsock, TheRestOfAReplyAlreadyThereWhenAWindowHeldTheSessionPastItsTimeOutIsRead) {
    // A window opened from the pump after the first line of a reply came
    // holds the session until its time-out has passed; meanwhile the rest
    // of the reply arrives. That rest is the server's answer, not a
    // silence. The server is played in step with the session: connected,
    // it says nothing (the greeting is not read here); once the command
    // is sent, the first line of the reply, in the socket before the
    // session reads it. So the session reads that line without a wait and
    // pumps for the first time right after it is in (a session's first
    // pump is due at once). That pump is the window: the rest of the reply
    // comes, and the clock is past the time-out when it closes. A pump
    // before (the connection made only after a wait, on a loaded machine)
    // makes that one not due: the rest then comes at the next pump, while
    // the session waits in time, and the run is done again with a new
    // session.
    struct Session : BaseSession {
        int server = -1;
        int listener = -1;
        int socket() const { return Socket; }
        bool Connect(int port) {
            std::strcpy(Host, "127.0.0.1");
            State = StateConnecting;
            if (!ResolveHost() || !OpenSocket() || !ConnectSocket(port)) return false;
            server = accept(listener, nullptr, nullptr);
            return server >= 0;
        }
        // The command in, then the first line of its reply.
        void OnSend(bool sent, AnsiString line) override {
            BaseSession::OnSend(sent, line);
            char command[16];
            pollfd heard{server, POLLIN, 0};
            if (poll(&heard, 1, 30000) == 1) (void)recv(server, command, sizeof(command), 0);
            Say("250-first\r\n");
        }
        // Text from the server, there for the session to read.
        void Say(const char* text) {
            ASSERT_EQ(send(server, text, std::strlen(text), MSG_NOSIGNAL), static_cast<ssize_t>(std::strlen(text)));
            pollfd in{Socket, POLLIN, 0};
            ASSERT_EQ(poll(&in, 1, 30000), 1);
        }
    };
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    bool inStep = false;
    for (int run = 0; run < 20 && !inStep; ++run) {
        Session s;
        s.listener = listener;
        s.Timeout = 60000;
        int pumps = 0;
        bool said = false, held = false;
        Application->MessagePump = [&] {
            ++pumps;
            // The first pump once the first line is read: the rest comes,
            // and when that is the session's first pump, the window holds
            // it past its time-out.
            int unread = -1;
            if (said || s.sent_.empty() || ioctl(s.socket(), FIONREAD, &unread) != 0 || unread != 0) return;
            s.Say("250 last\r\n");
            said = true;
            if (pumps > 1) return;
            const winsock::TimePoint closed = std::chrono::steady_clock::now() + std::chrono::hours(1);
            winsock::SetClock([closed] { return closed; });
            held = true;
        };
        const bool open = s.Connect(ntohs(address.sin_port));
        const bool answered = open && s.SendCommand("NOOP");
        Application->MessagePump = nullptr;
        winsock::SetClock(nullptr);
        if (s.server >= 0) close(s.server);
        ASSERT_TRUE(open);
        if (!held) {
            // Not in step: a pump came before the first line.
            EXPECT_TRUE(said && answered);
            continue;
        }
        inStep = true;
        EXPECT_TRUE(answered);
        EXPECT_STREQ(s.GetReply(), "250-first\r\n250 last\r\n");
        EXPECT_TRUE(s.errors.empty()) << s.errors.front();
        EXPECT_FALSE(s.IsConnectionLost());
    }
    close(listener);
    EXPECT_TRUE(inStep) << "no run in step with the session";
}
