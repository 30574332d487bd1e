/*
 * Fills the version record from a test's source when one is installed, else from the running
 * kernel's uname. The source is a function-local static that SetVersionSource and GetVersionExA
 * share.
 */
#include "SystemVersion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/utsname.h>

namespace {

TVersionSource& Source() {
    static TVersionSource source;
    return source;
}

bool RunningSystem(OSVERSIONINFOA& info) {
    struct utsname u;
    if (::uname(&u) != 0) return false;
    unsigned major = 0, minor = 0, build = 0;
    // Fields sscanf cannot read stay 0: "6.8.0-45-generic" gives 6, 8, 0, and "6.8" gives build 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.dwPlatformId = VER_PLATFORM_LINUX;
    std::string text = std::string(u.sysname) + " " + u.release;
    // Cut to 127 bytes so the NUL always fits.
    size_t n = std::min(text.size(), sizeof info.szCSDVersion - 1);
    std::memcpy(info.szCSDVersion, text.data(), n);
    info.szCSDVersion[n] = '\0';
    return true;
}

}  // namespace

void SetVersionSource(TVersionSource source) { Source() = std::move(source); }

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
    const TVersionSource& source = Source();
    return (source ? source(*info) : RunningSystem(*info)) ? TRUE : FALSE;
}
