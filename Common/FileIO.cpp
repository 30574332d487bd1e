/*
 * Answers file-system questions on top of TFileControl's path helpers. Search-record walks give
 * the file and folder lists and the existence tests, and winfs gives sizes and content scans. Each
 * successful FindFirst is paired with FindClose, and DeleteFiles takes its names from GetFileList.
 */
#include "FileIO.h"

#include "FileCtrl.h"
#include "FileHandle.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {
constexpr int kLongestPath = 2047;
}

void TFileIO::GetFileList(const AnsiString& pattern, TStrings* names) const {
    names->Clear();
    TSearchRec sr;
    // FindFirst returns 0 only when something matched; only then is there a search to close.
    if (FindFirst(pattern, faAnyFile, sr) == 0) {
        do {
            if (!(sr.Attr & faDirectory)) names->Add(sr.Name);
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
    Application->ProcessMessages();
}

void TFileIO::GetFolderList(const AnsiString& folder, TStrings* names, bool fullPath) const {
    names->Clear();
    TSearchRec sr;
    if (FindFirst(folder + "/*.*", faDirectory, sr) == 0) {
        do {
            // Asking for faDirectory still lets plain files through, so the attribute is tested
            // again.
            if ((sr.Attr & faDirectory) && sr.Name != "." && sr.Name != "..")
                names->Add(fullPath ? folder + "/" + sr.Name : sr.Name);
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
}

bool TFileIO::FileExists(const AnsiString& path) const {
    TSearchRec sr;
    if (FindFirst(path, faAnyFile, sr) != 0) return false;
    // Only the first match counts, so a wildcard pattern whose first hit is a folder gives false.
    bool file = !(sr.Attr & faDirectory);
    FindClose(sr);
    return file;
}

bool TFileIO::FileExistsEx(const AnsiString& path) const {
    if (FileExists(path)) return true;
    winfs::File file;
    if (!file.Open(path.std(), winfs::File::AppendCreate)) {
        AnsiString text = "TFileIO::FileExistsEx ファイルの作成に失敗:" + path;
        Application->MessageBox(text.c_str(), "", MB_ICONINFORMATION);
    }
    return false;
}

bool TFileIO::DirectoryExists(const AnsiString& path) const {
    AnsiString p = ExcludeTrailingBackslash(path);
    if (p.IsEmpty()) p = path;  // the root "/"
    return ::DirectoryExists(p);
}

void TFileIO::DeleteFiles(const AnsiString& folder) const {
    AnsiString dir = IncludeTrailingBackslash(folder);
    TStringList names;
    GetFileList(dir + "*.*", &names);
    // The result of DeleteFile is ignored; a file that cannot be deleted stays in place.
    for (int i = 0; i < names.Count; ++i) ::DeleteFile(dir + names.Strings[i]);
}

long long TFileIO::GetFileSize(const AnsiString& path) const {
    if (path.IsEmpty() || path.Length() > kLongestPath) return 0;
    winfs::FileStatus st;
    // Folders and other entries that are not regular files read as size 0.
    if (!winfs::StatusOf(path.std(), st) || !st.isRegular) return 0;
    return st.size;
}

int TFileIO::GetFileType(const AnsiString& path) const {
    winfs::File file;
    winfs::FileStatus st;
    if (!file.Open(path.std(), winfs::File::ReadOnly) || !file.Status(st) || st.isFolder) return -1;
    int kind = 1;
    char buf[65536];
    for (;;) {
        long long n = file.Read(buf, sizeof buf);
        if (n <= 0) break;
        for (long long i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(buf[i]);
            // The first NUL ends the scan at once and overrides a 2 found earlier.
            if (c == 0) return 0;
            // Tab, bytes from 0x7F up and other control bytes give 2, but the scan goes on in case
            // a NUL follows.
            if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) kind = 2;
        }
    }
    return kind;
}
