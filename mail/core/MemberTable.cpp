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
Layout makeLayout() {
    Layout r;
    for (int i = 0; i < TMemberFields::Count; ++i) {
        r.pos[i] = r.size;
        r.width[i] = TMemberFields::Field(i).Width;
        r.size += r.width[i] + 1;
    }
    return r;
}

inline const Layout& layout() {
    static const Layout l = makeLayout();
    return l;
}

static_assert(TMemberFields::Count == 45, "one kept field per member field");

// Records per sequential piece: about a megabyte.
constexpr int kWindowRecords = 330;

}  // namespace

TMemberTable::~TMemberTable() { Clear(); }

bool TMemberTable::Load(const AnsiString& FileName) {
    Clear();
    {
        // The table as every member operation opens it: created when missing.
        TStringList defs;
        TMemberFields::GetFieldDefs(&defs);
        TQuickDB table(FileName, &defs);
        if (table.GetRecordSize() != layout().size) return false;
    }
    const long long size = file_.Open(FileName.std(), winfs::File::ReadOnly) ? file_.Size() : -1;
    if (size < 0) {
        Clear();
        return false;
    }
    count_ = static_cast<int>(static_cast<size_t>(size) / static_cast<size_t>(layout().size));
    return true;
}

void TMemberTable::Clear() {
    file_.Close();
    count_ = 0;
    indexed_ = false;
    index_.clear();
    window_.clear();
    windowFirst_ = windowCount_ = 0;
    last_ = -1;  // so that the first record is the one after it: read in order
    current_ = -2;
    currentRecord_ = nullptr;
    measured_ = false;
}

int TMemberTable::IDAt(int index) {
    int32_t id;
    std::memcpy(&id, record(index), 4);  // little-endian, as stored
    return id;
}

int TMemberTable::IndexOf(int MemberID) {
    if (!indexed_) {
        // Asked for in record order: the record after the last one asked
        // for, or that one again. Identifiers are unique in a table.
        for (int guess : {last_ + 1, last_})
            if (guess >= 0 && guess < count_ && IDAt(guess) == MemberID) return guess;
        buildIndex();
    }
    auto it = index_.find(MemberID);
    return it == index_.end() ? -1 : it->second;
}

void TMemberTable::buildIndex() {
    index_.reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) index_.emplace(IDAt(i), i);  // the first record of an identifier wins
    indexed_ = true;
}

const char* TMemberTable::record(int index) {
    if (index == current_) {
        last_ = index;
        return currentRecord_;
    }
    const size_t size = static_cast<size_t>(layout().size);
    if (index < 0 || index >= count_) {
        // No such record: every field empty.
        static const std::string none(static_cast<size_t>(layout().size), '\0');
        return none.data();  // (not the current record: a later read may refill the window)
    }
    if (index < windowFirst_ || index >= windowFirst_ + windowCount_) {
        // In record order: the next piece. Anywhere else: that record alone.
        const int n = index == last_ + 1 ? std::min(kWindowRecords, GetCount() - index) : 1;
        window_.resize(size * kWindowRecords);
        if (!file_.IsOpen() || !file_.ReadAt(&window_[0], size * static_cast<size_t>(n),
                                             static_cast<long long>(index) * static_cast<long long>(size)))
            std::memset(&window_[0], 0, size * static_cast<size_t>(n));  // gone from the file: empty fields
        windowFirst_ = index;
        windowCount_ = n;
    }
    last_ = current_ = index;
    measured_ = false;
    currentRecord_ = window_.data() + static_cast<size_t>(index - windowFirst_) * size;
    return currentRecord_;
}

std::string_view TMemberTable::findField(int index, int field) {
    const char* rec = record(index);
    if (index != current_) return fieldOf(rec, field);  // outside the table
    // A record is mostly wanted whole (its address, then a text with its
    // tags): every field of it measured in one go.
    const Layout& l = layout();
    for (size_t f = 0; f < fields_.size(); ++f) {
        const char* p = rec + l.pos[f];
        fields_[f] = std::string_view(p, strnlen(p, static_cast<size_t>(l.width[f]) + 1));  // as fieldOf
    }
    measured_ = true;
    return fields_[static_cast<size_t>(field)];
}

std::string_view TMemberTable::fieldOf(const char* rec, int field) {
    const Layout& l = layout();
    const char* p = rec + l.pos[field];
    // As the record table reads a field: its bytes and terminator up to
    // the first NUL.
    return std::string_view(p, strnlen(p, static_cast<size_t>(l.width[field]) + 1));
}

void TMemberTable::GetValues(int index, TStrings* Values) {
    Values->BeginUpdate();
    Values->Clear();
    for (int f = 0; f < TMemberFields::Count; ++f) Values->Add(Value(index, f));
    Values->EndUpdate();
}
