// A text in tag-identifier form prepared for expansion: the places of
// its tag identifiers ("<_" + field identifier + "_>") are found once,
// then each member's values go in at those places. Expanding a mail for
// every member of a group thus costs the length of each result, whatever
// the number of fields.
//
// The result is that of replacing every tag identifier of the text with
// the member's value of its field (an empty value removes the tag). A
// value is put in as it is: a value that itself reads like a tag is not
// expanded again.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Classes.h"

class TMemberTable;

class TTagExpander {
public:
    explicit TTagExpander(const AnsiString& Text);

    // Whether the text holds any tag identifier.
    bool HasTags() const { return tags_ > 0; }
    // Values: the member's values in field order; a value the list lacks
    // counts as empty.
    AnsiString Expand(TStrings* Values) const;
    // The values of the record at a position of a table read in one go.
    AnsiString Expand(TMemberTable& Table, int Index) const;

    // A subject as it may go into a header: line breaks, tabs and every
    // other control byte become blanks, so that no value (a memo, say)
    // can start a header line of its own.
    static AnsiString SubjectLine(const AnsiString& Text);

private:
    // A stretch of the text (Field -1) or the tag of a field.
    struct Piece {
        size_t Begin;
        size_t Length;
        int Field;
    };
    template <class Source>
    AnsiString build(const Source& value) const;

    std::string text_;
    std::vector<Piece> pieces_;
    int tags_ = 0;
    // The values of the tags of one expansion (kept for the next one).
    struct Value {
        const char* Data;
        size_t Size;
    };
    mutable std::vector<Value> values_;
};
