#include "NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

NamedMutex::~NamedMutex() {
    if (fd_ < 0) return;
    // Removed while still held: nothing of the lock is left behind.
    ::unlink(path_.c_str());
    ::close(fd_);
    ::rmdir(folder_.c_str());
}

}  // namespace winfs
