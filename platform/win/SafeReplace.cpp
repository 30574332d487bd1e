// Safe replacement of whole files: write beside, flush, rename over.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"

namespace winfs {
namespace {

// The file a path names, symbolic links followed; the path itself when it
// is no link (or does not exist yet).
std::string resolveLinks(const std::string& native) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
    char buf[PATH_MAX];
    if (::realpath(native.c_str(), buf) != nullptr) return buf;
    // A dangling link: its target, read once.
    ssize_t n = ::readlink(native.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return native;
    std::string target(buf, static_cast<size_t>(n));
    if (target[0] == '/') return target;
    size_t slash = native.rfind('/');
    return slash == std::string::npos ? target : native.substr(0, slash + 1) + target;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Create(std::string_view cp932Target) {
    Discard();
    switched_ = false;
    nativeTarget_ = resolveLinks(NativePath(cp932Target));
    // What a writer of this file killed before its rename left beside it
    // goes with the next save, so that such files never pile up.
    RemoveStaleTemporaries(SystemPath(nativeTarget_));
    struct stat target;
    hasTargetMode_ = ::stat(nativeTarget_.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    if (hasTargetMode_) {
        targetMode_ = static_cast<unsigned>(target.st_mode);
        targetUid_ = static_cast<unsigned>(target.st_uid);
        targetGid_ = static_cast<unsigned>(target.st_gid);
    }
    // Created with the target's bits (the umask may take some away), never
    // wider: a file of secrets stays private while it is written.
    mode_t mode = hasTargetMode_ ? static_cast<mode_t>(targetMode_ & 0666) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The writer's process number in the name tells a later open
        // whether the file was left behind by a process that died
        // (RemoveStaleTemporaries); collisions are retried by O_EXCL.
        // A long name is cut so that the private name fits (PrivateStem).
        std::string candidate = PrivatePathFor(nativeTarget_);
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_ = fd;
            nativeTemp_ = candidate;
            tempPath_ = SystemPath(candidate);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool ReplacementFile::Status(FileStatus& st) const {
    struct stat s;
    if (fd_ < 0 || ::fstat(fd_, &s) != 0) return false;
    st.device = static_cast<unsigned long long>(s.st_dev);
    st.inode = static_cast<unsigned long long>(s.st_ino);
    st.size = static_cast<long long>(s.st_size);
    st.accessedNs = static_cast<long long>(s.st_atim.tv_sec) * 1000000000LL + s.st_atim.tv_nsec;
    st.modifiedNs = static_cast<long long>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
    st.changedNs = static_cast<long long>(s.st_ctim.tv_sec) * 1000000000LL + s.st_ctim.tv_nsec;
    st.mode = static_cast<unsigned>(s.st_mode & 07777);
    st.isFolder = S_ISDIR(s.st_mode);
    st.isRegular = S_ISREG(s.st_mode);
    return true;
}

bool ReplacementFile::Write(std::string_view data) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return WriteAll(fd_, data);
}

bool ReplacementFile::Flush() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = ::fsync(fd_) == 0;
    if (ok && hasTargetMode_) {
        if (::geteuid() == 0) (void)::fchown(fd_, static_cast<uid_t>(targetUid_), static_cast<gid_t>(targetGid_));
        ok = ::fchmod(fd_, static_cast<mode_t>(targetMode_ & 07777)) == 0;
    }
    int e = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        e = errno;
    }
    fd_ = -1;
    errno = e;
    return ok;
}

bool ReplacementFile::SwitchIn() {
    if (nativeTemp_.empty() || switched_) {
        errno = EINVAL;
        return false;
    }
    if (fd_ >= 0 && !Flush()) return false;
    if (::rename(nativeTemp_.c_str(), nativeTarget_.c_str()) != 0) return false;
    switched_ = true;
    return true;
}

bool ReplacementFile::SwitchInAs(std::string_view cp932Path) {
    if (nativeTemp_.empty() || switched_) {
        errno = EINVAL;
        return false;
    }
    if (fd_ >= 0 && !Flush()) return false;
    if (::rename(nativeTemp_.c_str(), NativePath(cp932Path).c_str()) != 0) return false;
    switched_ = true;
    return true;
}

bool ReplacementFile::Commit() {
    if (Flush() && SwitchIn()) return true;
    int e = errno;
    Discard();
    errno = e;
    return false;
}

void ReplacementFile::Discard() {
    int e = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!nativeTemp_.empty() && !switched_) ::unlink(nativeTemp_.c_str());
    nativeTemp_.clear();
    tempPath_.clear();
    errno = e;
}

bool ReplaceFileContents(std::string_view cp932Path, std::string_view data) {
    ReplacementFile file;
    if (!file.Create(cp932Path)) return false;
    if (!file.Write(data)) {
        file.Discard();
        return false;
    }
    return file.Commit();
}

}  // namespace winfs
