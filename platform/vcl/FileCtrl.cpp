/*
 * Windows-style file search and file helpers on a POSIX file system, through winfs. FindFirst
 * splits the path at the last '/'. It then either describes the one named entry or lists the
 * folder and keeps the names that match the wildcard pattern, drops entries with attributes the
 * caller did not ask for, sorts them and stores them in a TSearchState on the record. FindNext
 * copies out the following entry, and FindClose drops the state. Failures come back as Windows
 * error numbers, and times convert between Unix seconds and packed local date-time integers
 * counted from 1980 in two-second steps.
 */
#include "FileCtrl.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "SysUtils.h"
#include "WinDefs.h"

// One search's snapshot: all matching entries taken at FindFirst, with next indexing the entry
// FindNext hands out.
struct TSearchState {
    std::vector<TSearchRec> entries;
    size_t next = 0;
};

namespace {

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorNoMoreFiles = 18;

// Only ASCII a to z fold, so bytes above 127, double-byte characters included, compare exactly.
char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The byte length of the character at i (a Shift_JIS lead byte takes two).
size_t charLength(const std::string& s, size_t i) {
    // A lead byte in the last position counts as one byte, so matching never reads past the end.
    return (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// Characters of different byte lengths never match; two-byte characters compare byte for byte.
bool sameChar(const std::string& a, size_t i, size_t la, const std::string& b, size_t j, size_t lb) {
    if (la != lb) return false;
    if (la == 1) return foldCase(a[i]) == foldCase(b[j]);
    return a.compare(i, la, b, j, lb) == 0;
}

// Wildcard match of a whole name: "*" any run of characters, "?" one
// character; ASCII letter case ignored.
bool matchFrom(const std::string& pat, size_t p, const std::string& name, size_t n) {
    while (p < pat.size()) {
        // A run of stars collapses; a trailing star matches the rest. Otherwise each split point
        // is tried, stepping by whole characters; e.g. "*.txt" against "a.txt" fails at k 0 and
        // matches at k 1.
        if (pat[p] == '*') {
            while (p < pat.size() && pat[p] == '*') ++p;
            if (p == pat.size()) return true;
            for (size_t k = n; k <= name.size(); k += (k < name.size() ? charLength(name, k) : 1)) {
                if (matchFrom(pat, p, name, k)) return true;
            }
            return false;
        }
        // The name ran out while the pattern still needs a character.
        if (n >= name.size()) return false;
        size_t ln = charLength(name, n);
        // '?' takes one whole name character, one or two bytes.
        if (pat[p] == '?') {
            ++p;
        } else {
            size_t lp = charLength(pat, p);
            if (!sameChar(pat, p, lp, name, n, ln)) return false;
            p += lp;
        }
        n += ln;
    }
    return n == name.size();
}

bool matchName(const std::string& pattern, const std::string& name) {
    if (matchFrom(pattern, 0, name, 0)) return true;
    // "name.*" also matches "name" (an empty extension), and so "*.*"
    // matches every name.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return matchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
    return false;
}

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Name order of the listing: letter case ignored, then bytes.
bool nameBefore(const TSearchRec& a, const TSearchRec& b) {
    const std::string& x = a.Name.std();
    const std::string& y = b.Name.std();
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char cx = static_cast<unsigned char>(foldCase(x[i]));
        unsigned char cy = static_cast<unsigned char>(foldCase(y[i]));
        if (cx != cy) return cx < cy;
    }
    // Names equal apart from case sort shorter first, then by raw bytes, so "ABC" comes before
    // "abc".
    if (x.size() != y.size()) return x.size() < y.size();
    return x < y;
}

// The entry for path; false when nothing is there.
bool describe(const std::string& path, const std::string& name, TSearchRec& rec) {
    struct stat lst;
    // LStat comes first so a link itself is seen; the target's data is used for a link, or the
    // link's own when the target is missing.
    if (!winfs::LStat(path, lst)) return false;
    struct stat st;
    bool link = S_ISLNK(lst.st_mode);
    if (!link || !winfs::Stat(path, st)) st = lst;
    rec.Name = AnsiString(name);
    rec.Attr = 0;
    if (S_ISDIR(st.st_mode)) rec.Attr |= faDirectory;
    else if (!(st.st_mode & S_IWUSR)) rec.Attr |= faReadOnly;
    if (link) rec.Attr |= faSymLink;
    // Size goes through a 32-bit unsigned cast; directories report 0.
    rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int>(static_cast<unsigned int>(st.st_size));
    rec.Time = UnixToFileDate(static_cast<long long>(st.st_mtime));
    return true;
}

void takeNext(TSearchRec& f) {
    // The caller makes sure next is in range: FindFirst only calls this with entries present, and
    // FindNext checks first.
    TSearchState& state = *f.FindHandle;
    const TSearchRec& e = state.entries[state.next++];
    f.Time = e.Time;
    f.Size = e.Size;
    f.Attr = e.Attr;
    f.Name = e.Name;
}

}  // namespace

int FindFirst(const AnsiString& path, int attr, TSearchRec& f) {
    f.FindHandle.reset();
    // Hidden, system and directory entries are left out unless attr asks for them; e.g. attr 0
    // excludes all three, and other bits never exclude.
    f.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    const std::string& full = path.std();
    size_t slash = full.rfind('/');
    // folder keeps its trailing '/', so folder + name joins directly; with no slash the current
    // folder is listed.
    std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);

