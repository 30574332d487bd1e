// "unwinder.exe", the remover: Setup starts it at the end of a wizard with
// the path of a file or folder and "-d" followed by a delay in
// milliseconds. It waits that long (so that Setup has ended and its files
// are free), then deletes the file, or the folder with everything in it.
//
//   unwinder.exe PATH [-dMILLISECONDS] [-rROOT]... [-p]
//
// A missing delay option, "-d" alone or "-d" with no number means no
// delay; a missing path, or one that does not exist, means nothing to
// remove. A folder is removed only when it is one of the folders handed
// with "-r" (Setup hands its program root and information root) or lies
// inside one of them, compared on their real paths (links resolved);
// without "-r" no folder is removed. The root folder, the home folder and
// any folder holding it are never removed, nor taken as a root. "-p" asks
// for the folder's parent folder too once the folder is gone, when the
// parent is then empty. Symbolic links are removed as links, never
// followed, so nothing outside the tree is touched. Failures inside the
// tree (a file that cannot go) are passed over; the program ends with 0,
// or 2 when it refused the path (with a line on standard error).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The canonical form of a folder ("" when it has none).
std::string canonical(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string r(real);
    std::free(real);
    return r;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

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
        if (root.empty() || root[0] != '/' || isProtectedFolder(root)) continue;
        const std::string r = canonical(root);
        if (r.empty()) continue;
        if (real == r || real.compare(0, r.size() + 1, r + "/") == 0) return true;
    }
    return false;
}

// Removes everything inside the open folder: sub-folders are opened
// without following links and emptied first; links and files are unlinked.
void removeContents(int folderFd) {
    std::vector<std::string> names;
    int listFd = ::dup(folderFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            int sub = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeContents(sub);
                ::close(sub);
            }
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "";
    const std::string option = argc > 2 ? argv[2] : "";
    std::vector<std::string> roots;
    bool parentToo = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.compare(0, 2, "-r") == 0 && a.size() > 2) roots.push_back(a.substr(2));
        else if (a == "-p") parentToo = true;
    }
    const long delay = delayOption(option);
    if (delay > 0) sleepMilliseconds(delay);

    // Trailing "/" are taken off, so that "dir/" names the folder (or the
    // link) "dir" and a link is never followed through its name.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return 0;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) {
        // A file, or a link (to a folder too): only the name goes.
        ::unlink(path.c_str());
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
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    removeContents(fd);
    ::close(fd);
    ::rmdir(path.c_str());
    // Only an empty folder can go this way.
    if (!parent.empty() && !isProtectedFolder(parent)) ::rmdir(parent.c_str());
    return 0;
}
