// TWinsock: the base of the SMTP and POP3 sessions. One TCP connection to
// one server: sending command lines, reading whole replies, judging them
// through CheckResponse, and empty notification hooks for the subclasses.
//
// A session is a thread object that runs its dialogue on the main thread
// (through Synchronize). Every wait on the socket has a time-out (Timeout)
// and pumps the application's messages at least every 100 ms, so the
// windows stay alive while the session waits. A reply is waited for in
// the read itself (one call that sleeps until the reply is there), never
// by trying again and again: on a machine the user shares with other
// work, a try costs more processor time than the sleep and the wake-up it
// saves, and wins no speed.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "AnsiString.h"
#include "Thread.h"
#include "WinSock.h"

namespace winsock {
class TlsChannel;
}

// A session's finish callback: false when its dialogue starts, true when it
// has ended.
typedef std::function<void(bool finished)> TSessionFinishedEvent;

class TWinsock : public TThread {
public:
    // Protocol states (State) shared by both sessions; each subclass names
    // the states of its own commands (11-17).
    enum : short {
        StateIdle = 0,        // no dialogue, or after one
        StateConnecting = 1,  // the greeting is judged
        StateQuit = 100
    };
    explicit TWinsock(bool CreateSuspended);
    ~TWinsock() override;
    AnsiString ClassName() const override { return "TWinsock"; }

    // Sends the line, reads the whole reply and judges it.
    virtual bool SendCommand(const char* line);
    virtual void OnSend(bool sent, AnsiString line);
    virtual void OnReceive(bool accepted, AnsiString reply);
    virtual void OnError(AnsiString message);
    virtual void OnConnecting();
    virtual void OnConnected();
    virtual void OnConnectionFailed();
    virtual void OnHostResolved();
    virtual void OnDisconnected();
    // Judges a reply by the protocol state; refuses everything here.
    virtual bool CheckResponse(const char* reply);

    // Sends text + CR LF (all of it); false when the connection failed.
    bool SendLine(const char* text);
    // "word" or "word argument" through SendCommand.
    bool Command(const char* word, const char* argument);
    // The line of Command, with CommandName set to word.
    std::string CommandLine(const char* word, const char* argument);
    bool Quit();
    // Closes the socket, ends the socket library, then OnDisconnected.
    void Disconnect();
    void ClearBuffer();
    // Removes every CR and LF of the NUL-terminated text in place.
    static void StripCRLF(char* buffer);
    // False for "" and for a host holding any of !"#$%&'()~\,[]{}.
    static bool IsValidHostName(const char* host);

    // Milliseconds to wait for the connection, for a whole reply and for
    // the server to take what is sent. A server that takes longer is taken
    // as gone: OnError, and the session ends.
    int Timeout = 60000;
    // The most bytes a reply (or one line of a message) may have; far
    // above any real reply. A longer one ends the session as a protocol
    // error.
    static constexpr size_t MaxReplyBytes = 1u << 20;

    // TLS. The server's certificate is checked against the system's trust
    // store and against the host name given; CAFile names a file of extra
    // CA certificates (PEM) to trust as well, "" for none.
    AnsiString CAFile;
    // TLS from the first byte (SetServer sets it for the ports 465 and 995);
    // otherwise the session switches when the server offers it.
    bool ImplicitTLS = false;
    // The connection is encrypted.
    bool IsSecure() const { return tls_ != nullptr; }

    // Passwords (SMTP AUTH, POP3 USER and PASS) go over TLS only, unless
    // the account allows a login in the clear (this flag) or the server is
    // on this machine (IsLocalAddress of the address connected to).
    bool AllowPlainTextLogin = false;
    // Whether a login may be sent on this connection (see above).
    bool MaySendLogin() const;
    // Whether an address is this machine's own: a loopback address
    // (127.0.0.0/8). Tests may point it elsewhere to have a server on
    // loopback taken as another machine's.
    static bool (*IsLocalAddress)(const in_addr& address);
    static bool IsLoopbackAddress(const in_addr& address);

    short GetState() const { return State; }
    // The last reply as received, line breaks included ("" after a failed
    // receive).
    const char* GetReply() const { return Buffer.c_str(); }
    // The error of a write refused for a reply that came unasked (see
    // SendText); the reply's first line follows it after ":".
    static const char* const UnaskedReplyError;
    // The connection failed, was closed or timed out (or the server said
    // it is closing it); nothing more is sent on it.
    bool IsConnectionLost() const { return connectionLost_; }

