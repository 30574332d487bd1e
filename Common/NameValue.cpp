#include "NameValue.h"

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
    const AnsiString plain = name + Separator + value;
    AnsiString readName, readValue;
    SplitPair(plain, readName, readValue);
    if (readValue == value && !IsSectionHeader(plain)) return plain;
    // The quotes are taken off again on reading, and what lies between
    // them is neither trimmed nor unquoted.
    return name + Separator + "\"" + value + "\"";
}

bool TNameValue::IsSectionHeader(const AnsiString& line, AnsiString* name) {
    const int n = line.Length();
    if (n < 2 || line[1] != '[') return false;
    if (line.Pos("]") != n) return false;
    if (name) *name = line.SubString(2, n - 2);
    return true;
}
