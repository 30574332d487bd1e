#include "SpecialFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"

namespace {

struct Moves {
    std::string windows;
    std::string system;
    std::string temp;
    std::map<int, std::string> special;
};

Moves& moves() {
    static Moves m;
    return m;
}

// A folder path without its trailing "/" (the root stays "/").
std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? withoutSlash(v) : std::string();
}

// base + rest; "" without a base.
std::string below(const std::string& base, const char* rest) { return base.empty() ? std::string() : base + rest; }

std::string xdgBase(const char* variable, const char* fallback) { return winfs::XdgBaseFolder(variable, fallback); }

// One entry of user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop").
std::string xdgUserDir(const char* key, const char* fallback) {
    std::ifstream in(below(xdgBase("XDG_CONFIG_HOME", ".config"), "/user-dirs.dirs"));
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = below(winfs::HomeFolder(), v.c_str() + 5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return below(winfs::HomeFolder(), (std::string("/") + fallback).c_str());
}

// mkdir -p of an on-disk path, owner-only for the folders it makes.
void makeTree(const std::string& native) {
    for (size_t i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native[i] == '/') {
            std::string part = native.substr(0, i);
            ::mkdir(part.c_str(), 0700);
        }
    }
}

std::string windowsDefaultNative() {
    return below(xdgBase("XDG_DATA_HOME", ".local/share"), "/corvane/windows");
}

// The private temporary folder of this process: "corvane-" and six
// characters (mkdtemp) in $TMPDIR or /tmp. It holds the lock file
// ".lock", locked (flock) while the process lives: the kernel lets go of
// the lock however the process ends, so a folder whose lock is free is a
// dead run's.
constexpr char kTempPrefix[] = "corvane-";
constexpr char kTempLock[] = ".lock";

std::string& processTemp() {
    static std::string path;
    return path;
}

void removeProcessTemp() {
    // Only an empty folder goes (the lock aside); files a program left
    // for another stay, and the folder is no longer swept.
    if (processTemp().empty()) return;
    ::unlink((processTemp() + "/" + kTempLock).c_str());
    ::rmdir(processTemp().c_str());
}

