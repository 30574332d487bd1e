/*
 * Implements the descriptor-backed file types. File owns one descriptor opened on a path converted
 * by NativePath, and hands reads, writes, status, truncation, syncing, timestamps and record locks
 * to it; whole and positioned transfers go through the FileDescriptors.h helpers. RangeLock and
 * FolderLock tie a lock's lifetime to an object's scope. ExclusiveFileLock holds a whole-file
 * write lock on a lock file it checks is still named by its path. The rest builds private
 * temporary names from the target's name, the process number and random characters, and removes
 * those that ended processes left behind.
 */
#include "FileHandle.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"

namespace winfs {

namespace {

// Nanoseconds since the epoch; a signed 64-bit count covers about 292 years either side.
long long ns(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + static_cast<long long>(t.tv_nsec);
}

void fill(const struct stat& s, FileStatus& st) {
    st.device = static_cast<unsigned long long>(s.st_dev);
    st.inode = static_cast<unsigned long long>(s.st_ino);
    st.size = static_cast<long long>(s.st_size);
    st.accessedNs = ns(s.st_atim);
    st.modifiedNs = ns(s.st_mtim);
    st.changedNs = ns(s.st_ctim);
    // Keeps only the permission, setuid, setgid and sticky bits; the file type is reported through
    // the three flags below.
    st.mode = static_cast<unsigned>(s.st_mode & 07777);
    st.isFolder = S_ISDIR(s.st_mode);
    st.isRegular = S_ISREG(s.st_mode);
    st.isLink = S_ISLNK(s.st_mode);
}

// Division truncates toward zero, so -1 ns first gives sec 0 and nsec -1, which becomes sec -1 and
// nsec 999999999, the non-negative form futimens requires.
struct timespec timeOf(long long t) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(t / 1000000000LL);
    ts.tv_nsec = static_cast<long>(t % 1000000000LL);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000L;
        ts.tv_sec -= 1;
    }
    return ts;
}

int flagsOf(File::Mode mode) {
    switch (mode) {
    case File::ReadOnly: return O_RDONLY;
    case File::ReadWrite: return O_RDWR;
    case File::ReadWriteCreate: return O_RDWR | O_CREAT;
    case File::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case File::AppendCreate: return O_WRONLY | O_CREAT | O_APPEND;
    case File::Append: return O_WRONLY | O_APPEND;
    }
    // Reached only by a value outside the enum, which opens read-only.
    return O_RDONLY;
}

