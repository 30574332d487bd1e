#include "SMTP.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Base64.h"
#include "Forms.h"
#include "SysDateTime.h"

const char* const TSMTP::PlainTextLoginRefusal =
    "サーバーが暗号化(STARTTLS)に対応していないため、パスワードを平文で送らないよう認証を中止しました。"
    "暗号化されていない接続で認証するには、アカウントの詳細設定で"
    "「暗号化されていない接続でもパスワードを送信する」をオンにしてください。";

TSMTP::TSMTP() : TWinsock(true) {
    FreeOnTerminate = true;
    // The server speaks only to answer: a reply before its command is a
    // protocol error (see SendText).
    RefuseUnaskedReplies = true;
    Wait = 0;
    std::memset(Sender, 0, sizeof(Sender));
    std::memset(Recipient, 0, sizeof(Recipient));
    HeaderLines = new TStringList;
    BodyLines = new TStringList;
}

TSMTP::~TSMTP() {
    delete HeaderLines;
    delete BodyLines;
}

void TSMTP::OnSendSuccess(char*) {}
void TSMTP::OnSendFailure(char*, int, char*) {}
bool TSMTP::IsAuthorization() { return false; }
bool TSMTP::GetAuthorizationInfo(int&, char*, char*) { return false; }
void TSMTP::OnAuthorizationFailure() {}
void TSMTP::OnAuthorizationSucceed() {}
void TSMTP::OnSendCancel() {}
void TSMTP::OnSendComplete() {}
void TSMTP::OnStatus(AnsiString) {}
bool TSMTP::OnReconnect() { return true; }

void TSMTP::Execute() {
    Synchronize([this] { SMTPProcedure(); });
}

int TSMTP::ReplyCode(const char* reply) {
    if (!reply) return 0;
    for (int i = 0; i < 3; ++i)
        if (reply[i] < '0' || reply[i] > '9') return 0;
    return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

AnsiString TSMTP::WaitText(int ms) {
    char number[32];
    auto r = std::to_chars(number, number + sizeof(number), ms / 1000.0, std::chars_format::fixed, 1);
    *r.ptr = '\0';
    return AnsiString("次の送信まで待機しています。（次の送信まで、あと") + number + "秒)";
}

bool TSMTP::SetServer(const char* host, WORD port, TSessionFinishedEvent onFinished,
                      TGetNextMailEvent onGetNextMail) {
    if (!IsValidHostName(host)) {
        ReportError(AnsiString("SMTPホスト名が正しくありません:") + (host ? host : ""));
        return false;
    }
    std::snprintf(Host, sizeof(Host), "%s", host);
    Port = port;
    ImplicitTLS = port == 465;
    OnFinished = std::move(onFinished);
    OnGetNextMail = std::move(onGetNextMail);
    return true;
}

bool TSMTP::CheckResponse(const char* reply) {
    int code = ReplyCode(reply);
    // The server is closing the connection: nothing more can be sent on it.
    if (code == 421) MarkConnectionLost();
    switch (State) {
    case StateConnecting:
        if (code == 220) {
            OnConnected();
            return true;
        }
        OnConnectionFailed();
        return false;
    case StateEhlo:
        return code == 250;
    case StateAuth:
        if (code == 235) {
            OnAuthorizationSucceed();
            return true;
        }
        if (code == 334 && !authFinalStep_) return true;
        // Only 235 completes the exchange: a 334 to its last line is a failure too.
        if (code == 535 || code == 334) OnAuthorizationFailure();
        return false;
    case StateMailFrom:
    case StateRcptTo:
    case StateEndOfData:
        return code == 250;
    case StateData:
        return code == 354;
    case StateStartTLS:
        return code == 220;
    case StateQuit:
        return code == 221;
    default:
        return code != 0;
    }
}

namespace {

// Whether an EHLO reply line ("250-NAME params" or "250 NAME") names the
// extension.
bool IsExtension(const std::string& line, const char* name) {
    if (line.size() < 4) return false;
    size_t end = line.find(' ', 4);
    std::string keyword = line.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    if (keyword.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(keyword[i])) != name[i]) return false;
    return true;
}

}  // namespace

bool TSMTP::SendCommand(const char* line) { return SendOnly(line) && TakeReply(); }

bool TSMTP::SendOnly(const char* line) {
    const bool ok = SendLine(line);
    OnSend(ok, SentText(line));
    if (!ok) NoteSendFailure();
    return ok;
}

void TSMTP::NoteSendFailure() {
    // Nothing was answered; a write refused for a reply that came unasked
    // fails for that reply, which the failure then names.
    lastReply_ = RefusedForUnaskedReply() ? ErrorText() : std::string();
}

