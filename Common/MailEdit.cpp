#include "MailEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

#include "Base64.h"
#include "Directory.h"
#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Kana.h"
#include "StrEdit.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "UnitTE.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kCRLF[] = "\r\n";
// Longest line that SMTP servers take (without its CR LF).
const size_t kMaxLineLength = 998;
// GetHeaderField: the first piece of a mail unfolded, and the bytes at the
// end of an unfolded piece that may differ from the whole mail's (a line
// break cut from the blank or tab after it, twice over).
const size_t kFieldPiece = 1024;
const int kUnfoldTail = 16;

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The base64 of n bytes at data in one line with "=" padding, appended to
// out (what the stream encoder gives with no line length, without its
// streams: encoded words are made for every mail).
void AppendBase64(std::string& out, const char* data, size_t n) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    const size_t at = out.size();
    out.resize(at + (n + 2) / 3 * 4);
    char* o = &out[at];
    size_t i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const unsigned v = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
        o[0] = kBase64Alphabet[v >> 18];
        o[1] = kBase64Alphabet[(v >> 12) & 63];
        o[2] = kBase64Alphabet[(v >> 6) & 63];
        o[3] = kBase64Alphabet[v & 63];
    }
    if (i < n) {
        const unsigned b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0;
        o[0] = kBase64Alphabet[b0 >> 2];
        o[1] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        o[2] = i + 1 < n ? kBase64Alphabet[(b1 & 15) << 2] : '=';
        o[3] = '=';
    }
}

// Removes control bytes; none of them can be the trail byte of a
// double-byte character, so the text stays whole.
std::string WithoutControlBytes(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (unsigned char c : s)
        if (!IsControlByte(c)) r += static_cast<char>(c);
    return r;
}

bool IsPrintableAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Text for ISO-2022-JP, which has no half-width kana: they become their
// full-width forms, and bytes that are no character of the code page at all
// become "?". Returns text itself when it holds neither, else converted.
const AnsiString& ForISO2022JP(const AnsiString& text, AnsiString& converted) {
    // Steps over the characters by a table: 1 for ASCII, 2 for a lead byte
    // and its trail, 0 (stop) for any other byte of 0x80 or above.
    struct Steps {
        unsigned char step[256];
        constexpr Steps() : step() {
            for (int c = 0; c < 256; ++c)
                step[c] = c < 0x80 ? 1 : ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 0;
        }
    };
    static constexpr Steps kSteps;
    const std::string& s = text.std();
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i + 1 < n) {
        const unsigned char step = kSteps.step[bytes[i]];
        if (step == 0) break;
        i += step;
    }
    // A last byte alone is clean only when it is ASCII.
    if (i >= n || (i + 1 == n && bytes[i] < 0x80)) return text;
    converted = TKana().ToFullWidthKana(text);
    std::string& full = converted.std();
    for (size_t k = 0; k < full.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(full[k]);
        if (IsDBCSLeadByte(c) && k + 1 < full.size())
            ++k;
        else if (c >= 0x80)
            full[k] = '?';
    }
    return converted;
}

// A text body as ISO-2022-JP with no 8-bit byte, closed as CloseJIS closes
// it, measured before it is written, so that the mail around it is made in
// one piece with no whole-body copy on the way. A text that ISO-2022-JP
// cannot carry as it is (half-width kana, bytes of no character) is made
// fit first: the one copy of the body made. A body of up to kWrittenAside
// bytes (the body of a mail to one person) is converted once, into a
// buffer of its own, and measured by that; a longer one is measured first
// and written straight into the mail.
class JISBody {
public:
    explicit JISBody(const AnsiString& text) : text_(&text) {
        bool eightBit = false;
        if (text.std().size() <= kWrittenAside) {
            size_ = WriteAside(text, &eightBit);
            if (eightBit) size_ = WriteAside(ForISO2022JP(text, fitted_), nullptr);
            return;
        }
        size_ = TCharcode::JISSize(text, nullptr, &eightBit);
        if (eightBit) {
            text_ = &ForISO2022JP(text, fitted_);
            size_ = TCharcode::JISSize(*text_, nullptr, nullptr);
        }
    }
    // At most this many bytes are appended.
    size_t Size() const { return size_ + 3; }
    void AppendTo(std::string& out) const {
        const size_t at = out.size();
        if (aside_.empty())
            TCharcode::AppendJIS(out, *text_, size_, false);
        else
            out.append(aside_, 0, size_);
        // As CloseJIS: ESC ( B after a text whose last escape is ESC $.
        const size_t esc = out.rfind('\x1B');
        if (esc != std::string::npos && esc >= at && esc + 1 < out.size() && out[esc + 1] == '$') out += "\x1B(B";
    }

private:
    static constexpr size_t kWrittenAside = 64 * 1024;