    auto state = std::make_shared<TSearchState>();
    // A path ending in '/' leaves an empty pattern and reports file not found.
    if (pattern.empty()) return kErrorFileNotFound;
    if (!hasWildcard(pattern)) {
        TSearchRec rec;
        if (!describe(full, pattern, rec)) {
            struct stat st;
            // Tells a missing file (2) from a missing folder (3).
            bool folderThere = folder.empty() || (winfs::Stat(folder, st) && S_ISDIR(st.st_mode));
            return folderThere ? kErrorFileNotFound : kErrorPathNotFound;
        }
        // An exact name excluded by its attributes leaves no entries and so reports file not
        // found.
        if (!(rec.Attr & f.ExcludeAttr)) state->entries.push_back(rec);
    } else {
        std::vector<std::string> names;
        if (!winfs::ListFolder(folder.empty() ? std::string(".") : folder, names)) return kErrorPathNotFound;
        for (const std::string& name : names) {
            if (!matchName(pattern, name)) continue;
            TSearchRec rec;
            // Entries that vanish between listing and describe are skipped.
            if (!describe(folder + name, name, rec)) continue;
            if (rec.Attr & f.ExcludeAttr) continue;
            state->entries.push_back(rec);
        }
        std::sort(state->entries.begin(), state->entries.end(), nameBefore);
    }
    if (state->entries.empty()) return kErrorFileNotFound;
    // The handle is set only on success, so FindNext after a failed FindFirst reports no more
    // files.
    f.FindHandle = state;
    takeNext(f);
    return 0;
}

int FindNext(TSearchRec& f) {
    if (!f.FindHandle || f.FindHandle->next >= f.FindHandle->entries.size()) return kErrorNoMoreFiles;
    takeNext(f);
    return 0;
}

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }

bool DeleteFile(const AnsiString& fileName) {
    struct stat st;
    // LStat does not follow links, so a link, even one to a folder, is removed itself.
    if (fileName.IsEmpty() || !winfs::LStat(fileName.std(), st)) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A regular file without the owner write bit is refused with EACCES, though POSIX would remove
    // it given write access to the folder.
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    return winfs::RemoveFile(fileName.std());
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
    if (oldName.IsEmpty() || newName.IsEmpty()) return false;
    return winfs::Rename(oldName.std(), newName.std(), false);
}

bool CreateDir(const AnsiString& dir) { return !dir.IsEmpty() && winfs::MakeFolder(dir.std()); }

bool RemoveDir(const AnsiString& dir) { return !dir.IsEmpty() && winfs::RemoveFolder(dir.std()); }

bool ForceDirectories(const AnsiString& dir) {
    // Parents are made first by recursion; e.g. "/a/b/c" with only "/a" there creates "/a/b", then
    // "/a/b/c".
    AnsiString d = ExcludeTrailingPathDelimiter(dir);
    if (d.IsEmpty()) return false;
    if (d == "/" || DirectoryExists(d)) return true;
    AnsiString parent = ExtractFileDir(d);
    if (!parent.IsEmpty() && parent != d && !ForceDirectories(parent)) return false;
    // A folder that appeared between the check and the creation still counts as success.
    return CreateDir(d) || DirectoryExists(d);
}

int FileGetAttr(const AnsiString& fileName) {
    TSearchRec rec;
    if (fileName.IsEmpty()) return -1;
    std::string path = fileName.std();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!describe(path, path, rec)) return -1;
    return rec.Attr;
}

int FileAge(const AnsiString& fileName) {
    struct stat st;
    // Follows links; a directory reports -1, as does a missing file.
    if (fileName.IsEmpty() || !winfs::Stat(fileName.std(), st) || S_ISDIR(st.st_mode)) return -1;
    return UnixToFileDate(static_cast<long long>(st.st_mtime));
}

int FileSetDate(const AnsiString& fileName, int age) {
    if (winfs::SetModificationTime(fileName.std(), static_cast<std::time_t>(FileDateToUnix(age)))) return 0;
    // A failure that left errno at 0 reports file not found.
    return errno ? errno : kErrorFileNotFound;
}

int UnixToFileDate(long long seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    struct tm tm;
    if (!::localtime_r(&t, &tm)) return 0;
    int year = tm.tm_year + 1900;
    // Years after 2107 clamp because the year field has 7 bits: 2107 - 1980 = 127.
    if (year < 1980) return (1 << 21) | (1 << 16);  // the earliest packed date: 1980/01/01
    if (year > 2107) year = 2107;
    unsigned int date = (static_cast<unsigned int>(year - 1980) << 9) | (static_cast<unsigned int>(tm.tm_mon + 1) << 5) |
                        static_cast<unsigned int>(tm.tm_mday);
    unsigned int time = (static_cast<unsigned int>(tm.tm_hour) << 11) | (static_cast<unsigned int>(tm.tm_min) << 5) |
                        static_cast<unsigned int>(tm.tm_sec / 2);
    return static_cast<int>((date << 16) | time);
}

long long FileDateToUnix(int fileDate) {
    unsigned int v = static_cast<unsigned int>(fileDate);
    struct tm tm = {};
    // Bits 25 up hold years since 1980; tm_year counts from 1900, hence + 80.
    tm.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((v >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((v >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((v >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(v & 0x1F) * 2;
    // -1 lets mktime decide daylight saving, so a value made by UnixToFileDate converts back to
    // the same local time.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}
