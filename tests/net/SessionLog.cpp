/*
 * Implements the test sessions: LoggingSMTP and LoggingPOP override the client hooks so that each
 * hook appends text to a SessionLog owned by the test. Their destructors set the log's destroyed
 * flag, which RunThreaded polls to learn that a threaded session has deleted itself. LoggingSMTP
 * hands its TestMail list to the client one mail per request, through the callback it registers in
 * its constructor. While a PumpWatch exists, it holds Application->MessagePump, counting pumps and
 * measuring the widest gap between two of them.
 */
#include "SessionLog.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "Forms.h"

namespace {

// Steady-clock milliseconds from an unspecified epoch, so only the difference between two calls
// means anything.
long NowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

}  // namespace

std::string SessionLog::All() const {
    std::string all;
    // Concatenates lines, sent, received and statuses in that order, with a newline after each
    // entry; dialogue and finished are not included.
    for (const auto* v : {&lines, &sent, &received, &statuses})
        for (const std::string& s : *v) all += s + "\n";
    return all;
}

// ---- LoggingSMTP ----

LoggingSMTP::LoggingSMTP(SessionLog& log, const std::vector<TestMail>& mails, int port)
    : log_(log), mails_(mails) {
    // Tests may overwrite Timeout after construction, as LogInAndQuit does for the POP session.
    Timeout = kSessionTimeoutMs;
    // The first callback records each OnFinished value. The second supplies the next mail and
    // returns false once all mails have been handed out.
    SetServer("127.0.0.1", static_cast<WORD>(port), [this](bool f) { log_.finished.push_back(f); },
              [this](char* sender, char* recipient, TStringList* header, TStringList* body) {
                  // Counts every call, including one that finds no mail left: a client that asks
                  // again after two mails leaves requests at 3 and asked at 2.
                  ++requests;
                  if (asked >= static_cast<int>(mails_.size())) return false;
                  const TestMail& m = mails_[asked++];
                  // The client's buffers must hold at least 256 bytes; snprintf cuts longer
                  // addresses there and always terminates the string.
                  std::snprintf(sender, 256, "%s", m.from.c_str());
                  std::snprintf(recipient, 256, "%s", m.to.c_str());
                  for (const std::string& s : m.header) header->Add(AnsiString(s));
                  for (const std::string& s : m.body) body->Add(AnsiString(s));
                  return true;
              });
}

// RunThreaded waits for this flag, since a threaded session deletes itself.
LoggingSMTP::~LoggingSMTP() { log_.destroyed = true; }

void LoggingSMTP::Line(const std::string& s) {
    // Once any hook runs off the main thread, the flag stays false for the rest of the log's life.
    if (!IsMainThread()) log_.hooksOnMainThread = false;
    log_.lines.push_back(s);
}

void LoggingSMTP::OnSend(bool sent, AnsiString line) {
    // Every line goes into sent and dialogue; only a line the client failed to send also reaches
    // the send log, prefixed with "send:".
    log_.sent.push_back(line.std());
    log_.dialogue.push_back("> " + line.std());
    if (!sent) Line("send:" + line.std());
}

void LoggingSMTP::OnReceive(bool accepted, AnsiString reply) {
    log_.received.push_back(reply.std());
    // A refused reply is marked "<! " in dialogue and is also copied into the send log as "recv:".
    log_.dialogue.push_back((accepted ? "< " : "<! ") + reply.std());
    if (!accepted) Line("recv:" + reply.std());
}

void LoggingSMTP::OnError(AnsiString message) { Line("error:" + message.std()); }
// Host is the client's host buffer, which UseHost may have overwritten, so these lines show the
// name actually used.
void LoggingSMTP::OnConnecting() { Line(std::string("Connecting...") + Host); }
void LoggingSMTP::OnConnected() { Line(std::string("Connected:") + Host); }
void LoggingSMTP::OnConnectionFailed() { Line(std::string("Connection Failed:") + Host); }
void LoggingSMTP::OnHostResolved() { Line(std::string("Host Resolved:") + Host); }
void LoggingSMTP::OnDisconnected() { Line(std::string("Disconnected:") + Host); }

void LoggingSMTP::OnSendSuccess(char* recipient) {
    // asked is the number of mails handed out when the hook runs, so a success right after the
    // first hand-out logs "Success:(1)" followed by the recipient.
    Line("Success:(" + std::to_string(asked) + ")" + recipient);
}