    size_t WriteAside(const AnsiString& text, bool* eightBit) {
        aside_.resize(std::max<size_t>(TCharcode::JISBound(text.std().size()), 1));
        return TCharcode::WriteJIS(text, &aside_[0], nullptr, eightBit);
    }

    const AnsiString* text_;
    AnsiString fitted_;
    std::string aside_;
    size_t size_ = 0;
};

const char kTextPartHead[] =
    "Content-Type: text/plain; charset=\"iso-2022-jp\"; format=flowed\r\nContent-Transfer-Encoding: ";

// The last name component of a file name taken from a mail: the text after
// the last "/" or "\" (a "\" that is the trail byte of a double-byte
// character does not count), without control bytes; "" when nothing usable
// is left.
std::string SafeFileName(const std::string& name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsDBCSLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') start = i + 1;
    }
    std::string r = WithoutControlBytes(name.substr(start));
    if (r == "." || r == "..") r.clear();
    return r;
}

bool IsBlankRun(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

bool ReadFile(const AnsiString& path, std::string& data) { return winfs::ReadWholeFile(path.std(), data); }

std::string EncodeBytes(const std::string& data, int lineLength, const char* lineEnd) {
    std::istringstream in(data);
    std::ostringstream out;
    Base64EncodeStream(in, out, lineLength, lineEnd);
    return out.str();
}

std::string DecodeBytes(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    Base64DecodeStream(in, out);
    return out.str();
}

// Whether any byte of the n bytes at s is 0x80 or above (a Shift_JIS lead
// byte among them makes the searches of the class library step over
// trail bytes) or NUL (where a string list's text ends) or, with breaks,
// CR or LF. Eight bytes at a time.
bool HasSpecialByte(const char* s, size_t n, bool breaks = false) {
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // A byte of word is 0 (or 0x80 or above): its high bit in the result.
    auto zero = [&](uint64_t word) { return (word - ones) & ~word & highs; };
    uint64_t found = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, s + i, 8);
        found |= word | zero(word);
        if (breaks) found |= zero(word ^ (ones * '\r')) | zero(word ^ (ones * '\n'));
    }
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || c == 0 || (breaks && (c == '\r' || c == '\n'))) return true;
    }
    return (found & highs) != 0;
}

// GetHeaderField of a mail whose bytes up to the end of the field (and
// the few after it that could continue it) are plain ASCII without NUL,
// and a name of printable ASCII without blanks and ":": the same search
// and unfolding done in place. On such text no trail-byte rule can apply,
// the field's line break before the name is never part of a fold, and the
// folds of the value (CR LF tab, CR LF blank, and CR LF CR LF tab, which
// the two replacements in turn make one blank) are read as they come.
// False when the mail or the name is not of that kind.
bool PlainHeaderField(const std::string& m, const std::string& name, std::string& value) {
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7F || c == ':') return false;
    size_t from;
    if (m.compare(0, name.size(), name) == 0 && m.size() > name.size() && m[name.size()] == ':') {
        from = name.size() + 1;
    } else {
        const std::string key = kCRLF + name + ":";
        const size_t at = m.find(key);
        if (at == std::string::npos) {
            if (HasSpecialByte(m.data(), m.size())) return false;
            value.clear();
            return true;
        }
        from = at + key.size();
    }
    std::string v;
    size_t pos = from, stop = m.size();
    for (;;) {
        const size_t cr = m.find(kCRLF, pos);
        if (cr == std::string::npos) {
            v.append(m, pos, std::string::npos);
            break;
        }
        v.append(m, pos, cr - pos);
        if (cr + 2 < m.size() && (m[cr + 2] == '\t' || m[cr + 2] == ' ')) {
            v += ' ';
            pos = cr + 3;
        } else if (m.compare(cr + 2, 3, "\r\n\t") == 0) {
            v += ' ';
            pos = cr + 5;
        } else {
            stop = cr;
            break;
        }
    }
    if (HasSpecialByte(m.data(), std::min(m.size(), stop + 5))) return false;
    size_t b = 0, e = v.size();
    while (b < e && static_cast<unsigned char>(v[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(v[e - 1]) <= 0x20) --e;
    value.assign(v, b, e - b);
    return true;
}

// "yyyy/mm/dd hh:nn:ss" with a valid date and time.
bool ParseDateText(const std::string& s, int& y, int& m, int& d, int& hh, int& nn, int& ss) {
    static const char kForm[] = "9999/99/99 99:99:99";
    if (s.size() != sizeof(kForm) - 1) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (kForm[i] == '9' ? (s[i] < '0' || s[i] > '9') : s[i] != kForm[i]) return false;
    }
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t k = at; k < at + n; ++k) v = v * 10 + (s[k] - '0');
        return v;
    };
    y = num(0, 4);
    m = num(5, 2);
    d = num(8, 2);
    hh = num(11, 2);
    nn = num(14, 2);
    ss = num(17, 2);
    TDateTime probe;
    return TryEncodeDate(y, m, d, probe) && hh < 24 && nn < 60 && ss < 60;
}

}  // namespace

