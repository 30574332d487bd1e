// A registry script: "[" key path "]" section lines, each followed by
// value lines name=value ("@" the key's default value; a quoted string,
// dword:number or hex:bytes), written to the registry store or deleted
// from it.
#pragma once
#include <string>
#include <unordered_map>

#include "RegKey.h"
#include "RegistryEx.h"
#include "UnitTE.h"

class TRegFile : public TTextEdit {
public:
    // ParseLine's types.
    static constexpr int ValueNone = -1;
    static constexpr int ValueString = 0;
    static constexpr int ValueBinary = 1;
    static constexpr int ValueNumber = 2;

    TRegFile();
    ~TRegFile() override;
    AnsiString ClassName() const override { return "TRegFile"; }

    // When the file exists: Lines is loaded from it and Sections filled;
    // true. Otherwise false and nothing changes.
    bool LoadFromFile(const AnsiString& path);
    // Writes every section's values, creating the keys. A section whose
    // key path begins with no root name, or a line of no known form, is
    // skipped. False when something was skipped or could not be
    // written.
    bool WriteAll();
    // Deletes, subkeys first, each section's key (a section without value
    // lines) or the values it names (in a key that exists; nothing is
    // created). A section naming a root key itself, or beginning with no
    // root name, is refused. False when something was refused or could not
    // be deleted; a key or value already gone is no failure.
    bool DeleteAll();
    // One value line: the name ("@" for the default value, one pair of
    // enclosing quotes removed) and the value text: a string without its
    // quotes and with "\\" made "\", a number's text without "dword:", or
    // the byte list without "hex:". The result is the type or ValueNone.
    int ParseLine(const AnsiString& line, AnsiString& name, AnsiString& value) const;
    // A number's text: signed decimal, or hexadecimal after "$" or "0x".
    static bool ReadNumber(const AnsiString& text, int& value);
    // A byte list "0A,FF": each item one or two hexadecimal digits.
    static bool ReadBytes(const AnsiString& text, std::string& bytes);

    // The script and the section names in line order.
    TStringList* Lines;
    TStringList* Sections;

private:
    // The line of each section's header (the first of equal ones, letter
    // case ignored) by its lower-cased text, and the first line after a
    // section's header (Lines->Count for a section not found).
    std::unordered_map<std::string, int> HeaderLines() const;
    int SectionStart(const std::unordered_map<std::string, int>& headerAt, const AnsiString& section) const;
    // The name part of a value line ("" for the default value); false for
    // an empty line, a comment or a line without "=".
    bool ParseName(const AnsiString& line, AnsiString& name) const;
    AnsiString DefaultMarker;
    TRegKey RegKey;
    TRegistryEx* Registry;
};
