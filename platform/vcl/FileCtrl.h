// The class library's file functions (SysUtils and FileCtrl) beyond those
// in SysUtils.h, on Shift_JIS paths with "/" as the delimiter, with the
// class library's semantics on this platform:
// - a file whose owner may not write it is read-only: faReadOnly, and
//   DeleteFile refuses it, as the original system refuses read-only files;
// - a symbolic link reports its target's kind and size with faSymLink
//   added; a link whose target is missing is reported as a file;
// - file times are the class library's packed local date-time (FileAge).
#pragma once
#include <memory>

#include "AnsiString.h"

constexpr int faReadOnly = 0x00000001;
constexpr int faHidden = 0x00000002;
constexpr int faSysFile = 0x00000004;
constexpr int faVolumeID = 0x00000008;
constexpr int faDirectory = 0x00000010;
constexpr int faArchive = 0x00000020;
constexpr int faSymLink = 0x00000400;
constexpr int faAnyFile = 0x0000003F;

struct TSearchState;

struct TSearchRec {
    int Time = 0;   // packed local date-time of the last write
    int Size = 0;   // bytes (low 32 bits)
    int Attr = 0;   // fa* bits
    AnsiString Name;  // the name without its folder
    int ExcludeAttr = 0;
    std::shared_ptr<TSearchState> FindHandle;
};

// The first entry matching path (a folder, "/", then a name that may hold
// the wildcards "*" and "?"; letter case is ignored and "*.*" matches every
// name, as in the original system). Entries with faHidden, faSysFile or
// faDirectory are found only when attr asks for them; "." and ".." are
// entries too. Entries come in name order. Returns 0, or an error code:
// 2 no match, 3 the folder is missing.
int FindFirst(const AnsiString& path, int attr, TSearchRec& f);
// The next entry: 0, or 18 when there is none.
int FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);

// Deletes a file (or a link); a folder or a read-only file is refused.
bool DeleteFile(const AnsiString& fileName);
// Renames a file or folder; an existing new name makes it fail.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Creates one folder level; false when it exists or cannot be made.
bool CreateDir(const AnsiString& dir);
// Removes an empty folder.
bool RemoveDir(const AnsiString& dir);
// Creates a folder and every missing folder above it; true when it exists
// afterwards. An empty path gives false.
bool ForceDirectories(const AnsiString& dir);

// fa* bits of a file or folder; -1 when it does not exist.
int FileGetAttr(const AnsiString& fileName);
// Packed local date-time of the last write; -1 when the file is missing.
int FileAge(const AnsiString& fileName);
// Sets the last write time; 0, or an error code.
int FileSetDate(const AnsiString& fileName, int age);

// Packed local date-time <-> seconds since the epoch.
int UnixToFileDate(long long seconds);
long long FileDateToUnix(int fileDate);