TMailEdit::TMailEdit()
    : StrEdit(new TStrEdit),
      BoundaryChars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
      DelimiterDashes("--"),
      TransferEncodings(new TStringList),
      DecodeQuadCount(0),
      DecodeQuad{0, 0, 0, 0} {
    TransferEncodings->Add("7bit");
    TransferEncodings->Add("quoted-printable");
    TransferEncodings->Add("base64");
    const double seconds = std::floor((Now().Val - 25569.0) * 86400.0 + 0.5);
    std::srand(static_cast<unsigned>(static_cast<long long>(seconds)));
}

TMailEdit::~TMailEdit() {
    delete StrEdit;
    delete TransferEncodings;
}

// ---------------------------------------------------------------- building

void TMailEdit::CreateHeader(AnsiString date, AnsiString from, AnsiString to, AnsiString subject,
                             AnsiString mailer, bool multipart, TStrings* body, TStrings* header) {
    header->Clear();
    header->Add("Date: " + GetRFC822Date(date));
    header->Add("From: " + from);
    header->Add("To: " + to);
    header->Add("Subject: " + subject);
    header->Add("X-Mailer: " + mailer);
    header->Add("MIME-Version: 1.0");
    if (multipart)
        header->Add("Content-Type: multipart/mixed; boundary=\"" + MakeBoundary(body->Text) + "\"");
    else
        header->Add("Content-Type: text/plain; charset=\"" + GetCharset(body->Text) + "\"");
}

void TMailEdit::CreateMultipartBody(TStrings* header, TStrings* body, TStrings* output, TStrings* attachments) {
    output->Clear();
    if (attachments->Count == 0)
        ShowMessage("内部エラー:TMailEdit::CreateMultipartBody Attachmentsが指定されていないのに呼び出された");
    const AnsiString boundary = GetBoundary(header->Text);
    AnsiString text = MakeDelimiter(boundary, false) + CreateTextPart(body->Text);
    for (int i = 0; i < attachments->Count; ++i)
        text += MakeDelimiter(boundary, false) + CreateAttachmentPart(attachments->Strings[i]);
    text += MakeDelimiter(boundary, true);
    output->Text = text;
}

std::string TMailEdit::TextPartHead() const {
    return kTextPartHead + TransferEncodings->Strings[ENC_7BIT].std() + kCRLF + kCRLF;
}

AnsiString TMailEdit::CreateTextPart(const AnsiString& body) {
    const JISBody jis(body);
    std::string part = TextPartHead();
    part.reserve(part.size() + jis.Size());
    jis.AppendTo(part);
    return AnsiString(std::move(part));
}

AnsiString TMailEdit::EncodeTextBody(const AnsiString& body) const {
    const JISBody jis(body);
    std::string out;
    out.reserve(jis.Size());
    jis.AppendTo(out);
    return AnsiString(std::move(out));
}

AnsiString TMailEdit::CreateAttachmentPart(AnsiString path) {
    const AnsiString name = ExtractFileName(path);
    const int encoding = GetTransferEncoding(path);
    AnsiString text;
    text += AnsiString("Content-Type: application/octet-stream;") + kCRLF;
    text += "\tname=\"" + EncodeHeaderWord(name) + "\"" + kCRLF;
    text += AnsiString("Content-Disposition: attachment;") + kCRLF;
    text += "\tfilename=\"" + EncodeHeaderWord(name) + "\"" + kCRLF;
    text += "Content-Transfer-Encoding: " + TransferEncodings->Strings[encoding] + kCRLF;
    text += kCRLF;
    if (encoding == ENC_BASE64) {
        text += EncodeFileBase64(path);
    } else {
        TStringList lines;
        lines.LoadFromFile(path);
        text += lines.Text;
    }
    return text;
}

int TMailEdit::GetTransferEncoding(AnsiString path) {
    TFileIO io;
    const int kind = io.GetFileType(path);
    if (kind == 0 || kind == 2) return ENC_BASE64;
    if (kind == 1) {
        // Plain ASCII, but a line longer than servers accept cannot go as 7bit.
        std::string data;
        if (ReadFile(path, data)) {
            size_t run = 0;
            for (char c : data) {
                if (c == '\r' || c == '\n') {
                    run = 0;
                } else if (++run > kMaxLineLength) {
                    return ENC_BASE64;
                }
            }
        }
    }
    return ENC_7BIT;
}

AnsiString TMailEdit::GetCharset(AnsiString text) {
    (void)text;
    return "iso-2022-jp";
}

