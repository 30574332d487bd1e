/*
 * Reads bounce formats from section text into a fixed table, then analyses a mail: its Subject
 * comes from the header, and its body is converted to Shift_JIS and split into lines. Every format
 * whose subject equals the mail's collects addresses from the lines between its from and to
 * markers, using its mailexp pattern. When none is found, the first line holding "@" and "." is
 * taken instead.
 */
#include "DeadMail.h"

#include "MailEdit.h"
#include "Resources.h"

// The formats text lives in its own source file; registering it here puts
// it into every program that analyses bounces.
std::string_view DeadMailResourceText();

namespace {
// A static object whose construction registers the formats text as resource "DEADMAIL" of type
// "TEXT".
const winres::ResourceEntry deadMailResource("TEXT", "DEADMAIL", DeadMailResourceText());
}  // namespace

TDeadMail::TDeadMail(TStrings* lines) : FormatCount(0) { LoadFormats(lines); }

TDeadMail::~TDeadMail() = default;

void TDeadMail::LoadFormats(TStrings* lines) {
    TStringList names;
    GetSectionNames(lines, &names);
    // Sections past MaxFormats are ignored.
    FormatCount = names.Count < MaxFormats ? static_cast<int>(names.Count) : static_cast<int>(MaxFormats);
    for (int i = 0; i < FormatCount; ++i) {
        TStringList section;
        GetSection(lines, names.Strings[i], &section);
        Formats[i].subject = GetValue(&section, "subject");
        Formats[i].from = GetValue(&section, "from");
        Formats[i].to = GetValue(&section, "to");
        Formats[i].mailexp = GetValue(&section, "mailexp");
    }
}

void TDeadMail::AnalyzeMailFile(AnsiString path, TStrings* result) {
    TStringList file;
    try {
        file.LoadFromFile(path);
    } catch (const EStreamError&) {
        return;
    }
    const AnsiString text = file.Text;
    TMailEdit mail;
    const AnsiString subject = mail.GetHeaderField(mail.GetHeader(text), "Subject");
    TStringList body;
    body.Text = mail.ToSJIS(mail.GetBody(text));
    MatchFormats(subject, &body, result);
}

void TDeadMail::MatchFormats(AnsiString subject, TStrings* body, TStrings* result) {
    // Returning before Clear leaves result as it was for a mail without a Subject.
    if (subject.IsEmpty()) return;
    result->Clear();
    // Several formats can share a subject (sections 4 and 5 do), so each match adds to the same
    // result.
    for (int i = 0; i < FormatCount; ++i)
        if (Formats[i].subject == subject)
            ExtractAddresses(body, result, Formats[i].from, Formats[i].to, Formats[i].mailexp);
    if (result->Count == 0) {
        const AnsiString fallback = FindFallbackAddress(body);
        if (!fallback.IsEmpty()) result->Add(fallback);
    }
}

void TDeadMail::ExtractAddresses(TStrings* body, TStrings* result, AnsiString from, AnsiString to,
                                 AnsiString mailexp) {
    bool collecting = from.IsEmpty();
    for (int i = 0; i < body->Count; ++i) {
        const AnsiString line = body->Strings[i];
        // The from line itself is scanned. The to test comes first, so the stop line is never
        // scanned.
        if (!from.IsEmpty() && line.Pos(from) != 0) collecting = true;
        if (!to.IsEmpty() && line.Pos(to) != 0) break;
        if (!collecting || line.Pos("@") == 0) continue;
        const AnsiString address = ExtractByPattern(line, mailexp);
        if (!address.IsEmpty() && result->IndexOf(address) < 0) result->Add(address);
    }
}

AnsiString TDeadMail::ExtractByPattern(AnsiString line, AnsiString mailexp) {
    // "@" alone returns the whole line. Otherwise the texts left and right of the first "@" are
    // each searched from the line's start with the 1-based Pos. For "<@>" and "To: <x@y>", start 5
    // and end 9 give first 6 and "x@y".
    if (mailexp == "@") return line;
    const int at = mailexp.Pos("@");
    if (at == 0) return AnsiString();
    const AnsiString left = mailexp.SubString(1, at - 1);
    const AnsiString right = mailexp.SubString(at + 1, mailexp.Length());
    int start = 1;
    if (!left.IsEmpty()) {
        start = line.Pos(left);
        if (start == 0) return AnsiString();
    }
    int end = line.Length() + 1;
    if (!right.IsEmpty()) {
        end = line.Pos(right);
        if (end == 0) return AnsiString();
    }
    if (!left.IsEmpty() && !right.IsEmpty() && start >= end) return AnsiString();
    const int first = start + left.Length();
    if (end <= first) return AnsiString();
    return line.SubString(first, end - first);
}

AnsiString TDeadMail::FindFallbackAddress(TStrings* body) {
    for (int i = 0; i < body->Count; ++i) {
        const AnsiString line = body->Strings[i];
        if (line.Pos("@") == 0 || line.Pos(".") == 0) continue;
        const int lt = line.Pos("<");
        const int gt = line.Pos(">");
        // Only the first line holding both "@" and "." is looked at.
        if (lt > 0 && gt > 0 && lt < gt) return line.SubString(lt + 1, gt - lt - 1);
        return line;
    }
    return AnsiString();
}
