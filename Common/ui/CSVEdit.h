// TCSVEdit: random questions about a CSV text (the whole file as one
// string): how many fields its first line has, and which fields make up
// record number n. "," separates fields, the double quote quotes them,
// the line break is given by the caller (the import passes CR LF).
// Positions are 1-based byte positions.
//
// Its rules differ from TCSVEditEx, which reads a text once from the
// start: here a quoted field ends at the first double quote that is not
// followed by another one, so a doubled quote ends the field at its
// second quote and the rest up to the next separator is skipped; and a
// record is as wide as the first line, so a short line takes fields from
// the next one and a long line's extra fields are skipped.
//
// The last field of a text that does not end with the line break ends
// where the text ends.
#pragma once
#include "StrEdit.h"

class TCSVEdit : public TStrEdit {
public:
    AnsiString ClassName() const override { return "TCSVEdit"; }

    // The line break occurs at Position.
    bool IsLineBreakAt(const AnsiString& Text, const AnsiString& LineBreak, int Position) const;
    // The end of the field that starts at Start: the position of its
    // closing quote (Quoted set) or of the separator after it; the end of
    // the text + 1 for a last unquoted field without one. 0 when the field
    // has no end (a quote never closed, a start beyond the text).
    int FindFieldEnd(const AnsiString& Text, const AnsiString& LineBreak, int Start, bool& Quoted) const;
    // From the end of a field: the position after the next "," or, when a
    // line break comes first, after the line break (LineEnd set). 0 when
    // neither follows.
    int FindNextFieldStart(const AnsiString& Text, const AnsiString& LineBreak, int Position, bool& LineEnd) const;
    // The number of fields of the first line.
    int CountFields(const AnsiString& Text, const AnsiString& LineBreak) const;
    // The fields of record RecordIndex (from 0) into Fields (cleared
    // first). A record that cannot be completed leaves Fields as it was;
    // the result tells whether it was found.
    bool GetRecord(const AnsiString& Text, const AnsiString& LineBreak, int RecordIndex, TStrings* Fields) const;

    // The text of a field that ends at End (FindFieldEnd).
    AnsiString FieldText(const AnsiString& Text, int Start, int End, bool Quoted) const;
};
