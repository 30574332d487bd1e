// String utilities on the class library's AnsiString (1-based): a search
// that respects double-byte characters, split and join, and the parts of a
// name=value line.
#pragma once
#include <vector>

#include "Classes.h"

class TStrEdit : public TObject {
public:
    TStrEdit();
    ~TStrEdit() override;
    AnsiString ClassName() const override { return "TStrEdit"; }

    // First occurrence of part at or after start; a match never begins on
    // the trail byte of a double-byte character. 0 when absent or part is empty.
    int Pos(const AnsiString& text, const AnsiString& part, int start) const;
    // Every position that Pos finds from start on when each search starts
    // one byte after the previous match (so matches may overlap), at most
    // count of them (all when count is negative), in one walk of the text.
    std::vector<int> PosAll(const AnsiString& text, const AnsiString& part, int start, int count = -1) const;
    // Last occurrence (trail bytes not skipped); 0 when absent or part is empty.
    int LastPos(const AnsiString& text, const AnsiString& part) const;
    // Characters from..to, both included.
    AnsiString CopyFromTo(const AnsiString& text, int from, int to) const;
    // Pieces of text at every delimiter; the rest after the last delimiter is
    // always added, even when empty. With lowerCase, text and delimiter are
    // lower-cased first.
    void Split(const AnsiString& text, const AnsiString& delimiter, bool lowerCase, TStrings* list) const;
    AnsiString Join(const TStrings* list, const AnsiString& delimiter) const;
    AnsiString GetNamePart(const AnsiString& line) const;
    AnsiString GetValuePart(const AnsiString& line) const;
    AnsiString GetValueUnquoted(const AnsiString& line) const;
    void SplitNameValue(const AnsiString& text, const AnsiString& separator, AnsiString& left,
                        AnsiString& right) const;
    AnsiString StripQuotes(const AnsiString& text) const;
    AnsiString TrimSpace(const AnsiString& text) const;

protected:
    AnsiString HalfDigits;
    AnsiString FullDigits;
};
