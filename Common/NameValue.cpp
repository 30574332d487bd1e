#include "NameValue.h"

#include "WinDefs.h"

namespace {

// The text's last byte is a Shift_JIS lead byte with no second byte: the
// run of possible lead bytes at its end pairs up from its first byte and
// leaves one over.
bool EndsInLoneLeadByte(const AnsiString& text) {
    const std::string& t = text.std();
    size_t j = t.size();
    while (j > 0 && IsDBCSLeadByte(static_cast<unsigned char>(t[j - 1]))) --j;
    return (t.size() - j) % 2 == 1;
}

}  // namespace

TNameValue::TNameValue() : Separator("=") {}

bool TNameValue::IsPairLine(const AnsiString& line) const {
    return !line.IsEmpty() && Pos(line, Separator, 1) > 0;
}

void TNameValue::SplitPair(const AnsiString& line, AnsiString& name, AnsiString& value) const {
    SplitNameValue(line, Separator, name, value);
    name = TrimSpace(name);
    value = StripQuotes(TrimSpace(value));
}

AnsiString TNameValue::MakePair(const AnsiString& name, const AnsiString& value) const {
    // A name that ends in a lone lead byte would take the separator as its
    // second byte; a blank between them is read as the lone byte's second
    // byte instead and trimmed away with it gone.
    const AnsiString left = EndsInLoneLeadByte(name) ? name + " " : name;
    const AnsiString plain = left + Separator + value;
    AnsiString readName, readValue;
    SplitPair(plain, readName, readValue);
    if (readValue == value && !IsSectionHeader(plain)) return plain;
    // The quotes are taken off again on reading, and what lies between
    // them is neither trimmed nor unquoted.
    return left + Separator + "\"" + value + "\"";
}

bool TNameValue::IsSectionHeader(const AnsiString& line, AnsiString* name) {
    const int n = line.Length();
    if (n < 2 || line[1] != '[') return false;
    // A name that ends in a lone lead byte makes the closing "]" read as
    // that byte's second byte: the line is still its header.
    const int close = line.Pos("]");
    if (close != n && !(close == 0 && line[n] == ']' && EndsInLoneLeadByte(line.SubString(1, n - 1)))) return false;
    if (name) *name = line.SubString(2, n - 2);
    return true;
}
