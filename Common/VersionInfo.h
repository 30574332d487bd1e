// Version values of a program file, such as "ProductName" or "FileVersion".
#pragma once
#include "Classes.h"

class TVersionInfo : public TObject {
public:
    AnsiString ClassName() const override { return "TVersionInfo"; }
    // The value from the version block of the program file at path; "" when
    // the file cannot be read, carries no block or the block lacks the name.
    AnsiString GetValue(const AnsiString& path, const AnsiString& name);
};