// F_SETLKW waits until the range is granted, and an interrupting signal restarts the wait. A
// length of 0 would mean to the end of the file and any growth. These locks belong to the process,
// so closing any other descriptor of the same file in this process releases them.
bool lockCall(int fd, short type, long long at, long long len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(at);
    fl.l_len = static_cast<off_t>(len);
    while (::fcntl(fd, F_SETLKW, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool NativeStatusOf(const std::string& nativePath, FileStatus& st) {
    struct stat s;
    if (::stat(nativePath.c_str(), &s) != 0) return false;
    fill(s, st);
    return true;
}

// StatusOf follows links; LinkStatusOf reports on the link itself.
bool StatusOf(std::string_view cp932Path, FileStatus& st) { return NativeStatusOf(NativePath(cp932Path), st); }

bool LinkStatusOf(std::string_view cp932Path, FileStatus& st) {
    struct stat s;
    if (::lstat(NativePath(cp932Path).c_str(), &s) != 0) return false;
    fill(s, st);
    return true;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

// The moved-from File is left at -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_), writable_(other.writable_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without the self check, Close would drop the very descriptor about to be kept.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        writable_ = other.writable_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::Open(std::string_view cp932Path, Mode mode, unsigned perm) {
    return OpenNative(NativePath(cp932Path), mode, perm);
}

bool File::OpenNative(const std::string& nativePath, Mode mode, unsigned perm) {
    // A descriptor already held is closed first, even when the open below then fails.
    Close();
    int flags = flagsOf(mode);
    // perm is used only when the mode creates the file, and the process umask still narrows it.
    int fd = ::open(nativePath.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(perm));
    if (fd < 0) return false;
    fd_ = fd;
    // Derived from the access mode, so Append and AppendCreate, which are write-only, count as
    // writable.
    writable_ = (flags & O_ACCMODE) != O_RDONLY;
    return true;
}

bool File::Close() {
    if (fd_ < 0) return true;
    // fd_ is cleared before closing, so the File is closed afterwards even when close reports an
    // error.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool File::Status(FileStatus& st) const {
    struct stat s;
    // A closed File sets errno to EBADF itself instead of passing -1 to the system; Truncate, Sync
    // and SetModifiedNs just return false.
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (::fstat(fd_, &s) != 0) return false;
    fill(s, st);
    return true;
}

// -1 means Status failed, with its errno; an empty file gives 0.
long long File::Size() const {
    FileStatus st;
    return Status(st) ? st.size : -1;
}

bool File::ReadAt(char* buf, size_t len, long long at) const {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return winfs::ReadAt(fd_, buf, len, static_cast<off_t>(at));
}

bool File::WriteAt(const char* buf, size_t len, long long at, size_t* done) {
    if (fd_ < 0) {
        if (done) *done = 0;
        errno = EBADF;
        return false;
    }
    return winfs::WriteAt(fd_, buf, len, static_cast<off_t>(at), done);
}

long long File::Read(char* buf, size_t len) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        // A short read, or 0 at the end of the file, is returned as it is; only EINTR is retried.
        ssize_t n = ::read(fd_, buf, len);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool File::ReadToEnd(std::string& out) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return winfs::ReadToEnd(fd_, out);
}

bool File::Write(std::string_view data) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return WriteAll(fd_, data);
}

bool File::Truncate(long long size) { return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool File::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool File::SetModifiedNs(long long t) {
    if (fd_ < 0) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(t / 1000000000LL);
    times[1].tv_nsec = static_cast<long>(t % 1000000000LL);
    return ::futimens(fd_, times) == 0;
}

bool File::SetTimesNs(long long accessedNs, long long modifiedNs) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const struct timespec times[2] = {timeOf(accessedNs), timeOf(modifiedNs)};
    return ::futimens(fd_, times) == 0;
}

bool File::Lock(long long at, long long len, bool exclusive) const {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return lockCall(fd_, exclusive ? F_WRLCK : F_RDLCK, at, len);
}

void File::Unlock(long long at, long long len) const {
    if (fd_ >= 0) {
        // errno is saved and restored, so an unlock during cleanup keeps the error that led there;
        // the unlock's own result is ignored.
        int e = errno;
        lockCall(fd_, F_UNLCK, at, len);
        errno = e;
    }
}

RangeLock::RangeLock(const File& file, long long at, long long len, bool exclusive) {
    // An empty range would lock to the end of the file and beyond.
    if (len <= 0) return;
    // file_ stays null when locking fails, so the destructor unlocks only a range that was really
    // locked.
    if (file.Lock(at, len, exclusive)) {
        file_ = &file;
        at_ = at;
        len_ = len;
    }
}

RangeLock::~RangeLock() {
    if (file_) file_->Unlock(at_, len_);
}

FolderLock::FolderLock(std::string_view cp932Folder) {
    std::string native = NativePath(cp932Folder);
    // An empty native path means the current folder.
    if (native.empty()) native = ".";
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // flock locks the open file, not the process, and the close in the destructor releases it. The
    // wait blocks and is retried after EINTR; any other error leaves fd_ at -1 with no lock held.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}

namespace {
// 0 lets Take try real locks; any other value is the errno Take reports with NoLocks.
int locksRefused = 0;
}  // namespace

void SetFileLocksRefused(int error) { locksRefused = error; }

// Each attempt opens or creates the file without following a final symlink and tries a
// non-blocking write lock over the whole file. It then checks that the path still names the same
// file by device and inode. On a mismatch it closes and tries again, giving up with EAGAIN after
// 100 attempts.
ExclusiveFileLock::Result ExclusiveFileLock::Take(std::string_view cp932Path) {
    Release();
    error_ = 0;
    const std::string native = NativePath(cp932Path);
    // A holder that removes the file as it lets go leaves the file opened
    // here no longer named by the path: tried again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            error_ = errno;
            return Failed;
        }
        if (locksRefused != 0) {
            ::close(fd);
            error_ = locksRefused;
            return NoLocks;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;  // the whole file, however long
        int rc;
        // Does not wait: a lock held elsewhere fails at once with EACCES or EAGAIN, which is
        // reported as InUse. This lock belongs to this descriptor, so closing other descriptors of
        // the file does not drop it; the fallback below takes a per-process lock instead.
        while ((rc = ::fcntl(fd, F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
        }
        // A kernel without open file description locks (before 3.15).
        if (rc != 0 && errno == EINVAL) {
            while ((rc = ::fcntl(fd, F_SETLK, &fl)) != 0 && errno == EINTR) {
            }
        }
        if (rc != 0) {
            error_ = errno;
            ::close(fd);
            if (error_ == EACCES || error_ == EAGAIN) return InUse;
            if (error_ == ENOLCK || error_ == EOPNOTSUPP) return NoLocks;
            return Failed;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(native.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            // held_ records the locked file's identity and times as they were when it was taken.
            fd_ = fd;
            fill(held, held_);
            return Taken;
        }
        ::close(fd);
    }
    error_ = EAGAIN;
    return Failed;
}

void ExclusiveFileLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with it
    fd_ = -1;
    // Clears held_, so a released lock reports no file.
    held_ = FileStatus();
}

bool Link(std::string_view fromPath, std::string_view toPath) {
    std::string from = NativePath(fromPath);
    std::string to = NativePath(toPath);
    // AT_SYMLINK_FOLLOW links to the file that a symlink at fromPath points to, not to the
    // symlink.
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool SyncFolder(std::string_view cp932Folder) {
    std::string native = NativePath(cp932Folder);
    if (native.empty()) native = ".";
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // fsync on the folder itself makes entries created, renamed or linked in it durable.
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

long CurrentProcessId() { return static_cast<long>(::getpid()); }

// Process 4242 gives ".tmp4242-" followed by six characters.
std::string PrivateSuffix() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded per call from the system's entropy: a forked child must not
    // repeat its parent's names.
    std::random_device rd;
    std::string s = ".tmp" + std::to_string(CurrentProcessId()) + "-";
    // sizeof chars - 1 leaves out the terminating NUL, so each character is one of 62 letters and
    // digits.
    for (int i = 0; i < 6; ++i) s += chars[rd() % (sizeof chars - 1)];
    return s;
}

namespace {

// ".tmp", the longest process number, "-" and six characters.
constexpr size_t kLongestSuffix = 4 + 10 + 1 + 6;
// The longest name in a folder (Linux file systems).
constexpr size_t kNameMax = 255;

}  // namespace

// Makes sure the name plus the longest suffix fits in 255 bytes. A 300-byte name is cut to 234
// bytes, then moved back past any UTF-8 continuation bytes so it ends before a whole character.
std::string PrivateStem(std::string_view nativeName) {
    if (nativeName.size() + kLongestSuffix <= kNameMax) return std::string(nativeName);
    size_t cut = kNameMax - kLongestSuffix;
    // Never inside a UTF-8 sequence: back to the first byte of its character.
    while (cut > 0 && (static_cast<unsigned char>(nativeName[cut]) & 0xC0) == 0x80) --cut;
    return std::string(nativeName.substr(0, cut));
}

// The folder part and its slash stay as they are; only the last component is shortened.
std::string PrivatePathFor(std::string_view nativeTarget) {
    const size_t slash = nativeTarget.rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(nativeTarget.substr(0, start)) + PrivateStem(nativeTarget.substr(start)) +
           PrivateSuffix();
}

namespace {

// The process number in a private file's name part after the target's
// name (".tmp" + digits + "-" + six characters); 0 when it is no such name.
long privateFileOwner(std::string_view rest) {
    // ".tmp4242-aB3xYz" gives 4242. ".tmp4242-abc" has only three characters after "-" and gives
    // 0. At most 10 digits are read, so an eleventh digit sits where "-" must be and gives 0.
    if (rest.substr(0, 4) != ".tmp") return 0;
    rest.remove_prefix(4);
    long pid = 0;
    size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 10) pid = pid * 10 + (rest[i++] - '0');
    if (i == 0 || i >= rest.size() || rest[i] != '-' || rest.size() - i - 1 != 6) return 0;
    for (char c : rest.substr(i + 1))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    return pid;
}

bool processGone(long pid) {
    // Our own process and numbers of 0 or below count as running, so their files are never
    // removed.
    if (pid <= 0) return false;
    if (pid == CurrentProcessId()) return false;
    // EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// Removes regular files in the target's folder whose names are the target's name, or its cut stem,
// followed by a private suffix from a process that no longer runs. Returns how many were removed,
// and leaves errno as it was on entry.
int RemoveStaleTemporaries(std::string_view cp932Target) {
    std::string target(cp932Target);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return 0;
    // A long name's private files begin with its cut form.
    const std::string native = NativePath(name);
    const std::string stem = PrivateStem(native);
    // SystemPath turns the cut native stem back into the form the listed names are compared in.
    if (stem.size() < native.size()) name = SystemPath(stem);
    int e = errno;
    std::vector<std::string> names;
    int removed = 0;
    // A target with no folder part lists the current folder; if the listing fails, nothing is
    // removed.
    if (ListFolder(folder.empty() ? std::string_view(".") : std::string_view(folder), names)) {
        for (const std::string& n : names) {
            // The name must be strictly longer than the target's, so the target itself never
            // matches.
            if (n.size() <= name.size() || n.compare(0, name.size(), name) != 0) continue;
            long pid = privateFileOwner(std::string_view(n).substr(name.size()));
            if (pid == 0 || !processGone(pid)) continue;
            std::string path = folder + n;
            struct stat st;
            // Only plain files: a folder or link of that name is not ours.
            if (::lstat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && RemoveFile(path)) ++removed;
        }
    }
    errno = e;
    return removed;
}

}  // namespace winfs
