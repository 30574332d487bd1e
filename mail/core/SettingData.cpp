/*
 * A settings pair that writes its values file when deleted, unless told not to, plus a check on
 * whether a settings file can be read.
 */
#include "SettingData.h"

#include "Forms.h"
#include "SysUtils.h"

TSettingData::TSettingData(const AnsiString& defaultsFile, const AnsiString& valuesFile, bool saveOnDelete)
    : TSetting(defaultsFile, valuesFile), saveOnDelete_(saveOnDelete) {}

TSettingData::~TSettingData() {
    if (saveOnDelete_) SaveNow();
}

bool TSettingData::SaveNow() {
    // The flag is cleared first, so the destructor never saves again, whether Save succeeded or
    // not.
    saveOnDelete_ = false;
    try {
        Save();
        return true;
    } catch (const Exception&) {
        AnsiString msg = AnsiString("設定ファイルを保存できません。\r\n") + ValuesFile;
        Application->MessageBox(msg.c_str(), "", MB_ICONINFORMATION);
        return false;
    }
}

bool TSettingData::Holds(const AnsiString& name) { return IsExistName(Values, name) || IsExistName(Defaults, name); }

void TSettingData::AfterLoad() {}

void TSettingData::BeforeSave() {}

bool SettingFileReadable(const AnsiString& path) {
    // A directory at the path counts as unreadable and a missing file as readable. Otherwise a
    // trial load that throws means the file cannot be read.
    if (DirectoryExists(path)) return false;
    if (!FileExists(path)) return true;
    try {
        TStringList probe;
        probe.LoadFromFile(path);
        return true;
    } catch (const Exception&) {
        return false;
    }
}
