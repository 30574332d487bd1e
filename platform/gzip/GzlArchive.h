// The data archive "Install.gzl": a header, then entries one after the
// other up to the end of the file, each a file packed in the gzip format
// under its plain name with its time. Integers are little-endian.
//
//   header  0  2  "ZL"
//           2  2  (not read)
//           4  4  entry count (int32; the progress bar's maximum; an
//                 archive with fewer entries is cut short, one with
//                 anything after the counted entries is damaged)
//           8  4  (not read)
//   entry   0 64  name, NUL-terminated
//          64  4  time, seconds since 1970-01-01 00:00 UTC (int32)
//          68  4  size of the data (int32)
//          72  -  data: the file in the gzip format
//
// The archive ends with the last entry its header counts. Each
// entry is below 4 GB unpacked, so the length its gzip data ends with
// (kept modulo 4 GB) is its size.
// UnpackGzlArchive unpacks an archive into a folder with gzip.dll, one
// entry at a time through a scratch file in a private temporary folder
// ("gzl.tmp" + the process's number + "-" + six characters; those that
// processes now gone left are removed first).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TGZipLibrary;

enum class TGzlStatus {
    Done,          // every entry unpacked
    Stopped,       // the caller asked to stop before an entry
    CannotOpen,    // the archive cannot be opened
    BadFormat,     // the header does not begin with "ZL", or its count is negative
    NoTempFolder,  // no private folder for the scratch file
    ShortData,     // an entry's data ends before its size, or the
                   // archive ends before the entries its header counts
    TooManyEntries,  // the archive goes on after the entries its header counts
    BadName,       // an entry name that is no plain file name
    UnpackFailed,  // an entry that gzip.dll could not unpack
    TooLarge,      // an entry unpacks to more than its data declares
    NoSpace,       // an entry needs more than the folder's free space
};

// What the caller hears while an archive is unpacked (each may be empty).
struct TGzlEvents {
    // The header was read; the count it gives.
    std::function<void(int32_t count)> Started;
    // Before each entry, with its name (Shift_JIS); false stops the
    // unpacking there.
    std::function<bool(const std::string& name)> Entry;
    // An entry is unpacked complete, with its time set: its path.
    std::function<void(const std::string& path)> Unpacked;
    // Given, an entry's data is read and unpacked on a thread of its own
    // while this is called on the caller's thread about every 20 ms until
    // that is done (a window's events go on, a large entry included).
    // False asks to stop: the entry being unpacked stops within a piece
    // of it (64 KB), its file is not written, and the result is Stopped.
    // The other events stay on the caller's thread.
    std::function<bool()> Busy;
    // Called where the entry is unpacked (the unpacking thread when Busy
    // is given) after each piece of it is written, with the bytes written
    // so far: a watcher's (a test's) hold on the unpacking.
    std::function<void(long long written)> Piece;
    // The bytes free in the destination folder (by default the system's
    // figure for an ordinary user).
    std::function<long long(const std::string& folder)> FreeSpace;
};

// Unpacks the archive (Shift_JIS path) into the folder. An entry whose
// name is empty, "." or "..", holds a "/" or is no valid Shift_JIS is
// refused (BadName): nothing lands outside the folder. An entry may
// unpack to no more than the folder's free space, and no more than its
// data declares (its last gzip member's length): beyond either it is refused
// (NoSpace, TooLarge) without its file, before anything is written when
// the declared size already exceeds the free space. The private files a
// killed unpacking left beside an entry's file are removed first. The
// unpacking stops at the first failure; what was unpacked before stays
// and was reported. The name of the refused or failed entry goes to
// *entryName ("" for an archive that ends before the entries its header
// counts or goes on after them).
TGzlStatus UnpackGzlArchive(const TGZipLibrary& gzip, const std::string& archive, const std::string& folder,
                            const TGzlEvents& events, std::string* entryName = nullptr);

// The message for a status (Shift_JIS; "" for Done and Stopped): what
// happened and what the user can do.
const char* GzlStatusMessage(TGzlStatus status);

// A folder of the caller's own inside folder (Shift_JIS, with a trailing
// "/"; "" when it cannot be made) for an archive's entries: stem + ".tmp"
// + the process's number + "-" + six characters. The folders of that
// stem that processes now gone left are removed first, with what they
// hold.
std::string MakeUnpackFolder(const std::string& folder, const std::string& stem);
// Removes the folders of that stem left by processes now gone; how many.
int RemoveDeadUnpackFolders(const std::string& folder, const std::string& stem);
