/*
 * Answers questions about a CSV text by walking its fields at 1-based byte positions. FindFieldEnd
 * finds where a field ends, FindNextFieldStart steps past the following separator or line break,
 * and FieldText cuts out the field. CountFields walks only the first line to get the record width.
 * GetRecord gathers that many fields per record, even across lines, and then jumps past the next
 * line break.
 */
#include "CSVEdit.h"

#include <string>
#include <vector>

bool TCSVEdit::IsLineBreakAt(const AnsiString& Text, const AnsiString& LineBreak, int Position) const {
    const std::string& t = Text.std();
    const std::string& lb = LineBreak.std();
    // An empty line break never matches, and neither does a position outside the text.
    if (lb.empty() || Position < 1 || Position > static_cast<int>(t.size())) return false;
    if (t[Position - 1] != lb[0]) return false;
    if (lb.size() < 2) return true;
    // For a two-byte break such as CR LF, the second byte must follow, so a CR as the last byte of
    // the text is not a break.
    return Position < static_cast<int>(t.size()) && t[Position] == lb[1];
}

int TCSVEdit::FindFieldEnd(const AnsiString& Text, const AnsiString& LineBreak, int Start, bool& Quoted) const {
    const std::string& t = Text.std();
    const int len = static_cast<int>(t.size());
    Quoted = false;
    // Just past a "," that ends the text: an empty last field.
    if (Start == len + 1 && Start > 1 && t[Start - 2] == ',') return Start;
    if (Start < 1 || Start > len) return 0;
    if (t[Start - 1] == '"') {
        Quoted = true;
        for (int i = Start + 1; i <= len; ++i) {
            if (t[i - 1] != '"') continue;
            // For example, with the text "ab""c" the quote at 4 is doubled, so the quote at 5 ends
            // the field; FieldText then gives ab" and the c is skipped.
            if (i == len || t[i] != '"') return i;
        }
        return 0;
    }
    for (int i = Start; i <= len; ++i) {
        // In an unquoted field a quote is a plain byte; only "," or the line break ends the field.
        if (t[i - 1] == ',' || IsLineBreakAt(Text, LineBreak, i)) return i;
    }
    // The text ends the last field.
    return len + 1;
}

int TCSVEdit::FindNextFieldStart(const AnsiString& Text, const AnsiString& LineBreak, int Position,
                                 bool& LineEnd) const {
    const std::string& t = Text.std();
    const int len = static_cast<int>(t.size());
    LineEnd = false;
    if (Position < 1) return 0;
    for (int i = Position; i <= len; ++i) {
        // After a quoted field the scan starts at its closing quote, so any bytes before the next
        // separator are skipped.
        if (t[i - 1] == ',') return i + 1;
        if (IsLineBreakAt(Text, LineBreak, i)) {
            LineEnd = true;
            return i + LineBreak.Length();
        }
    }
    return 0;
}

AnsiString TCSVEdit::FieldText(const AnsiString& Text, int Start, int End, bool Quoted) const {
    // End is exclusive; for a quoted field, the opening quote is skipped as well.
    int from = Quoted ? Start + 1 : Start;
    if (End <= from) return AnsiString();
    return AnsiString(Text.std().substr(from - 1, End - from));
}

int TCSVEdit::CountFields(const AnsiString& Text, const AnsiString& LineBreak) const {
    int count = 0;
    int pos = 1;
    for (;;) {
        bool quoted = false;
        int end = FindFieldEnd(Text, LineBreak, pos, quoted);
        if (end == 0) break;
        ++count;
        bool lineEnd = false;
        int next = FindNextFieldStart(Text, LineBreak, end, lineEnd);
        // Stopping at the first line break makes the count the width of the first line.
        if (next == 0 || lineEnd) break;
        pos = next;
    }
    return count;
}

bool TCSVEdit::GetRecord(const AnsiString& Text, const AnsiString& LineBreak, int RecordIndex,
                         TStrings* Fields) const {
    const int width = CountFields(Text, LineBreak);
    if (width == 0 || RecordIndex < 0) return false;
    std::vector<AnsiString> collected;
    int record = 0;
    int pos = 1;
    for (;;) {
        bool quoted = false;
        int end = FindFieldEnd(Text, LineBreak, pos, quoted);
        if (end == 0) return false;
        collected.push_back(FieldText(Text, pos, end, quoted));
        // Line breaks are stepped over here, so a short line takes fields from the next one.
        if (static_cast<int>(collected.size()) < width) {
            bool lineEnd = false;
            int next = FindNextFieldStart(Text, LineBreak, end, lineEnd);
            if (next == 0) return false;
            pos = next;
            continue;
        }
        if (record == RecordIndex) {
            Fields->Clear();
            for (const AnsiString& f : collected) Fields->Add(f);
            return true;
        }
        ++record;
        collected.clear();
        // This drops any extra fields of a long line. For example, with width 2, the line a,b,c CR
        // LF ends the record at the comma at 4, and c is skipped.
        int lineBreak = Pos(Text, LineBreak, end);
        if (lineBreak == 0) return false;
        pos = lineBreak + LineBreak.Length();
    }
}