namespace {

// The offset from UTC (seconds) of the local time given, as mktime tells
// it. mktime reads the zone anew at every call (a look at the zone file
// for each mail), and the offset changes at most at a minute's turn, so
// the last answer serves the same minute while the zone setting (TZ) is
// the same.
long LocalOffset(int y, int m, int d, int hh, int nn, int ss) {
    struct Last {
        int y = 0, m = 0, d = 0, hh = 0, nn = -1;
        std::string zone;
        long offset = 0;
    };
    static thread_local Last last;
    const char* tz = std::getenv("TZ");
    const std::string zone = tz ? std::string("=") + tz : std::string();
    if (last.nn == nn && last.hh == hh && last.d == d && last.m == m && last.y == y && last.zone == zone)
        return last.offset;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hh;
    t.tm_min = nn;
    t.tm_sec = ss;
    t.tm_isdst = -1;
    std::mktime(&t);
    last = Last{y, m, d, hh, nn, zone, t.tm_gmtoff};
    return t.tm_gmtoff;
}

}  // namespace

AnsiString TMailEdit::GetRFC822Date(const AnsiString& date) {
    int y, m, d, hh, nn, ss;
    if (!ParseDateText(date.std(), y, m, d, hh, nn, ss)) {
        unsigned short yy, mo, dd, h, n, s, ms;
        const TDateTime now = Now();
        DecodeDate(now, yy, mo, dd);
        DecodeTime(now, h, n, s, ms);
        y = yy, m = mo, d = dd, hh = h, nn = n, ss = s;
    }
    static const char dayNames[] = "SunMonTueWedThuFriSat";
    static const char monthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const int weekday = DayOfWeek(EncodeDate(y, m, d));
    long offset = LocalOffset(y, m, d, hh, nn, ss);
    const char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    // The whole date written at once, as "%.3s, %02d %.3s %04d %02d:%02d:%02d
    // %c%02ld%02ld" gives it (all numbers here are 0 or more). Day and month
    // names of three letters each, taken as SubString takes them: a place
    // before the first counts as the first, one past the end gives nothing.
    auto name = [](const char* names, int count, int index) {
        index = std::max(index, 0);
        return index < count ? std::string_view(names + index * 3, 3) : std::string_view();
    };
    auto number = [](std::string& out, long value, int digits) {
        char buf[24];
        char* const end = buf + sizeof buf;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (end - p < digits) *--p = '0';
        out.append(p, static_cast<size_t>(end - p));
    };
    std::string text;
    text.reserve(32);
    text += name(dayNames, 7, weekday - 1);
    text += ", ";
    number(text, d, 2);
    text += ' ';
    text += name(monthNames, 12, m - 1);
    text += ' ';
    number(text, y, 4);
    text += ' ';
    number(text, hh, 2);
    text += ':';
    number(text, nn, 2);
    text += ':';
    number(text, ss, 2);
    text += ' ';
    text += sign;
    number(text, offset / 3600, 2);
    number(text, (offset % 3600) / 60, 2);
    return AnsiString(std::move(text));
}

AnsiString TMailEdit::MakeBoundary(const AnsiString& text) {
    AnsiString chars;
    do {
        std::string s(14, ' ');
        for (char& c : s) c = BoundaryChars[std::rand() % 62 + 1];
        chars = s;
    } while (text.Pos(chars) != 0);
    return "==============_PART_" + chars;
}

AnsiString TMailEdit::MakeDelimiter(const AnsiString& boundary, bool closing) {
    AnsiString r = kCRLF + DelimiterDashes + boundary;
    if (closing) r += DelimiterDashes;
    return r + kCRLF;
}

AnsiString TMailEdit::EncodeWord(const AnsiString& text) {
    // A text without control bytes (the usual one) is taken as it is.
    AnsiString cleaned;
    bool control = false;
    for (unsigned char c : text.std()) control |= IsControlByte(c);
    if (control) cleaned = AnsiString(WithoutControlBytes(text.std()));
    const AnsiString& clean = control ? cleaned : text;
    if (IsPrintableAscii(clean.std())) return clean;
    // Its ISO-2022-JP (made fit first when it must be), closed by ESC ( B,
    // in base64 between the word's marks: one string for each.
    bool eightBit = false;
    const AnsiString* source = &clean;
    size_t size = JISSize(clean, nullptr, &eightBit);
    AnsiString fitted;
    if (eightBit) {
        source = &ForISO2022JP(clean, fitted);
        size = JISSize(*source, nullptr, nullptr);
    }
    std::string jis;
    jis.reserve(size + 3);
    AppendJIS(jis, *source, size, false);
    jis += "\x1B(B";
    static const char kHead[] = "=?iso-2022-jp?B?";
    std::string word;
    word.reserve(sizeof kHead - 1 + (jis.size() + 2) / 3 * 4 + 2);
    word += kHead;
    AppendBase64(word, jis.c_str(), std::strlen(jis.c_str()));
    word += "?=";
    return AnsiString(std::move(word));
}

