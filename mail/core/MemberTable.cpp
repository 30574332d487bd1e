#include "MemberTable.h"

#include <array>
#include <cstring>

#include "MemberFields.h"
#include "UnitQDB.h"

namespace {

struct Layout {
    std::array<int, TMemberFields::Count> pos{};
    std::array<int, TMemberFields::Count> width{};
    int size = 4;
};

// Byte offsets of the fields: the 4-byte identifier, then each field's
// width and its terminator.
const Layout& layout() {
    static const Layout l = [] {
        Layout r;
        for (int i = 0; i < TMemberFields::Count; ++i) {
            r.pos[i] = r.size;
            r.width[i] = TMemberFields::Field(i).Width;
            r.size += r.width[i] + 1;
        }
        return r;
    }();
    return l;
}

}  // namespace

bool TMemberTable::Load(const AnsiString& FileName) {
    Clear();
    TStringList defs;
    TMemberFields::GetFieldDefs(&defs);
    TQuickDB table(FileName, &defs);
    if (table.GetRecordSize() != layout().size || !table.ReadAllRecords(bytes_)) {
        bytes_.clear();
        return false;
    }
    const size_t size = static_cast<size_t>(layout().size);
    const size_t count = bytes_.size() / size;
    ids_.reserve(count);
    index_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        int32_t id;
        std::memcpy(&id, bytes_.data() + i * size, 4);  // little-endian, as the file holds it
        ids_.push_back(id);
        index_.emplace(id, static_cast<int>(i));  // the first record of an identifier wins
    }
    return true;
}

void TMemberTable::Clear() {
    bytes_.clear();
    ids_.clear();
    index_.clear();
}

int TMemberTable::IndexOf(int MemberID) const {
    auto it = index_.find(MemberID);
    return it == index_.end() ? -1 : it->second;
}

std::string_view TMemberTable::Field(int index, int field) const {
    const Layout& l = layout();
    const char* p = bytes_.data() + static_cast<size_t>(index) * l.size + l.pos[field];
    // As the record table reads a field: its bytes and terminator up to
    // the first NUL.
    return std::string_view(p, strnlen(p, static_cast<size_t>(l.width[field]) + 1));
}

void TMemberTable::GetValues(int index, TStrings* Values) const {
    Values->BeginUpdate();
    Values->Clear();
    for (int f = 0; f < TMemberFields::Count; ++f) Values->Add(Value(index, f));
    Values->EndUpdate();
}