bool TSMTP::TakeReply() {
    ClearBuffer();
    ReceiveReply();
    bool result = CheckResponse(Buffer.c_str());
    lastReply_ = Buffer;
    StripCRLF(lastReply_.data());
    lastReply_.resize(std::strlen(lastReply_.c_str()));
    if (Buffer.size() > 3 && Buffer[3] == '-') {
        // A reply of several lines: each line on its own.
        bool ehlo = std::strcmp(CommandName, "EHLO") == 0;
        size_t start = 0;
        while (start < Buffer.size()) {
            size_t lf = Buffer.find('\n', start);
            size_t end = lf == std::string::npos ? Buffer.size() : lf + 1;
            std::string text = Buffer.substr(start, end - start);
            StripCRLF(text.data());
            text.resize(std::strlen(text.c_str()));
            if (!text.empty()) {
                OnReceive(result, AnsiString(text));
                if (ehlo && text.find("250-AUTH") != std::string::npos) ServerOffersAuth = true;
                if (ehlo && IsExtension(text, "STARTTLS")) ServerOffersStartTLS = true;
                if (ehlo && IsExtension(text, "PIPELINING")) ServerOffersPipelining = true;
            }
            start = end;
        }
    } else {
        OnReceive(result, AnsiString(lastReply_));
    }
    return result;
}

bool TSMTP::Connect() {
    State = StateConnecting;
    if (!ResolveHost()) return false;
    if (!OpenSocket()) return false;
    int port = Port;
    if (port == 0) {
        port = winsock::ServicePort("mail");
        if (port == 0) port = 25;
    }
    if (!ConnectSocket(port)) {
        AnsiString message = "サーバーソケットに接続失敗";
        if (Port == 25) message += " 25番ポートがブロックされている可能性があります。";
        ReportError(message);
        return false;
    }
    if (ImplicitTLS && !StartTLS()) return false;
    return ReceiveGreeting();
}

bool TSMTP::Ehlo() {
    State = StateEhlo;
    ServerOffersStartTLS = false;
    ServerOffersPipelining = false;
    if (!Command("EHLO", Host)) return false;
    if (IsSecure() || !ServerOffersStartTLS) return true;
    // The server offers TLS: from here on the session is encrypted or it
    // ends; it never goes on in the clear. The extensions of the reply to
    // the EHLO over TLS are the ones that count.
    if (!SwitchToTLS()) return false;
    ServerOffersAuth = false;
    ServerOffersStartTLS = false;
    ServerOffersPipelining = false;
    State = StateEhlo;
    return Command("EHLO", Host);
}

bool TSMTP::SwitchToTLS() {
    State = StateStartTLS;
    if (!Command("STARTTLS", "")) {
        if (!IsConnectionLost()) {
            ReportError(AnsiString("STARTTLSが拒否されました:") + lastReply_.c_str());
            MarkConnectionLost();
        }
        return false;
    }
    return StartTLS();
}

std::string TSMTP::Base64(const std::string& bytes) {
    std::istringstream in(bytes);
    std::ostringstream out;
    Base64EncodeStream(in, out, -1);
    return out.str();
}

bool TSMTP::Authenticate() {
    if (!MaySendLogin()) {
        // Nothing of the login goes out in the clear.
        ReportError(PlainTextLoginRefusal);
        return false;
    }
    int mechanism = AuthLogin;
    char user[256] = {0};
    char password[256] = {0};
    if (!GetAuthorizationInfo(mechanism, user, password)) return false;
    user[255] = '\0';
    password[255] = '\0';
    State = StateAuth;
    authFinalStep_ = false;
    bool result = false;
    switch (mechanism) {
    case AuthPlain:
        if (!Command("AUTH", "PLAIN")) break;
        if (ReplyCode(Buffer.c_str()) == 235) {
            result = true;
            break;
        }
        authFinalStep_ = true;
        result = SendSecret(Base64(std::string(user) + '\0' + user + '\0' + password).c_str());
        break;
    case AuthLogin:
        if (!Command("AUTH", "LOGIN")) break;
        if (ReplyCode(Buffer.c_str()) == 235) {
            result = true;
            break;
        }
        if (!SendSecret(Base64(user).c_str())) break;
        if (ReplyCode(Buffer.c_str()) == 235) {
            result = true;
            break;
        }
        authFinalStep_ = true;
        result = SendSecret(Base64(password).c_str());
        break;
    case AuthDigestMD5:
    case AuthCramMD5:
        // No exchange is carried out for these: only a 235 could end it.
        authFinalStep_ = true;
        result = Command("AUTH", mechanism == AuthDigestMD5 ? "DIGEST-MD5" : "CRAM-MD5");
        break;
    default:
        break;
    }
    authFinalStep_ = false;
    std::memset(password, 0, sizeof(password));
    return result;
}

