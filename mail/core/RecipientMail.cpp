#include "RecipientMail.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Charcode.h"
#include "DebugLog.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "MailEdit.h"
#include "MainPaths.h"
#include "MemberTable.h"
#include "StrList.h"
#include "SysDateTime.h"
#include "TagExpander.h"
#include "TextConv.h"
#include "TimeEdit.h"
#include "UnitDM.h"

namespace {

// Stands for the text part while the stored mail is split once per task.
const char kTextPartMark[] = "\x01\x02CORVANE-TEXT-PART\x02\x01";

}  // namespace

TRecipientMail::TRecipientMail() : codeConverter_(std::make_unique<TCharcode>()), mimeEditor_(std::make_unique<TMailEdit>()) {}

TRecipientMail::~TRecipientMail() = default;

void TRecipientMail::Prepare(const AnsiString& GlobalID, const AnsiString& MailText, const AnsiString& Subject,
                             const AccountParams& Account, bool GroupTask) {
    globalID_ = GlobalID;
    fromAddress_ = Account.FromAddress;
    groupTask_ = GroupTask;
    subjectTemplate_ = Subject;
    bodyTemplate_ = codeConverter_->ToSJIS(mimeEditor_->GetTextBody(MailText));
    bodyExpander_ = std::make_unique<TTagExpander>(bodyTemplate_);
    subjectExpander_ = std::make_unique<TTagExpander>(subjectTemplate_);

    TMailEdit& mime = *mimeEditor_;
    multipart_ = mime.IsMultipart(MailText);
    fromLine_ = "From: " + mime.EncodeDisplayName(Account.FromName) + " <" + Account.FromAddress + ">";
    contentLine_ = "Content-Type: " + mime.GetHeaderField(MailText, "Content-Type");
    replyLine_ = "Reply-To: " + (Account.ReplyTo.IsEmpty() ? Account.FromAddress : Account.ReplyTo);
    mailerLine_ = "X-Mailer: " + mime.GetHeaderField(MailText, "X-Mailer");
    fixedSubjectLine_ = groupTask_ && subjectExpander_->HasTags()
                            ? AnsiString()
                            : "Subject: " + mime.EncodeHeaderWord(TTagExpander::SubjectLine(subjectTemplate_));
    if (multipart_) {
        // The stored mail is split once around its text part.
        const AnsiString marked = mime.RebuildMultipart(MailText, mime.GetBoundary(MailText), kTextPartMark, 0);
        const std::string body = mime.GetBody(marked).std();
        const size_t at = body.find(kTextPartMark);
        bodyPrefix_ = body.substr(0, at);
        bodySuffix_ = at == std::string::npos ? std::string() : body.substr(at + std::strlen(kTextPartMark));
    }
}

void TRecipientMail::Release() {
    messageDomain_ = "";
    bodyExpander_.reset();
    subjectExpander_.reset();
    bodyCached_ = false;
    cachedBody_.clear();
    formatCache_.clear();
    formatCacheBytes_ = 0;
    bodyTemplate_ = "";
}

void TRecipientMail::Build(TMemberTable* Table, int Row, const AnsiString& Address, int Number, TStringList* Header,
                           TStringList* Body) {
    const bool member = Table && Row >= 0;
    AnsiString subjectLine = fixedSubjectLine_;
    if (subjectLine.IsEmpty()) {
        const AnsiString subject = member ? TTagExpander::SubjectLine(subjectExpander_->Expand(*Table, Row))
                                          : TTagExpander::SubjectLine(subjectTemplate_);
        subjectLine = "Subject: " + mimeEditor_->EncodeHeaderWord(subject);
    }
    std::string text;
    if (bodyCached_) {
        text = cachedBody_;
    } else {
        const bool personal = member && bodyExpander_->HasTags();
        text = BuildBody(FormatBody(personal ? bodyExpander_->Expand(*Table, Row) : bodyTemplate_));
        if (!personal) {
            bodyCached_ = true;
            cachedBody_ = text;
        }
    }
    Header->Add(fromLine_);
    Header->Add("To: <" + Address + ">");
    // The date line changes once a second, not per mail.
    const AnsiString stamp = TTimeEdit().DateTimeToString(Now());
    if (stamp != dateStamp_) {
        dateStamp_ = stamp;
        dateLine_ = "Date: " + mimeEditor_->GetRFC822Date(stamp);
    }
    Header->Add(dateLine_);
    Header->Add(MakeMessageID(Number));
    Header->Add(subjectLine);
    Header->Add("MIME-Version: 1.0");
    Header->Add(contentLine_);
    Header->Add(replyLine_);
    Header->Add(mailerLine_);
    // The body as one item: the session sends its lines as they are.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    else if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) Body->Add(AnsiString(std::move(text)));
}

