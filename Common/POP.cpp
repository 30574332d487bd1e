/*
 * Runs a POP3 session over the TWinsock base and turns each fetched message into a MailMessage.
 * POPProcedure fixes the order: Connect, Login, STAT, RetrieveAll, then Quit and Disconnect. Each
 * step sets State before its command, because CheckResponse judges every reply by State, and in
 * the STAT state ParseStat fills MessageCount and TotalSize. A MailMessage splits its Text at the
 * first empty line into Header and Body. The header is then parsed into a HeaderFieldCollection of
 * HeaderField objects.
 */
#include "POP.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "EUCJIS.h"

namespace {

Str MakeStr(const char* p, int n) {
    Str s;
    // A negative length gives an empty string, so callers may pass last - first or Length() -
    // start without checking.
    if (n < 0) n = 0;
    s.SetSize(n);
    if (n > 0) std::memcpy(s.GetData(), p, static_cast<size_t>(n));
    s.SetLength(n);
    return s;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A decimal number of the whole text; 0 for anything else.
int DecimalOf(const Str& text) {
    int v = text.ToInt();
    return v < 0 ? 0 : v;
}

Str TrimBlanks(const Str& text) {
    int first = 0;
    int last = text.Length();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
    return MakeStr(text.GetData() + first, last - first);
}

}  // namespace

// ---- HeaderField ----

void HeaderField::Set(const Str& name, const Str& value) {
    Name = name;
    Value = value;
    Split(value, ";");
}

// ---- HeaderFieldCollection ----

HeaderFieldCollection::HeaderFieldCollection() {
    // head_ == tail_ means no fields. Add fills the sentinel at tail_ and then appends a new one.
    head_ = new HeaderFieldNode;
    tail_ = head_;
}

HeaderFieldCollection::~HeaderFieldCollection() {
    Clear();
    delete tail_;
}

void HeaderFieldCollection::Add(HeaderField* field) {
    tail_->Field = field;
    tail_->Next = new HeaderFieldNode;
    tail_ = tail_->Next;
}

void HeaderFieldCollection::Clear() {
    HeaderFieldNode* node = head_;
    while (node != tail_) {
        HeaderFieldNode* next = node->Next;
        // Each node owns its field, so both are freed. The sentinel at tail_ survives and becomes
        // the head again.
        delete node->Field;
        delete node;
        node = next;
    }
    head_ = tail_;
}

int HeaderFieldCollection::Count() const {
    int n = 0;
    for (HeaderFieldNode* node = head_; node != tail_; node = node->Next) ++n;
    return n;
}

Str HeaderFieldCollection::GetFieldName(const Str& line) {
    int colon = line.FindChar(':');
    if (colon < 0) return Str();
    for (int i = 0; i < colon; ++i)
        if (!IsNameChar(line[i])) return Str();
    return MakeStr(line.GetData(), colon);
}

Str HeaderFieldCollection::GetFieldValue(const Str& line) {
    int colon = line.FindChar(':');
    if (colon < 0) return Str();
    int start = colon + 1;
    if (start < line.Length() && line[start] == ' ') ++start;
    return MakeStr(line.GetData() + start, line.Length() - start);
}

void HeaderFieldCollection::Parse(const Str& header) {
    StrList lines;
    lines.Split(header, "\r\n");
    StrNode* node = lines.Begin();
    while (node != lines.End()) {
        Str name = GetFieldName(node->Data);
        // A line without a valid field name at this point, an empty one included, starts no field
        // and is dropped.
        if (node->Data.Length() == 0 || name.Length() == 0) {
            node = node->Next;
            continue;
        }
        std::string value(GetFieldValue(node->Data).c_str());
        node = node->Next;
        // Lines without a field name continue the field.
        while (node != lines.End() && GetFieldName(node->Data).Length() == 0) {
            // Continuation lines are joined with CR LF, so a folded value keeps its line
            // structure.
            value += "\r\n";
            value.append(node->Data.GetData(), static_cast<size_t>(node->Data.Length()));
            node = node->Next;
        }
        HeaderField* field = new HeaderField;
        field->Set(name, MakeStr(value.data(), static_cast<int>(value.size())));
        Add(field);
    }
}

// ---- MailMessage ----

MailMessage::MailMessage() { Fields = new HeaderFieldCollection; }

MailMessage::~MailMessage() { delete Fields; }

int MailMessage::GetHeaderEnd() {
    // For example, "A: b\r\n\r\nx" finds the empty line at 4, so HeaderEnd is 6 and the header
    // keeps its final CR LF.
    int f = Text.Search(0, 0, "\r\n\r\n");
    HeaderEnd = f < 0 ? -1 : f + 2;
    return HeaderEnd;
}

Str MailMessage::GetHeader() {
    int end = GetHeaderEnd();
    if (end < 0) return Str();
    return MakeStr(Text.GetData(), end);
}

Str MailMessage::GetBody(bool convert) {
    int end = GetHeaderEnd();
    if (end < 0) return Str();
    // end + 2 skips the CR LF of the empty line. In the example above the body starts at 8.
    Str body = MakeStr(Text.GetData() + end + 2, Text.Length() - end - 2);
    if (!convert) return body;
    return _ToSJIS(body);
}

void MailMessage::SetText(const Str& text) {
    Text = text;
    // The fields are cleared before the new header is parsed, so a reused message never keeps old
    // fields.
    Fields->Clear();
    Header = GetHeader();
    // GetHeader has just set HeaderEnd. Without an empty line the message gets no fields and no
    // body.
    if (HeaderEnd < 0) {
        Body = Str();
        return;
    }
    Fields->Parse(Header);
    // The stored Body is the converted one. GetBody(false) gives the raw text.
    Body = GetBody(true);
}

// ---- TPOP ----

TPOP::TPOP() : TWinsock(true) {
    // The thread object frees itself once Execute returns, so its owner must not use it
    // afterwards.
    FreeOnTerminate = true;
    std::memset(User, 0, sizeof(User));
    std::memset(Password, 0, sizeof(Password));
}

void TPOP::OnUnused() {}
void TPOP::OnStat(int, int) {}
void TPOP::OnAuthorizationFailure() {}

void TPOP::Execute() {
    // The whole session runs inside Synchronize, on the main thread.
    Synchronize([this] { POPProcedure(); });
}

bool TPOP::IsLastReplyLine(const char*, size_t) const { return true; }

bool TPOP::SetServer(const char* host, WORD port, const char* user, const char* password,
                     TSessionFinishedEvent onFinished, TRetrieveMailEvent onRetrieveMail) {
    if (!IsValidHostName(host)) {
        OnError(AnsiString("ホスト名が正しくありません:") + (host ? host : ""));
        return false;
    }
    // snprintf cuts host, user and password to their buffers and terminates them.
    std::snprintf(Host, sizeof(Host), "%s", host);
    Port = port;
    // Only 995 starts TLS at once. Any other port starts plain and may switch with STLS during
    // Login.
    ImplicitTLS = port == 995;
    std::snprintf(User, sizeof(User), "%s", user ? user : "");
    std::snprintf(Password, sizeof(Password), "%s", password ? password : "");
    OnFinished = std::move(onFinished);
    OnRetrieveMail = std::move(onRetrieveMail);
    return true;
}

int TPOP::GetReplyType(const char* reply) {
    if (!reply) return 0;
    // Only the prefix is compared, so "+OK 2 320" and a bare "+OK" both give 1.
    if (std::strncmp(reply, "+OK", 3) == 0) return 1;
    if (std::strncmp(reply, "-ERR", 4) == 0) return 2;
    return 0;
}

bool TPOP::CheckResponse(const char* reply) {
    switch (State) {
    case StateConnecting:
        if (GetReplyType(reply) == 1) {
            OnConnected();
            return true;
        }
        OnConnectionFailed();
        return false;
    case StateUser:
    case StatePass:
        // Only +OK lets the login go on; any -ERR to USER or PASS is an
        // authorization failure (servers word it in many ways).
        if (GetReplyType(reply) == 1) return true;
        // The text check also catches a PASS reply that does not start with -ERR but says
        // authorization failed.
        if (GetReplyType(reply) == 2 || (State == StatePass && std::strstr(reply, "authorization failed")))
            OnAuthorizationFailure();
        return false;
    case StateStat:
        // Every STAT reply is accepted. A reply without numbers leaves the count at 0, so nothing
        // is retrieved.
        ParseStat(reply, MessageCount, TotalSize);
        return true;
    case StateCapa:
        // Either answer is an answer; silence or noise is not.
        return GetReplyType(reply) != 0;
    case StateSTLS:
        return GetReplyType(reply) == 1;
    default:
        return true;
    }
}

bool TPOP::Connect() {
    State = StateConnecting;
    if (!ResolveHost()) return false;
    if (!OpenSocket()) return false;
    if (winsock::ServicePort("mail") == 0) {
        OnError("ホストを取得できません。");
        return false;
    }
    if (!ConnectSocket(Port)) {
        OnError("サーバーソケットに接続失敗");
        return false;
    }
    // With implicit TLS the handshake comes before the greeting.
    if (ImplicitTLS && !StartTLS()) return false;
    return ReceiveGreeting();
}

bool TPOP::SwitchToTLSIfOffered() {
    // Any answer to CAPA is taken (a server that does not know it says
    // -ERR and the session goes on in the clear, as it always did).
    State = StateCapa;
    if (!Command("CAPA", "") || IsConnectionLost()) return false;
    if (GetReplyType(GetReply()) != 1) return true;
    bool offered = false;
    std::string line;
    for (;;) {
        if (!ReceiveLine(line)) return false;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line == ".") break;
        std::string word = line.substr(0, line.find(' '));
        // Capability names match regardless of case, so "stls" counts as STLS.
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (word == "STLS") offered = true;
    }
    if (!offered) return true;
    // Offered: from here on the session is encrypted or it ends.
    State = StateSTLS;
    if (!Command("STLS", "")) {
        if (!IsConnectionLost()) {
            std::string reply = GetReply();
            StripCRLF(reply.data());
            OnError(AnsiString("STLSが拒否されました:") + reply.c_str());
            // Marking the connection lost stops the login and every later command after a refused
            // STLS.
            MarkConnectionLost();
        }
        return false;
    }
    return StartTLS();
}