    // A window opened from the session's wait runs its loop above the
    // session's and holds it until it closes; a server may close an idle
    // connection meanwhile. The owner notes the hold here; before the
    // next bytes go out the session then looks whether the server closed
    // the connection (CheckAfterHold).
    void NoteHeld() { held_ = true; }
    // A hold noted and not yet looked at (nothing sent since).
    bool HoldNoted() const { return held_; }
    // The server closed the connection while a window held the session:
    // found before anything more was sent on it. Until the next Connect.
    bool ClosedWhileHeld() const { return closedWhileHeld_; }

protected:
    void Execute() override {}

    // Whether the line (without its LF) is the last line of a reply. Here:
    // a line whose fourth character is not "-" (SMTP; a greeting of
    // several lines is one reply).
    virtual bool IsLastReplyLine(const char* line, size_t length) const;

    // The steps of connecting, for the subclasses' Connect. Each reports
    // its own failure through OnError.
    bool ResolveHost();            // "ホスト %s が見つかりません"; then OnHostResolved
    bool OpenSocket();             // "ソケットをオープンできません"
    bool ConnectSocket(int port);  // OnConnecting, then connects; false on failure (no message)
    // Reads the server's greeting and returns CheckResponse's judgement of
    // it; OnReceive sees the greeting as accepted either way.
    bool ReceiveGreeting();
    // Reads the next whole reply into the buffer. On a time-out, a closed
    // connection or a socket error: OnError, the connection is lost and
    // the buffer stays empty.
    bool ReceiveReply();
    // Reads one line (with its line break) from the connection, as
    // ReceiveReply does.
    bool ReceiveLine(std::string& line);
    // Sends the bytes as they are (all of them); false when the
    // connection failed (after OnError). With RefuseUnaskedReplies nothing
    // is sent while bytes of the server wait unread: the connection is
    // lost then, after OnError(UnaskedReplyError + ":" + their first line).
    bool SendText(const std::string& bytes);
    // A protocol where the server speaks only to answer (SMTP): whatever
    // has come from it and is unread when a command (or a message) goes
    // out answers nothing that was asked, and every reply after it would
    // be taken for the answer to the command before. Set by the subclass.
    bool RefuseUnaskedReplies = false;
    // OnError, the text kept for ErrorText.
    void ReportError(const AnsiString& message);
    // The text of the last OnError of this layer ("" when none); the
    // subclass may clear it before a step whose failure it reports.
    const std::string& ErrorText() const { return errorText_; }
    void ClearErrorText() { errorText_.clear(); }
    // The last write was refused for an unasked reply (see SendText).
    bool RefusedForUnaskedReply() const { return unaskedRefused_; }
    // As SendCommand, but the hooks see "********" for the line.
    bool SendSecret(const char* line);
    // Ends the use of the connection (a reply such as 421).
    void MarkConnectionLost() { connectionLost_ = true; }
    // Switches the connection to TLS (after TLS-from-the-start was asked
    // for or the server agreed to switch). On failure OnError names the
    // reason and the connection is lost: nothing more is sent on it.
    bool StartTLS();
    // Closes the socket without any hook.
    void CloseSocket();
    // After a failure before the dialogue proper: closes the socket, with
    // Disconnect (and its hook) when a connection had been made.
    void CloseAfterFailure();
    // After a hold (NoteHeld): whether the server closed the connection
    // meanwhile (its end, or a reply nobody asked for: the 421 of a
    // server that closes). The connection is lost then, ClosedWhileHeld
    // holds, and nothing is reported. Without a hold: false, nothing read.
    bool CheckAfterHold();
    // Lets the windows run when they have not run for 100 ms (whoever ran
    // them last: this session or the window it reports to).
    void PumpIfDue();
    // The text the send hooks see for line.
    AnsiString SentText(const char* line) const;

    char CommandName[32];      // the command word being sent
    std::string Buffer;        // the last reply
    WSADATA WSAData;
    in_addr HostAddress{};
    SOCKET Socket = INVALID_SOCKET;
    char Host[256];
    WORD Port = 0;
    short State = 0;
    char MessageBuffer[1028];

private:
    // Reads lines until isLast(line, length) holds for one, then moves the
    // lines up to it into out. Each line is looked at once, however many
    // pieces it comes in.
    template <class IsLast>
    bool ReceiveUntil(std::string& out, IsLast isLast);

    // Whether bytes of the server have come that no read took yet (those
    // already read beyond the last reply, or waiting in the connection,
    // without waiting for more); unasked_ is their first line then.
    bool UnaskedReplyWaiting();

    std::unique_ptr<winsock::TlsChannel> tls_;
    std::string pending_;  // bytes received beyond the last reply
    std::string unasked_;  // the first line of an unasked reply found
    std::string errorText_;
    bool unaskedRefused_ = false;
    bool connectionLost_ = false;
    bool connected_ = false;
    bool held_ = false;
    bool closedWhileHeld_ = false;
    bool secret_ = false;
};
