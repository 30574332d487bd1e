// The well-known folders of the system: the Windows folder, the system
// folder, the temporary folder and the shell's special folders.
//
// On this platform each maps to a folder of the user's (XDG folders where
// one fits), and each can be moved, so tests point them into a temporary
// folder. Precedence: a setter below, then an environment variable, then
// the default.
//   Windows folder  CORVANE_WINDOWS_DIR  default $XDG_DATA_HOME/corvane/windows
//   system folder   CORVANE_SYSTEM_DIR   default <Windows folder>/system
//   temp folder     CORVANE_TEMP_DIR     default a private folder made with
//                                        mkdtemp under $TMPDIR (or /tmp),
//                                        one per process ("corvane-" and
//                                        six characters), holding the
//                                        lock file ".lock" that the
//                                        process holds (flock) while it
//                                        lives; removed when empty at a
//                                        normal end; the folders of runs
//                                        that ended without (killed) are
//                                        removed, with what they hold,
//                                        when the next process makes its
//                                        own
//   shell folders   CORVANE_SHELL_DIR    each folder that has a place here
//                                        becomes CORVANE_SHELL_DIR/<name>
//                                        (Desktop, Programs, Personal...)
//                                        the program-files folder's default
//                                        is $XDG_DATA_HOME/corvane/program-files
// The default Windows and system folders are created when first asked for,
// as they always exist on the original system; moved folders are taken as
// they are. Environment values are on-disk (UTF-8) paths; setter values are
// Shift_JIS like every path inside the system.
#pragma once
#include <functional>
#include <string>

#include "WinDefs.h"

// Shell folder identifiers (CSIDL values).
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_INTERNET = 0x0001;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_CONTROLS = 0x0003;
constexpr int CSIDL_PRINTERS = 0x0004;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_RECENT = 0x0008;
constexpr int CSIDL_SENDTO = 0x0009;
constexpr int CSIDL_BITBUCKET = 0x000a;
constexpr int CSIDL_STARTMENU = 0x000b;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_DRIVES = 0x0011;
constexpr int CSIDL_NETWORK = 0x0012;
constexpr int CSIDL_NETHOOD = 0x0013;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_TEMPLATES = 0x0015;
constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int CSIDL_COMMON_STARTUP = 0x0018;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_PRINTHOOD = 0x001b;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_ALTSTARTUP = 0x001d;
constexpr int CSIDL_COMMON_ALTSTARTUP = 0x001e;
constexpr int CSIDL_COMMON_FAVORITES = 0x001f;
constexpr int CSIDL_INTERNET_CACHE = 0x0020;
constexpr int CSIDL_COOKIES = 0x0021;
constexpr int CSIDL_HISTORY = 0x0022;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The Windows calls. Each writes a Shift_JIS path with its NUL and returns
// its length; when the buffer is too small, nothing is written and the
// size needed (with the NUL) is returned; 0 on failure.
UINT GetWindowsDirectory(char* buffer, UINT size);
UINT GetSystemDirectory(char* buffer, UINT size);
// The temporary folder, with a trailing "/".
DWORD GetTempPath(DWORD size, char* buffer);
// The path of a shell folder (at least MAX_PATH bytes of buffer, no
// trailing "/"); FALSE when the shell has no folder for the identifier.
// With create, a missing folder is created.
BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create);

namespace winfs {

// The user's home folder (on-disk path): $HOME when it is an absolute
// path, else the password entry's when that is; "" when neither is.
std::string HomeFolder();
// An XDG base folder (on-disk path, no trailing "/"): the variable when
// it holds an absolute path, else the fallback below the home folder
// (".local/share" for XDG_DATA_HOME); "" without a home.
std::string XdgBaseFolder(const char* variable, const char* fallback);

// The folders themselves (Shift_JIS, no trailing "/"; "" when none).
std::string WindowsFolder();
// The folder WindowsFolder names, without making it (an installer notes
// which of its folders are missing before they are made).
std::string WindowsFolderName();
std::string SystemFolder();
std::string TempFolder();
std::string SpecialFolder(int csidl);

// Moves a folder; an empty path takes the move back.
void SetWindowsFolder(const std::string& cp932Path);
void SetSystemFolder(const std::string& cp932Path);
void SetTempFolder(const std::string& cp932Path);
void SetSpecialFolder(int csidl, const std::string& cp932Path);
// Takes back every move made by the setters.
void ResetFolders();

// The running program's file (Shift_JIS).
std::string ExecutablePath();
// The running program's file (on-disk path); "" when it cannot be read.
std::string NativeExecutablePath();

// Private temporary folders that tell a live run from a dead one: a new
// folder "<prefix>" and six letters or digits (mkdtemp, mode 0700) in the
// on-disk folder nativeBase, holding the lock file ".lock", locked (flock)
// until every process holding it ends (with lockAcrossExec, the programs
// this process starts hold it too). Its on-disk path; "" when it cannot
// be made.
std::string MakeLockedTempFolder(const std::string& nativeBase, const char* prefix, bool lockAcrossExec);
// Removes, with everything in them, the folders of that form in
// nativeBase whose runs have ended: the user's own real folders whose lock
// file is there and free. Look-alikes (another name, a link, a folder of
// another user, one without a lock file) stay. The folders are found and
// removed by the bytes of their names as the folder lists them.
void RemoveDeadTempFolders(const std::string& nativeBase, const char* prefix);
// Called as RemoveDeadTempFolders is about to list the base folder (its
// descriptors on it open): a watcher's (a test's) look at that moment.
// Empty by default.
extern std::function<void()> SweepListingHook;

}  // namespace winfs
