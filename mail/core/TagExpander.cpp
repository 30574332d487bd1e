#include "TagExpander.h"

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

template <class Source>
AnsiString TTagExpander::build(const Source& value) const {
    std::string out;
    size_t size = 0;
    for (const Piece& p : pieces_) size += p.Field < 0 ? p.Length : value(p.Field).size();
    out.reserve(size);
    for (const Piece& p : pieces_) {
        if (p.Field < 0) out.append(text_, p.Begin, p.Length);
        else out.append(value(p.Field));
    }
    return AnsiString(std::move(out));
}

AnsiString TTagExpander::Expand(TStrings* Values) const {
    const int count = Values ? Values->Count : 0;
    return build([&](int field) -> std::string {
        return field < count ? Values->Strings[field].std() : std::string();
    });
}

AnsiString TTagExpander::Expand(const TMemberTable& Table, int Index) const {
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
