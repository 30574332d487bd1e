/*
 * TTextEdit edits settings text held in a string list the caller owns. It finds, reads, adds,
 * replaces and deletes bracketed sections, and reads or writes name="value" lines. A section's
 * body runs from its header line up to the next line starting with '['. SetSection replaces a
 * section in place: DeleteSection returns the index the section occupied, and InsertSection
 * rebuilds it there. Value lookups compare GetNamePart of each line across the whole list, not
 * within one section.
 */
#include "UnitTE.h"

#include "Forms.h"

TTextEdit::TTextEdit() : WorkList(new TStringList) {}

TTextEdit::~TTextEdit() { delete WorkList; }

void TTextEdit::GetSectionNames(TStrings* lines, TStrings* names) {
    names->Clear();
    for (int i = 0; i < lines->Count; ++i) {
        const AnsiString& s = lines->Strings[i];
        int n = s.Length();
        // A header needs '[' first and ']' last, so "[ab]" yields "ab" and "[]" yields an empty
        // name.
        if (n >= 2 && s[1] == '[' && s[n] == ']') names->Add(s.SubString(2, n - 2));
    }
}

void TTextEdit::SplitComma(const AnsiString& text, TStrings* items) {
    items->Clear();
    if (text.IsEmpty()) return;
    // Items keep their empty parts: "a,,b" gives "a","","b", and "a,b," gives "a","b","".
    bool endsWithComma = text[text.Length()] == ',';
    AnsiString rest = text;
    for (;;) {
        int p = Pos(rest, ",", 1);
        if (p == 0) {
            items->Add(rest);
            break;
        }
        items->Add(rest.SubString(1, p - 1));
        rest.Delete(1, p);
        if (rest.IsEmpty()) {
            if (endsWithComma) items->Add("");
            break;
        }
    }
}

void TTextEdit::AddSection(TStrings* lines, const AnsiString& name, TStrings* section) {
    // A blank line separates the new section from earlier text only when the list already holds
    // lines.
    if (lines->Count > 0) lines->Add("");
    lines->Add("[" + name + "]");
    lines->AddStrings(section);
}

void TTextEdit::InsertSection(TStrings* lines, const AnsiString& name, int index, TStrings* section) {
    // An index equal to Count appends at the end; any other out-of-range index inserts nothing.
    if (index < 0 || index > lines->Count) return;
    lines->Insert(index++, "[" + name + "]");
    for (int i = 0; i < section->Count; ++i) lines->Insert(index++, section->Strings[i]);
    // The closing blank line keeps the section apart from whatever follows it.
    lines->Insert(index, "");
}

void TTextEdit::CollectSection(TStrings* lines, const AnsiString& name, TStrings* section, bool raw) {
    section->Clear();
    if (lines->Count == 0) return;
    // Only the first line that exactly matches the header counts.
    int header = lines->IndexOf("[" + name + "]");
    if (header < 0) return;
    for (int i = header + 1; i < lines->Count; ++i) {
        const AnsiString& s = lines->Strings[i];
        if (BeginsSection(s)) break;
        // Only lines beginning with "//" in the first column are taken as comments.
        if (!raw && (s.IsEmpty() || s.SubString(1, 2) == "//")) continue;
        section->Add(s);
    }
}

void TTextEdit::GetSection(TStrings* lines, const AnsiString& name, TStrings* section) {
    CollectSection(lines, name, section, false);
}

void TTextEdit::GetSectionRaw(TStrings* lines, const AnsiString& name, TStrings* section) {
    CollectSection(lines, name, section, true);
    // Drop exactly one final empty line (the separator before the next section).
    AnsiString text = section->Text;
    int n = text.Length();
    if (n >= 2 && text[n - 1] == '\r' && text[n] == '\n') section->Text = text.SubString(1, n - 2);
}

int TTextEdit::DeleteSection(TStrings* lines, const AnsiString& name) {
    int header = lines->IndexOf("[" + name + "]");
    if (header < 0) return -1;
    lines->Delete(header);
    while (header < lines->Count && !BeginsSection(lines->Strings[header])) lines->Delete(header);
    return header;
}

void TTextEdit::SetSection(TStrings* lines, const AnsiString& name, TStrings* section) {
    if (lines->IndexOf("[" + name + "]") >= 0) {
        // The separator that DeleteSection removed comes back with InsertSection's final blank
        // line.
        int index = DeleteSection(lines, name);
        InsertSection(lines, name, index, section);
    } else {
        AddSection(lines, name, section);
    }
}

bool TTextEdit::IsExistName(TStrings* lines, const AnsiString& name) {
    for (int i = 0; i < lines->Count; ++i)
        if (GetNamePart(lines->Strings[i]) == name) return true;
    return false;
}

AnsiString TTextEdit::FindValue(TStrings* lines, const AnsiString& name, bool ignoreCase, const char* caller) {
    if (lines->Count == 0) {
        // An empty list shows a box, while a name that is not found returns the empty string
        // silently.
        AnsiString msg = AnsiString("Error:") + caller + ":渡された文字列リストは空です\n(" + name + "の取得に関して)";
        Application->MessageBox(msg.c_str(), "エラー", MB_ICONINFORMATION);
        return AnsiString();
    }
    AnsiString key = ignoreCase ? name.AnsiLowerCase() : name;
    for (int i = 0; i < lines->Count; ++i) {
        const AnsiString& s = lines->Strings[i];
        AnsiString n = GetNamePart(s);
        if (ignoreCase) n = n.AnsiLowerCase();
        // The first line with a matching name wins.
        if (n == key) return GetValueUnquoted(s);
    }
    return AnsiString();
}

AnsiString TTextEdit::GetValue(TStrings* lines, const AnsiString& name) {
    return FindValue(lines, name, false, "GetValue");
}

AnsiString TTextEdit::GetValue2(TStrings* lines, const AnsiString& name) {
    return FindValue(lines, name, true, "GetValue2");
}

void TTextEdit::SetValue(TStrings* lines, const AnsiString& name, const AnsiString& value) {
    AnsiString line = name + "=\"" + value + "\"";
    if (lines->Count > 0 && IsExistName(lines, name)) {
        for (int i = 0; i < lines->Count; ++i)
            if (GetNamePart(lines->Strings[i]) == name) lines->Strings[i] = line;
        return;
    }
    // A new name goes at the very end, which places it in the last section.
    lines->Add(line);
}
