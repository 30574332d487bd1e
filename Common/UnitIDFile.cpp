#include "UnitIDFile.h"

#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {
void Box(const char* text) { Application->MessageBox(text, "", MB_ICONINFORMATION); }
}  // namespace

TIDFile::TIDFile(int Maximum) : Max(Maximum) {}

TIDFile::~TIDFile() = default;

int TIDFile::CreateNewNumID(const AnsiString& FileName) {
    // Rewrites that a killed process left beside the counter go first.
    winfs::RemoveStaleTemporaries(FileName.std());
    TStringList lines;
    try {
        lines.LoadFromFile(FileName);
    } catch (const Exception&) {
        Box("TIDFile::CreateNewNumID ファイルのオープンに失敗");
        return -1;
    }
    if (lines.Count == 0) {
        Box("TIDFile::CreateNewNumID ファイルに何も含まれていない");
        return -1;
    }
    int id;
    try {
        id = StrToInt(lines.Strings[0]);
    } catch (const EConvertError&) {
        Box("TIDFile::CreateNewNumID 数値の変換に失敗");
        return -1;
    }
    int next = static_cast<int>(static_cast<unsigned int>(id) + 1u);
    if (Max != 0 && next > Max) next = 0;
    lines.Strings[0] = IntToStr(next);
    if (!winfs::ReplaceFileContents(FileName.std(), lines.GetText().std()))
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
    return id;
}
