/*
 * Carries out the path and descriptor calls of the foundation library on a POSIX system. Each path
 * is turned from Shift_JIS into its on-disk UTF-8 name through NativePath just before the system
 * call, and names coming back from the system (folder entries, resolved paths, new private
 * folders) go through SystemPath. The descriptor helpers retry on EINTR and turn a transfer of
 * zero bytes into an error rather than looping. WriteAll and WriteAt first consult a process-wide
 * test hook that can fail a write before any byte goes out. The whole-file, copy and tree-removal
 * calls are built on these helpers, and CopyFile without failIfExists replaces through
 * ReplacementFile.
 */
#include "FileSystem.h"
#include "FileDescriptors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cp932.h"

namespace winfs {

std::string NativePath(std::string_view cp932Path) { return cp932::toUtf8(cp932Path); }

std::string SystemPath(std::string_view nativePath) { return cp932::fromUtf8(nativePath); }

bool ReadToEnd(int fd, std::string& out) {
    // The buffer is sized to what the file holds past the current offset
    // and read into directly; a file that grows meanwhile is read on in
    // doubling steps until its end.
    size_t have = out.size();
    // The fallback size when the descriptor is not a regular file, fstat fails, or the offset lies
    // past the end. Example: a 1000-byte file at offset 200 gives want 801; the first read returns
    // 800, and the next asks for 1 byte, gets 0 and trims to 800.
    size_t want = 65536;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        // One byte more than the file holds, so that its end is seen by
        // the first short read.
        if (at >= 0 && st.st_size >= at) want = static_cast<size_t>(st.st_size - at) + 1;
    }
    out.resize(have + want);
    for (;;) {
        // Growth happens only when the buffer is full, so out.size() - have is 0 here and the step
        // is max(65536, size/2). A full 801-byte buffer grows by 65536; a full 200000-byte one
        // grows by 100000.
        if (have == out.size()) out.resize(out.size() + std::max<size_t>(out.size() - have + 65536, out.size() / 2));
        ssize_t n = ::read(fd, &out[have], out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Keeps the bytes already read, together with what out held before, so the caller sees
            // partial data alongside false.
            out.resize(have);
            return false;
        }
        if (n == 0) {
            out.resize(have);
            return true;
        }
        have += static_cast<size_t>(n);
    }
}

namespace {
// Shared by every thread: SetWriteFault stores it and Faulted loads it relaxed. Null means no
// fault.
std::atomic<WriteFault> writeFault{nullptr};
// The fault set for the tests: true (errno set) when it fails this write.
bool Faulted(int fd, off_t at, size_t len) {
    const WriteFault fault = writeFault.load(std::memory_order_relaxed);
    if (!fault) return false;
    // The hook gets the descriptor, the offset (-1 from WriteAll, which writes at the current
    // offset) and the length, and returns an errno value, with 0 letting the write go ahead.
    const int error = fault(fd, at, len);
    if (error == 0) return false;
    errno = error;
    return true;
}
}  // namespace

void SetWriteFault(WriteFault fault) { writeFault.store(fault); }

