// Analysis of returned mails (bounces): the bounce formats of the program's
// text resource "DEADMAIL" are matched against a mail's subject, and the
// failed recipient addresses are collected from its body.
#pragma once
#include "UnitTE.h"

// One bounce format: the exact Subject; the texts of the body lines where
// address collection starts ("" = at the first line) and stops ("" =
// never); the pattern of an address line ("@" = the whole line, otherwise
// the texts before and after "@" delimit the address).
struct DeadMailFormat {
    AnsiString subject;
    AnsiString from;
    AnsiString to;
    AnsiString mailexp;
};

class TDeadMail : public TTextEdit {
public:
    enum { MaxFormats = 100 };

    // lines: the format text (settings text, one section per format).
    explicit TDeadMail(TStrings* lines);
    ~TDeadMail() override;
    AnsiString ClassName() const override { return "TDeadMail"; }

    // Fills the format table in section order (the first MaxFormats).
    void LoadFormats(TStrings* lines);
    // Reads the mail file and fills result with its failed addresses; a
    // mail without a Subject (or a file that cannot be read) leaves result
    // untouched.
    void AnalyzeMailFile(AnsiString path, TStrings* result);
    void MatchFormats(AnsiString subject, TStrings* body, TStrings* result);
    void ExtractAddresses(TStrings* body, TStrings* result, AnsiString from, AnsiString to, AnsiString mailexp);
    // The address of one line by the pattern; "" when it has none.
    AnsiString ExtractByPattern(AnsiString line, AnsiString mailexp);
    // The first line holding "@" and "." (between "<" and ">" when it has
    // them in that order); "" when none.
    AnsiString FindFallbackAddress(TStrings* body);

    int GetFormatCount() const { return FormatCount; }
    const DeadMailFormat& GetFormat(int index) const { return Formats[index]; }

protected:
    DeadMailFormat Formats[MaxFormats];
    int FormatCount;
};