AnsiString TMailEdit::EncodeHeaderWord(const AnsiString& text) { return EncodeWord(text); }

AnsiString TMailEdit::EncodeDisplayName(const AnsiString& text) { return EncodeWord(text); }

AnsiString TMailEdit::CloseJIS(const AnsiString& jis) const {
    const std::string& s = jis.std();
    const size_t esc = s.rfind('\x1B');
    if (esc != std::string::npos && esc + 1 < s.size() && s[esc + 1] == '$') return jis + GetKanjiOut();
    return jis;
}

// ----------------------------------------------------------------- reading

int TMailEdit::GetHeaderEnd(const AnsiString& mail) { return mail.Pos("\r\n\r\n"); }

AnsiString TMailEdit::GetHeader(const AnsiString& mail) {
    const int p = GetHeaderEnd(mail);
    if (p == 0) return AnsiString();
    return mail.SubString(1, p - 1);
}

AnsiString TMailEdit::GetBody(const AnsiString& mail) {
    const int p = GetHeaderEnd(mail);
    return mail.SubString(p + 4, mail.Length());
}

AnsiString TMailEdit::GetBody(AnsiString&& mail) {
    // As SubString(p + 4, Length) takes it: from the byte after CR LF CR LF,
    // from the fourth byte when there is none.
    const int p = GetHeaderEnd(mail);
    std::string& m = mail.std();
    m.erase(0, std::min(m.size(), static_cast<size_t>(p) + 3));
    return AnsiString(std::move(m));
}

AnsiString TMailEdit::GetHeaderField(const AnsiString& mail, const AnsiString& name) {
    const std::string& m = mail.std();
    std::string plain;
    if (PlainHeaderField(m, name.std(), plain)) return AnsiString(std::move(plain));
    // Unfold: a line break before a blank or a tab continues the field. A
    // line break is put in front so that the first field is found too.
    // A piece cut from the front of the mail unfolds into the front of the
    // whole mail's unfolded text but for its last few bytes, so growing
    // pieces are looked at first: a field line that ends before those bytes
    // is the one the whole mail gives, and a long mail is not unfolded whole
    // for a field near its top.
    const AnsiString key = kCRLF + name + ":";
    AnsiString piece;
    AnsiString text;
    int p = 0;
    int end = 0;
    // The first piece reaches just past the end of the header when that
    // comes sooner: a field of the header is then found in it.
    size_t first = kFieldPiece;
    const size_t headerEnd = m.find("\r\n\r\n");
    if (headerEnd != std::string::npos) first = std::min(first, headerEnd + 4 + 4 * kUnfoldTail);
    for (size_t size = first;; size *= 4) {
        const bool whole = size >= m.size();
        if (!whole) piece = AnsiString(m.substr(0, size));
        text = kCRLF + StringReplace(StringReplace(whole ? mail : piece, "\r\n\t", " ", rfReplaceAll), "\r\n ", " ",
                                     rfReplaceAll);
        p = StrEdit->Pos(text, key, 1);
        end = p == 0 ? 0 : StrEdit->Pos(text, kCRLF, p + 2);
        if (whole || (end != 0 && end + 1 <= text.Length() - kUnfoldTail)) break;
    }
    if (p == 0) return AnsiString();
    const int start = p + 2;
    const AnsiString line = end == 0 ? text.SubString(start, text.Length()) : text.SubString(start, end - start);
    AnsiString left, right;
    StrEdit->SplitNameValue(line, ":", left, right);
    return StrEdit->TrimSpace(right);
}

AnsiString TMailEdit::GetParam(const AnsiString& value, const AnsiString& name) {
    if (value.Pos(";") == 0) return value;
    const std::string& v = value.std();
    if (!HasSpecialByte(v.data(), v.size(), true)) {
        // The lines of the value split at "; " (a last empty one is no
        // line), looked at in place: the first, or the first whose name
        // before "=" (blanks trimmed) is name, its value trimmed and
        // unquoted, as TTextEdit::GetValue gives it.
        auto trimmed = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        const std::string_view all(v);
        for (size_t at = 0; at < all.size() || at == 0;) {
            const size_t cut = all.find("; ", at);
            const std::string_view line =
                all.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
            if (name.IsEmpty()) return AnsiString(line);
            const size_t eq = line.find('=');
            if (eq != std::string_view::npos && trimmed(line.substr(0, eq)) == name.std()) {
                std::string_view result = trimmed(line.substr(eq + 1));
                if (!result.empty() && result.front() == '"' && result.back() == '"')
                    result = result.size() == 1 ? std::string_view() : result.substr(1, result.size() - 2);
                return AnsiString(result);
            }
            if (cut == std::string_view::npos) break;
            at = cut + 2;
        }
        return AnsiString();
    }
    TStringList lines;
    lines.Text = StringReplace(value, "; ", kCRLF, rfReplaceAll);
    if (name.IsEmpty()) return lines.Count > 0 ? lines.Strings[0].Get() : AnsiString();
    TTextEdit te;
    return te.GetValue(&lines, name);
}

