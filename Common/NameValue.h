// One name=value pair line: building it and taking it apart.
#pragma once
#include "StrEdit.h"

class TNameValue : public TStrEdit {
public:
    TNameValue();
    AnsiString ClassName() const override { return "TNameValue"; }

    // A pair line is not empty and holds the separator (found with the
    // double-byte aware search).
    bool IsPairLine(const AnsiString& line) const;
    // Splits at the first separator; both parts trimmed of control
    // characters and blanks, then the value's surrounding double quotes
    // (one pair) removed.
    void SplitPair(const AnsiString& line, AnsiString& name, AnsiString& value) const;
    // name + separator + value, without quotes or blanks.
    AnsiString MakePair(const AnsiString& name, const AnsiString& value) const;

protected:
    AnsiString Separator;
};
