#include "Winsocket.h"

#include <algorithm>
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "FileSystem.h"
#include "Forms.h"
#include "TlsChannel.h"

namespace {

const char* ReceiveFailureText(winsock::Result r) {
    switch (r) {
    case winsock::Result::TimedOut:
        return "サーバーからの応答がありません(タイムアウト)";
    case winsock::Result::Closed:
        return "サーバーが接続を切断しました";
    default:
        return "サーバーとの通信に失敗しました";
    }
}

constexpr std::chrono::milliseconds pumpInterval(100);

}  // namespace

const char* const TWinsock::UnaskedReplyError = "コマンドを送る前にサーバーの応答が届きました(プロトコルエラー)";

TWinsock::TWinsock(bool CreateSuspended) : TThread(CreateSuspended) {
    FreeOnTerminate = true;
    std::memset(CommandName, 0, sizeof(CommandName));
    std::memset(Host, 0, sizeof(Host));
    std::memset(MessageBuffer, 0, sizeof(MessageBuffer));
    if (WSAStartup(MAKEWORD(1, 1), &WSAData) != 0) ReportError("Winsockの初期化に失敗しました。");
}

TWinsock::~TWinsock() { CloseSocket(); }

void TWinsock::OnSend(bool, AnsiString) {}
void TWinsock::OnReceive(bool, AnsiString) {}
void TWinsock::OnError(AnsiString) {}
void TWinsock::OnConnecting() {}
void TWinsock::OnConnected() {}
void TWinsock::OnConnectionFailed() {}
void TWinsock::OnHostResolved() {}
void TWinsock::OnDisconnected() {}
bool TWinsock::CheckResponse(const char*) { return false; }

void TWinsock::PumpIfDue() { Application->ProcessMessagesIfDue(pumpInterval); }

AnsiString TWinsock::SentText(const char* line) const {
    if (!secret_) return AnsiString(line);
    // A command word stays readable ("PASS ********"); a bare credential
    // line (AUTH LOGIN, AUTH PLAIN continuation) is masked whole.
    const char* blank = line ? std::strchr(line, ' ') : nullptr;
    if (!blank) return AnsiString("********");
    return AnsiString(std::string(line, blank - line + 1) + "********");
}

bool TWinsock::SendLine(const char* text) {
    std::string line(text ? text : "");
    line += "\r\n";
    return SendText(line);
}

bool TWinsock::SendText(const std::string& bytes) {
    if (connectionLost_ || !connected_) return false;
    if (CheckAfterHold()) return false;
    if (RefuseUnaskedReplies && UnaskedReplyWaiting()) {
        // What the server says now would be read as the answer to this
        // command: every later reply would answer the command before it.
        connectionLost_ = true;
        unaskedRefused_ = true;
        ReportError(AnsiString(UnaskedReplyError) + ":" + unasked_.c_str());
        return false;
    }
    auto pump = [this] { PumpIfDue(); };
    winsock::Result r = tls_ ? tls_->SendAll(bytes.data(), bytes.size(), Timeout, pump)
                             : winsock::SendAll(Socket, bytes.data(), bytes.size(), Timeout, pump);
    if (r == winsock::Result::Ok) return true;
    connectionLost_ = true;
    ReportError(r == winsock::Result::TimedOut ? "サーバーへの送信がタイムアウトしました"
                                               : "サーバーとの通信に失敗しました");
    return false;
}

bool TWinsock::CheckAfterHold() {
    if (!held_) return false;
    held_ = false;
    if (connectionLost_ || !connected_) return false;
    // Between a reply and the next command the server says nothing while
    // the connection stands: whatever has come is its end (or its 421).
    char piece[512];
    size_t got = 0;
    const winsock::Pump none = [] {};
    const winsock::Result r = !pending_.empty() ? winsock::Result::Ok
                              : tls_            ? tls_->Receive(piece, sizeof(piece), got, 0, none)
                                                : winsock::Receive(Socket, piece, sizeof(piece), got, 0, none);
    if (r == winsock::Result::TimedOut) return false;
    connectionLost_ = true;
    closedWhileHeld_ = true;
    pending_.clear();
    return true;
}

