// The data archive "Install.gzl": a header, then entries one after the
// other up to the end of the file, each a file packed in the gzip format
// under its plain name with its time. Integers are little-endian.
//
//   header  0  2  "ZL"
//           2  2  (not read)
//           4  4  entry count (int32; the progress bar's maximum only)
//           8  4  (not read)
//   entry   0 64  name, NUL-terminated
//          64  4  time, seconds since 1970-01-01 00:00 UTC (int32)
//          68  4  size of the data (int32)
//          72  -  data: the file in the gzip format
//
// The end is the first entry header that cannot be read whole.
// UnpackGzlArchive unpacks an archive into a folder with gzip.dll, one
// entry at a time through a scratch file in a private temporary folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TGZipLibrary;

enum class TGzlStatus {
    Done,          // every entry unpacked
    Stopped,       // the caller asked to stop before an entry
    CannotOpen,    // the archive cannot be opened
    BadFormat,     // the header does not begin with "ZL"
    NoTempFolder,  // no private folder for the scratch file
    ShortData,     // an entry's data ends before its size
    BadName,       // an entry name that is no plain file name
    UnpackFailed,  // an entry that gzip.dll could not unpack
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
    // that is done (a window's events go on, a large entry included). The
    // other events stay on the caller's thread.
    std::function<void()> Busy;
};

// Unpacks the archive (Shift_JIS path) into the folder. An entry whose
// name is empty, "." or "..", holds a "/" or is no valid Shift_JIS is
// refused (BadName): nothing lands outside the folder. The unpacking
// stops at the first failure; what was unpacked before stays and was
// reported. The name of the refused or failed entry goes to *entryName.
TGzlStatus UnpackGzlArchive(const TGZipLibrary& gzip, const std::string& archive, const std::string& folder,
                            const TGzlEvents& events, std::string* entryName = nullptr);

// The message for a status (Shift_JIS; "" for Done and Stopped).
const char* GzlStatusMessage(TGzlStatus status);