AnsiString TMailEdit::GetBoundary(const AnsiString& mail) { return GetParam(GetHeaderField(mail, "Content-Type"), "boundary"); }

bool TMailEdit::IsMultipart(const AnsiString& mail) {
    return GetParam(GetHeaderField(GetHeader(mail), "Content-Type"), "").Pos("multipart/") != 0;
}

std::vector<int> TMailEdit::FindDelimiters(const AnsiString& mail, const AnsiString& boundary, int count) const {
    return StrEdit->PosAll(mail, kCRLF + DelimiterDashes + boundary, 1, count);
}

int TMailEdit::FindDelimiter(const AnsiString& mail, const AnsiString& boundary, int n) {
    if (n < 0) return 0;
    const std::vector<int> found = FindDelimiters(mail, boundary, n + 1);
    return static_cast<int>(found.size()) > n ? found[n] : 0;
}

int TMailEdit::CountParts(const AnsiString& mail, const AnsiString& boundary,
                          const std::vector<int>& delimiters) const {
    // The parts are the opening delimiters (followed by CR LF) before the
    // first closing one (followed by "--" CR LF).
    const std::string& m = mail.std();
    const size_t length = 2 + DelimiterDashes.std().size() + boundary.std().size();
    auto followedBy = [&](int at, const char* tail) {
        return m.compare(static_cast<size_t>(at) - 1 + length, std::strlen(tail), tail) == 0;
    };
    const std::string closingTail = DelimiterDashes.std() + kCRLF;
    int count = 0;
    for (int at : delimiters) {
        if (followedBy(at, closingTail.c_str())) return count;
        if (followedBy(at, kCRLF)) ++count;
    }
    return 0;
}

int TMailEdit::GetPartCount(const AnsiString& mail) {
    const AnsiString boundary = GetBoundary(mail);
    return CountParts(mail, boundary, FindDelimiters(mail, boundary));
}

AnsiString TMailEdit::GetPart(const AnsiString& mail, const AnsiString& boundary, int index) {
    if (index < 0) return AnsiString();
    const std::vector<int> found = FindDelimiters(mail, boundary, index + 2);
    if (static_cast<int>(found.size()) < index + 2) return AnsiString();
    const int start = found[index] + MakeDelimiter(boundary, false).Length();
    return mail.SubString(start, found[index + 1] - start);
}

AnsiString TMailEdit::GetTextBody(const AnsiString& mail) {
    if (IsMultipart(mail)) {
        const AnsiString boundary = GetBoundary(mail);
        if (!boundary.IsEmpty() && GetPartCount(mail) > 0) return GetBody(GetPart(mail, boundary, 0));
    }
    return GetBody(mail);
}

namespace {

// The name a part's Content-Disposition gives, decoded and made safe.
AnsiString PartFileName(TMailEdit& edit, const AnsiString& part) {
    const AnsiString rawName = edit.GetParam(edit.GetHeaderField(part, "Content-Disposition"), "filename");
    if (rawName.IsEmpty()) return AnsiString();
    // The name is the sender's: keep it from reaching outside the folder.
    return SafeFileName(edit.DecodeHeaderWord(rawName).std());
}

}  // namespace

AnsiString TMailEdit::GetAttachmentName(const AnsiString& mail, int index) {
    return PartFileName(*this, GetPart(mail, GetBoundary(mail), index));
}

AnsiString TMailEdit::SaveAttachments(AnsiString mail, AnsiString folder, int index) {
    const AnsiString part = GetPart(mail, GetBoundary(mail), index);
    const AnsiString encodingName = GetHeaderField(part, "Content-Transfer-Encoding");
    const AnsiString name = PartFileName(*this, part);
    if (name.IsEmpty()) return AnsiString();
    const AnsiString path = MakeUniquePath(folder, name);
    // A file that cannot be written takes its new folder with it.
    struct FolderGuard {
        std::string folder;
        bool written = false;
        ~FolderGuard() {
            if (!written) winfs::RemoveFolder(folder);
        }
    } guard{ExtractFileDir(path).std()};
    const AnsiString body = GetBody(part);
    switch (TransferEncodings->IndexOf(encodingName)) {
        case ENC_7BIT: {
            TStringList lines;
            lines.Text = body;
            lines.SaveToFile(path);
            break;
        }
        case ENC_QUOTED_PRINTABLE: {
            TStringList lines;
            lines.Text = ToSJIS(body);
            lines.SaveToFile(path);
            break;
        }
        case ENC_BASE64:
            // A file that could not be written is a failure, as saving
            // lines is: the caller is never handed a path with no file.
            if (!DecodeBase64ToFile(body, path)) throw EFCreateError("Cannot create file \"" + path + "\"");
            break;
        default:
            break;
    }
    guard.written = true;
    return path;
}