void TSMTP::AppendItem(std::string& out, const std::string& item) {
    // Each line of the item on its own, so that a dot after a line break
    // inside an item is doubled too and cannot end the data.
    // The next CR and the next LF are each looked for once with memchr and
    // kept until the walk passes them: one pass over the item.
    const char* const data = item.data();
    const size_t n = item.size();
    auto next = [data, n](char c, size_t from) {
        const void* hit = from < n ? std::memchr(data + from, c, n - from) : nullptr;
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : std::string::npos;
    };
    size_t cr = next('\r', 0);
    size_t lf = next('\n', 0);
    size_t start = 0;
    for (;;) {
        if (cr != std::string::npos && cr < start) cr = next('\r', start);
        if (lf != std::string::npos && lf < start) lf = next('\n', start);
        size_t brk = std::min(cr, lf);
        size_t end = brk == std::string::npos ? item.size() : brk;
        if (end > start && item[start] == '.') out += '.';
        out.append(item, start, end - start);
        out += "\r\n";
        if (brk == std::string::npos) break;
        start = brk + ((item[brk] == '\r' && brk + 1 < item.size() && item[brk + 1] == '\n') ? 2 : 1);
    }
}

bool TSMTP::IsSafeAddress(const char* address) {
    return !address || std::strpbrk(address, "\r\n<>") == nullptr;
}

bool TSMTP::RefuseUnsafeAddress(const char* role, const char* address) {
    if (IsSafeAddress(address)) return false;
    // Shown on one line: the line breaks as blanks.
    std::string shown(address);
    for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
    ReportError(AnsiString(role) + "のメールアドレスに使用できない文字(改行、<、>)が含まれています:" + shown);
    addressRefused_ = true;
    lastReply_.clear();
    return true;
}

int TSMTP::SendMail(const char* sender, const char* recipient, TStringList* header, TStringList* body,
                    const TComposeMailEvent& compose) {
    State = StateMailFrom;
    addressRefused_ = false;
    if (!sender || !*sender) return ErrorNoSender;
    // An address with a line break would smuggle a command of its own in:
    // nothing of such a mail goes out.
    if (RefuseUnsafeAddress("差出人", sender)) return ErrorMailFrom;
    if (RefuseUnsafeAddress("宛先", recipient)) return ErrorRcptTo;
    dataReady_ = false;
    if (ServerOffersPipelining) return SendEnvelopeTogether(sender, recipient, header, body, compose);
    if (compose) {
        if (!SendOnly(CommandLine("MAIL FROM:", (std::string("<") + sender + ">").c_str()).c_str()))
            return ErrorMailFrom;
        const bool made = compose(header, body);
        // The message text too is made while the server reads the command,
        // not between its reply to DATA and the text.
        if (made) PrepareMessageText(header, body);
        if (!TakeReply()) return ErrorMailFrom;
        if (!made) {
            // Reported as a refused DATA: the server has the envelope's
            // first line only, which the RSET after the failure drops.
            lastReply_.clear();
            return ErrorData;
        }
    } else if (!Command("MAIL FROM:", (std::string("<") + sender + ">").c_str())) {
        return ErrorMailFrom;
    }
    State = StateRcptTo;
    if (!Command("RCPT TO:", (std::string("<") + (recipient ? recipient : "") + ">").c_str())) return ErrorRcptTo;
    State = StateData;
    if (!Command("DATA", "")) return ErrorData;
    return SendMessageText(header, body);
}

