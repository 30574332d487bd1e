/*
 * Keeps the program's resources in one table that each ResourceEntry constructor appends to;
 * FindResourceData scans it in registration order and returns the first entry whose type and name
 * match with ASCII letters case-folded, so a later duplicate is never found.
 */
#include "Resources.h"

#include <vector>

namespace winres {
namespace {

struct Entry {
    const char* type;
    const char* name;
    std::string_view data;
};

// Filled by static objects of the program's sources, so built on first use.
std::vector<Entry>& Table() {
    static std::vector<Entry> table;
    return table;
}

// Lengths must match first; only a-z fold, so "Ab" equals "aB" while every other byte compares
// exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

ResourceEntry::ResourceEntry(const char* type, const char* name, std::string_view data) {
    Table().push_back({type, name, data});
}

bool FindResourceData(std::string_view type, std::string_view name, std::string_view& data) {
    for (const Entry& e : Table()) {
        if (SameName(e.type, type) && SameName(e.name, name)) {
            data = e.data;
            return true;
        }
    }
    return false;
}

}  // namespace winres
