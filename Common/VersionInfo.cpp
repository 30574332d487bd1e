/*
 * Reads the file's whole version block and returns the first value whose name matches exactly, or
 * "" on any failure.
 */
#include "VersionInfo.h"

#include "VersionBlock.h"

AnsiString TVersionInfo::GetValue(const AnsiString& path, const AnsiString& name) {
    winver::VersionValues values;
    if (!winver::ReadVersionBlock(path.std(), values)) return "";
    for (const auto& v : values)
        if (v.first == name.std()) return AnsiString(v.second);
    return "";
}
