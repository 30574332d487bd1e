/*
 * Loads and saves the dead-mail list as DMList.lst in the data folder, one CR LF-terminated line
 * per entry. A missing file loads as an empty list. Any other failure puts the path and the
 * system's error text into Error and returns false. Saving writes nothing when the file already
 * holds exactly the new bytes.
 */
#include "DeadList.h"

#include <cerrno>

#include "ErrorText.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "MainPaths.h"

namespace {

AnsiString SystemError(int err) { return AnsiString(winerr::Text(err)); }

// The file's bytes for a list: every line followed by CR LF.
std::string ListBytes(TStrings* List) {
    std::string out;
    const int n = List->Count;
    size_t total = 0;
    // Sizes the buffer once, allowing each line two extra bytes for CR LF.
    for (int i = 0; i < n; i++) total += List->Strings[i].Length() + 2;
    out.reserve(total);
    for (int i = 0; i < n; i++) {
        out += List->Strings[i].std();
        out += "\r\n";
    }
    return out;
}

}  // namespace

AnsiString DeadListFileName() {
    // Without MainPaths this is just the bare name, which resolves against the working folder.
    return (MainPaths ? MainPaths->DataPath : AnsiString()) + "DMList.lst";
}

bool LoadDeadList(TStrings* List, AnsiString& Error) {
    Error = "";
    const AnsiString path = DeadListFileName();
    winfs::FileStatus st;
    if (!winfs::StatusOf(path.std(), st)) {
        if (errno == ENOENT) {
            List->Clear();
            return true;
        }
        Error = "デッドメールリスト " + path + " を読み込めません（" + SystemError(errno) + "）";
        return false;
    }
    std::string bytes;
    if (st.isFolder || !winfs::ReadWholeFile(path.std(), bytes)) {
        // A folder at the path is reported as EISDIR instead of being read.
        const int err = st.isFolder ? EISDIR : errno;
        Error = "デッドメールリスト " + path + " を読み込めません（" + SystemError(err) + "）";
        return false;
    }
    List->Text = AnsiString(std::move(bytes));
    return true;
}

bool SaveDeadList(TStrings* List, AnsiString& Error) {
    Error = "";
    const AnsiString path = DeadListFileName();
    const std::string bytes = ListBytes(List);
    std::string old;
    winfs::FileStatus st;
    if (winfs::StatusOf(path.std(), st) && st.isRegular && winfs::ReadWholeFile(path.std(), old) &&
        old == bytes)
        return true;
    if (!winfs::ReplaceFileContents(path.std(), bytes)) {
        Error = "デッドメールリスト " + path + " を書き込めません（" + SystemError(errno) + "）";
        return false;
    }
    return true;
}
