// The store behind the log manager library: one append-only text file of
// records, shared by every handle and every process that opens it.
//
// Record lines (fields joined by a tab, each record ends in "\t$\n"; a
// tab, a line break, a carriage return and a backslash inside a field are
// written as "\t", "\n", "\r" and "\\"):
//   A <group> <line>                  a line added to a group
//   B <file name>                     a .tlog file's lines begin
//   G <group> <line>                  one line of that file
//   C <group> <file name> <size> <hash>  the file's lines count from here
// A record counts only when its whole line is on disk: a torn last line is
// ignored, and the next writer closes it with "~\n" (so it never counts)
// before its own records. The G lines
// count only once their C record follows with no other record between B
// and C, so a file taken in halfway is not in the store and is taken in
// again whole. A file whose name, size and hash are in a C record has been
// taken in and is never taken in again.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrec {

class Store {
public:
    // The store file at folder (Shift_JIS, with or without its trailing
    // "/") + file name.
    Store(const std::string& folder, const std::string& fileName);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Appends one line to a group; written through to the file before it
    // returns. False when the file cannot be opened or written.
    bool AddLog(const std::string& group, const std::string& line);
    // With on, opens the store and takes its lock until Hold(false) (or
    // the end of the object): a run of AddLog calls then costs one write
    // each, with no lock, unlock or look at the file's size per line.
    // Other processes wait for the lock meanwhile; other handles of this
    // process on the same file go on writing (they know the lock is held
    // here). False when the file cannot be opened or locked.
    bool Hold(bool on);
    // The group's lines in the order added; false when the file exists but
    // cannot be read (a missing file is an empty store).
    bool ReadGroup(const std::string& group, std::vector<std::string>& lines);
    // Whether the group has a line.
    bool LogExists(const std::string& group);
    // Takes every folder file named GlobalID + ".tlog" into the store, each
    // once, and removes it after its lines are safely on disk. Returns the
    // number of files newly taken in, -1 when the store cannot be written.
    int GroupLog();

    // The text of lines as the library hands it out: each line followed by
    // "\r\n".
    static std::string JoinLines(const std::vector<std::string>& lines);
    // Whether a folder entry name is a GlobalID (18 digits) + ".tlog".
    static bool IsTlogName(const std::string& name);

private:
    bool openFile();
    bool lockedAppend(const std::string& records);  // caller holds the lock
    int groupLogLocked(const std::vector<std::string>& names, const std::string& nativeFolder);
    // Walks the lines that count; a missing file has none.
    bool scanFile(const std::function<void(std::string_view, std::string_view)>& onLine);

    // Runs f with the store's lock: taken and given back around it, or
    // already held by this handle or by another one of this process.
    template <class F>
    bool withLock(F f);

    std::string folder_;  // Shift_JIS, ending in "/"
    std::string path_;    // on-disk (UTF-8) path of the store file
    int fd_ = -1;
    // The store's size after this handle's last whole append (-1: unknown).
    off_t knownEnd_ = -1;
    bool held_ = false;
    // Set by another handle of this process that wrote while this one
    // held the lock: the store's end is no longer knownEnd_.
    std::atomic<bool> othersWrote_{false};
};

}  // namespace tallyrec
