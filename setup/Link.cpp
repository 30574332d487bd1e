#include "Link.h"

#include "ShellLink.h"

long TLink::CreateLink(const AnsiString& ShortcutPath, const AnsiString& Target, const AnsiString& Arguments,
                       const AnsiString& WorkingFolder, const AnsiString& Description) {
    // The shortcut path is remembered as the original keeps the path of
    // the file it saved (at most 260 characters).
    LastPath = ShortcutPath;
    bool ok = winfs::WriteShortcut(ShortcutPath.std(), Target.std(), Arguments.std(), WorkingFolder.std(),
                                   Description.std());
    return ok ? S_OK_ : E_FAIL_;
}