void LoggingSMTP::OnSendFailure(char* recipient, int code, char* reply) {
    std::string reason;
    // Codes 1 to 6 get a reason; any other code leaves reason empty, and the line ends in " -".
    switch (code) {
    case 1: reason = "Error:NULL Address"; break;
    case 2: reason = std::string("Error:MAIL FROM:") + reply; break;
    case 3: reason = std::string("Error:MAIL TO:") + reply; break;
    case 4: reason = std::string("Error:DATA:") + reply; break;
    case 5: reason = std::string("Error:Message Period:") + reply; break;
    case 6: reason = std::string("Error:Reconnect:") + reply; break;
    }
    Line("Failure:(" + std::to_string(asked) + ")" + recipient + " -" + reason);
}

bool LoggingSMTP::IsAuthorization() { return wantAuth; }

bool LoggingSMTP::GetAuthorizationInfo(int& mech, char* u, char* p) {
    // With either field empty, the error line is logged and false is returned before the buffers
    // are touched. Both defaults are non-empty, so a test must clear one to reach this.
    if (user.empty() || password.empty()) {
        Line("error:AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください。");
        return false;
    }
    mech = mechanism;
    std::snprintf(u, 256, "%s", user.c_str());
    std::snprintf(p, 256, "%s", password.c_str());
    return true;
}

void LoggingSMTP::OnAuthorizationFailure() { Line("AuthorizationFailure"); }
void LoggingSMTP::OnAuthorizationSucceed() { Line("AuthorizationSucceed"); }
void LoggingSMTP::OnSendCancel() { Line("[cancel]"); }
void LoggingSMTP::OnSendComplete() { Line("[complete]"); }
void LoggingSMTP::OnStatus(AnsiString text) { log_.statuses.push_back(text.std()); }
// Every reconnect the client offers is accepted.
bool LoggingSMTP::OnReconnect() {
    Line("[reconnect]");
    return true;
}

bool LoggingSMTP::PeerClosed(int timeoutMs) {
    // POLLIN also fires on unread data, so pending bytes count as well as the close. poll returns
    // 0 on time-out and -1 on error, and both give false.
    pollfd p{static_cast<int>(Socket), POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// ---- LoggingPOP ----

LoggingPOP::LoggingPOP(SessionLog& log) : log_(log) { Timeout = kSessionTimeoutMs; }
LoggingPOP::~LoggingPOP() { log_.destroyed = true; }

// Writes to lines directly rather than through Line, so POP hooks never touch hooksOnMainThread
// and never fill dialogue.
void LoggingPOP::OnSend(bool sent, AnsiString line) {
    log_.sent.push_back(line.std());
    if (!sent) log_.lines.push_back("send:" + line.std());
}

void LoggingPOP::OnReceive(bool accepted, AnsiString reply) {
    log_.received.push_back(reply.std());
    if (!accepted) log_.lines.push_back("recv:" + reply.std());
}

void LoggingPOP::OnError(AnsiString message) { log_.lines.push_back("error:" + message.std()); }
void LoggingPOP::OnConnected() { log_.lines.push_back("Connected"); }
void LoggingPOP::OnConnectionFailed() { log_.lines.push_back("Connection Failed"); }
void LoggingPOP::OnDisconnected() { log_.lines.push_back("Disconnected"); }
void LoggingPOP::OnStat(int count, int size) {
    // For example, a count of 2 and a size of 320 give "Stat:2,320".
    log_.lines.push_back("Stat:" + std::to_string(count) + "," + std::to_string(size));
}
void LoggingPOP::OnAuthorizationFailure() { log_.lines.push_back("AuthorizationFailure"); }

// ---- PumpWatch ----

PumpWatch::PumpWatch() {
    // The first gap is measured from construction to the first pump.
    last_ = NowMs();
    // The hook captures this, which is why the destructor clears it before the watch goes away.
    Application->MessagePump = [this] {
        long now = NowMs();
        // Keeps the maximum: pumps at 0, 30 and 130 ms after the start give a longest gap of 100.
        if (now - last_ > longestGap_) longestGap_ = now - last_;
        last_ = now;
        ++count_;
    };
}

PumpWatch::~PumpWatch() { Application->MessagePump = nullptr; }

bool RunThreaded(TThread* session, const SessionLog& log, int timeoutMs) {
    // Starts the suspended thread. Each CheckSynchronize(10) runs the calls the thread queued for
    // the main thread, waiting up to 10 ms for one.
    session->Resume();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!log.destroyed) {
        // A false return leaves the session possibly still running. The deadline is checked before
        // each wait, so it can be overshot by one wait.
        if (std::chrono::steady_clock::now() > deadline) return false;
        CheckSynchronize(10);
    }
    return true;
}
