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
    folder_ = RuntimeFolder();
    if (folder_.empty()) {
        error_ = std::string("no private runtime folder: ") + std::strerror(errno);
        return;
    }
    const std::string path = folder_ + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        fd_ = fd;
        return;
    }
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) existed_ = true;
    else error_ = path + ": " + std::strerror(err);
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace winfs
