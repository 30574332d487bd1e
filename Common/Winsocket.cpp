#include "Winsocket.h"

#include <cstdio>
#include <cstring>

#include "Forms.h"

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

}  // namespace

TWinsock::TWinsock(bool CreateSuspended) : TThread(CreateSuspended) {
    FreeOnTerminate = true;
    std::memset(CommandName, 0, sizeof(CommandName));
    std::memset(Host, 0, sizeof(Host));
    std::memset(MessageBuffer, 0, sizeof(MessageBuffer));
    if (WSAStartup(MAKEWORD(1, 1), &WSAData) != 0) OnError("Winsockの初期化に失敗しました。");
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

void TWinsock::Pump() { Application->ProcessMessages(); }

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
    winsock::Result r = winsock::SendAll(Socket, bytes.data(), bytes.size(), Timeout, Pump);
    if (r == winsock::Result::Ok) return true;
    connectionLost_ = true;
    OnError(r == winsock::Result::TimedOut ? "サーバーへの送信がタイムアウトしました"
                                           : "サーバーとの通信に失敗しました");
    return false;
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

bool TWinsock::Command(const char* word, const char* argument) {
    std::snprintf(CommandName, sizeof(CommandName), "%s", word ? word : "");
    std::string line(word ? word : "");
    if (argument && *argument) {
        line += ' ';
        line += argument;
    }
    return SendCommand(line.c_str());
}

bool TWinsock::Quit() {
    State = 100;
    return Command("QUIT", "");
}

void TWinsock::CloseSocket() {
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

size_t TWinsock::FindReplyEnd(const std::string& data) const {
    size_t start = 0;
    for (;;) {
        size_t lf = data.find('\n', start);
        if (lf == std::string::npos) return 0;
        if (lf - start < 4 || data[start + 3] != '-') return lf + 1;
        start = lf + 1;
    }
}

bool TWinsock::ResolveHost() {
    if (!winsock::ResolveHost(Host, HostAddress, Pump)) {
        std::snprintf(MessageBuffer, sizeof(MessageBuffer), "ホスト %s が見つかりません", Host);
        OnError(MessageBuffer);
        return false;
    }
    OnHostResolved();
    return true;
}

bool TWinsock::OpenSocket() {
    CloseSocket();
    Socket = winsock::OpenSocket();
    if (Socket == INVALID_SOCKET) {
        OnError("ソケットをオープンできません");
        return false;
    }
    return true;
}

bool TWinsock::ConnectSocket(int port) {
    OnConnecting();
    pending_.clear();
    connectionLost_ = false;
    connected_ = winsock::Connect(Socket, HostAddress, port, Timeout, Pump) == winsock::Result::Ok;
    return connected_;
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

template <class End>
bool TWinsock::ReceiveUntil(std::string& out, End end) {
    out.clear();
    if (connectionLost_ || !connected_) return false;
    char piece[1024];
    for (;;) {
        size_t n = end(pending_);
        if (n > 0) {
            out.assign(pending_, 0, n);
            pending_.erase(0, n);
            return true;
        }
        size_t got = 0;
        winsock::Result r = winsock::Receive(Socket, piece, sizeof(piece), got, Timeout, Pump);
        if (r != winsock::Result::Ok) {
            connectionLost_ = true;
            OnError(ReceiveFailureText(r));
            return false;
        }
        pending_.append(piece, got);
    }
}

bool TWinsock::ReceiveReply() {
    return ReceiveUntil(Buffer, [this](const std::string& d) { return FindReplyEnd(d); });
}

bool TWinsock::ReceiveLine(std::string& line) {
    return ReceiveUntil(line, [](const std::string& d) {
        size_t lf = d.find('\n');
        return lf == std::string::npos ? size_t(0) : lf + 1;
    });
}