AnsiString TMailEdit::MakeUniquePath(AnsiString folder, AnsiString fileName) {
    if (folder.IsEmpty() || folder[folder.Length()] != '/') folder += "/";
    winfs::MakeFolder(folder.std());
    AnsiString sub, path;
    do {
        std::string letters(8, 'A');
        for (char& c : letters) c = static_cast<char>('A' + std::rand() % 26);
        sub = folder + AnsiString(letters);
        path = sub + "/" + fileName;
    } while (FileExists(path));
    winfs::MakeFolder(sub.std());
    return path;
}

AnsiString TMailEdit::DecodeHeaderWord(const AnsiString& text) {
    static const AnsiString marker = "=?ISO-2022-JP?B?";
    const AnsiString upper = text.UpperCase();
    AnsiString result;
    int pos = 1;
    bool afterWord = false;
    for (;;) {
        const int m = StrEdit->Pos(upper, marker, pos);
        if (m == 0) break;
        const int wordStart = m + marker.Length();
        const int close = StrEdit->Pos(text, "?=", wordStart);
        if (close == 0) break;  // an unclosed word stays as it is, with the rest
        const AnsiString between = text.SubString(pos, m - pos);
        // Blanks between two encoded words belong to neither (they are
        // where a long text was split into words).
        if (!(afterWord && IsBlankRun(between.std()))) result += between;
        result += DecodeBase64(text.SubString(wordStart, close - wordStart));
        pos = close + 2;
        afterWord = true;
    }
    result += text.SubString(pos, text.Length());
    return result;
}

AnsiString TMailEdit::GetMailAddress(AnsiString text) {
    const AnsiString t = text.Trim();
    const int lt = t.Pos("<");
    const int gt = t.Pos(">");
    if (lt > 0 && gt > 0 && lt < gt) return t.SubString(lt + 1, gt - lt - 1);
    return t;
}

AnsiString TMailEdit::SetTextBody(const AnsiString& mail, const AnsiString& body) {
    // The body is converted straight into the new mail.
    const JISBody jis(body);
    if (IsMultipart(mail)) {
        const AnsiString boundary = GetBoundary(mail);
        const std::vector<int> delimiters = FindDelimiters(mail, boundary);
        return Rebuild(mail, boundary, delimiters, CountParts(mail, boundary, delimiters), AnsiString(TextPartHead()),
                       0, [&jis](std::string& out) { jis.AppendTo(out); }, jis.Size());
    }
    const int p = GetHeaderEnd(mail);
    std::string out;
    out.reserve((p > 0 ? static_cast<size_t>(p) - 1 : 0) + 4 + jis.Size());
    if (p > 0) out.append(mail.std(), 0, static_cast<size_t>(p) - 1);
    out += "\r\n\r\n";
    jis.AppendTo(out);
    return AnsiString(std::move(out));
}

AnsiString TMailEdit::RebuildMultipart(const AnsiString& mail, const AnsiString& boundary,
                                       const AnsiString& textPart, int index) {
    const std::vector<int> delimiters = FindDelimiters(mail, boundary);
    // The parts are counted by the mail's own boundary.
    const AnsiString own = GetBoundary(mail);
    const int count =
        own == boundary ? CountParts(mail, boundary, delimiters) : CountParts(mail, own, FindDelimiters(mail, own));
    return Rebuild(mail, boundary, delimiters, count, textPart, index);
}

AnsiString TMailEdit::Rebuild(const AnsiString& mail, const AnsiString& boundary, const std::vector<int>& delimiters,
                              int count, const AnsiString& textPart, int index,
                              const std::function<void(std::string&)>& appendBody, size_t bodySize) {
    const std::string& m = mail.std();
    const std::string opening = MakeDelimiter(boundary, false).std();
    const std::string closing = MakeDelimiter(boundary, true).std();
    const int headerEnd = GetHeaderEnd(mail);
    std::string text;
    text.reserve(m.size() + textPart.std().size() + bodySize + opening.size() * (count + 1) + 8);
    if (headerEnd > 0) text.append(m, 0, static_cast<size_t>(headerEnd) - 1);
    text += "\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        text += opening;
        if (i == index) {
            text += textPart.std();
            if (appendBody) appendBody(text);
        } else if (i + 1 < static_cast<int>(delimiters.size())) {
            // As GetPart: from the end of its opening delimiter to the next delimiter.
            const size_t start = static_cast<size_t>(delimiters[i]) - 1 + opening.size();
            const size_t end = static_cast<size_t>(delimiters[i + 1]) - 1;
            if (start < end && start < m.size()) text.append(m, start, end - start);
        }
    }
    text += closing;
    return AnsiString(std::move(text));
}

