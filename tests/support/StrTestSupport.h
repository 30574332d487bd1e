// Helpers of the tests on the common string classes: a Str's bytes and a
// StrList's items as standard strings, for readable comparisons.
#pragma once
#include <string>
#include <vector>

#include "StrList.h"

// The bytes of a Str, embedded NULs included.
inline std::string T(const Str& s) { return std::string(s.GetData(), static_cast<size_t>(s.Length())); }

// The items of a StrList in order.
inline std::vector<std::string> Items(const StrList& list) {
    std::vector<std::string> items;
    for (StrNode* n = list.Begin(); n != list.End(); n = n->Next) items.push_back(T(n->Data));
    return items;
}
