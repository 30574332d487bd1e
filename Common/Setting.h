// Named settings in a pair of files: a defaults file delivered with the
// program (never written) and a values file with the user's values, both
// name="value" lines. A read takes the user's value, or else the default,
// which it copies into the values so that the next save writes it out.
#pragma once
#include "UnitTE.h"

class TSetting : public TTextEdit {
public:
    TSetting(const AnsiString& defaultsFile, const AnsiString& valuesFile);
    ~TSetting() override;
    AnsiString ClassName() const override { return "TSetting"; }

    void Load();
    void LoadFiles();
    // A name in neither file shows a box and reads as "". ReadInteger then
    // throws EConvertError, as it does for a value that is no integer.
    AnsiString ReadString(const AnsiString& name);
    int ReadInteger(const AnsiString& name);
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteInteger(const AnsiString& name, int value);
    // Writes the values to the values file, or to fileName when one is given.
    // Write errors throw (EFCreateError).
    void Save(const AnsiString& fileName = "");
    void SaveValues();
    void SaveValuesAs(const AnsiString& fileName);

protected:
    virtual void AfterLoad() {}
    virtual void BeforeSave() {}

    AnsiString DefaultsFile;
    AnsiString ValuesFile;
    TStringList* Defaults;
    TStringList* Values;

private:
    AnsiString Read(const AnsiString& name, const char* caller);
};
