// Names that are not yet taken and identifiers made of the current time.
#pragma once
#include "Classes.h"

class TIDManage : public TObject {
public:
    TIDManage();
    AnsiString ClassName() const override { return "TIDManage"; }

    // Prefix + the lowest number n in 0..Limit-1 (decimal) such that the
    // name is not in the list (the list's own search: letter case ignored).
    // The empty string when every such name is taken.
    AnsiString CreateUniqueName(TStrings* List, const AnsiString& Prefix, int Limit);
    // Prefix + the current local time as "yyyymmddhhmmss".
    AnsiString CreateTimeID(const AnsiString& Prefix);
};
