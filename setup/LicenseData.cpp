/*
 * Loads the licence text from a file.
 */
#include "LicenseData.h"

#include "Forms.h"
#include "SysUtils.h"

bool TLicenseData::LoadFromFile(const AnsiString& Path) {
    if (!FileExists(Path)) return false;
    TStringList lines;
    try {
        lines.LoadFromFile(Path);
        // Text is replaced only after a full read, so a read failure keeps the earlier text.
        Text = lines.Text;
    } catch (const Exception&) {
        Application->MessageBox("ライセンスファイルの読み込みに失敗しました", "", MB_ICONINFORMATION);
    }
    return true;
}
