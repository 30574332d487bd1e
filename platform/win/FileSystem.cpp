#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Cp932.h"

namespace winfs {

std::string NativePath(std::string_view cp932Path) { return cp932::toUtf8(cp932Path); }

std::string SystemPath(std::string_view nativePath) { return cp932::fromUtf8(nativePath); }

bool ReadWholeFile(std::string_view cp932Path, std::string& out) {
    out.clear();
    int fd = ::open(NativePath(cp932Path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteWholeFile(std::string_view cp932Path, std::string_view data) {
    int fd = ::open(NativePath(cp932Path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

}  // namespace winfs
