#include "NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace winfs {

namespace {

// A folder fit for private files: a real folder (no link), the user's own,
// closed to group and others. Made when missing.
bool privateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (xdg && *xdg == '/') folder = std::string(xdg) + "/corvane";
    else folder = "/tmp/corvane-" + std::to_string(static_cast<unsigned long>(::geteuid()));
    return privateFolder(folder) ? folder : std::string();
}

NamedMutex::NamedMutex(const std::string& name) {
    // The owner removes the lock file (and the folder, when that leaves
    // it empty) as it lets go: a file opened just before that is no
    // longer the lock of the name, and a folder may be gone between its
    // making and the open. Each is tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        folder_ = RuntimeFolder();
        if (folder_.empty()) {
            error_ = std::string("no private runtime folder: ") + std::strerror(errno);
            return;
        }
        path_ = folder_ + "/" + name + ".lock";
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            error_ = path_ + ": " + std::strerror(errno);
            return;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) existed_ = true;
            else error_ = path_ + ": " + std::strerror(err);
            return;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
    error_ = path_ + ": the lock file was replaced again and again";
}

bool NamedMutex::HandOn(bool on) {
    if (fd_ < 0 || ::fcntl(fd_, F_SETFD, on ? 0 : FD_CLOEXEC) != 0) return false;
    if (on) handedOn_ = true;
    return true;
}

void NamedMutex::LetGoInherited(const std::string& name) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return;
    struct stat named {};
    if (::stat((folder + "/" + name + ".lock").c_str(), &named) != 0) return;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    std::vector<int> held;
    while (const dirent* e = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        struct stat st {};
        if (end == e->d_name || *end != '\0' || fd < 3 || fd == ::dirfd(fds)) continue;
        if (::fstat(static_cast<int>(fd), &st) == 0 && st.st_ino == named.st_ino && st.st_dev == named.st_dev)
            held.push_back(static_cast<int>(fd));
    }
    ::closedir(fds);
    for (int fd : held) ::close(fd);
    // Taken and let go at once: the file goes, unless another holds it.
    NamedMutex again(name);
}

NamedMutex::~NamedMutex() {
    if (fd_ < 0) return;
    if (handedOn_) {
        // A program started meanwhile may hold it still: its file stays.
        ::close(fd_);
        return;
    }
    // Removed while still held: nothing of the lock is left behind.
    ::unlink(path_.c_str());
    ::close(fd_);
    ::rmdir(folder_.c_str());
}

}  // namespace winfs