void TMailEdit::DeleteFolder(AnsiString path) { TDirectory().DeleteDirectory(path); }

// ------------------------------------------------------------------ base64

AnsiString TMailEdit::EncodeBase64(const AnsiString& text) {
    const size_t n = std::strlen(text.c_str());
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    AppendBase64(out, text.c_str(), n);
    return AnsiString(std::move(out));
}

AnsiString TMailEdit::DecodeBase64(const AnsiString& text) {
    std::string out;
    DecodeQuadCount = 0;
    for (unsigned char c : text.std()) {
        if (Base64Value(static_cast<char>(c)) == -2) continue;
        DecodeQuad[DecodeQuadCount++] = c;
        if (DecodeQuadCount < 4) continue;
        DecodeQuadCount = 0;
        const int a = Base64Value(static_cast<char>(DecodeQuad[0]));
        const int b = Base64Value(static_cast<char>(DecodeQuad[1]));
        const int c3 = Base64Value(static_cast<char>(DecodeQuad[2]));
        const int d = Base64Value(static_cast<char>(DecodeQuad[3]));
        // A group that begins with "=" holds no whole byte.
        if (a < 0 || b < 0) break;
        out += static_cast<char>((a << 2) | (b >> 4));
        if (c3 < 0) break;
        out += static_cast<char>(((b << 4) & 0xF0) | (c3 >> 2));
        if (d < 0) break;
        out += static_cast<char>(((c3 << 6) & 0xC0) | d);
    }
    DecodeQuadCount = 0;
    return ToSJIS(AnsiString(std::move(out)));
}

int TMailEdit::Base64Value(char c) {
    if (c == '=') return -1;
    if (c == '\0') return -2;
    for (int i = 0; i < 64; ++i)
        if (kBase64Alphabet[i] == c) return i;
    return -2;
}

bool TMailEdit::EncodeBase64File(AnsiString source, AnsiString target) {
    std::string data;
    ReadFile(source, data);
    return winfs::ReplaceFileContents(target.std(), EncodeBytes(data, 76, kCRLF));
}

AnsiString TMailEdit::EncodeFileBase64(AnsiString path) {
    std::string data;
    ReadFile(path, data);
    std::string text = EncodeBytes(data, 76, kCRLF);
    if (!text.empty() && text.compare(text.size() - 2, 2, kCRLF) != 0) text += kCRLF;
    return AnsiString(std::move(text));
}

bool TMailEdit::DecodeBase64File(AnsiString source, AnsiString target) {
    std::string text;
    ReadFile(source, text);
    return winfs::ReplaceFileContents(target.std(), DecodeBytes(text));
}

bool TMailEdit::DecodeBase64ToFile(AnsiString text, AnsiString target) {
    return winfs::ReplaceFileContents(target.std(), DecodeBytes(text.std()));
}

// --------------------------------------------------------------- addresses

namespace {

// The message of the first presence rule the address breaks ("" when it
// breaks none; the caller has refused an empty address).
AnsiString AddressRuleMessage(const TCharcode& code, const AnsiString& address, const AnsiString& label) {
    const int at = address.Pos("@");
    if (at == 0) return label + "に@マークが含まれていません。";
    if (address.Pos(".") == 0) return label + "に.が含まれていません。";
    if (address.Pos(",") != 0) return label + "が正しくありません。\nアドレスにコンマを含めることはできません。";
    if (at == 1 || at == address.Length()) return label + "の@の位置が不正です。";
    if (!code.IsSingleByteText(address)) return label + "に全角文字を含めることはできません。";
    return AnsiString();
}

}  // namespace

bool TMailEdit::PassesAddressRules(AnsiString address) {
    return !address.IsEmpty() && AddressRuleMessage(*this, address, AnsiString()).IsEmpty();
}

bool TMailEdit::CheckMailAddress(AnsiString address, AnsiString label) {
    if (address.IsEmpty()) return false;
    AnsiString message = AddressRuleMessage(*this, address, label);
    if (message.IsEmpty()) {
        // Blanks, angle brackets and control bytes would break the SMTP
        // command and the From header that the address goes into.
        for (unsigned char c : address.std()) {
            if (c <= 0x20 || c == 0x7F || c == '<' || c == '>') {
                message = AnsiString("Bad address syntax（メールアドレスに不正な文字が含まれています(") +
                          static_cast<char>(c) + ")）";
                break;
            }
        }
        if (message.IsEmpty()) return true;
    }
    if (!label.IsEmpty()) ShowMessage(message);
    return false;
}

void TMailEdit::ShowMessage(AnsiString text) { Application->MessageBox(text.c_str(), "", MB_ICONINFORMATION); }