const char* const TPOP::PlainTextLoginRefusal =
    "POPサーバーが暗号化(STLS)に対応していないため、パスワードを平文で送らないようログインを中止しました。"
    "暗号化されていない接続でログインするには、アカウントの詳細設定で"
    "「暗号化されていない接続でもパスワードを送信する」をオンにしてください。";

bool TPOP::Login() {
    // A connection that is already secure skips CAPA.
    if (!IsSecure() && !SwitchToTLSIfOffered()) return false;
    if (!MaySendLogin()) {
        // Neither the user name nor the password goes out in the clear.
        OnError(PlainTextLoginRefusal);
        return false;
    }
    State = StateUser;
    if (!Command("USER", User)) return false;
    State = StatePass;
    // No password: the bare command, as for any empty argument.
    if (!*Password) return Command("PASS", "");
    // The password never reaches the send log in the clear.
    std::snprintf(CommandName, sizeof(CommandName), "%s", "PASS");
    return SendSecret((std::string("PASS ") + Password).c_str());
}

void TPOP::ParseStat(const char* reply, int& count, int& size) {
    count = 0;
    size = 0;
    StrList pieces;
    // The reply is split at single blanks, and pieces 1 and 2 are count and size. "+OK 3 1200\r\n"
    // gives 3 and 1200 once TrimBlanks has removed the CR LF.
    int n = pieces.Split(reply ? reply : "", " ");
    if (n >= 3) size = DecimalOf(TrimBlanks(pieces.Item(2)));
    if (n >= 2) count = DecimalOf(TrimBlanks(pieces.Item(1)));
    OnStat(count, size);
}

