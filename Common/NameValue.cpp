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
    return name + Separator + value;
}
