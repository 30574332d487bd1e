// TLicenseData: the licence-agreement text shown on the licence page
// ("atLicense.tmp").
#pragma once
#include "AnsiString.h"
#include "Classes.h"

class TLicenseData : public TObject {
public:
    AnsiString ClassName() const override { return "TLicenseData"; }
    // False when the file does not exist. Otherwise the text becomes the
    // file's lines, each ended by CR LF, and the result is true; a file
    // that cannot be read is told in a box (and the result is still true).
    bool LoadFromFile(const AnsiString& Path);

    AnsiString Text;
};