bool WriteAll(int fd, std::string_view data) {
    // Checked once before anything is written, so a faulted call leaves the file untouched.
    if (Faulted(fd, -1, data.size())) return false;
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that accepts nothing would otherwise loop forever; it is reported as a full
        // disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAt(int fd, char* buf, size_t len, off_t at) {
    while (len > 0) {
        ssize_t n = ::pread(fd, buf, len, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // pread returns 0 at the end of the file, so a file shorter than at + len fails with EIO;
        // buf may already hold the first bytes.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        buf += n;
        len -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

bool WriteAt(int fd, const char* buf, size_t len, off_t at, size_t* done) {
    if (Faulted(fd, at, len)) {
        // A faulted write reports that nothing was written.
        if (done) *done = 0;
        return false;
    }
    size_t total = 0;
    bool ok = true;
    while (total < len) {
        ssize_t n = ::pwrite(fd, buf + total, len - total, at + static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) {
            errno = ENOSPC;
            ok = false;
            break;
        }
        total += static_cast<size_t>(n);
    }
    // Set on success and on failure alike. Example: 4096 of 8192 bytes written, then ENOSPC, gives
    // *done 4096 and false.
    if (done) *done = total;
    return ok;
}

bool ReadWholeFile(std::string_view cp932Path, std::string& out) {
    out.clear();
    int fd = ::open(NativePath(cp932Path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ReadToEnd(fd, out);
    ::close(fd);
    return ok;
}

namespace {

// Opens the file with the extra flags and writes the bytes; the error of
// a failed write survives the close.
bool writeFile(std::string_view cp932Path, int flags, std::string_view data) {
    // The mode 0644 (less the umask) applies only when the file is created; the caller's flag
    // chooses between truncating and appending.
    int fd = ::open(NativePath(cp932Path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data);
    int saved = errno;
    // Errors of delayed writes can surface only at close, so a failed close turns success into
    // failure and keeps its own errno. Otherwise the write's errno is restored after close.
    if (::close(fd) != 0) ok = false;
    else errno = saved;
    return ok;
}

// The native path without its trailing "/" (the root stays "/").
std::string nativeWithoutTrailingSlash(std::string_view cp932Path) {
    std::string native = NativePath(cp932Path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

}  // namespace

bool WriteWholeFile(std::string_view cp932Path, std::string_view data) {
    return writeFile(cp932Path, O_TRUNC, data);
}

bool AppendToFile(std::string_view cp932Path, std::string_view data) {
    return writeFile(cp932Path, O_APPEND, data);
}

int Open(std::string_view cp932Path, int flags, int mode) {
    // O_CLOEXEC is always added; mode matters only when the flags create a file.
    return ::open(NativePath(cp932Path).c_str(), flags | O_CLOEXEC, mode);
}

FILE* FOpen(std::string_view cp932Path, const char* mode) {
    // "e": close-on-exec, so no child program inherits the stream.
    std::string m = mode ? mode : "r";
    // For example, "rb" becomes "rbe". A null mode opens for reading.
    m += 'e';
    return std::fopen(NativePath(cp932Path).c_str(), m.c_str());
}

bool Stat(std::string_view cp932Path, struct stat& st) {
    return ::stat(NativePath(cp932Path).c_str(), &st) == 0;
}

bool LStat(std::string_view cp932Path, struct stat& st) {
    return ::lstat(NativePath(cp932Path).c_str(), &st) == 0;
}

bool IsSymLink(std::string_view cp932Path) {
    struct stat st;
    // The slash is stripped because lstat on "link/" would resolve through the link and see its
    // target.
    return ::lstat(nativeWithoutTrailingSlash(cp932Path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ListFolder(std::string_view cp932Folder, std::vector<std::string>& names) {
    names.clear();
    std::string native = NativePath(cp932Folder);
    // An empty on-disk name lists the working folder.
    if (native.empty()) native = ".";
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return false;
    for (;;) {
        // readdir returns null both at the end and on error; errno, cleared before each call,
        // tells them apart.
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (!e) break;
        names.push_back(SystemPath(e->d_name));
    }
    bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

std::string NativeResolvedPath(const std::string& nativePath) {
    // realpath allocates the result when given null; it is freed here, and on failure "" comes
    // back with realpath's errno.
    char* real = ::realpath(nativePath.c_str(), nullptr);
    if (!real) return std::string();
    std::string r(real);
    std::free(real);
    return r;
}

std::string ResolvedPath(std::string_view cp932Path) {
    const std::string native = NativePath(cp932Path);
    // An empty on-disk name fails with ENOENT without calling realpath.
    if (native.empty()) {
        errno = ENOENT;
        return std::string();
    }
    const std::string real = NativeResolvedPath(native);
    return real.empty() ? std::string() : SystemPath(real);
}

std::string NativeCurrentFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // The buffer doubles from 4096 while getcwd reports ERANGE and stops once it reaches 1 MiB
        // (1048576). Any other error gives "".
        if (errno != ERANGE || buf.size() >= (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::string MakePrivateFolder(std::string_view cp932Prefix) {
    std::string path = NativePath(cp932Prefix) + "XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so path ends up holding the name it made.
    if (!::mkdtemp(&path[0])) return std::string();
    return SystemPath(path);
}

bool RemoveFile(std::string_view cp932Path) { return ::unlink(NativePath(cp932Path).c_str()) == 0; }

bool MakeFolder(std::string_view cp932Path, int mode) {
    return ::mkdir(NativePath(cp932Path).c_str(), static_cast<mode_t>(mode)) == 0;
}

bool RemoveFolder(std::string_view cp932Path) { return ::rmdir(NativePath(cp932Path).c_str()) == 0; }

namespace {

// Removes everything inside the open folder: sub-folders are opened
// without following links and emptied first; links and files are unlinked.
void removeContents(int folderFd) {
    std::vector<std::string> names;
    // The stream gets its own descriptor because closedir closes the one it was given; folderFd
    // stays open for the caller.
    int listFd = ::dup(folderFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    // All names are gathered and the stream closed before anything is removed, so the listing is
    // never read while entries vanish.
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        // An entry that has gone or cannot be examined is skipped.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // If the entry was replaced by a link since fstatat, O_NOFOLLOW makes the open fail,
            // and nothing behind the link is emptied.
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

void EmptyFolder(int folderFd) { removeContents(folderFd); }

bool RemoveTree(std::string_view cp932Path) {
    const std::string native = nativeWithoutTrailingSlash(cp932Path);
    if (native.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    // A path that names nothing already counts as removed.
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    // Anything that is not a folder, including a link to a folder, is unlinked and not entered.
    if (!S_ISDIR(st.st_mode)) return ::unlink(native.c_str()) == 0 || errno == ENOENT;
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        removeContents(fd);
        ::close(fd);
    }
    return ::rmdir(native.c_str()) == 0 || errno == ENOENT;
}

bool Rename(std::string_view fromPath, std::string_view toPath, bool replace) {
    std::string from = NativePath(fromPath);
    std::string to = NativePath(toPath);
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
    // RENAME_NOREPLACE lets the kernel refuse an existing target within the rename itself.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the file system or kernel lacks the flag; any other failure is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: test first.
    struct stat st;
    // Any entry counts as existing, even a link that leads nowhere, because lstat does not follow
    // it.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// Copies the rest of in to out; false and errno on failure.
bool copyBytes(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        // WriteAll carries on after partial writes, so each chunk goes out whole or the copy
        // fails.
        if (!WriteAll(out, std::string_view(buf, static_cast<size_t>(n)))) return false;
    }
}

}  // namespace

bool CopyFile(std::string_view fromPath, std::string_view toPath, bool failIfExists) {
    int in = ::open(NativePath(fromPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src;
    if (::fstat(in, &src) != 0) {
        int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    // Only regular files are copied: a folder fails with EISDIR, anything else with EINVAL.
    if (!S_ISREG(src.st_mode)) {
        ::close(in);
        errno = S_ISDIR(src.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string to = NativePath(toPath);
    struct stat dst;
    // stat follows links, so a target that is a link to the source is refused as well: EEXIST with
    // failIfExists, EINVAL without.
    if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        ::close(in);
        errno = failIfExists ? EEXIST : EINVAL;
        return false;
    }
    if (!failIfExists) {
        // An existing target is replaced by rename, never truncated: a
        // crash or a failure leaves the old file or the complete copy.
        bool existed = ::stat(to.c_str(), &dst) == 0;
        ReplacementFile out;
        if (!out.Create(toPath)) {
            int e = errno;
            ::close(in);
            errno = e;
            return false;
        }
        // A new file takes the source's bits; a replaced one keeps its own.
        bool ok = copyBytes(in, out.Fd()) && (existed || ::fchmod(out.Fd(), src.st_mode & 07777) == 0);
        if (ok) {
            // Access and modification times are copied with their nanoseconds; a failure of
            // futimens does not fail the copy.
            struct timespec times[2] = {src.st_atim, src.st_mtim};
            ::futimens(out.Fd(), times);
            ok = out.Commit();
        }
        // Saved before Discard so that its calls cannot change the errno of the failure.
        int e = errno;
        if (!ok) out.Discard();
        ::close(in);
        errno = e;
        return ok;
    }
    // O_EXCL makes an existing target, even a link, fail with EEXIST; the source's bits less the
    // umask apply to the new file.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_EXCL, src.st_mode & 07777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    bool ok = copyBytes(in, out);
    int e = errno;
    if (ok) {
        struct timespec times[2] = {src.st_atim, src.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // A failed close wins with its own errno; otherwise a copy failure's errno is restored after
    // the closes.
    if (::close(out) != 0) ok = false;
    else if (!ok) errno = e;
    return ok;
}

bool SetModificationTime(std::string_view cp932Path, std::time_t when) {
    struct timespec times[2];
    // Whole seconds only; access and modification times get the same value.
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // Flags 0: a symbolic link is followed and its target's times are set.
    return ::utimensat(AT_FDCWD, NativePath(cp932Path).c_str(), times, 0) == 0;
}

bool SetPermissions(std::string_view cp932Path, unsigned mode) {
    return ::chmod(NativePath(cp932Path).c_str(), static_cast<mode_t>(mode)) == 0;
}

}  // namespace winfs
