// TPOP: the POP3 client. The send engine uses it for POP before SMTP
// (SetServer, Connect, Login, then Quit and Disconnect, without the
// thread); started as a thread it runs a whole retrieval (POPProcedure),
// handing every message, parsed into a MailMessage, to OnRetrieveMail.
//
// MailMessage, HeaderFieldCollection, HeaderFieldNode and HeaderField hold
// one fetched message and its header fields.
#pragma once
#include <functional>

#include "Classes.h"
#include "Str.h"
#include "StrList.h"
#include "Winsocket.h"

// One header field: its name, its value, and the value's pieces cut at
// every ";" (untrimmed) as the list's items.
class HeaderField : public StrList {
public:
    void Set(const Str& name, const Str& value);
    Str Name;
    Str Value;
};

class HeaderFieldNode {
public:
    HeaderField* Field = nullptr;  // owned
    HeaderFieldNode* Next = nullptr;
};

// The fields of a header in order: a singly linked list ending in an empty
// sentinel node.
class HeaderFieldCollection {
public:
    HeaderFieldCollection();
    ~HeaderFieldCollection();
    HeaderFieldCollection(const HeaderFieldCollection&) = delete;
    HeaderFieldCollection& operator=(const HeaderFieldCollection&) = delete;

    // Fills the list from a header (lines ended by CR LF).
    void Parse(const Str& header);
    // The text before the first ":" when it is made only of ASCII letters,
    // digits and "-"; otherwise (or without a colon) "".
    static Str GetFieldName(const Str& line);
    // The text after the first ":", one blank after the colon skipped; ""
    // without a colon.
    static Str GetFieldValue(const Str& line);
    // Takes the field over.
    void Add(HeaderField* field);
    void Clear();

    HeaderFieldNode* Begin() const { return head_; }
    HeaderFieldNode* End() const { return tail_; }
    int Count() const;

private:
    HeaderFieldNode* head_;
    HeaderFieldNode* tail_;
};

class MailMessage {
public:
    MailMessage();
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    // Stores and parses a whole message.
    void SetText(const Str& text);
    // Index of the first CR LF CR LF plus 2; -1 when there is none.
    int GetHeaderEnd();
    // The header with the CR LF of its last line; "" without an empty line.
    Str GetHeader();
    // The text after the empty line, converted to Shift_JIS when convert
    // is true; "" without an empty line.
    Str GetBody(bool convert);
    Str GetBodySJIS() { return Body; }

    Str Text;
    Str Header;
    int HeaderEnd = -1;
    Str Body;
    HeaderFieldCollection* Fields;
};

// Called for every fetched message; true asks for its deletion.
typedef std::function<bool(int number, MailMessage* message)> TRetrieveMailEvent;

class TPOP : public TWinsock {
public:
    // Protocol states of the commands (the values are shared with TSMTP's).
    enum : short {
        StateUser = 11,
        StatePass = 12,
        StateStat = 13,
        StateRetrieve = 14,  // RETR and DELE
        StateCapa = 18,      // CAPA, asked before USER
        StateSTLS = 19       // STLS
    };
    TPOP();
    AnsiString ClassName() const override { return "TPOP"; }

    bool CheckResponse(const char* reply) override;
    virtual void OnUnused();
    virtual void OnStat(int count, int size);
    virtual void OnAuthorizationFailure();

    // False (and OnError "ホスト名が正しくありません:" + host) for an invalid
    // host. The port must be given; port 995 means TLS from the first
    // byte (ImplicitTLS).
    bool SetServer(const char* host, WORD port, const char* user, const char* password,
                   TSessionFinishedEvent onFinished, TRetrieveMailEvent onRetrieveMail);
    bool Connect();
    // USER and PASS; first, on a plain connection, CAPA, and STLS when the
    // server lists it (a server that does not know CAPA stays plain). A
    // connection still plain that may not carry a login (MaySendLogin)
    // gets neither: OnError(PlainTextLoginRefusal) and false.
    bool Login();
    static const char* const PlainTextLoginRefusal;
    // 1 for "+OK...", 2 for "-ERR...", else 0.
    static int GetReplyType(const char* reply);
    void ParseStat(const char* reply, int& count, int& size);
    // Receives the message after RETR, up to its terminating "." line, with
    // the stuffed dots undone; each line (with its CR LF) is an item. False
    // when the connection ended before the terminating line.
    bool ReceiveMessage(TStringList* list);
    void RetrieveAll();
    void POPProcedure();

    int GetMessageCount() const { return MessageCount; }
    int GetTotalSize() const { return TotalSize; }

    TSessionFinishedEvent OnFinished;
    TRetrieveMailEvent OnRetrieveMail;

protected:
    void Execute() override;
    // CAPA, then STLS and the switch when the server lists it; false when
    // the session cannot go on (OnError has said why).
    bool SwitchToTLSIfOffered();
    // A POP3 reply is one line.
    bool IsLastReplyLine(const char* line, size_t length) const override;

    int MessageCount = 0;
    int TotalSize = 0;
    char User[256];
    char Password[256];
};
