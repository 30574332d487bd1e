// Which system the program runs on, as a version code.
#pragma once
#include "Classes.h"
#include "SystemVersion.h"

class TOSVersion : public TObject {
public:
    // Version codes: 0 unsupported, 1 Windows 3.1 (Win32s), 2-5 Windows 95
    // and its releases, 6-7 Windows 98, 8 Me, 10-16 Windows NT 3.51 to
    // Windows 7, 17 Linux. Code 9 is never given.
    enum { OSUnknown = 0, OSWinNT4 = 11, OSWin7 = 16, OSLinux = 17 };

    TOSVersion();
    ~TOSVersion() override;
    AnsiString ClassName() const override { return "TOSVersion"; }

    // Fills the record (zeroed, its size set); true when the system could.
    bool GetVersionInfo(OSVERSIONINFOA& info);
    int GetOSCode();
    // Windows NT 4.0 or later, or Linux: a modern system.
    bool IsNT4OrLater();

    // 100 names indexed by version code, "" where no code exists.
    TStringList* OSNames;
};
