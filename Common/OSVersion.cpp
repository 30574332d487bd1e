/*
 * Maps the version record from GetVersionExA to a small code, and keeps a table of display names
 * indexed by that code. GetOSCode calls GetVersionInfo and picks the code from the platform id and
 * the major and minor numbers. On the 95/98 line it also uses the trimmed service string.
 * IsNT4OrLater only compares that code.
 */
#include "OSVersion.h"

#include <cstring>

#include "SysUtils.h"

TOSVersion::TOSVersion() {
    OSNames = new TStringList;
    // The 100 empty entries come first, so the names below can be assigned by index and codes
    // without a name read as "".
    for (int i = 0; i < 100; ++i) OSNames->Add("");
    const char* names[] = {"未対応",
                           "Windows3.1",
                           "Windows95",
                           "Windows95 Service Pack1",
                           "Windows95 OSR2",
                           "Windows95 OSR2.5",
                           "Windows98",
                           "Windows98 Second Edition",
                           "WindowsMe",
                           "",
                           "WindowsNT3.51",
                           "WindowsNT4",
                           "Windows2000",
                           "WindowsXP",
                           "Windows Server 2003",
                           "Windows Vista",
                           "Windows7",
                           "Linux"};
    // The position in the array is the code. Entry 9 stays empty because no code 9 is produced.
    for (int i = 0; i < static_cast<int>(sizeof names / sizeof names[0]); ++i) OSNames->Strings[i] = names[i];
}

TOSVersion::~TOSVersion() { delete OSNames; }

bool TOSVersion::GetVersionInfo(OSVERSIONINFOA& info) {
    std::memset(&info, 0, sizeof info);
    // GetVersionExA reads dwOSVersionInfoSize to tell which record it was given, so the size is
    // set after zeroing.
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) != FALSE;
}

int TOSVersion::GetOSCode() {
    OSVERSIONINFOA info;
    if (!GetVersionInfo(info)) return 0;
    // Forces a terminator so Trim cannot read past the fixed buffer.
    info.szCSDVersion[sizeof info.szCSDVersion - 1] = '\0';
    AnsiString service = Trim(AnsiString(info.szCSDVersion));
    DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major == 4 && minor == 0) {
            // Compared exactly: lowercase "a" here but uppercase "A" at minor 10. For example,
            // 4.10 with "A" gives 7 and with any other string gives 6.
            if (service == "a") return 3;
            if (service == "B") return 4;
            if (service == "C") return 5;
            return 2;
        }
        if (minor == 10) return service == "A" ? 7 : 6;
        if (minor == 90) return 8;
        return 0;
    case VER_PLATFORM_WIN32_NT:
        if (major == 3 && minor == 51) return 10;
        if (major == 4 && minor == 0) return 11;
        if (major == 5 && minor == 0) return 12;
        if (major == 5 && minor == 1) return 13;
        if (major == 5 && minor == 2) return 14;
        if (major == 6 && minor == 0) return 15;
        if (major == 6 && minor == 1) return 16;
        return 0;
    case VER_PLATFORM_LINUX:
        return OSLinux;
    default:
        return 0;
    }
}

// Linux (17) is also at least 11 and gives true. An unknown system (0) gives false.
bool TOSVersion::IsNT4OrLater() { return GetOSCode() >= OSWinNT4; }