std::string TRecipientMail::BuildBody(const AnsiString& FormattedBody) {
    std::string body;
    if (multipart_) {
        const AnsiString part = mimeEditor_->CreateTextPart(FormattedBody);
        body.reserve(bodyPrefix_.size() + part.std().size() + bodySuffix_.size());
        body += bodyPrefix_;
        body += part.std();
        body += bodySuffix_;
    } else {
        body = mimeEditor_->EncodeTextBody(FormattedBody).std();
    }
    return body;
}

AnsiString TRecipientMail::MakeMessageID(int Number) {
    // Unique for every personal mail: the mail's GlobalID, the recipient's
    // number, the time in microseconds, the process and a counter; in the
    // domain of the sender's address (a domain that is no plain host name
    // gives way to a reserved one).
    if (messageDomain_.IsEmpty()) {
        const std::string& from = fromAddress_.std();
        const size_t at = from.rfind('@');
        std::string domain = at == std::string::npos ? std::string() : from.substr(at + 1);
        bool plain = !domain.empty() && domain.front() != '.' && domain.back() != '.' &&
                     domain.find("..") == std::string::npos;
        for (char c : domain)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
                plain = false;
        messageDomain_ = plain ? AnsiString(domain) : AnsiString("corvane.invalid");
    }
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    char unique[96];
    static const long pid = winfs::CurrentProcessId();
    std::snprintf(unique, sizeof(unique), ".%d.%llx.%lx.%x", Number, micros, pid, ++messageCounter_);
    return "Message-ID: <" + globalID_ + unique + "@" + messageDomain_ + ">";
}

void TRecipientMail::WriteDebugBody(const AnsiString& Body) {
    if (!DebugBodyLog || !MainPaths) return;
    const AnsiString folder = MainPaths->DataPath + "Debug/";
    winfs::FileStatus st;
    if (!winfs::StatusOf(folder.std(), st)) {
        if (!winfs::MakeFolder(folder.std(), 0700)) return;
    } else if (!st.isFolder) {
        return;
    }
    winfs::SetPermissions(folder.std(), 0700);
    _AddLog(Str(AnsiString(folder + "test_divide_body.txt").c_str()), Str(Body.c_str()));
}

TTextConvert& TRecipientMail::KanaConverter() {
    if (!kanaConverter_) kanaConverter_ = std::make_unique<TTextConvert>();
    return *kanaConverter_;
}

std::string TRecipientMail::FormatLine(const std::string& Line, bool Kana, int Width) {
    // The line as the whole body's folding would treat it: kana widened,
    // then cut at a NUL as the folder's strings are, then folded.
    std::string line = Line;
    if (Kana) line = KanaConverter().ToFullWidthKana(AnsiString(line)).std();
    StrList lines;
    lines.Add(Str(line.c_str()));
    lines.Fold(Width, StrList::FoldKeepURL);
    std::string out;
    for (StrNode* n = lines.Begin(); n != lines.End(); n = n->Next) {
        out.append(n->Data.GetData() ? n->Data.GetData() : "", static_cast<size_t>(n->Data.Length()));
        out += "\r\n";
    }
    return out;
}

AnsiString TRecipientMail::FormatBody(const AnsiString& Body) {
    const bool kana = DM && DM->AutoKana != 0;
    if (!(DM && DM->AutoPara != 0)) return kana ? KanaConverter().ToFullWidthKana(Body) : Body;
    // Line by line, whatever ends the lines. Widening the kana never
    // reaches over a line break and every line folds on its own, so a line
    // comes out the same wherever it stands: the lines that tags did not
    // change are folded once per task and taken from the cache after that.
    const int width = DM->LineCharCount;
    if (width != formatWidth_ || kana != formatKana_) {
        formatCache_.clear();
        formatCacheBytes_ = 0;
        formatWidth_ = width;
        formatKana_ = kana;
    }
    const std::string& text = Body.std();
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    std::string line;
    // The next line break (CR or LF) from a position: the LF with memchr,
    // then a CR before it; find_first_of tests every byte against the set
    // in a call of its own.
    const char* const data = text.data();
    auto nextBreak = [data, &text](size_t from) {
        const size_t n = text.size() - from;
        const void* lf = std::memchr(data + from, '\n', n);
        const size_t limit = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (data + from)) : n;
        const void* cr = std::memchr(data + from, '\r', limit);
        const void* hit = cr ? cr : lf;
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : std::string::npos;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t brk = nextBreak(start);
        const size_t end = brk == std::string::npos ? text.size() : brk;
        line.assign(text, start, end - start);
        auto it = formatCache_.find(line);
        if (it != formatCache_.end()) {
            out += it->second;
        } else {
            std::string folded = FormatLine(line, kana, width);
            out += folded;
            // Bounded: lines that differ per recipient stop being kept.
            if (formatCache_.size() < kFormatCacheLines && formatCacheBytes_ < kFormatCacheBytes) {
                formatCacheBytes_ += line.size() + folded.size();
                formatCache_.emplace(std::move(line), std::move(folded));
            }
        }
        if (brk == std::string::npos) break;
        start = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
    }
    AnsiString body(std::move(out));
    WriteDebugBody(body);
    return body;
}
