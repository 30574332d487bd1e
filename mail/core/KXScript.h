// TKXScript: mail-script files ("kxs"), small section texts that another
// program or the user hands to the mail program to start a new mail:
// section "Head" with the values Subject and To (a group identifier or
// addresses joined by ","), section "Body" with the body lines as they
// are. The file is only read, never changed.
#pragma once
#include "UnitTE.h"

class TKXScript : public TTextEdit {
public:
    TKXScript();
    AnsiString ClassName() const override { return "TKXScript"; }

    // The path's extension is "kxs" (any letter case); otherwise false
    // after a message.
    bool CheckExtension(const AnsiString& Path);
    // Opens the script as a new mail in the mail editor (through the mail
    // store, with the default account). False without a message when the
    // file does not exist; false after a message when it cannot be read,
    // is empty or is no mail script (neither section, or binary bytes).
    bool Open(const AnsiString& Path);

    AnsiString Extension;

private:
    void Fail(const AnsiString& Path, const AnsiString& Reason);
};