int TSMTP::SendEnvelopeTogether(const char* sender, const char* recipient, TStringList* header,
                                TStringList* body, const TComposeMailEvent& compose) {
    // Once DATA is out, only this mail or a lone "." may follow it: the
    // mail is made first. One that cannot be made sends nothing.
    if (compose && !compose(header, body)) {
        lastReply_.clear();
        return ErrorData;
    }
    struct Step {
        short state;
        const char* word;
        std::string argument;
        int error;
    };
    const Step steps[] = {
        {StateMailFrom, "MAIL FROM:", std::string("<") + sender + ">", ErrorMailFrom},
        {StateRcptTo, "RCPT TO:", std::string("<") + (recipient ? recipient : "") + ">", ErrorRcptTo},
        {StateData, "DATA", "", ErrorData},
    };
    std::string lines[3];
    std::string group;
    for (int i = 0; i < 3; ++i) {
        lines[i] = CommandLine(steps[i].word, steps[i].argument.c_str());
        group += lines[i];
        group += "\r\n";
    }
    State = StateMailFrom;
    const bool sent = SendText(group);
    for (int i = 0; i < 3; ++i) {
        std::snprintf(CommandName, sizeof(CommandName), "%s", steps[i].word);
        OnSend(sent, SentText(lines[i].c_str()));
    }
    if (!sent) {
        NoteSendFailure();
        return ErrorMailFrom;
    }
    // The message text is made while the server reads the group.
    PrepareMessageText(header, body);
    // Every reply of the group in order, whatever the ones before said;
    // the first refusal is the mail's failure.
    int failed = 0;
    short failedState = 0;
    std::string failedReply;
    bool dataOpen = false;
    for (const Step& step : steps) {
        State = step.state;
        std::snprintf(CommandName, sizeof(CommandName), "%s", step.word);
        const bool ok = TakeReply();
        if (step.state == StateData) dataOpen = ReplyCode(Buffer.c_str()) == 354;
        if (!ok && failed == 0) {
            failed = step.error;
            failedState = step.state;
            failedReply = lastReply_;
        }
        if (IsConnectionLost()) break;
    }
    if (failed == 0) return SendMessageText(header, body);
    if (dataOpen && !IsConnectionLost()) {
        // The server waits for a message that must not reach anyone: the
        // data ends at once, and its refusal is read.
        State = StateEndOfData;
        std::snprintf(CommandName, sizeof(CommandName), ".");
        const bool ended = SendText(".\r\n");
        OnSend(ended, SentText("."));
        if (ended) TakeReply();
    }
    // What follows (RSET) is judged as after that command alone.
    State = failedState;
    lastReply_ = failedReply;
    return failed;
}

void TSMTP::PrepareMessageText(TStringList* header, TStringList* body) {
    // The whole message and the end-of-data line, to go out in one piece;
    // the buffer keeps its room from mail to mail.
    std::string& data = dataBuffer_;
    data.clear();
    if (header)
        for (int i = 0; i < header->Count; ++i) AppendItem(data, header->Get(i).std());
    data += "\r\n";
    if (body)
        for (int i = 0; i < body->Count; ++i) AppendItem(data, body->Get(i).std());
    data += ".\r\n";
    dataReady_ = true;
}

int TSMTP::SendMessageText(TStringList* header, TStringList* body) {
    State = StateMessage;
    if (!dataReady_) PrepareMessageText(header, body);
    dataReady_ = false;
    std::string& data = dataBuffer_;
    const bool sent = SendText(data);
    if (data.capacity() > kKeptDataRoom) std::string().swap(data);
    if (!sent) {
        NoteSendFailure();
        return ErrorEndOfData;
    }
    State = StateEndOfData;
    std::snprintf(CommandName, sizeof(CommandName), ".");
    OnSend(true, SentText("."));
    if (!TakeReply()) return ErrorEndOfData;
    // A fast server never makes the session wait a slice: the windows run
    // here too, as often as while it waits.
    PumpIfDue();
    return 0;
}

