/*
 * Runs the host's folder dialog and returns the chosen path with a trailing delimiter.
 */
#include "SelectFolder.h"

#include "DialogHost.h"
#include "SysUtils.h"

const char* TSelectFolder::Execute(HWND, const AnsiString& title, const AnsiString& startFolder) {
    static AnsiString chosen;
    AnsiString folder;
    // Cancel or an empty choice gives nullptr.
    if (!CurrentDialogHost().SelectFolder(title, startFolder, folder) || folder.IsEmpty()) return nullptr;
    chosen = IncludeTrailingPathDelimiter(folder);
    return chosen.c_str();
}