bool TWinsock::UnaskedReplyWaiting() {
    if (pending_.empty()) {
        // Only what has come already: a reply on its way after this look
        // is taken as the answer to what is sent now.
        char piece[4096];
        size_t got = 0;
        const winsock::Pump none = [] {};
        const winsock::Result r = tls_ ? tls_->Receive(piece, sizeof(piece), got, 0, none)
                                       : winsock::Receive(Socket, piece, sizeof(piece), got, 0, none);
        // A closed connection or a failure is found by the next read, as
        // after any command.
        if (r != winsock::Result::Ok) return false;
        pending_.append(piece, got);
    }
    // Its first line, for the message.
    unasked_ = pending_.substr(0, std::min<size_t>(pending_.find('\n'), 200));
    StripCRLF(unasked_.data());
    unasked_.resize(std::strlen(unasked_.c_str()));
    return true;
}

void TWinsock::ReportError(const AnsiString& message) {
    errorText_ = message.std();
    OnError(message);
}

bool TWinsock::SendCommand(const char* line) {
    bool ok = SendLine(line);
    OnSend(ok, SentText(line));
    if (!ok) return false;
    ClearBuffer();
    ReceiveReply();
    bool result = CheckResponse(Buffer.c_str());
    std::string text = Buffer;
    StripCRLF(text.data());
    OnReceive(result, AnsiString(text.c_str()));
    return result;
}

bool TWinsock::SendSecret(const char* line) {
    secret_ = true;
    bool result;
    try {
        result = SendCommand(line);
    } catch (...) {
        secret_ = false;
        throw;
    }
    secret_ = false;
    return result;
}

std::string TWinsock::CommandLine(const char* word, const char* argument) {
    std::snprintf(CommandName, sizeof(CommandName), "%s", word ? word : "");
    std::string line(word ? word : "");
    if (argument && *argument) {
        line += ' ';
        line += argument;
    }
    return line;
}

bool TWinsock::Command(const char* word, const char* argument) { return SendCommand(CommandLine(word, argument).c_str()); }

bool TWinsock::Quit() {
    State = StateQuit;
    return Command("QUIT", "");
}

void TWinsock::CloseSocket() {
    if (tls_ && !connectionLost_) tls_->Shutdown();
    tls_.reset();
    if (Socket != INVALID_SOCKET) winsock::CloseSocket(Socket);
    Socket = INVALID_SOCKET;
    connected_ = false;
}

void TWinsock::CloseAfterFailure() {
    if (connected_)
        Disconnect();
    else
        CloseSocket();
}

void TWinsock::Disconnect() {
    CloseSocket();
    WSACleanup();
    OnDisconnected();
}

void TWinsock::ClearBuffer() { Buffer.clear(); }

void TWinsock::StripCRLF(char* buffer) {
    if (!buffer) return;
    char* out = buffer;
    for (char* p = buffer; *p; ++p)
        if (*p != '\r' && *p != '\n') *out++ = *p;
    *out = '\0';
}

bool TWinsock::IsValidHostName(const char* host) {
    if (!host || !*host) return false;
    return std::strpbrk(host, "!\"#$%&'()~\\,[]{}") == nullptr;
}

