/*
 * Makes names not yet in a list by trying numbered suffixes, and identifiers from the current
 * time.
 */
#include "UnitID.h"

#include "SysDateTime.h"
#include "SysUtils.h"

TIDManage::TIDManage() = default;

AnsiString TIDManage::CreateUniqueName(TStrings* List, const AnsiString& Prefix, int Limit) {
    for (int n = 0; n < Limit; ++n) {
        AnsiString name = Prefix + IntToStr(n);
        if (List->IndexOf(name) == -1) return name;
    }
    // A Limit of 0 or less also lands here, with nothing tried.
    return AnsiString();
}

AnsiString TIDManage::CreateTimeID(const AnsiString& Prefix) {
    return Prefix + FormatDateTime("yyyymmddhhnnss", Now());
}