// A name the folder maker gives: the prefix and mkdtemp's six letters or
// digits, byte for byte.
bool isLockedTempName(const char* name, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (std::strlen(name) != length + 6 || std::strncmp(name, prefix, length) != 0) return false;
    for (const char* c = name + length; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

std::string processTempNative() {
    std::string& path = processTemp();
    if (!path.empty()) return path;
    std::string base = env("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    winfs::RemoveDeadTempFolders(base, kTempPrefix);
    path = winfs::MakeLockedTempFolder(base, kTempPrefix, false);
    // The descriptor stays open (and the lock held) until the process ends.
    if (!path.empty()) std::atexit(removeProcessTemp);
    return path;
}

// The on-disk place of a shell folder on this platform, and its name below
// CORVANE_SHELL_DIR; an empty place: the shell has no folder for it.
struct ShellPlace {
    const char* name;
    std::string native;
};

ShellPlace shellPlace(int csidl) {
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return {"Desktop", xdgUserDir("XDG_DESKTOP_DIR", "Desktop")};
    case CSIDL_COMMON_DESKTOPDIRECTORY:
        return {"CommonDesktop", xdgUserDir("XDG_DESKTOP_DIR", "Desktop")};
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        return {"Programs", below(xdgBase("XDG_DATA_HOME", ".local/share"), "/applications")};
    case CSIDL_COMMON_PROGRAMS:
    case CSIDL_COMMON_STARTMENU:
        return {"CommonPrograms", below(xdgBase("XDG_DATA_HOME", ".local/share"), "/applications")};
    case CSIDL_STARTUP:
        return {"Startup", below(xdgBase("XDG_CONFIG_HOME", ".config"), "/autostart")};
    case CSIDL_COMMON_STARTUP:
        return {"CommonStartup", below(xdgBase("XDG_CONFIG_HOME", ".config"), "/autostart")};
    case CSIDL_PERSONAL:
        return {"Personal", xdgUserDir("XDG_DOCUMENTS_DIR", "Documents")};
    case CSIDL_TEMPLATES:
        return {"Templates", xdgUserDir("XDG_TEMPLATES_DIR", "Templates")};
    case CSIDL_FONTS:
        return {"Fonts", below(xdgBase("XDG_DATA_HOME", ".local/share"), "/fonts")};
    case CSIDL_APPDATA:
        return {"AppData", xdgBase("XDG_DATA_HOME", ".local/share")};
    case CSIDL_LOCAL_APPDATA:
        return {"LocalAppData", xdgBase("XDG_DATA_HOME", ".local/share")};
    case CSIDL_COMMON_APPDATA:
        return {"CommonAppData", xdgBase("XDG_DATA_HOME", ".local/share")};
    case CSIDL_PROGRAM_FILES:
        return {"ProgramFiles", below(xdgBase("XDG_DATA_HOME", ".local/share"), "/corvane/program-files")};
    case CSIDL_INTERNET_CACHE:
        return {"InternetCache", xdgBase("XDG_CACHE_HOME", ".cache")};
    default:
        return {"", std::string()};
    }
}

UINT copyOut(const std::string& path, char* buffer, UINT size) {
    if (path.empty()) return 0;
    UINT needed = static_cast<UINT>(path.size() + 1);
    if (!buffer || size < needed) return needed;
    std::memcpy(buffer, path.c_str(), needed);
    return needed - 1;
}

}  // namespace

namespace winfs {

std::string HomeFolder() {
    const std::string home = env("HOME");
    if (!home.empty() && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_dir && pw->pw_dir[0] == '/') return withoutSlash(pw->pw_dir);
    return std::string();
}

std::string XdgBaseFolder(const char* variable, const char* fallback) {
    const std::string v = env(variable);
    if (!v.empty() && v[0] == '/') return v;
    return below(HomeFolder(), (std::string("/") + fallback).c_str());
}

std::string WindowsFolder() {
    if (!moves().windows.empty()) return moves().windows;
    std::string v = env("CORVANE_WINDOWS_DIR");
    if (!v.empty()) return SystemPath(v);
    std::string native = windowsDefaultNative();
    makeTree(native);
    return SystemPath(native);
}

std::string WindowsFolderName() {
    if (!moves().windows.empty()) return moves().windows;
    std::string v = env("CORVANE_WINDOWS_DIR");
    if (!v.empty()) return SystemPath(v);
    return SystemPath(windowsDefaultNative());
}

std::string SystemFolder() {
    if (!moves().system.empty()) return moves().system;
    std::string v = env("CORVANE_SYSTEM_DIR");
    if (!v.empty()) return SystemPath(v);
    std::string windows = WindowsFolder();
    if (windows.empty()) return std::string();
    std::string system = windows + "/system";
    if (moves().windows.empty() && env("CORVANE_WINDOWS_DIR").empty()) makeTree(NativePath(system));
    return system;
}

std::string TempFolder() {
    if (!moves().temp.empty()) return moves().temp;
    std::string v = env("CORVANE_TEMP_DIR");
    if (!v.empty()) return SystemPath(v);
    std::string native = processTempNative();
    return native.empty() ? std::string() : SystemPath(native);
}

std::string SpecialFolder(int csidl) {
    auto it = moves().special.find(csidl);
    if (it != moves().special.end()) return it->second;
    ShellPlace place = shellPlace(csidl);
    if (place.native.empty()) return std::string();
    std::string root = env("CORVANE_SHELL_DIR");
    if (!root.empty()) return SystemPath(root + "/" + place.name);
    return SystemPath(place.native);
}

void SetWindowsFolder(const std::string& cp932Path) { moves().windows = withoutSlash(cp932Path); }
void SetSystemFolder(const std::string& cp932Path) { moves().system = withoutSlash(cp932Path); }
void SetTempFolder(const std::string& cp932Path) { moves().temp = withoutSlash(cp932Path); }

void SetSpecialFolder(int csidl, const std::string& cp932Path) {
    if (cp932Path.empty()) moves().special.erase(csidl);
    else moves().special[csidl] = withoutSlash(cp932Path);
}

void ResetFolders() { moves() = Moves(); }

std::string NativeExecutablePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutablePath() {
    const std::string native = NativeExecutablePath();
    return native.empty() ? std::string() : SystemPath(native);
}

std::function<void()> SweepListingHook;

void RemoveDeadTempFolders(const std::string& nativeBase, const char* prefix) {
    // Everything by descriptor and by the bytes the folder listing gave:
    // the folder judged dead is the folder removed, whatever its name or
    // the base's name hold.
    const int baseFd = ::open(nativeBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return;
    std::vector<std::string> names;
    // Close-on-exec like every descriptor here: a program another thread
    // starts meanwhile gets none of them.
    const int listFd = ::fcntl(baseFd, F_DUPFD_CLOEXEC, 0);
    if (SweepListingHook) SweepListingHook();
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const dirent* e = ::readdir(dir))
            if (isLockedTempName(e->d_name, prefix)) names.push_back(e->d_name);
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    for (const std::string& name : names) {
        const int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        const int lock = ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid()
                             ? ::openat(fd, kTempLock, O_RDWR | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        // A folder without a lock file (one being made, or one a run left
        // files in at its end) stays; so does one whose lock is held.
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // Held while the folder goes: no other sweep takes it meanwhile.
            // The name must still name the folder that was judged dead.
            struct stat named {};
            if (::fstatat(baseFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
                named.st_dev == held.st_dev) {
                EmptyFolder(fd);
                ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
            }
        }
        if (lock >= 0) ::close(lock);
        ::close(fd);
    }
    ::close(baseFd);
}

std::string MakeLockedTempFolder(const std::string& nativeBase, const char* prefix, bool lockAcrossExec) {
    std::string base = nativeBase;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(tmpl.data())) return std::string();
    // Locked under another name and renamed in: a sweep never finds the
    // lock file of a live run free.
    const std::string taking = tmpl + "/" + kTempLock + ".new";
    const int fd = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | (lockAcrossExec ? 0 : O_CLOEXEC),
                          0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::rename(taking.c_str(), (tmpl + "/" + kTempLock).c_str()) != 0) {
        if (fd >= 0) ::close(fd);
        ::unlink(taking.c_str());
        ::rmdir(tmpl.c_str());
        return std::string();
    }
    // The descriptor stays open (and the lock held) until the process
    // ends.
    return tmpl;
}

}  // namespace winfs

UINT GetWindowsDirectory(char* buffer, UINT size) { return copyOut(winfs::WindowsFolder(), buffer, size); }

UINT GetSystemDirectory(char* buffer, UINT size) { return copyOut(winfs::SystemFolder(), buffer, size); }

DWORD GetTempPath(DWORD size, char* buffer) {
    std::string path = winfs::TempFolder();
    if (path.empty()) return 0;
    if (path.back() != '/') path += '/';
    return copyOut(path, buffer, size);
}

BOOL SHGetSpecialFolderPath(HWND, char* path, int csidl, BOOL create) {
    std::string folder = winfs::SpecialFolder(csidl);
    if (folder.empty() || !path) return FALSE;
    if (folder.size() >= 260) return FALSE;
    if (create) makeTree(winfs::NativePath(folder));
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}
