/*
 * Keeps two name=value lists, Defaults and Values, loaded from their two files, and answers reads
 * from Values first and from Defaults second. Construction loads both files at once. A list whose
 * file cannot be read ends up empty, and a missing values file is first created empty. Derived
 * classes hook in through AfterLoad after each load and BeforeSave before each save.
 */
#include "Setting.h"

#include "Forms.h"
#include "SysUtils.h"

// Both lists exist before Load runs. Load here runs TSetting's own AfterLoad, not a derived
// override, because the derived part of the object is not built yet.
TSetting::TSetting(const AnsiString& defaultsFile, const AnsiString& valuesFile)
    : DefaultsFile(defaultsFile), ValuesFile(valuesFile), Defaults(new TStringList), Values(new TStringList) {
    Load();
}

TSetting::~TSetting() {
    delete Defaults;
    delete Values;
}

void TSetting::Load() {
    LoadFiles();
    AfterLoad();
}

namespace {

// Any stream error, such as a missing or unreadable file, leaves the list empty.
void LoadOrClear(TStringList* list, const AnsiString& fileName) {
    try {
        list->LoadFromFile(fileName);
    } catch (const EStreamError&) {
        list->Clear();
    }
}

}  // namespace

void TSetting::LoadFiles() {
    LoadOrClear(Defaults, DefaultsFile);
    if (!FileExists(ValuesFile)) {
        // Created empty; a folder that cannot take it leaves things as they are.
        TStringList empty;
        try {
            empty.SaveToFile(ValuesFile);
        } catch (const EStreamError&) {
        }
    }
    LoadOrClear(Values, ValuesFile);
}

AnsiString TSetting::Read(const AnsiString& name, const char* caller) {
    if (IsExistName(Values, name)) return GetValue(Values, name);
    if (IsExistName(Defaults, name)) {
        AnsiString value = GetValue(Defaults, name);
        SetValue(Values, name, value);
        return value;
    }
    // The box names the public method that asked (ReadString or ReadInteger) and the missing name.
    AnsiString msg = AnsiString("TSetting::") + caller + " 変数名：" + name + " 変数が存在しません";
    Application->MessageBox(msg.c_str(), "", MB_ICONINFORMATION);
    return AnsiString();
}

AnsiString TSetting::ReadString(const AnsiString& name) { return Read(name, "ReadString"); }

int TSetting::ReadInteger(const AnsiString& name) { return StrToInt(Read(name, "ReadInteger")); }

void TSetting::WriteString(const AnsiString& name, const AnsiString& value) { SetValue(Values, name, value); }

void TSetting::WriteInteger(const AnsiString& name, int value) { SetValue(Values, name, IntToStr(value)); }

void TSetting::Save(const AnsiString& fileName) {
    BeforeSave();
    // BeforeSave runs before either kind of write, so a derived class can put its state into
    // Values first.
    if (fileName.IsEmpty()) SaveValues();
    else SaveValuesAs(fileName);
}

void TSetting::SaveValues() { Values->SaveToFile(ValuesFile); }

void TSetting::SaveValuesAs(const AnsiString& fileName) { Values->SaveToFile(fileName); }
