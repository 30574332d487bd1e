/*
 * Sorts a string list in descending byte order through CustomSort.
 */
#include "StringListEx.h"

#include <algorithm>
#include <cstring>

static int CompareDescending(TStrings* List, int Index1, int Index2) {
    const AnsiString a = List->Strings[Index1];
    const AnsiString b = List->Strings[Index2];
    const size_t n = std::min<size_t>(a.Length(), b.Length());
    int r = std::memcmp(a.c_str(), b.c_str(), n);
    // memcmp compares bytes as unsigned, so Shift_JIS lead bytes rank above ASCII; when one string
    // is a prefix of the other, the shorter counts as smaller before the negation.
    if (r == 0) r = a.Length() < b.Length() ? -1 : (a.Length() > b.Length() ? 1 : 0);
    return -r;
}

void TStringListEx::SortDescending() { CustomSort(CompareDescending); }
