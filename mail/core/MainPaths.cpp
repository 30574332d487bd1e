/*
 * Defines the global paths holder, which is null until something assigns it. SetExePath derives
 * the System, Temp and Sound folders from the program folder after adding a trailing delimiter.
 */
#include "MainPaths.h"

#include "SysUtils.h"

TMainPaths* MainPaths = nullptr;

void TMainPaths::SetExePath(const AnsiString& exePath) {
    ExePath = IncludeTrailingPathDelimiter(exePath);
    SystemPath = ExePath + "System/";
    TempPath = SystemPath + "Temp/";
    SoundPath = ExePath + "Sound/";
}

void TMainPaths::SetDataPath(const AnsiString& dataPath) {
    DataPath = IncludeTrailingPathDelimiter(dataPath);
}
