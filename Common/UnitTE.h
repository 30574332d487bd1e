// Operations on settings text held in a string list: sections in square
// brackets, name="value" lines and "//" comments. Files are the caller's.
#pragma once
#include "StrEdit.h"

class TTextEdit : public TStrEdit {
public:
    TTextEdit();
    ~TTextEdit() override;
    AnsiString ClassName() const override { return "TTextEdit"; }

    void GetSectionNames(TStrings* lines, TStrings* names);
    void SplitComma(const AnsiString& text, TStrings* items);
    void AddSection(TStrings* lines, const AnsiString& name, TStrings* section);
    void InsertSection(TStrings* lines, const AnsiString& name, int index, TStrings* section);
    void GetSection(TStrings* lines, const AnsiString& name, TStrings* section);
    void GetSectionRaw(TStrings* lines, const AnsiString& name, TStrings* section);
    int DeleteSection(TStrings* lines, const AnsiString& name);
    void SetSection(TStrings* lines, const AnsiString& name, TStrings* section);
    bool IsExistName(TStrings* lines, const AnsiString& name);
    AnsiString GetValue(TStrings* lines, const AnsiString& name);
    AnsiString GetValue2(TStrings* lines, const AnsiString& name);
    void SetValue(TStrings* lines, const AnsiString& name, const AnsiString& value);

protected:
    // A work list at the disposal of subclasses.
    TStringList* WorkList;

private:
    static bool BeginsSection(const AnsiString& line) { return line.Length() > 0 && line[1] == '['; }
    // The body of a section: every line (raw) or without empty lines and comments.
    void CollectSection(TStrings* lines, const AnsiString& name, TStrings* section, bool raw);
    AnsiString FindValue(TStrings* lines, const AnsiString& name, bool ignoreCase, const char* caller);
};
