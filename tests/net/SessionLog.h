// Sessions for the tests: TSMTP and TPOP subclasses that turn every hook
// into the send-log line the mail program writes for it, and record what
// the hooks saw, into a SessionLog owned by the test.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "POP.h"
#include "SMTP.h"

// The sessions' time-out: generous, so that a real server on a loaded
// machine is never taken for a silent one.
constexpr int kSessionTimeoutMs = 10000;
// The time-out that the time-out tests wait out, against a scripted
// server that has gone silent.
constexpr int kShortTimeoutMs = 1000;

struct SessionLog {
    std::vector<std::string> lines;     // the send log
    std::vector<std::string> sent;      // every line OnSend saw
    std::vector<std::string> received;  // every reply OnReceive saw
    // Both in the order the hooks saw them: "> " + line sent, "< " + reply
    // line (and "<! " for a refused one).
    std::vector<std::string> dialogue;
    std::vector<std::string> statuses;  // OnStatus texts
    std::vector<bool> finished;         // OnFinished calls
    bool hooksOnMainThread = true;
    std::atomic<bool> destroyed{false};
    // Everything the hooks saw, for searching secrets in it.
    std::string All() const;
};

struct TestMail {
    std::string from;
    std::string to;
    std::vector<std::string> header;
    std::vector<std::string> body;
};

class LoggingSMTP : public TSMTP {
public:
    // Mails are handed out in order.
    LoggingSMTP(SessionLog& log, const std::vector<TestMail>& mails, int port);
    ~LoggingSMTP() override;

    // Talks to host instead of 127.0.0.1 (the name the certificate is
    // checked against).
    void UseHost(const std::string& host) { std::snprintf(Host, sizeof(Host), "%s", host.c_str()); }

    bool wantAuth = false;
    int mechanism = AuthLogin;
    std::string user = "test";
    std::string password = "secret";
    int asked = 0;     // mails handed out
    int requests = 0;  // calls of OnGetNextMail

    void OnSend(bool sent, AnsiString line) override;
    void OnReceive(bool accepted, AnsiString reply) override;
    void OnError(AnsiString message) override;
    void OnConnecting() override;
    void OnConnected() override;
    void OnConnectionFailed() override;
    void OnHostResolved() override;
    void OnDisconnected() override;
    void OnSendSuccess(char* recipient) override;
    void OnSendFailure(char* recipient, int code, char* reply) override;
    bool IsAuthorization() override;
    bool GetAuthorizationInfo(int& mech, char* u, char* p) override;
    void OnAuthorizationFailure() override;
    void OnAuthorizationSucceed() override;
    void OnSendCancel() override;
    void OnSendComplete() override;
    void OnStatus(AnsiString text) override;
    bool OnReconnect() override;
    // Waits until the connection's end from the server's side has reached
    // the session's socket; false after timeoutMs.
    bool PeerClosed(int timeoutMs);

private:
    void Line(const std::string& s);
    SessionLog& log_;
    std::vector<TestMail> mails_;
};

class LoggingPOP : public TPOP {
public:
    explicit LoggingPOP(SessionLog& log);
    ~LoggingPOP() override;
    void UseHost(const std::string& host) { std::snprintf(Host, sizeof(Host), "%s", host.c_str()); }
    void OnSend(bool sent, AnsiString line) override;
    void OnReceive(bool accepted, AnsiString reply) override;
    void OnError(AnsiString message) override;
    void OnConnected() override;
    void OnConnectionFailed() override;
    void OnDisconnected() override;
    void OnStat(int count, int size) override;
    void OnAuthorizationFailure() override;

private:
    SessionLog& log_;
};

// Counts the message pumps of the sessions while it lives and records
// the longest gap between two of them.
class PumpWatch {
public:
    PumpWatch();
    ~PumpWatch();
    int count() const { return count_; }
    long longestGapMs() const { return longestGap_; }

private:
    int count_ = 0;
    long longestGap_ = 0;
    long last_ = 0;
};

// Runs a session thread: resumes it and runs the main thread's share
// (CheckSynchronize) until the session object has freed itself.
bool RunThreaded(TThread* session, const SessionLog& log, int timeoutMs);
