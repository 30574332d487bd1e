// TSMTP: sends a series of mails over one SMTP connection. The owner hands
// the mails over one at a time through OnGetNextMail; the session connects,
// says EHLO, authenticates when the server offers it and the subclass
// wants it, waits the configured pause before every mail and reports each
// mail's outcome through the hooks. A connection the server closed during
// a wait (or refused with 421 right after it) is made anew once per wait.
//
// Use: create (suspended), SetServer, set Wait, Resume. The dialogue runs
// on the main thread (Synchronize) and the object frees itself at its end.
#pragma once
#include <functional>
#include <string>

#include "Classes.h"
#include "Winsocket.h"

// Fills the next mail (sender and recipient: 256-byte buffers); false when
// none is left.
typedef std::function<bool(char* sender, char* recipient, TStringList* header, TStringList* body)>
    TGetNextMailEvent;
// Fills the lines of the mail whose envelope OnGetNextMail gave last; false
// when it cannot be made (nothing of it goes out then).
typedef std::function<bool(TStringList* header, TStringList* body)> TComposeMailEvent;

class TSMTP : public TWinsock {
public:
    // Error codes of one mail (OnSendFailure).
    enum {
        ErrorNoSender = 1,  // the sender is empty; nothing was sent
        ErrorMailFrom = 2,  // MAIL FROM refused or not sent
        ErrorRcptTo = 3,    // RCPT TO refused or not sent
        ErrorData = 4,      // DATA refused or not sent
        ErrorEndOfData = 5,  // the end of data was not answered 250
        // The connection made anew after a wait failed: nothing of the
        // mail was sent; the reply is the server's refusal (its greeting,
        // or its answer to EHLO or the login) or the error.
        ErrorReconnect = 6
    };
    // Protocol states of the commands (the values are shared with TPOP's).
    enum : short {
        StateEhlo = 11,
        StateAuth = 12,        // AUTH and its continuation lines
        StateMailFrom = 13,
        StateRcptTo = 14,
        StateData = 15,        // the DATA command
        StateMessage = 16,     // the message lines (no reply)
        StateEndOfData = 17,   // the "." that ends the message
        StateStartTLS = 18     // STARTTLS
    };
    // Authentication mechanisms (GetAuthorizationInfo).
    enum { AuthPlain = 0, AuthLogin = 1, AuthDigestMD5 = 2, AuthCramMD5 = 3 };

    TSMTP();
    ~TSMTP() override;
    AnsiString ClassName() const override { return "TSMTP"; }

    bool SendCommand(const char* line) override;
    bool CheckResponse(const char* reply) override;

    virtual void OnSendSuccess(char* recipient);
    virtual void OnSendFailure(char* recipient, int code, char* reply);
    virtual bool IsAuthorization();
    // mechanism is preset to 1 (LOGIN); user and password are 256 bytes.
    virtual bool GetAuthorizationInfo(int& mechanism, char* user, char* password);
    virtual void OnAuthorizationFailure();
    virtual void OnAuthorizationSucceed();
    virtual void OnSendCancel();
    virtual void OnSendComplete();
    // The countdown text of the pause; "" clears it.
    virtual void OnStatus(AnsiString text);
    // The server closed the connection during a wait with nothing of a
    // mail in flight (the wait before a mail, or a window's hold noted
    // with NoteHeld), or answered the mail's first command after that
    // wait with 421: the session connects anew (connect, EHLO, login) and
    // goes on with the mail it was about to send, once per wait. Called
    // before the new connection; false: none is made (the session ends
    // as on a lost connection).
    virtual bool OnReconnect();

    // False (and OnError "SMTPホスト名が正しくありません:" + host) for an
    // invalid host. Port 0 is the "mail" service's port; port 465 means
    // TLS from the first byte (ImplicitTLS).
    bool SetServer(const char* host, WORD port, TSessionFinishedEvent onFinished, TGetNextMailEvent onGetNextMail);
    bool Connect();
    bool Ehlo();
    // On a connection that may not carry a login (MaySendLogin): nothing
    // is sent, OnError(PlainTextLoginRefusal) and false.
    bool Authenticate();
    static const char* const PlainTextLoginRefusal;
    // 0 or an error code 1-5. With compose, the header and body lines are
    // made by it once MAIL FROM is on its way and before its reply is read:
    // the mail is made while the server reads the command. A server that
    // offers PIPELINING gets MAIL FROM, RCPT TO and DATA in one write and
    // their replies are read in order; the mail is made before that write
    // then (once DATA is out, only the mail or a lone "." may follow it).
    int SendMail(const char* sender, const char* recipient, TStringList* header, TStringList* body,
                 const TComposeMailEvent& compose = nullptr);
    // Runs the mail loop to its end; told to terminate, it ends at the next
    // mail boundary (before a mail, or in the wait before it) with a QUIT.
    void SendLoop();
    // The whole dialogue. A session told to terminate before it began does
    // nothing on the network (OnFinished(true) only); one told while it
    // connects skips the login and says QUIT.
    void SMTPProcedure();

