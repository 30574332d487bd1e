#include "FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileCtrl.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {
constexpr int kLongestPath = 2047;
}

void TFileIO::GetFileList(const AnsiString& pattern, TStrings* names) const {
    names->Clear();
    TSearchRec sr;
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
            if ((sr.Attr & faDirectory) && sr.Name != "." && sr.Name != "..")
                names->Add(fullPath ? folder + "/" + sr.Name : sr.Name);
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
}

bool TFileIO::FileExists(const AnsiString& path) const {
    TSearchRec sr;
    if (FindFirst(path, faAnyFile, sr) != 0) return false;
    bool file = !(sr.Attr & faDirectory);
    FindClose(sr);
    return file;
}

bool TFileIO::FileExistsEx(const AnsiString& path) const {
    if (FileExists(path)) return true;
    int fd = winfs::Open(path.std(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        AnsiString text = "TFileIO::FileExistsEx ファイルの作成に失敗:" + path;
        Application->MessageBox(text.c_str(), "", MB_ICONINFORMATION);
    } else {
        ::close(fd);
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
    for (int i = 0; i < names.Count; ++i) ::DeleteFile(dir + names.Strings[i]);
}

int TFileIO::GetFileSize(const AnsiString& path) const {
    if (path.IsEmpty() || path.Length() > kLongestPath) return 0;
    struct stat st;
    if (!winfs::Stat(path.std(), st) || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int>(st.st_size);
}

int TFileIO::GetFileType(const AnsiString& path) const {
    int fd = winfs::Open(path.std(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int kind = 1;
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char c = buf[i];
            if (c == 0) {
                ::close(fd);
                return 0;
            }
            if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) kind = 2;
        }
    }
    ::close(fd);
    return kind;
}
