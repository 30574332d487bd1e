// "unwinder.exe", the remover: Setup starts it at the end of a wizard with
// the path of a file or folder and "-d" followed by a delay in
// milliseconds. It waits that long (so that Setup has ended and its files
// are free), then deletes the file, or the folder with everything in it.
//
//   unwinder.exe PATH [-dMILLISECONDS] [-rROOT]... [-p] [-s] [-eFOLDER]... [-lLOCK]
//
// A missing delay option, "-d" alone or "-d" with no number means no
// delay; a missing path, or one that does not exist, means nothing to
// remove. A folder is removed only when it is one of the folders handed
// with "-r" (Setup hands its program root and information root) or lies
// inside one of them, compared on their real paths (links resolved);
// without "-r" no folder is removed. The root folder, the home folder and
// any folder holding it are never removed, nor taken as a root. "-p" asks
// for the folder's parent folder too once the folder is gone, when the
// parent is then empty. Then "-s" removes the remover's own file (the last
// product's uninstall is over: nothing needs it any more), and each folder
// handed with "-e" (the folders an install made, deepest first) is removed
// when it is empty then, never through a link. "-l" names the lock
// (NamedMutex) Setup handed on to the remover: it is held to the end and
// let go then, its file removed when nobody else holds it. Symbolic links are removed as links, never
// followed, so nothing outside the tree is touched. Failures inside the
// tree (a file that cannot go) are passed over; the program ends with 0,
// or 2 when it refused the path (with a line on standard error). Setup
// names its files in Shift_JIS: a path with no Shift_JIS form is refused,
// and a root with none counts for nothing.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "NamedMutex.h"
#include "SpecialFolders.h"

namespace {

// "-d" followed by a decimal number of milliseconds; anything else is 0.
long delayOption(const std::string& option) {
    if (option.size() <= 2 || option.compare(0, 2, "-d") != 0) return 0;
    const char* digits = option.c_str() + 2;
    if (*digits < '0' || *digits > '9') return 0;
    errno = 0;
    char* end = nullptr;
    long ms = std::strtol(digits, &end, 10);
    if (*end != '\0') return 0;
    if (errno == ERANGE || ms > INT_MAX) return INT_MAX;
    return ms;
}

void sleepMilliseconds(long ms) {
    struct timespec left;
    left.tv_sec = ms / 1000;
    left.tv_nsec = (ms % 1000) * 1000000L;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The canonical form of a folder (on-disk path; "" when it has none).
std::string canonical(const std::string& path) { return winfs::NativeResolvedPath(path); }

std::string homeFolder() { return winfs::HomeFolder(); }

// Whether an on-disk path has a Shift_JIS form that names it again.
bool hasSystemForm(const std::string& native) { return cp932::toUtf8(cp932::fromUtf8(native)) == native; }

// Whether removing the folder would take the whole system or the user's
// home with it.
bool isProtectedFolder(const std::string& folder) {
    const std::string real = canonical(folder);
    if (real.empty() || real == "/") return true;
    for (const std::string& home : {homeFolder(), canonical(homeFolder())}) {
        if (home.empty()) continue;
        std::string h = home;
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        if (real == h || h.compare(0, real.size() + 1, real + "/") == 0) return true;
    }
    return false;
}

// Whether the folder is one of the roots or lies inside one of them
// (real paths; a root that is protected counts for nothing).
bool isInsideRoots(const std::string& folder, const std::vector<std::string>& roots) {
    const std::string real = canonical(folder);
    if (real.empty()) return false;
    for (const std::string& root : roots) {
        if (root.empty() || root[0] != '/' || !hasSystemForm(root) || isProtectedFolder(root)) continue;
        const std::string r = canonical(root);
        if (r.empty()) continue;
        if (real == r || real.compare(0, r.size() + 1, r + "/") == 0) return true;
    }
    return false;
}

// The remover's own file (on-disk path; "" when unknown).
std::string ownFile() { return winfs::NativeExecutablePath(); }

int removePath(std::string path, long delay, const std::vector<std::string>& roots, bool parentToo);

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "";
    const std::string option = argc > 2 ? argv[2] : "";
    std::vector<std::string> roots, emptied;
    std::string lock;
    bool parentToo = false, self = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.compare(0, 2, "-r") == 0 && a.size() > 2) roots.push_back(a.substr(2));
        else if (a.compare(0, 2, "-e") == 0 && a.size() > 2) emptied.push_back(a.substr(2));
        else if (a.compare(0, 2, "-l") == 0 && a.size() > 2) lock = a.substr(2);
        else if (a == "-p") parentToo = true;
        else if (a == "-s") self = true;
    }
    const int status = removePath(path, delayOption(option), roots, parentToo);
    if (self) {
        // Only the remover as Setup writes it.
        const std::string own = ownFile();
        const std::string name = "/unwinder.exe";
        if (own.size() > name.size() && own.compare(own.size() - name.size(), name.size(), name) == 0)
            winfs::RemoveFile(winfs::SystemPath(own));
    }
    for (std::string folder : emptied) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty() || folder[0] != '/' || !hasSystemForm(folder) || isProtectedFolder(folder)) continue;
        // Only the folder itself, empty, and not as a link.
        winfs::FileStatus st;
        const std::string cp932Folder = cp932::fromUtf8(folder);
        if (winfs::LinkStatusOf(cp932Folder, st) && st.isFolder && !st.isLink) winfs::RemoveFolder(cp932Folder);
    }
    // The lock Setup handed on is let go only now, all removed.
    if (!lock.empty()) winfs::NamedMutex::LetGoInherited(lock);
    return status;
}

namespace {

int removePath(std::string path, long delay, const std::vector<std::string>& roots, bool parentToo) {
    if (delay > 0) sleepMilliseconds(delay);

    // Trailing "/" are taken off, so that "dir/" names the folder (or the
    // link) "dir" and a link is never followed through its name.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return 0;
    if (!hasSystemForm(path)) {
        std::fprintf(stderr, "unwinder: %s is not removed: its name has no Shift_JIS form\n", path.c_str());
        return 2;
    }
    const std::string cp932Path = cp932::fromUtf8(path);
    winfs::FileStatus st;
    if (!winfs::LinkStatusOf(cp932Path, st)) return 0;
    if (!st.isFolder) {
        // A file, or a link (to a folder too): only the name goes.
        winfs::RemoveFile(cp932Path);
        return 0;
    }
    if (isProtectedFolder(path)) {
        std::fprintf(stderr, "unwinder: %s is not removed\n", path.c_str());
        return 2;
    }
    if (!isInsideRoots(path, roots)) {
        std::fprintf(stderr, "unwinder: %s is not removed: it lies outside the folders handed over\n",
                     path.c_str());
        return 2;
    }
    // The parent as it is named, before the folder goes.
    std::string parent;
    if (parentToo) {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) parent = slash == 0 ? "/" : path.substr(0, slash);
    }
    // Links inside are removed as links, never followed.
    winfs::RemoveTree(cp932Path);
    // Only an empty folder can go this way.
    if (!parent.empty() && !isProtectedFolder(parent)) winfs::RemoveFolder(cp932::fromUtf8(parent));
    return 0;
}

}  // namespace
