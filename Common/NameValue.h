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
    // name + separator + value, without quotes or blanks; the value in
    // double quotes only where the plain line would read back otherwise (a
    // value with blanks or control characters at an end, or in quotes
    // itself) or would read as a section header ("[k=v]"). A name that
    // ends in a lone Shift_JIS lead byte gets a blank before the separator
    // (the lead byte would take the separator as its second byte; the
    // blank is trimmed on reading).
    AnsiString MakePair(const AnsiString& name, const AnsiString& value) const;
    // A section header line of a sectioned file: "[" first and its first
    // "]" last (or the last byte a "]" that a name's lone lead byte before
    // it took as its second byte); name (when given) gets what lies
    // between them.
    static bool IsSectionHeader(const AnsiString& line, AnsiString* name = nullptr);

protected:
    AnsiString Separator;
};
