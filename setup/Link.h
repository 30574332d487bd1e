// TLink: creates a shell shortcut (a desktop entry on this platform, see
// ShellLink.h).
#pragma once
#include "AnsiString.h"
#include "Classes.h"

class TLink : public TObject {
public:
    // Status codes of the shell calls.
    static constexpr long S_OK_ = 0;
    static constexpr long E_FAIL_ = static_cast<long>(static_cast<int>(0x80004005u));

    AnsiString ClassName() const override { return "TLink"; }
    // Writes the shortcut at ShortcutPath for the target with the
    // arguments, working folder and description (no icon). The status of
    // the last call: S_OK_, or E_FAIL_ when the shortcut could not be
    // saved.
    long CreateLink(const AnsiString& ShortcutPath, const AnsiString& Target, const AnsiString& Arguments,
                    const AnsiString& WorkingFolder, const AnsiString& Description);
    // The shortcut path of the last save.
    AnsiString LastPath;
};
