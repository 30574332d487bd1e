#include "TagSetting.h"

#include "Forms.h"
#include "InfoBox.h"
#include "SysUtils.h"

namespace {


// Whether a file that is there can be read (a missing one can).
bool Readable(const AnsiString& path) {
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

}  // namespace

TTagSetting::TTagSetting(const AnsiString& defaultsFile, const AnsiString& valuesFile)
    : TSetting(defaultsFile, valuesFile) {
    // The pair has loaded what it could; a file it could not read has left
    // its list empty.
    if (!Readable(valuesFile)) {
        valuesUnreadable_ = true;
        InfoBox("タグの設定ファイルを読み込めません。\r\n" + valuesFile +
               "\r\n既定のタグ表記を使います。このファイルは書き換えません。");
    }
}

TTagSetting::~TTagSetting() {}

bool TTagSetting::SaveNow() {
    if (valuesUnreadable_) {
        InfoBox("タグの設定ファイルを読み込めなかったため、保存しません。\r\n" + ValuesFile);
        return false;
    }
    try {
        Save();
        return true;
    } catch (const Exception&) {
        InfoBox("タグの設定ファイルを保存できません。\r\n" + ValuesFile);
        return false;
    }
}

void TTagSetting::AfterLoad() {}

void TTagSetting::BeforeSave() {}
