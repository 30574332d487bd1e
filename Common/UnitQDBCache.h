// The cache of the record tables (UnitQDB): per table file, the IDs as
// last read, the position of each ID, the IDs in use and, once a lookup
// asked for them, the first record of each value of a field. It is shared
// by the whole process and checked against the file before every use
// (size, modification and change times to the nanosecond, device and
// inode); it only saves reading the file again and never decides anything
// the file does not say. The file the IDs were read from stays open while
// the cache holds them, so that its inode is not given to a new file.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FileHandle.h"

namespace qdbcache {

// IDs handed out lie below this.
constexpr int kIdTableSize = 100000;

// The resolution (nanoseconds, at least 1) at which time stamps are
// compared; QDBSetTimeResolution sets it.
long long TimeResolution();
// A time stamp as the comparison sees it: cut down to the resolution.
long long Coarse(long long ns);

// How many times this process is a child made by fork(2) (counted from
// the first use of the caches on).
unsigned ForkCount();

// What the file looked like when its IDs were read: any write changes the
// size or the modification time, a replacement changes the inode.
struct FileSig {
    unsigned long long dev = 0;
    unsigned long long ino = 0;
    long long size = -1;
    long long mtime = 0, ctime = 0;

    static FileSig Of(const winfs::FileStatus& st);
    bool operator==(const FileSig& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime == o.mtime && ctime == o.ctime;
    }
    bool operator!=(const FileSig& o) const { return !(*this == o); }
};

// An open table file, closed when the last user lets go of it.
struct FileHandle {
    FileHandle(winfs::File f, bool w, const winfs::FileStatus& st) : file(std::move(f)), writable(w), id(st) {}
    winfs::File file;
    bool writable;
    winfs::FileStatus id;  // as opened: device and inode tell the file
};

// The IDs of one table file (see the top of the file).
struct TableCache {
    std::mutex mu;
    bool valid = false;
    FileSig sig;
    std::vector<int32_t> ids;
    // ID -> index of its first record: the IDs handed out (0 up to
    // kIdTableSize) in a plain table, grown to the largest one seen (-1
    // where none), any other ID (damage) in a map.
    std::vector<int32_t> firstOf;
    std::unordered_map<int32_t, int> firstOther;
    std::vector<uint64_t> used = std::vector<uint64_t>((kIdTableSize + 63) / 64);
    int freeHint = 0;
    // (field position, width) -> lower-cased value -> index of its first
    // record.
    std::map<std::pair<int, int>, std::unordered_map<std::string, int>> fields;
    unsigned long long lastUse = 0;
    // The file of the last operation (kept while the path names it).
    std::shared_ptr<FileHandle> handle;
    // The lock over the whole file that a batch of this process holds
    // (TQuickDB::Batch): 0 none, 1 shared, 2 exclusive, on the file of
    // device and inode heldDev/heldIno. Other steps of the process on that
    // file neither take nor let go of record locks it covers (the locks of
    // a process over a range are one: an unlock would open a hole in it).
    int held = 0;
    unsigned long long heldDev = 0, heldIno = 0;
    // Moves on whenever a step of this process may have let go of the
    // batch's lock or replaced the file: a batch then checks again.
    unsigned long long epoch = 0;
    // The fork count (ForkCount) when the lock was taken: a child made by
    // fork(2) holds none of its parent's locks.
    unsigned heldForks = 0;
    int HeldOn(const winfs::FileStatus& st) const {
        return held && st.device == heldDev && st.inode == heldIno && heldForks == ForkCount() ? held : 0;
    }
    void Hold(int level, const winfs::FileStatus& st) {
        held = level;
        heldDev = st.device;
        heldIno = st.inode;
        heldForks = ForkCount();
    }

    void Clear();
    // Notes that record index holds id (the first such index stays).
    void Mark(int32_t id, int index);
    // Rebuilds the positions and the IDs in use from ids.
    void IndexIds();
    // The index of the ID's first record; -1 when none.
    int IndexOf(int32_t id) const;
    // The lowest ID in 0..limit-1 that no record holds; -1 when none. The
    // search starts at the last ID it gave (IDs are only taken between two
    // rebuilds by IndexIds or Clear).
    int LowestFree(int limit);
    // Drops the value lookups of fields that overlap bytes [pos, pos + len).
    void DropFields(int pos, int len);
};

// The caches of the tables used lately, by on-disk name and record size;
// the least recently used goes when a new one would make too many.
class CacheRegistry {
public:
    static constexpr size_t kMaxTables = 64;
    std::shared_ptr<TableCache> Get(const std::string& native, int recordSize);
    size_t Size();

private:
    void Evict();
    std::mutex mu_;
    std::map<std::pair<std::string, int>, std::shared_ptr<TableCache>> map_;
    unsigned long long clock_ = 0;
};

// The process's registry.
CacheRegistry& Caches();

}  // namespace qdbcache

// Sets the resolution (nanoseconds; 1 unless set) at which the tables'
// time stamps are compared (declared also in UnitQDB.h).
void QDBSetTimeResolution(long long Nanoseconds);
