// An open file as the foundation library uses it: opened on a Shift_JIS
// path (or its on-disk name), read and written at offsets, examined,
// synced, locked by byte ranges, and closed when the object goes. With
// the path operations beside it (status, second names, renames, stale
// private files), the libraries above reach the disk through here and
// FileSystem.h only, and never hold a bare descriptor.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace winfs {

// What the system tells of a file.
struct FileStatus {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long accessedNs = 0;  // access time, nanoseconds since 1970
    long long modifiedNs = 0;  // modification time, nanoseconds since 1970
    long long changedNs = 0;   // status change time, nanoseconds since 1970
    unsigned mode = 0;         // permission bits
    bool isFolder = false;
    bool isRegular = false;
    bool isLink = false;  // a symbolic link (only from LinkStatusOf)
    // Both name the same file (device and inode).
    bool SameFile(const FileStatus& o) const { return device == o.device && inode == o.inode; }
};

// The status of the file a path names (links followed); false and errno
// when there is none.
bool StatusOf(std::string_view cp932Path, FileStatus& st);
bool NativeStatusOf(const std::string& nativePath, FileStatus& st);
// The status of the path itself, a symbolic link not followed (isLink);
// false and errno when there is nothing of that name, not even a link
// that leads nowhere.
bool LinkStatusOf(std::string_view cp932Path, FileStatus& st);

class File {
public:
    enum Mode {
        ReadOnly,         // existing file, reading
        ReadWrite,        // existing file, reading and writing
        ReadWriteCreate,  // reading and writing, created when missing
        CreateNew,        // reading and writing, fails (EEXIST) when it exists
        AppendCreate,     // writing at the end, created when missing
        Append,           // existing file, writing at the end
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens (closing a file held before); false and errno on failure.
    // perm: the permission bits of a file created (the umask applies).
    bool Open(std::string_view cp932Path, Mode mode, unsigned perm = 0666);
    bool OpenNative(const std::string& nativePath, Mode mode, unsigned perm = 0666);
    bool IsOpen() const { return fd_ >= 0; }
    // Opened for writing.
    bool Writable() const { return fd_ >= 0 && writable_; }
    // Closes the file; false (errno kept) when the system reports a
    // failure of the last writes. Closing a closed file is true.
    bool Close();

    bool Status(FileStatus& st) const;
    // The size, -1 on failure.
    long long Size() const;

    // Exactly len bytes at offset at; the end of the file before them
    // fails with EIO.
    bool ReadAt(char* buf, size_t len, long long at) const;
    // len bytes at offset at; *done (when given) tells how many made it,
    // also on failure. A write that takes nothing fails with ENOSPC.
    bool WriteAt(const char* buf, size_t len, long long at, size_t* done = nullptr);
    // Up to len bytes from the current offset: how many (0 at the end),
    // -1 and errno on failure.
    long long Read(char* buf, size_t len);
    // From the current offset to the end, appended to out.
    bool ReadToEnd(std::string& out);
    // All the bytes at the current offset (the end, when appending).
    bool Write(std::string_view data);
    bool Truncate(long long size);
    // The file's data and status on disk.
    bool Sync();
    // Sets the modification time (the access time stays).
    bool SetModifiedNs(long long ns);
    // Sets the access and modification times.
    bool SetTimesNs(long long accessedNs, long long modifiedNs);

    // A POSIX record lock over bytes [at, at + len): shared for readers,
    // exclusive for writers, waiting while another process holds a lock
    // in the way. The locks are the process's: they never keep out the
    // process itself, and any close of the same file by the process lets
    // them go. False and errno when the system refuses it (a file system
    // without locks: ENOLCK).
    bool Lock(long long at, long long len, bool exclusive) const;
    void Unlock(long long at, long long len) const;

private:
    int fd_ = -1;
    bool writable_ = false;
};

// Holds a record lock while alive (nothing for an empty range or a file
// system without locks).
class RangeLock {
public:
    RangeLock(const File& file, long long at, long long len, bool exclusive);
    ~RangeLock();
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

private:
    const File* file_ = nullptr;
    long long at_ = 0, len_ = 0;
};

// An exclusive lock on a folder among processes (flock), waiting for it;
// let go when the object goes. Held() is false when the folder cannot be
// opened or locked.
class FolderLock {
public:
    explicit FolderLock(std::string_view cp932Folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// An exclusive lock on a lock file, among the processes of this machine
// and of the others that share its file system: taken without waiting,
// held until Release, the object's end or the process's end, however it
// ends (the kernel lets go). It is an open file description lock
// (fcntl F_OFD_SETLK, or a plain POSIX record lock where the kernel has
// none) over the whole file: unlike flock, which a network file system may
// keep on the client alone, record locks are what NFS (and SMB) servers
// honour across machines, and unlike a plain record lock it is not lost
// when the process closes another descriptor of the same file.
//
// The file is made when missing (mode 0666 less the umask, like a data
// file, so that the other users of a shared folder can open it) and its
// contents are never used. Take checks, once it holds the lock, that the
// path still names the file it locked and otherwise tries again; so a
// holder may remove the file before it lets go without two processes ever
// holding the path at once.
class ExclusiveFileLock {
public:
    enum Result {
        Taken,    // held by this object now
        InUse,    // another holder has it (another process, or another
                  // object of this one)
        NoLocks,  // the file system does not lock (ENOLCK, EOPNOTSUPP)
        Failed,   // the file cannot be made or opened, or was replaced
                  // again and again (Error() says why)
    };

    ExclusiveFileLock() = default;
    ~ExclusiveFileLock() { Release(); }
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    // Tries to take the lock of the file (a lock held before is let go
    // first). errno-style reason in Error() for all but Taken.
    Result Take(std::string_view cp932Path);
    // Lets go of the lock (nothing when none is held).
    void Release();
    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }
    // The file held (device and inode).
    const FileStatus& Identity() const { return held_; }

private:
    int fd_ = -1;
    int error_ = 0;
    FileStatus held_;
};

// For tests: from now on every ExclusiveFileLock::Take answers as a file
// system without locks answers (NoLocks with this error); 0 ends it.
void SetFileLocksRefused(int error);

// A second name for a file (a hard link, links followed); false and errno
// (EEXIST when the name is taken, EPERM/EXDEV/ENOTSUP where the file
// system gives none).
bool Link(std::string_view fromPath, std::string_view toPath);
// Writes a folder's entries to disk (after renames in it).
bool SyncFolder(std::string_view cp932Folder);

// The private files beside a file that are written and renamed over it
// carry the file's name, ".tmp", the writer's process number, "-" and six
// random characters. This process's number:
long CurrentProcessId();
// The name part after the target's name for a private file of this
// process: ".tmp" + number + "-" + random characters.
std::string PrivateSuffix();
// The part of a target's on-disk name that its private files begin with:
// the whole name, or, where the name and the longest suffix would not fit
// in one file name (255 bytes), the name cut (at a character's end) so
// that they do. A private file thus lies in the target's own folder
// whatever the length of the target's name.
std::string PrivateStem(std::string_view nativeName);
// The on-disk path of a new private file for a target's on-disk path.
std::string PrivatePathFor(std::string_view nativeTarget);
// Removes the private files of the target left by processes that no
// longer run (never one of a running process, nor another file's; for
// names cut to their stem, those of the names of that stem).
// Returns how many were removed.
int RemoveStaleTemporaries(std::string_view cp932Target);

}  // namespace winfs
