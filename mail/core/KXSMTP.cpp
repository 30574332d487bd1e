#include "KXSMTP.h"

#include <cstdio>
#include <cstring>

#include "KXSound.h"
#include "SysUtils.h"

TKXSMTP::TKXSMTP() : TSMTP() { Sound = new TKXSound; }

TKXSMTP::~TKXSMTP() {
    // The thread must be done before the members go (it may still be
    // ending when the owner deletes the session).
    if (!Suspended && !Finished) {
        Terminate();
        WaitFor();
    }
    delete Sound;
}

void TKXSMTP::Detach() {
    OnLog = nullptr;
    OnSuccessLog = nullptr;
    RecipientNumber = nullptr;
    OnOutcome = nullptr;
    OnStatusText = nullptr;
    BeforeReconnect = nullptr;
    OnFinished = nullptr;
    OnGetNextMail = nullptr;
    OnComposeMail = nullptr;
}

void TKXSMTP::Log(const AnsiString& line) {
    if (OnLog) OnLog(line);
}

void TKXSMTP::OnSend(bool sent, AnsiString line) {
    if (!sent) Log("send:" + line);
}

void TKXSMTP::OnReceive(bool accepted, AnsiString reply) {
    if (!accepted) Log("recv:" + reply);
}

void TKXSMTP::OnError(AnsiString message) {
    if (message == AnsiString(PlainTextLoginRefusal)) {
        // The session itself refused to log in: that is the reason, not a
        // lost connection.
        StopReason = "送信を中断しました（" + message + "）";
    } else if (message.std().rfind(UnaskedReplyError, 0) == 0) {
        // The server broke the order of commands and replies: no reply
        // after it could be matched with its command.
        StopReason = "送信を中断しました（" + message + "）";
    } else {
        LastError = message;
    }
    Log("error:" + message);
}

void TKXSMTP::OnConnecting() { Log("Connecting..." + HostName()); }

void TKXSMTP::OnConnected() {
    Log("Connected:" + HostName());
    Sound->Play(TKXSound::SoundStart);
}

void TKXSMTP::OnConnectionFailed() {
    // A server that refuses at its greeting (554) says why in it.
    const std::string reply = ReplyText();
    LastError = "Connection Failed:" + HostName() + (reply.empty() ? AnsiString() : AnsiString(" " + reply));
    Log(LastError);
}

std::string TKXSMTP::ReplyText() const {
    std::string reply;
    size_t start = 0;
    while (start < Buffer.size()) {
        size_t lf = Buffer.find('\n', start);
        size_t end = lf == std::string::npos ? Buffer.size() : lf;
        std::string line = Buffer.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) reply += (reply.empty() ? "" : " ") + line;
        start = end + 1;
    }
    return reply;
}

void TKXSMTP::OnHostResolved() { Log("Host Resolved:" + HostName()); }

void TKXSMTP::OnDisconnected() { Log("Disconnected:" + HostName()); }

void TKXSMTP::OnSendSuccess(char* recipient) {
    const int n = RecipientNumber ? RecipientNumber() : 0;
    // The position before the line: a mail known to have arrived is never
    // sent again, even when the program dies between the two.
    if (OnOutcome) OnOutcome(true, false);
    const AnsiString line = "Success:(" + IntToStr(n) + ")" + AnsiString(recipient ? recipient : "");
    if (OnSuccessLog) OnSuccessLog(line);
    else Log(line);
}

AnsiString TKXSMTP::FailureReason(int code, const char* reply) {
    const AnsiString r = reply ? reply : "";
    switch (code) {
    case ErrorNoSender:
        return "Error:NULL Address";
    case ErrorMailFrom:
        return "Error:MAIL FROM:" + r;
    case ErrorRcptTo:
        return "Error:MAIL TO:" + r;
    case ErrorData:
        return "Error:DATA:" + r;
    case ErrorEndOfData:
        return "Error:Message Period:" + r;
    case ErrorReconnect:
        return "Error:Reconnect:" + r;
    default:
        return AnsiString();
    }
}

void TKXSMTP::OnSendFailure(char* recipient, int code, char* reply) {
    const int n = RecipientNumber ? RecipientNumber() : 0;
    Log("Failure:(" + IntToStr(n) + ")" + AnsiString(recipient ? recipient : "") + " -" +
        FailureReason(code, reply));
    if (OnOutcome) OnOutcome(false, IsConnectionLost());
}

bool TKXSMTP::IsAuthorization() { return Account.Authorization == "yes"; }

bool TKXSMTP::GetAuthorizationInfo(int& mechanism, char* user, char* password) {
    (void)mechanism;
    if (Account.UserID.IsEmpty() || Account.Password.IsEmpty()) {
        StopReason = "送信を中断しました（AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください）";
        Log("error:AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください。");
        return false;
    }
    std::snprintf(user, 256, "%s", Account.UserID.c_str());
    std::snprintf(password, 256, "%s", Account.Password.c_str());
    return true;
}

void TKXSMTP::OnAuthorizationFailure() {
    // The server's reply (all its lines) is what tells the user why.
    const std::string reply = ReplyText();
    StopReason = "送信を中断しました（サーバーがユーザーIDまたはパスワードを受け付けませんでした。"
                 "アカウントマネージャで確かめてください）";
    LastError = reply.empty() ? AnsiString("AuthorizationFailure") : AnsiString(reply);
    Log("AuthorizationFailure");
}

void TKXSMTP::OnAuthorizationSucceed() { Log("AuthorizationSucceed"); }

void TKXSMTP::OnSendCancel() { Sound->Play(TKXSound::SoundPause); }

void TKXSMTP::OnSendComplete() { Sound->Play(TKXSound::SoundEnd); }

bool TKXSMTP::OnReconnect() {
    Log("サーバーが接続を切断していたため、接続し直します");
    return !BeforeReconnect || BeforeReconnect();
}

void TKXSMTP::OnStatus(AnsiString text) {
    if (OnStatusText) OnStatusText(text);
}