    // The status text of the pause with ms milliseconds left:
    // "次の送信まで待機しています。（次の送信まで、あと2.9秒)", the seconds with
    // one decimal and a full stop, whatever the locale.
    static AnsiString WaitText(int ms);
    // False for an envelope address holding CR, LF, "<" or ">".
    static bool IsSafeAddress(const char* address);
    // The code in the first three characters of a reply; 0 when they are
    // not three digits.
    static int ReplyCode(const char* reply);

    // Milliseconds to wait before every mail.
    int Wait = 0;
    TSessionFinishedEvent OnFinished;
    TGetNextMailEvent OnGetNextMail;
    // When set, OnGetNextMail gives the envelope only and this makes the
    // mail's lines (see SendMail).
    TComposeMailEvent OnComposeMail;

protected:
    void Execute() override;

    char Sender[256];
    char Recipient[256];
    TStringList* HeaderLines;
    TStringList* BodyLines;
    bool ServerOffersAuth = false;
    bool ServerOffersStartTLS = false;  // set while the EHLO reply is read
    bool ServerOffersPipelining = false;  // set while the EHLO reply is read

private:
    // Sends STARTTLS and switches; on failure OnError names the reason.
    bool SwitchToTLS();
    // A new connection after the server closed the one a hold left idle;
    // false when it cannot be had (reported as by Connect, Ehlo and
    // Authenticate).
    bool Reconnect();
    // After a wait or a hold: a connection the server closed meanwhile is
    // made anew (Reopened). False when it was closed and cannot be made
    // again (or the session is told to end).
    bool ReconnectIfClosed(bool& Reopened);
    // Ends the dialogue after a failure before or during the mail loop:
    // no QUIT, the socket closed, state 0, OnFinished(true).
    void EndEarly();
    // Appends the lines of one header or body item, each ended by CR LF and
    // with a leading "." doubled.
    static void AppendItem(std::string& out, const std::string& item);
    // Reads the reply to what was just sent, checks it and reports it
    // (OnReceive, one call per line); false when it is no success.
    bool TakeReply();
    // Sends a command line and reports it (OnSend); false when it did not
    // go out.
    bool SendOnly(const char* line);
    // After a write that failed: the mail's failure quotes no reply, or
    // the reply that came unasked.
    void NoteSendFailure();
    static std::string Base64(const std::string& bytes);
    // SendMail's envelope as one write to a server that offers PIPELINING.
    int SendEnvelopeTogether(const char* sender, const char* recipient, TStringList* header, TStringList* body,
                             const TComposeMailEvent& compose);
    // The message lines and the end of data, after DATA was answered 354;
    // 0 or ErrorEndOfData. The text made beforehand for this mail
    // (PrepareMessageText) is sent as it is.
    int SendMessageText(TStringList* header, TStringList* body);
    // Makes the message text of these lines (each line ended by CR LF, a
    // leading "." doubled, the end-of-data line last) into the send buffer,
    // while the server still reads a command of the mail.
    void PrepareMessageText(TStringList* header, TStringList* body);

    // OnError and true when the address is not safe to send.
    bool RefuseUnsafeAddress(const char* role, const char* address);

    bool authFinalStep_ = false;
    // The DATA bytes of the mail being sent; kept between mails up to
    // kKeptDataRoom bytes so that a run of mails reuses one buffer.
    std::string dataBuffer_;
    bool dataReady_ = false;  // dataBuffer_ holds the current mail's text
    static constexpr size_t kKeptDataRoom = 1 << 20;
    bool addressRefused_ = false;  // the current mail's address was refused
    std::string lastReply_;  // the last reply without CR and LF
    std::string reconnectFailure_;  // why the last Reconnect failed
};
