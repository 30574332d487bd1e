#include "StrEdit.h"

#include "WinDefs.h"

TStrEdit::TStrEdit() : HalfDigits("0123456789"), FullDigits("０１２３４５６７８９") {}

TStrEdit::~TStrEdit() = default;

int TStrEdit::Pos(const AnsiString& text, const AnsiString& part, int start) const {
    const int n = part.Length();
    const int len = text.Length();
    if (n == 0 || start < 1) {
        if (n == 0) return 0;
        start = 1;
    }
    const std::string& t = text.std();
    const std::string& p = part.std();
    // Walk the byte classes from the start of the text once.
    bool trail = false;
    for (int i = 1; i <= len; ++i) {
        bool isTrail = trail;
        trail = !isTrail && IsDBCSLeadByte(static_cast<unsigned char>(t[i - 1]));
        if (i < start || isTrail) continue;
        if (i > len - n + 1) break;
        if (t.compare(i - 1, n, p) == 0) return i;
    }
    return 0;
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
    AnsiString t = lowerCase ? text.AnsiLowerCase() : text;
    AnsiString d = lowerCase ? delimiter.AnsiLowerCase() : delimiter;
    list->BeginUpdate();
    list->Clear();
    int p = 1;
    for (;;) {
        int f = Pos(t, d, p);
        if (f == 0) break;
        list->Add(t.SubString(p, f - p));
        p = f + d.Length();
    }
    list->Add(t.SubString(p, t.Length()));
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
