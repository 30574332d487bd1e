/*
 * Hands out numbers from a counter file. The first line is parsed, stepped by one, reset to 0 past
 * Max, and written back, and then the old value is returned. Each failure before the write shows a
 * box and returns -1.
 */
#include "UnitIDFile.h"

#include "FileHandle.h"
#include "FileSystem.h"
#include "InfoBox.h"
#include "SysUtils.h"

TIDFile::TIDFile(int Maximum) : Max(Maximum) {}

TIDFile::~TIDFile() = default;

int TIDFile::CreateNewNumID(const AnsiString& FileName) {
    // Rewrites that a killed process left beside the counter go first.
    winfs::RemoveStaleTemporaries(FileName.std());
    TStringList lines;
    try {
        lines.LoadFromFile(FileName);
    } catch (const Exception&) {
        InfoBox("TIDFile::CreateNewNumID ファイルのオープンに失敗");
        return -1;
    }
    if (lines.Count == 0) {
        InfoBox("TIDFile::CreateNewNumID ファイルに何も含まれていない");
        return -1;
    }
    int id;
    try {
        id = StrToInt(lines.Strings[0]);
    } catch (const EConvertError&) {
        InfoBox("TIDFile::CreateNewNumID 数値の変換に失敗");
        return -1;
    }
    // The add is done unsigned, so INT_MAX steps to INT_MIN without overflow. With Max 10, id 10
    // gives next 11, which then becomes 0.
    int next = static_cast<int>(static_cast<unsigned int>(id) + 1u);
    if (Max != 0 && next > Max) next = 0;
    lines.Strings[0] = IntToStr(next);
    // Only the first line changes; every later line is written back as it was loaded.
    if (!winfs::ReplaceFileContents(FileName.std(), lines.GetText().std()))
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
    return id;
}
