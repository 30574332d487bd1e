// TIDMail: what a mail's recipients text is. The text is either a group
// identifier or mail addresses joined by ","; a text that holds "@" is an
// address list, any other (the empty text too) a group identifier.
#pragma once
#include "Classes.h"

class TIDMail : public TObject {
public:
    AnsiString ClassName() const override { return "TIDMail"; }

    bool IsGroupID(const AnsiString& Text);
    // The text split at "," into the list, the pieces in order.
    void GetAddressList(const AnsiString& Text, TStrings* List);
    // The list's strings joined with ",".
    AnsiString GetAddressText(TStrings* List);
};