void TSMTP::SendLoop() {
    bool cancelled = false;
    bool lost = false;
    for (;;) {
        if (Terminated) {
            cancelled = true;
            OnSendCancel();
            break;
        }
        HeaderLines->Clear();
        BodyLines->Clear();
        if (!OnGetNextMail || !OnGetNextMail(Sender, Recipient, HeaderLines, BodyLines)) break;
        Sender[sizeof(Sender) - 1] = '\0';
        Recipient[sizeof(Recipient) - 1] = '\0';
        if (Wait > 0) {
            int remaining = Wait;
            while (remaining > 0) {
                if (Terminated) {
                    OnStatus("");
                    cancelled = true;
                    OnSendCancel();
                    // The connection lay idle: a server that closed it
                    // meanwhile hears no QUIT, and its end is no error of
                    // this stop.
                    NoteHeld();
                    break;
                }
                remaining -= 100;
                // The layer's clock: a test clock moves instead of sleeping.
                Sleep(100);
                OnStatus(WaitText(remaining < 0 ? 0 : remaining));
                Application->ProcessMessages();
            }
            if (cancelled) break;
            OnStatus("");
            // The connection lay idle through the wait, as through a
            // window's hold: the server may have closed it meanwhile.
            NoteHeld();
        }
        // After a wait (the interval, a window's hold) with nothing of a
        // mail in flight, the server may have closed the idle connection,
        // or may answer the next command with 421. Either way the session
        // connects anew once for this wait and goes on with this mail.
        const bool waited = HoldNoted();
        bool reopened = false;
        if (!ReconnectIfClosed(reopened)) {
            if (Terminated) {
                // Told to end during the hold: the mail waits, untouched.
                cancelled = true;
                OnSendCancel();
            } else {
                // Nothing of the mail went out: the failure is the new
                // connection's, in the words of the server or the error.
                lastReply_ = reconnectFailure_;
                OnSendFailure(Recipient, ErrorReconnect, lastReply_.data());
            }
            lost = true;
            break;
        }
        // A copy: the owner may let go of its hooks while the mail is made.
        const TComposeMailEvent compose = OnComposeMail;
        bool composed = false;
        TComposeMailEvent making;
        if (compose)
            making = [&composed, compose](TStringList* h, TStringList* b) {
                composed = true;
                return compose(h, b);
            };
        int code = SendMail(Sender, Recipient, HeaderLines, BodyLines, making);
        // Closed by the server while a window held the session, and found
        // before more of this mail went out, or a 421 to the mail's first
        // command after the wait: the server took none of it. Once more on
        // a new connection (the lines made stay made).
        const bool closingAfterWait =
            waited && !reopened && code == ErrorMailFrom && ReplyCode(lastReply_.c_str()) == 421;
        if (code != 0 && (ClosedWhileHeld() || closingAfterWait) && !Terminated) {
            if (Reconnect()) {
                code = SendMail(Sender, Recipient, HeaderLines, BodyLines, composed ? TComposeMailEvent() : making);
            } else {
                code = ErrorReconnect;
                lastReply_ = reconnectFailure_;
            }
        }
        if (code != 0) {
            OnSendFailure(Recipient, code, lastReply_.data());
            if (IsConnectionLost()) {
                lost = true;
                break;
            }
            // Nothing of a refused address went out: nothing to reset. A
            // connection made anew after a hold has nothing to reset.
            if (!addressRefused_ && !CheckAfterHold()) Command("RSET", "");
            if (IsConnectionLost() && !(ClosedWhileHeld() && !Terminated && Reconnect())) {
                lost = true;
                break;
            }
        } else {
            OnSendSuccess(Recipient);
        }
    }
    if (lost) {
        // The connection is gone: no QUIT, no further recipient on it.
        EndEarly();
        return;
    }
    // A server that closed the connection during a hold hears no QUIT.
    if (!CheckAfterHold()) Quit();
    Disconnect();
    if (!cancelled) OnSendComplete();
    if (OnFinished) OnFinished(true);
    State = StateIdle;
}

bool TSMTP::Reconnect() {
    CloseSocket();
    ServerOffersAuth = false;
    reconnectFailure_.clear();
    // Only what this attempt hears or fails with names its failure.
    ClearBuffer();
    ClearErrorText();
    if (OnReconnect() && Connect() && Ehlo() && (!(ServerOffersAuth && IsAuthorization()) || Authenticate())) return true;
    // What the server said (the greeting or the reply it refused with),
    // else why there was no answer.
    std::string reply;
    for (size_t start = 0; start < Buffer.size();) {
        const size_t lf = Buffer.find('\n', start);
        const size_t end = lf == std::string::npos ? Buffer.size() : lf;
        std::string line = Buffer.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) reply += (reply.empty() ? "" : " ") + line;
        start = end + 1;
    }
    reconnectFailure_ = reply.empty() ? ErrorText() : reply;
    // Nothing more goes on what was had of it.
    MarkConnectionLost();
    return false;
}

bool TSMTP::ReconnectIfClosed(bool& Reopened) {
    Reopened = false;
    if (!CheckAfterHold()) return true;
    Reopened = true;
    return !Terminated && Reconnect();
}

void TSMTP::EndEarly() {
    CloseAfterFailure();
    State = StateIdle;
    if (OnFinished) OnFinished(true);
}

void TSMTP::SMTPProcedure() {
    ServerOffersAuth = false;
    if (Terminated) {
        // Told to end before it began: nothing goes on the network.
        State = StateIdle;
        if (OnFinished) OnFinished(true);
        return;
    }
    if (OnFinished) OnFinished(false);
    if (!Connect() || !Ehlo()) {
        EndEarly();
        return;
    }
    // Told to end while it connected: no login; the loop below says QUIT.
    if (ServerOffersAuth && !Terminated && IsAuthorization()) {
        if (!Authenticate()) {
            EndEarly();
            return;
        }
    }
    SendLoop();
}