bool TPOP::ReceiveMessage(TStringList* list) {
    list->Clear();
    std::string line;
    while (ReceiveLine(line)) {
        // Both line endings are accepted for the terminator.
        if (line == ".\r\n" || line == ".\n") return true;
        // A line that begins with "." came with one more in front.
        if (line[0] == '.') line.erase(0, 1);
        list->Add(AnsiString(line));
    }
    return false;
}

void TPOP::RetrieveAll() {
    State = StateRetrieve;
    // POP message numbers start at 1 and run up to the count from STAT.
    for (int n = 1; n <= MessageCount; ++n) {
        if (IsConnectionLost()) break;
        std::string number = std::to_string(n);
        // A failed RETR, or a reply that is not +OK, skips that number and the loop tries the next
        // one.
        if (!Command("RETR", number.c_str()) || GetReplyType(GetReply()) != 1) continue;
        TStringList work;
        if (!ReceiveMessage(&work)) continue;
        std::string text;
        // The items keep their line endings, so joining them rebuilds the message text.
        for (int i = 0; i < work.Count; ++i) text += work.Get(i).std();
        MailMessage* message = new MailMessage;
        message->SetText(MakeStr(text.data(), static_cast<int>(text.size())));
        bool remove = false;
        try {
            // With no handler there is no deletion. The message is deleted right after the call,
            // so the handler must not keep the pointer.
            remove = OnRetrieveMail && OnRetrieveMail(n, message);
        } catch (...) {
            // The message is freed before the exception goes on, so a throwing handler does not
            // leak it.
            delete message;
            throw;
        }
        // The DELE result is not checked, and the next RETR follows either way.
        if (remove) Command("DELE", number.c_str());
        delete message;
    }
}

void TPOP::POPProcedure() {
    // OnFinished(false) marks the start and OnFinished(true) the end. Both are called whether or
    // not the session succeeds.
    if (OnFinished) OnFinished(false);
    bool ok = Connect() && Login();
    if (ok) {
        State = StateStat;
        ok = Command("STAT", "");
    }
    if (ok && MessageCount > 0) RetrieveAll();
    // Quit and Disconnect run even after a failed connect or login.
    Quit();
    Disconnect();
    if (OnFinished) OnFinished(true);
}
