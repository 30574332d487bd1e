#include "StrEdit.h"

#include <cstring>

#include <algorithm>

#include "WinDefs.h"

TStrEdit::TStrEdit() : HalfDigits("0123456789"), FullDigits("０１２３４５６７８９") {}

TStrEdit::~TStrEdit() = default;

namespace {

// Whether the byte at index k begins a character, given that the byte at
// index known (<= k) does. A byte that cannot be a lead byte ends whatever
// character it belongs to, so only the run of possible lead bytes right
// before k is looked at: they pair up from its first byte.
bool BeginsCharacter(const std::string& t, size_t known, size_t k) {
    size_t j = k;
    while (j > known && IsDBCSLeadByte(static_cast<unsigned char>(t[j - 1]))) --j;
    return (k - j) % 2 == 0;
}

// First match of p at or after index at that does not begin on a trail
// byte; known (<= at) begins a character and is moved up to the match, so
// that successive searches with growing at walk the text once.
// t.find(p, at) by memmem, which skips ahead on a long pattern where find
// compares at every occurrence of its first byte (a CR on every line).
size_t FindBytes(const std::string& t, const std::string& p, size_t at) {
    if (at > t.size()) return std::string::npos;
    const void* hit = ::memmem(t.data() + at, t.size() - at, p.data(), p.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - t.data()) : std::string::npos;
}

size_t FindAtCharacter(const std::string& t, const std::string& p, size_t at, size_t& known) {
    for (;;) {
        const size_t c = FindBytes(t, p, at);
        if (c == std::string::npos) return c;
        if (BeginsCharacter(t, known, c)) {
            known = c;
            return c;
        }
        // c is a trail byte: the next byte begins a character.
        known = at = c + 1;
    }
}

}  // namespace

int TStrEdit::Pos(const AnsiString& text, const AnsiString& part, int start) const {
    if (part.IsEmpty()) return 0;
    if (start < 1) start = 1;
    if (start > text.Length()) return 0;
    size_t known = 0;
    const size_t c = FindAtCharacter(text.std(), part.std(), static_cast<size_t>(start - 1), known);
    return c == std::string::npos ? 0 : static_cast<int>(c) + 1;
}

std::vector<int> TStrEdit::PosAll(const AnsiString& text, const AnsiString& part, int start, int count) const {
    std::vector<int> found;
    if (part.IsEmpty()) return found;
    if (start < 1) start = 1;
    size_t known = 0;
    for (size_t at = static_cast<size_t>(start - 1); at < text.std().size() && count != 0; --count) {
        const size_t c = FindAtCharacter(text.std(), part.std(), at, known);
        if (c == std::string::npos) break;
        found.push_back(static_cast<int>(c) + 1);
        at = c + 1;
    }
    return found;
}

int TStrEdit::LastPos(const AnsiString& text, const AnsiString& part) const {
    const int n = part.Length();
    if (n == 0) return 0;
    for (int i = text.Length() - n + 1; i >= 1; --i)
        if (text.std().compare(i - 1, n, part.std()) == 0) return i;
    return 0;
}

AnsiString TStrEdit::CopyFromTo(const AnsiString& text, int from, int to) const {
    return text.SubString(from, to - from + 1);
}

void TStrEdit::Split(const AnsiString& text, const AnsiString& delimiter, bool lowerCase, TStrings* list) const {
    const AnsiString t = lowerCase ? text.AnsiLowerCase() : text;
    const AnsiString d = lowerCase ? delimiter.AnsiLowerCase() : delimiter;
    const std::string& s = t.std();
    list->BeginUpdate();
    list->Clear();
    size_t p = 0;
    if (!d.IsEmpty()) {
        size_t known = 0;
        for (;;) {
            const size_t f = FindAtCharacter(s, d.std(), p, known);
            if (f == std::string::npos) break;
            list->Add(AnsiString(s.substr(p, f - p)));
            p = f + d.std().size();
        }
    }
    list->Add(AnsiString(s.substr(std::min(p, s.size()))));
    list->EndUpdate();
}

AnsiString TStrEdit::Join(const TStrings* list, const AnsiString& delimiter) const {
    std::string r;
    for (int i = 0; i < list->Count; ++i) {
        if (i > 0) r += delimiter.std();
        r += list->Strings[i].std();
    }
    return AnsiString(std::move(r));
}

AnsiString TStrEdit::GetNamePart(const AnsiString& line) const {
    int p = line.Pos("=");
    if (p == 0) return AnsiString();
    return TrimSpace(line.SubString(1, p - 1));
}

AnsiString TStrEdit::GetValuePart(const AnsiString& line) const {
    int p = line.Pos("=");
    if (p == 0) return TrimSpace(line);
    return TrimSpace(line.SubString(p + 1, line.Length()));
}

AnsiString TStrEdit::GetValueUnquoted(const AnsiString& line) const { return StripQuotes(GetValuePart(line)); }

void TStrEdit::SplitNameValue(const AnsiString& text, const AnsiString& separator, AnsiString& left,
                              AnsiString& right) const {
    int p = text.Pos(separator);
    left = text.SubString(1, p - 1).Trim();
    right = text.SubString(p + separator.Length(), text.Length()).Trim();
}

AnsiString TStrEdit::StripQuotes(const AnsiString& text) const {
    int n = text.Length();
    if (n == 0 || text[1] != '"' || text[n] != '"') return text;
    if (n == 1) return AnsiString();
    return text.SubString(2, n - 2);
}

AnsiString TStrEdit::TrimSpace(const AnsiString& text) const {
    const std::string& t = text.std();
    size_t b = 0, e = t.size();
    while (b < e && t[b] == ' ') ++b;
    while (e > b && t[e - 1] == ' ') --e;
    return AnsiString(t.substr(b, e - b));
}