bool TWinsock::IsLoopbackAddress(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

bool (*TWinsock::IsLocalAddress)(const in_addr& address) = &TWinsock::IsLoopbackAddress;

bool TWinsock::MaySendLogin() const {
    return IsSecure() || AllowPlainTextLogin || (IsLocalAddress && IsLocalAddress(HostAddress));
}

bool TWinsock::IsLastReplyLine(const char* line, size_t length) const { return length < 4 || line[3] != '-'; }

bool TWinsock::ResolveHost() {
    if (!winsock::ResolveHost(Host, HostAddress, [this] { PumpIfDue(); })) {
        std::snprintf(MessageBuffer, sizeof(MessageBuffer), "ホスト %s が見つかりません", Host);
        ReportError(MessageBuffer);
        return false;
    }
    OnHostResolved();
    return true;
}

bool TWinsock::OpenSocket() {
    CloseSocket();
    Socket = winsock::OpenSocket();
    if (Socket == INVALID_SOCKET) {
        ReportError("ソケットをオープンできません");
        return false;
    }
    return true;
}

bool TWinsock::ConnectSocket(int port) {
    OnConnecting();
    pending_.clear();
    unasked_.clear();
    unaskedRefused_ = false;
    connectionLost_ = false;
    held_ = false;
    closedWhileHeld_ = false;
    connected_ =
        winsock::Connect(Socket, HostAddress, port, Timeout, [this] { PumpIfDue(); }) == winsock::Result::Ok;
    return connected_;
}

bool TWinsock::StartTLS() {
    if (connectionLost_ || !connected_) return false;
    // Whatever arrived before the switch came in the clear: none of it may
    // pass as part of the secure dialogue.
    pending_.clear();
    std::string authorities;
    if (!CAFile.IsEmpty() && !winfs::ReadWholeFile(CAFile.std(), authorities)) {
        connectionLost_ = true;
        ReportError("TLSの開始に失敗しました(CA証明書ファイルを読み込めません:" + CAFile + ")");
        return false;
    }
    winsock::Result r = winsock::Result::Failed;
    std::string reason;
    tls_ = winsock::TlsChannel::Connect(Socket, Host, authorities, Timeout, [this] { PumpIfDue(); }, r, reason);
    if (tls_) return true;
    connectionLost_ = true;
    const char* what = r == winsock::Result::TimedOut ? "TLSの開始がタイムアウトしました"
                       : r == winsock::Result::Closed ? "TLSの開始中にサーバーが接続を切断しました"
                                                      : "TLSの開始に失敗しました";
    ReportError(AnsiString(what) + "(" + reason.c_str() + ")");
    return false;
}

bool TWinsock::ReceiveGreeting() {
    ClearBuffer();
    ReceiveReply();
    bool result = CheckResponse(Buffer.c_str());
    std::string text = Buffer;
    StripCRLF(text.data());
    OnReceive(true, AnsiString(text.c_str()));
    return result;
}

template <class IsLast>
bool TWinsock::ReceiveUntil(std::string& out, IsLast isLast) {
    out.clear();
    if (connectionLost_ || !connected_) return false;
    // The time-out bounds the whole reply, however it trickles in.
    const auto deadline = winsock::Now() + std::chrono::milliseconds(Timeout < 0 ? 0 : Timeout);
    size_t lineStart = 0;  // start of the line being gathered
    size_t scanned = 0;    // bytes of it already searched for its LF
    char piece[4096];
    for (;;) {
        for (;;) {
            size_t lf = pending_.find('\n', scanned);
            if (lf == std::string::npos) {
                scanned = pending_.size();
                break;
            }
            if (isLast(pending_.data() + lineStart, lf - lineStart)) {
                out.assign(pending_, 0, lf + 1);
                pending_.erase(0, lf + 1);
                return true;
            }
            lineStart = scanned = lf + 1;
        }
        if (pending_.size() > MaxReplyBytes) {
            connectionLost_ = true;
            pending_.clear();
            ReportError("サーバーの応答が長すぎます(プロトコルエラー)");
            return false;
        }
        // With the time used up (a window opened from the pump can hold it
        // past the time-out) the read still takes what has already come,
        // without waiting: the rest of a reply lying in the buffer is the
        // server's answer, not a silence.
        const auto left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - winsock::Now()).count());
        size_t got = 0;
        auto pump = [this] { PumpIfDue(); };
        const winsock::Result r =
            tls_ ? tls_->Receive(piece, sizeof(piece), got, static_cast<int>(left), pump)
                 : winsock::Receive(Socket, piece, sizeof(piece), got, static_cast<int>(left), pump);
        if (r != winsock::Result::Ok) {
            connectionLost_ = true;
            ReportError(ReceiveFailureText(r));
            return false;
        }
        pending_.append(piece, got);
        // A server that keeps sending must not hold the windows either.
        PumpIfDue();
    }
}

bool TWinsock::ReceiveReply() {
    return ReceiveUntil(Buffer, [this](const char* line, size_t length) { return IsLastReplyLine(line, length); });
}

bool TWinsock::ReceiveLine(std::string& line) {
    return ReceiveUntil(line, [](const char*, size_t) { return true; });
}
