// The extension of a file name.
#pragma once
#include "StrEdit.h"

class TExtension : public TStrEdit {
public:
    TExtension();
    AnsiString ClassName() const override { return "TExtension"; }

    // The text after the last "." of the name part (after the last "/");
    // "" when the name has no ".".
    AnsiString GetExtension(const AnsiString& fileName) const;

protected:
    AnsiString Separator;
};
