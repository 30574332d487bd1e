// TRecipientMail: the mail of one send task as each recipient gets it.
// Prepare splits the stored mail once per task (its text part's place in
// the body, the header lines that are the same for every recipient); Build
// makes one recipient's header and body lines: the tags of the subject and
// the body expanded for the member, the body formatted (kana widened,
// lines folded) and encoded, a Date and a unique Message-ID line.
//
// What does not change between recipients is made once: a body without
// tags once per task, each body line's folding once per task (up to a
// bound), the Date line once a second.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "AccountSetFile.h"
#include "Classes.h"

class TCharcode;
class TMailEdit;
class TMemberTable;
class TTagExpander;
class TTextConvert;

class TRecipientMail {
public:
    TRecipientMail();
    ~TRecipientMail();
    TRecipientMail(const TRecipientMail&) = delete;
    TRecipientMail& operator=(const TRecipientMail&) = delete;

    // The task's mail: its stored text (MIME), its subject as stored (with
    // tag IDs), the sending account; GroupTask when the recipients are
    // members (whose tags are expanded), else addresses.
    void Prepare(const AnsiString& GlobalID, const AnsiString& MailText, const AnsiString& Subject,
                 const AccountParams& Account, bool GroupTask);
    // Forgets the task's mail and what was made of it.
    void Release();
    // The header and body lines (the body as one item) of the mail to
    // Address, recipient Number (from 1) of the task: member Row of Table,
    // or no member (Table null).
    void Build(TMemberTable* Table, int Row, const AnsiString& Address, int Number, TStringList* Header,
               TStringList* Body);
    // The body as it is sent (Shift_JIS): kana widened, lines folded, as
    // the settings (DM) say.
    AnsiString FormatBody(const AnsiString& Body);

    // Appends each folded body to "test_divide_body.txt" in the data
    // folder's private "Debug" folder (0700). Off unless set for
    // debugging: the bodies hold members' personal data.
    bool DebugBodyLog = false;

private:
    // The body as sent for one converted text.
    std::string BuildBody(const AnsiString& FormattedBody);
    // The folded form of one body line (with its CR LFs).
    std::string FormatLine(const std::string& Line, bool Kana, int Width);
    void WriteDebugBody(const AnsiString& Body);
    // The Message-ID line of the mail being made (unique per mail).
    AnsiString MakeMessageID(int Number);

    std::unique_ptr<TCharcode> codeConverter_;
    std::unique_ptr<TMailEdit> mimeEditor_;
    AnsiString globalID_, fromAddress_;
    AnsiString bodyTemplate_, subjectTemplate_;
    bool groupTask_ = false;
    std::unique_ptr<TTagExpander> bodyExpander_;
    std::unique_ptr<TTagExpander> subjectExpander_;
    // Header lines that are the same for every recipient of the task.
    AnsiString fromLine_, contentLine_, replyLine_, mailerLine_;
    // The encoded subject when it has no tags ("" otherwise).
    AnsiString fixedSubjectLine_;
    bool multipart_ = false;
    std::string bodyPrefix_, bodySuffix_;
    // The body of a mail without tags, composed once per task.
    bool bodyCached_ = false;
    std::string cachedBody_;
    // The folded form of each body line seen in the running task, for the
    // width and kana setting it was folded with; kept up to a bound so
    // that lines that differ per recipient do not pile up.
    std::unordered_map<std::string, std::string> formatCache_;
    size_t formatCacheBytes_ = 0;
    int formatWidth_ = -1;
    bool formatKana_ = false;
    static constexpr size_t kFormatCacheLines = 4096;
    static constexpr size_t kFormatCacheBytes = 4u << 20;
    // The kana widener, made once for all the task's mails.
    TTextConvert& KanaConverter();
    std::unique_ptr<TTextConvert> kanaConverter_;
    AnsiString messageDomain_;
    unsigned messageCounter_ = 0;
    // The Date line of the last mail and the local time it was made for.
    AnsiString dateStamp_, dateLine_;
};
