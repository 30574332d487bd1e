// The system's version record. On this platform the record describes the
// running kernel (uname): platform VER_PLATFORM_LINUX, its release numbers
// as major, minor and build, and the system name and release as the
// service text. Tests install their own source to describe any system.
#pragma once
#include <functional>

#include "WinDefs.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x100;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
typedef OSVERSIONINFOA OSVERSIONINFO;
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record is 148 bytes");

// Fills the record; the caller sets dwOSVersionInfoSize to the record's
// size first (FALSE when it does not). FALSE when the system cannot tell.
BOOL GetVersionExA(OSVERSIONINFOA* info);
inline BOOL GetVersionEx(OSVERSIONINFOA* info) { return GetVersionExA(info); }

// Replaces the source of GetVersionExA: the source fills the record (the
// size field already checked) and returns whether it could. An empty
// source restores the running system.
typedef std::function<bool(OSVERSIONINFOA&)> TVersionSource;
void SetVersionSource(TVersionSource source);
