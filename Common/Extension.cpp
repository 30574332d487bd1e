/*
 * Takes the name after the last "/" and returns what follows its last Separator, so "/a.b/c" gives
 * "".
 */
#include "Extension.h"

TExtension::TExtension() : Separator(".") {}

AnsiString TExtension::GetExtension(const AnsiString& fileName) const {
    AnsiString name = fileName.SubString(LastPos(fileName, "/") + 1, fileName.Length());
    int p = LastPos(name, Separator);
    if (p == 0) return AnsiString();
    return name.SubString(p + Separator.Length(), name.Length());
}
