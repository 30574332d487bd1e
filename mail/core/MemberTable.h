// A group's member table read in one go: its records found by member
// identifier and read as they are asked for. Whatever works through the
// members of a group (the send engine, tag expansion, moving members)
// goes through the table this way instead of opening it again for every
// member or field.
//
// The table file stays open while the object holds it, so the records
// are those of the file as it was loaded (a table rewritten meanwhile is
// a new file). Records are read through a window: members asked for in
// record order are read in large sequential pieces into one buffer that
// is used again, and found without any index, so going through a table
// of any size in record order reads it once and takes no more memory
// than the window. A member asked for out of order makes the table build
// its index of identifiers once (one more sequential read).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Classes.h"
#include "FileHandle.h"

class TMemberTable {
public:
    TMemberTable() = default;
    ~TMemberTable();
    TMemberTable(const TMemberTable&) = delete;
    TMemberTable& operator=(const TMemberTable&) = delete;

    // Opens the member table file (created empty when missing, as every
    // member table is) and reads its identifiers. False when it cannot be
    // read; the table is then empty.
    bool Load(const AnsiString& FileName);
    void Clear();

    int GetCount() const { return count_; }
    // The member identifier of the record at a position (0-based).
    int IDAt(int index);
    // The position of a member's record; -1 when the table has none.
    int IndexOf(int MemberID);
    // A field's text (up to its first NUL) of the record at a position
    // ("" for a position outside the table). The text stays valid until a
    // record at another position is asked for.
    std::string_view Field(int index, int field) {
        if (index == current_ && measured_) return fields_[static_cast<size_t>(field)];
        return findField(index, field);
    }
    AnsiString Value(int index, int field) { return AnsiString(Field(index, field)); }
    // Clears the list and adds the record's 45 values in field order.
    void GetValues(int index, TStrings* Values);

private:
    const char* record(int index);
    std::string_view findField(int index, int field);
    static std::string_view fieldOf(const char* rec, int field);
    void buildIndex();

    winfs::File file_;
    int count_ = 0;
    bool indexed_ = false;
    std::unordered_map<int, int> index_;
    std::string window_;
    int windowFirst_ = 0;
    int windowCount_ = 0;
    int last_ = -1;
    // The record last asked for and its fields once measured (measured_
    // true), so that the address, the subject and the body of a member
    // measure each field once.
    int current_ = -2;
    const char* currentRecord_ = nullptr;
    bool measured_ = false;
    std::array<std::string_view, 45> fields_{};
};
