// Files on disk under Shift_JIS path names. Every path handed to the
// system calls is converted here, nowhere else: a path comes in as
// Shift_JIS text and the call works on the UTF-8 name on disk; names read
// from a folder come back as Shift_JIS. The descriptor-level calls
// (open/fopen/stat on a path, transfers on a descriptor) are in
// FileDescriptors.h, for the layer itself and the tests only.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace winfs {

struct FileStatus;

// The on-disk (UTF-8) name of a Shift_JIS path.
std::string NativePath(std::string_view cp932Path);
// The Shift_JIS form of an on-disk name.
std::string SystemPath(std::string_view nativePath);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(std::string_view cp932Path, std::string& out);
// Writes a whole file (created or truncated); false on any failure.
bool WriteWholeFile(std::string_view cp932Path, std::string_view data);
// Appends bytes at the end of a file, creating it when missing; false on
// any failure.
bool AppendToFile(std::string_view cp932Path, std::string_view data);

// Whether the path names a symbolic link (a trailing "/" is ignored, so
// "link/" is the link, not its target).
bool IsSymLink(std::string_view cp932Path);

// The entry names of a folder, "." and ".." included, as Shift_JIS, in the
// order the system gives them; false when the folder cannot be read.
bool ListFolder(std::string_view cp932Folder, std::vector<std::string>& names);

// The absolute path of the file or folder a path names, with every
// symbolic link, "." and ".." resolved (realpath(3)); "" and errno when
// the path names nothing.
std::string ResolvedPath(std::string_view cp932Path);
std::string NativeResolvedPath(const std::string& nativePath);
// The process's working folder (on-disk path); "" when it cannot be told.
std::string NativeCurrentFolder();

// Makes a new folder that only this user can enter, named cp932Prefix
// followed by six random characters (mkdtemp(3)); its path (Shift_JIS,
// no trailing "/"), or "" and errno on failure.
std::string MakePrivateFolder(std::string_view cp932Prefix);

// unlink(2): removes a file or a link (never a folder).
bool RemoveFile(std::string_view cp932Path);
// mkdir(2) of one level; rmdir(2) of an empty folder.
bool MakeFolder(std::string_view cp932Path, int mode = 0777);
bool RemoveFolder(std::string_view cp932Path);
// Removes a file, a link or a folder with everything in it. Links are
// removed as links and never followed: each folder is opened without
// following links and emptied through that open folder, so that nothing
// outside the tree is touched even when an entry is swapped for a link
// meanwhile. What cannot be removed is passed over; true when nothing of
// that name is left.
bool RemoveTree(std::string_view cp932Path);
// Renames a file or folder. Without replace an existing target makes the
// call fail (errno EEXIST) and is left untouched.
bool Rename(std::string_view fromPath, std::string_view toPath, bool replace);
// Copies a regular file with its permission bits and modification time.
// With failIfExists an existing target makes the call fail (EEXIST);
// otherwise the copy is written beside it and renamed over it (a replaced
// file keeps its permission bits), so the target is always the old file
// or the complete copy. Copying a file onto itself fails.
bool CopyFile(std::string_view fromPath, std::string_view toPath, bool failIfExists);
// Sets the modification (and access) time.
bool SetModificationTime(std::string_view cp932Path, std::time_t when);
// chmod(2): sets the permission bits (links followed).
bool SetPermissions(std::string_view cp932Path, unsigned mode);

// Safe replacement of a whole file (SafeReplace.cpp): the new version is
// written beside the target under a private name, flushed to disk and
// renamed over the target, so the target is always either the old version
// or the complete new one. A target that is a symbolic link is resolved:
// the file it points to is replaced and the link stays.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // discards a file not switched in
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the private file (the target's name + ".tmp" + this
    // process's number + "-" + six random characters, FileHandle.h) in the
    // target's folder; false and errno on failure. The private files of
    // the target that processes now gone left are removed first
    // (RemoveStaleTemporaries).
    bool Create(std::string_view cp932Target);
    // The open file (write and read), -1 before Create and after Flush.
    int Fd() const { return fd_; }
    // The open file's status; false before Create and after Flush.
    bool Status(FileStatus& st) const;
    // The private file's path (Shift_JIS).
    const std::string& TempPath() const { return tempPath_; }
    // Appends bytes at the file's current offset; false on any failure.
    bool Write(std::string_view data);
    // Writes the file to disk, gives it the target's permission bits (and,
    // run as root, its owner) and closes it. False on failure.
    bool Flush();
    // Renames the flushed file over the target (Flush first when not yet
    // done). False leaves the target untouched.
    bool SwitchIn();
    // SwitchIn under another name than the target (replacing a file of
    // that name); the file then no longer belongs to this object.
    bool SwitchInAs(std::string_view cp932Path);
    // Flush and SwitchIn; on failure the private file is removed.
    bool Commit();
    // Closes and removes the private file (nothing once switched in).
    void Discard();

private:
    std::string nativeTarget_;  // on-disk name, symbolic links resolved
    std::string nativeTemp_;
    std::string tempPath_;  // Shift_JIS
    int fd_ = -1;
    bool hasTargetMode_ = false;  // the target is a regular file:
    unsigned targetMode_ = 0;     // its mode bits (type bits included),
    unsigned targetUid_ = 0;      // owner
    unsigned targetGid_ = 0;      // and group
    bool switched_ = false;
};

// Replaces a file's whole content by write-and-rename (ReplacementFile);
// false on any failure, the file then being unchanged.
bool ReplaceFileContents(std::string_view cp932Path, std::string_view data);

}  // namespace winfs
