#include "TagExpander.h"

#include <cstdint>
#include <cstring>

#include "MemberFields.h"
#include "MemberTable.h"

TTagExpander::TTagExpander(const AnsiString& Text) : text_(Text.std()) {
    // "<" is never the trail byte of a double-byte character, so a byte
    // search finds exactly the identifiers a character search would. Tag
    // identifiers cannot overlap: each ends at the first "_>" after its
    // "<_", and a field identifier holds no "<".
    const size_t n = text_.size();
    size_t literal = 0;
    size_t i = 0;
    while (i < n) {
        const void* hit = std::memchr(text_.data() + i, '<', n - i);
        if (!hit) break;
        size_t at = static_cast<const char*>(hit) - text_.data();
        if (at + 1 < n && text_[at + 1] == '_') {
            size_t end = text_.find("_>", at + 2);
            if (end != std::string::npos) {
                int field = TMemberFields::IndexOfID(AnsiString(text_.substr(at + 2, end - at - 2)));
                if (field >= 0) {
                    if (at > literal) pieces_.push_back({literal, at - literal, -1});
                    pieces_.push_back({at, end + 2 - at, field});
                    ++tags_;
                    literal = i = end + 2;
                    continue;
                }
            }
        }
        i = at + 1;
    }
    if (n > literal) pieces_.push_back({literal, n - literal, -1});
}

namespace {

// Most pieces (values, the text between tags) are a few bytes: copied
// inline with at most two overlapping moves instead of a call each.
inline void copyPiece(char* dest, const char* from, size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(dest, from, n);
            return;
        }
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(dest, &a, 8);
        std::memcpy(dest + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(dest, &a, 4);
        std::memcpy(dest + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dest[i] = from[i];
    }
}

}  // namespace

template <class Source>
AnsiString TTagExpander::build(const Source& value) const {
    // Each tag's value once, then the result in one piece.
    values_.resize(static_cast<size_t>(tags_));
    size_t size = 0;
    size_t tag = 0;
    for (const Piece& p : pieces_) {
        if (p.Field < 0) {
            size += p.Length;
        } else {
            std::string_view v = value(p.Field);
            values_[tag].Data = v.data();
            values_[tag].Size = v.size();
            size += v.size();
            ++tag;
        }
    }
    std::string out(size, '\0');
    char* dest = &out[0];
    tag = 0;
    for (const Piece& p : pieces_) {
        const char* from;
        size_t n;
        if (p.Field < 0) {
            from = text_.data() + p.Begin;
            n = p.Length;
        } else {
            from = values_[tag].Data;
            n = values_[tag].Size;
            ++tag;
        }
        copyPiece(dest, from, n);
        dest += n;
    }
    return AnsiString(std::move(out));
}

AnsiString TTagExpander::Expand(TStrings* Values) const {
    // The list's strings stay put while the result is built.
    const int count = Values ? Values->Count : 0;
    std::vector<AnsiString> held;
    held.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) held.push_back(Values->Strings[i]);
    return build([&](int field) { return field < count ? std::string_view(held[field].std()) : std::string_view(); });
}

AnsiString TTagExpander::Expand(TMemberTable& Table, int Index) const {
    return build([&](int field) { return Table.Field(Index, field); });
}

AnsiString TTagExpander::SubjectLine(const AnsiString& Text) {
    std::string s = Text.std();
    // Control bytes are never part of a double-byte character.
    for (char& c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return AnsiString(std::move(s));
}
