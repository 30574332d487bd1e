// TKXSMTP: the SMTP session of the send engine. Every protocol event
// becomes one line of the running task's send log, the start, pause and
// end sounds are played, the status text is shown, and the authentication
// data come from the task's account.
//
// The session reaches its owner only through the callbacks below; the
// owner clears them (Detach) before it lets go of a session that is still
// running, so that a session never calls into an owner that is gone.
#pragma once
#include <functional>
#include <string>

#include "AccountSetFile.h"
#include "SMTP.h"

class TKXSound;

class TKXSMTP : public TSMTP {
public:
    // Created suspended; the engine sets the server, the wait and the
    // callbacks, then starts it.
    TKXSMTP();
    ~TKXSMTP() override;
    AnsiString ClassName() const override { return "TKXSMTP"; }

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
    bool GetAuthorizationInfo(int& mechanism, char* user, char* password) override;
    void OnAuthorizationFailure() override;
    void OnAuthorizationSucceed() override;
    void OnSendCancel() override;
    void OnSendComplete() override;
    void OnStatus(AnsiString text) override;
    bool OnReconnect() override;

    // The failure reason text of a code ("Error:RCPT TO:" + reply...).
    static AnsiString FailureReason(int code, const char* reply);
    // Clears every callback: the session then tells nobody anything.
    void Detach();

    // The task's account (authentication).
    AccountParams Account;
    TKXSound* Sound;

    // One line of the send log (shown).
    std::function<void(const AnsiString& Line)> OnLog;
    // The line of a mail's success, given after OnOutcome (the position
    // first); OnLog when not set.
    std::function<void(const AnsiString& Line)> OnSuccessLog;
    // The number (from 1) of the recipient whose mail is being sent.
    std::function<int()> RecipientNumber;
    // The outcome of the mail handed over: sent (250 to its end of data),
    // or failed; lost: the connection is gone with it.
    std::function<void(bool Sent, bool Lost)> OnOutcome;
    // Runs before the session connects anew after a wait (POP before
    // SMTP where the account uses it); false: no new connection.
    std::function<bool()> BeforeReconnect;
    // The send window's status bar text.
    std::function<void(const AnsiString& Text)> OnStatusText;
    // The last error text of the session ("" when none), for the engine's
    // report when the session ends before its work is done.
    AnsiString LastError;
    // What the engine reports when the session ends before its work is
    // done, when it knows better than a lost connection ("" otherwise):
    // the server refused the user name or password, the account has no
    // authentication data, or the session would not send the password in
    // the clear.
    AnsiString StopReason;

private:
    void Log(const AnsiString& line);
    // The last reply, its lines joined by blanks ("" when none came).
    std::string ReplyText() const;
    AnsiString HostName() const { return AnsiString(Host); }
};
