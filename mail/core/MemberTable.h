// A group's member table read in one go: every record in file order,
// found by member identifier through a hash index, each field read in
// place. Whatever works through all members of a group (the send engine,
// tag expansion, moving members) reads the table once this way instead
// of opening it again for every field.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Classes.h"

class TMemberTable {
public:
    // Reads the member table file (created empty when missing, as every
    // member table is). False when it cannot be read; the table is then
    // empty.
    bool Load(const AnsiString& FileName);
    void Clear();

    int GetCount() const { return static_cast<int>(ids_.size()); }
    // The member identifier of the record at a position (0-based).
    int IDAt(int index) const { return ids_[index]; }
    // The position of a member's record; -1 when the table has none.
    int IndexOf(int MemberID) const;
    // A field's text (up to its first NUL) of the record at a position.
    std::string_view Field(int index, int field) const;
    AnsiString Value(int index, int field) const { return AnsiString(Field(index, field)); }
    // Clears the list and adds the record's 45 values in field order.
    void GetValues(int index, TStrings* Values) const;

private:
    std::string bytes_;
    std::vector<int> ids_;
    std::unordered_map<int, int> index_;
};
