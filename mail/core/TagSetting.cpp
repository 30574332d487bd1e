#include "TagSetting.h"

#include "Forms.h"
#include "InfoBox.h"
#include "SettingData.h"
#include "SysUtils.h"

TTagSetting::TTagSetting(const AnsiString& defaultsFile, const AnsiString& valuesFile)
    : TSetting(defaultsFile, valuesFile) {
    // The pair has loaded what it could; a file it could not read has left
    // its list empty.
    if (!SettingFileReadable(valuesFile)) {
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
