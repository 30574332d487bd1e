#include "UnitQDB.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "FileHandle.h"
#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InfoBox.h"
#include "SysUtils.h"
#include "UnitExcepInfo.h"
#include "UnitQDBCache.h"

namespace {

using qdbcache::FileHandle;
using qdbcache::FileSig;
using qdbcache::kIdTableSize;
using qdbcache::TableCache;

// The source unit that guarded steps name in the error log.
const char* const kUnit = "..\\Common\\UnitQDB";
// Bytes read at once when a pass walks the whole file.
constexpr size_t kChunkBytes = 1 << 20;
// Whether an append outside a batch locks the whole file (see
// QDBSetAppendLock).
bool g_appendLock = true;

void PutId(char* p, int32_t id) {
    uint32_t v = static_cast<uint32_t>(id);
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
    p[2] = static_cast<char>((v >> 16) & 0xFF);
    p[3] = static_cast<char>((v >> 24) & 0xFF);
}

int32_t GetId(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>(static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
                                (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24));
}

// A record lock for one step over bytes [at, at + len): shared for a
// read, exclusive for a write in place, so that a reader in another
// process never sees a field half-written. held is the lock a batch of
// this process holds over the whole file (TableCache::held): what it
// covers is not locked again, and an exclusive range taken under a shared
// batch lock is given back as shared, not let go of (the locks of a
// process over a range are one: an unlock would open a hole in the
// batch's).
class StepLock {
public:
    StepLock(const winfs::File& f, long long at, long long len, bool exclusive, int held) : f_(f), at_(at), len_(len) {
        if (len <= 0 || held == 2 || (held == 1 && !exclusive)) return;
        if (f.Lock(at, len, exclusive)) {
            locked_ = true;
            back_ = held == 1;
        }
    }
    ~StepLock() {
        if (!locked_) return;
        if (back_) (void)f_.Lock(at_, len_, false);
        else f_.Unlock(at_, len_);
    }
    StepLock(const StepLock&) = delete;
    StepLock& operator=(const StepLock&) = delete;
    // Whether this step took a lock of its own (not within a batch's).
    bool Locked() const { return locked_; }

private:
    const winfs::File& f_;
    long long at_, len_;
    bool locked_ = false, back_ = false;
};

bool LockedRead(const winfs::File& f, char* buf, size_t len, long long at, int held) {
    StepLock lock(f, at, static_cast<long long>(len), false, held);
    return f.ReadAt(buf, len, at);
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// After a write that keeps the file's size: moves the file's modification
// time past the one it had, to the nanosecond, so that what stat tells
// changes also where the system's own time stamps are too coarse to tell
// two writes apart. Without the right to set the time (a file of another
// owner) the system's own stamps stay.
void StampWrite(winfs::File& f, const winfs::FileStatus& before) {
    winfs::FileStatus now;
    if (!f.Status(now)) return;
    const long long old = std::max(before.modifiedNs, now.modifiedNs);
    (void)f.SetModifiedNs(std::max(NowNs(), old + qdbcache::TimeResolution()));
}

std::shared_ptr<TableCache> GetCache(const std::shared_ptr<void>& p) { return std::static_pointer_cast<TableCache>(p); }

// The table file as one operation sees it: open file, its status and the
// cache of its IDs (locked while the operation uses it; no message box is
// shown while it is locked).
class OpenTable {
public:
    enum Access { Read, Write };

    // native: the table's on-disk name, which must outlive the object.
    OpenTable(const std::string& native, int recordSize, const std::shared_ptr<void>& tableCache)
        : cache(GetCache(tableCache)), native_(native), r_(recordSize) {}
    ~OpenTable() { Close(); }
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;

    // Read: the file for reading; Write: for reading and writing. The
    // file of the table's last operation is used again while the path
    // still names it; otherwise the file is opened anew.
    bool Open(Access access) {
        Close();
        const bool write = access == Write;
        winfs::FileStatus now;
        if (winfs::NativeStatusOf(native_, now)) {
            std::lock_guard<std::mutex> guard(cache->mu);
            std::shared_ptr<FileHandle> h = cache->handle;
            if (h && h->id.SameFile(now) && (h->writable || !write)) {
                handle_ = h;
                file = &h->file;
                st = now;
                return true;
            }
        }
        winfs::File f;
        const bool writable = f.OpenNative(native_, winfs::File::ReadWrite);
        if (!writable && (write || !f.OpenNative(native_, winfs::File::ReadOnly))) {
            std::lock_guard<std::mutex> guard(cache->mu);
            cache->handle.reset();
            cache->valid = false;
            return false;
        }
        winfs::FileStatus opened;
        if (!f.Status(opened)) return false;
        auto h = std::make_shared<FileHandle>(std::move(f), writable, opened);
        {
            // The IDs are trusted only while the file they were read from
            // is held open: a file let go of may be deleted, and its inode
            // then given to a new file that stat cannot tell from it.
            std::lock_guard<std::mutex> guard(cache->mu);
            std::shared_ptr<FileHandle>& old = cache->handle;
            if (!old || !old->id.SameFile(opened)) cache->valid = false;
            cache->handle = h;
        }
        handle_ = h;
        file = &h->file;
        st = opened;
        return true;
    }
    // Open, then a lock over the whole file (to its end and beyond):
    // shared for a batch of reads, exclusive for a batch of writes or a
    // rewrite. Once it is held, the path must still name the file locked:
    // one replaced while this waited is let go of and the new one taken,
    // as often as another process replaces it (each turn waits for that
    // process's lock, as a single step does; it never gives up and goes
    // on without the lock). False when the file cannot be opened. Without
    // the lock (a file system without locks, a file open for reading only,
    // a deadlock the system found) the work goes on as single steps do:
    // Whole() is 0.
    bool OpenLocked(Access access, bool exclusive) {
        if (LockLastFile(access == Write, exclusive)) return true;
        for (;;) {
            if (!Open(access)) return false;
            const int held = cache && file ? cache->HeldOn(st) : 0;
            if (held == 2 || (held == 1 && !exclusive)) return true;  // this process's batch covers it
            if (exclusive && !handle_->writable) return true;
            if (!handle_->file.Lock(0, 0, exclusive)) return true;
            whole_ = exclusive ? 2 : 1;
            restore_ = held;
            winfs::FileStatus named, now;
            if (!file->Status(now)) return true;
            if (!winfs::NativeStatusOf(native_, named) || named.SameFile(now)) {
                st = now;
                return true;
            }
            Close();
        }
    }
    int Whole() const { return whole_; }
    // Whether the table's name no longer names the file open (another
    // process switched a rewritten table in), or names nothing.
    bool NameMoved() const {
        winfs::FileStatus named;
        return !winfs::NativeStatusOf(native_, named) || !named.SameFile(st);
    }
    // The lock a batch of this process holds over this file (0 none, 1
    // shared, 2 exclusive).
    int Held() const {
        if (whole_) return std::max(whole_, restore_);
        return cache && file ? cache->HeldOn(st) : 0;
    }
    void Close() {
        Unlock();
        if (whole_ && handle_) {
            // A batch's shared lock that this step made exclusive stays.
            if (restore_) (void)handle_->file.Lock(0, 0, false);
            else handle_->file.Unlock(0, 0);
        }
        whole_ = restore_ = 0;
        handle_.reset();
        file = nullptr;
    }
    const std::shared_ptr<FileHandle>& Handle() const { return handle_; }
    // Reads bytes under a step lock (see StepLock).
    bool ReadAt(char* buf, size_t len, long long at) const { return LockedRead(*file, buf, len, at, Held()); }
    long long Size() const { return st.size; }
    int Count() const { return r_ >= 4 ? static_cast<int>(std::min<long long>(st.size / r_, 0x7FFFFFFFLL)) : 0; }
    // The open file, for writing (Open(Write) succeeded).
    winfs::File& Writable() { return handle_->file; }

    // For a rewrite: the whole file held while it is copied and switched
    // (other processes' writes wait, and so do their batches), and the
    // cache synchronised; closed again and false when it cannot be had.
    bool OpenForRewrite() {
        if ((OpenLocked(Write, true) || Open(Read)) && Sync()) return true;
        Close();
        return false;
    }

    // Locks the cache and makes it hold the file's IDs; false (unlocked)
    // when they cannot be read.
    bool Sync() {
        lock_ = std::unique_lock<std::mutex>(cache->mu);
        FileSig sig = FileSig::Of(st);
        // Under a batch's lock only this process changes the file, and
        // every change it makes goes through the cache.
        if (cache->valid && (cache->sig == sig || cache->HeldOn(st))) return true;
        cache->Clear();
        if (!ReadIds(cache->ids)) {
            cache->Clear();
            Unlock();
            return false;
        }
        cache->IndexIds();
        // Trusted only when the file did not change while it was read.
        winfs::FileStatus again;
        if (file->Status(again) && FileSig::Of(again) == sig) {
            cache->valid = true;
            cache->sig = sig;
        }
        return true;
    }
    void Unlock() {
        if (lock_.owns_lock()) lock_.unlock();
    }
    // After a write of this operation: the cache (already brought up to
    // date by the caller) describes the file when it has the size the
    // write left.
    void Written(long long expectedSize) {
        winfs::FileStatus now;
        if (cache && cache->valid && file->Status(now) && now.size == expectedSize) {
            st = now;
            cache->sig = FileSig::Of(now);
        } else if (cache) {
            cache->valid = false;
        }
    }
    // The value lookup of one field, built in one pass when missing. A
    // record with a negative ID is no record a lookup finds (no ID of
    // this table is negative; such bytes are damage).
    std::unordered_map<std::string, int>* FieldIndex(int pos, int width) {
        auto key = std::make_pair(pos, width);
        auto it = cache->fields.find(key);
        if (it != cache->fields.end()) return &it->second;
        std::unordered_map<std::string, int> values;
        values.reserve(static_cast<size_t>(Count()));
        bool ok = ForEachRecord([&](int i, const char* rec) {
            if (GetId(rec) < 0) return;
            size_t len = strnlen(rec + pos, static_cast<size_t>(width) + 1);
            values.emplace(AnsiString(rec + pos, static_cast<int>(len)).AnsiLowerCase().std(), i);
        });
        if (!ok) return nullptr;
        return &(cache->fields[key] = std::move(values));
    }

    // Calls f(index, record bytes) for every complete record, reading the
    // file in large pieces.
    template <class F>
    bool ForEachRecord(F f) const {
        const int count = Count();
        if (count <= 0) return true;
        const size_t per = std::max<size_t>(1, kChunkBytes / static_cast<size_t>(r_));
        std::string buf;
        for (int i = 0; i < count;) {
            int n = static_cast<int>(std::min<size_t>(per, static_cast<size_t>(count - i)));
            buf.resize(static_cast<size_t>(n) * static_cast<size_t>(r_));
            if (!ReadAt(&buf[0], buf.size(), static_cast<long long>(i) * r_)) return false;
            for (int j = 0; j < n; ++j) f(i + j, buf.data() + static_cast<size_t>(j) * static_cast<size_t>(r_));
            i += n;
        }
        return true;
    }

    const winfs::File* file = nullptr;
    winfs::FileStatus st;
    std::shared_ptr<TableCache> cache;

private:
    // OpenLocked on the file of the table's last operation: the lock is
    // taken first, then the path is looked at once. When it still names
    // the file locked, what stat tells is that file as it stands under
    // the lock, so no second look at the file itself is needed. Otherwise
    // the lock goes again and false leaves the work to OpenLocked's whole
    // way, as it does where this process's batch covers the file or the
    // system gives no lock.
    bool LockLastFile(bool write, bool exclusive) {
        std::shared_ptr<FileHandle> h;
        int held = 0;
        {
            std::lock_guard<std::mutex> guard(cache->mu);
            h = cache->handle;
            if (!h || ((write || exclusive) && !h->writable)) return false;
            held = cache->HeldOn(h->id);
        }
        if (held == 2 || (held == 1 && !exclusive)) return false;
        if (!h->file.Lock(0, 0, exclusive)) return false;
        winfs::FileStatus named;
        if (!winfs::NativeStatusOf(native_, named) || !named.SameFile(h->id)) {
            // (A batch's shared lock that this made exclusive stays.)
            if (held) (void)h->file.Lock(0, 0, false);
            else h->file.Unlock(0, 0);
            return false;
        }
        Close();
        handle_ = std::move(h);
        file = &handle_->file;
        st = named;
        whole_ = exclusive ? 2 : 1;
        restore_ = held;
        return true;
    }

    // The ID column in one pass: whole pieces of the file for short
    // records, one 4-byte read per record for long ones.
    bool ReadIds(std::vector<int32_t>& ids) const {
        const int count = Count();
        ids.resize(static_cast<size_t>(std::max(count, 0)));
        if (r_ < 64 * 1024)
            return ForEachRecord([&](int i, const char* rec) { ids[static_cast<size_t>(i)] = GetId(rec); });
        char b[4];
        for (int i = 0; i < count; ++i) {
            if (!ReadAt(b, 4, static_cast<long long>(i) * r_)) return false;
            ids[static_cast<size_t>(i)] = GetId(b);
        }
        return true;
    }

    const std::string& native_;
    int r_;
    std::unique_lock<std::mutex> lock_;
    std::shared_ptr<FileHandle> handle_;
    int whole_ = 0, restore_ = 0;
};

// A read by ID, for the bytes [offset, offset + len) of the ID's first
// record, in the file the cache holds open and by the cache's index,
// without opening anything: the bytes are locked first (shared), and the
// path is looked at only then. While the lock is held, no other process
// writes these bytes (its writes lock them exclusively) nor switches a
// rewritten table in (a rewrite holds the whole file exclusively until
// its new file has the name), so when the path still names the file
// held and what stat tells is what the cache was read at, the index
// holds for the file, and the bytes read are whole and the table's own.
// False, with nothing read, when any of that is not so, or where the
// step goes the whole way (ReadById): a batch of this process holds the
// file, no record locks, no index, the ID not in it.
bool QuickRead(TableCache& c, const std::string& native, int recordSize, int id, int offset, size_t len, char* buf) {
    if (len == 0) return false;  // (an empty range would lock the whole file)
    std::shared_ptr<FileHandle> h;
    FileSig sig;
    long long at = 0;
    {
        std::lock_guard<std::mutex> guard(c.mu);
        if (!c.valid || !c.handle || c.HeldOn(c.handle->id)) return false;
        const int index = c.IndexOf(id);
        if (index < 0) return false;
        h = c.handle;
        sig = c.sig;
        at = static_cast<long long>(index) * recordSize + offset;
    }
    const long long n = static_cast<long long>(len);
    if (!h->file.Lock(at, n, false)) return false;
    winfs::FileStatus named;
    const bool read = winfs::NativeStatusOf(native, named) && named.SameFile(h->id) && FileSig::Of(named) == sig &&
                      h->file.ReadAt(buf, len, at);
    h->file.Unlock(at, n);
    return read;
}

// A read by ID the whole way: the table opened and its IDs read where
// they changed, the bytes locked (as single steps lock them), and then,
// as in QuickRead, the path looked at: when it names another file now (a
// rewrite was switched in while this waited for the lock), again from
// the opening. The index is the one just read from the file locked,
// whose records keep their places (other processes append at the end and
// write fields in place; anything else they do replaces the file).
// opened: whether the IDs could be had; read: whether the bytes were.
// The ID's index, -1 when none (nothing read).
int ReadById(OpenTable& t, int recordSize, int id, int offset, size_t len, char* buf, bool& opened, bool& read) {
    read = false;
    for (;;) {
        opened = t.Open(OpenTable::Read) && t.Sync();
        const int idx = opened ? t.cache->IndexOf(id) : -1;
        t.Unlock();
        if (idx < 0) return idx;
        const long long at = static_cast<long long>(idx) * recordSize + offset;
        StepLock lock(*t.file, at, static_cast<long long>(len), false, t.Held());
        if (lock.Locked() && t.NameMoved()) continue;
        read = t.file->ReadAt(buf, len, at);
        return idx;
    }
}

// Copies len bytes of the table at `at` to the end of `out`.
bool CopyRange(const OpenTable& in, long long at, long long len, winfs::ReplacementFile& out) {
    std::string buf;
    while (len > 0) {
        size_t n = static_cast<size_t>(std::min<long long>(len, static_cast<long long>(kChunkBytes)));
        buf.resize(n);
        if (!in.ReadAt(&buf[0], n, at) || !out.Write(buf)) return false;
        at += static_cast<long long>(n);
        len -= static_cast<long long>(n);
    }
    return true;
}

// Switches a rewritten table in: next holds the whole new file, count is
// the number of records of the old one. The cache follows the switch when
// it held every ID of the old file and the path names the new one
// (edit(ids) turns its IDs into the new file's); otherwise it is cleared.
// False when the switch failed: the table and the cache are unchanged.
template <class Edit>
bool CommitRewrite(winfs::ReplacementFile& next, TableCache& c, int count, const std::string& native, Edit edit) {
    winfs::FileStatus written;
    bool known = next.Status(written);
    if (!next.Commit()) return false;
    // The new file is held open while the cache describes it.
    std::shared_ptr<FileHandle> held;
    winfs::FileStatus now;
    if (known) {
        winfs::File f;
        const bool writable = f.OpenNative(native, winfs::File::ReadWrite);
        if ((writable || f.OpenNative(native, winfs::File::ReadOnly)) && f.Status(now) && now.SameFile(written))
            held = std::make_shared<FileHandle>(std::move(f), writable, now);
    }
    if (held && c.valid && static_cast<int>(c.ids.size()) == count) {
        edit(c.ids);
        c.IndexIds();
        c.fields.clear();
        c.sig = FileSig::Of(now);
    } else {
        c.Clear();
    }
    c.handle = held;
    return true;
}

// The index of the record an operation acts on: with a position, the
// record there, when it still holds the ID (-1 when the file has changed
// since the position was found); without one (-1), the ID's first record.
int RecordAt(const TableCache& c, int position, int id) {
    if (position < 0) return c.IndexOf(id);
    if (static_cast<size_t>(position) >= c.ids.size() || c.ids[static_cast<size_t>(position)] != id) return -1;
    return position;
}

}  // namespace

struct TQuickDB::BatchState {
    bool write = false;
    // The table's on-disk name as the batch began (its table's name).
    std::string native;
    std::unique_ptr<OpenTable> table;
    // Records appended by this batch: the cache's signature is taken anew
    // at the end.
    bool appended = false;
};

// ---- construction ----

TQuickDB::TQuickDB(const AnsiString& FileName, TStrings* FieldInfo) : FieldNames(new TStringList) {
    DBFileName = FileName;
    CreateDBFile();
    FieldCount = FieldInfo ? FieldInfo->Count : 0;
    if (FieldCount == 0) InfoBox("内部エラー　TQuickDB::TQuickDB フィールドの個数が不正です。(0)");
    try {
        if (FieldInfo) SetFieldInfo(FieldInfo);
    } catch (...) {
        delete FieldNames;
        throw;
    }
}

TQuickDB::~TQuickDB() {
    EndBatch();
    delete FieldNames;
}

// ---- batches ----

TQuickDB::Batch::Batch(TQuickDB& db, bool write) : db_(db) {
    if (db.batch_) return;
    owner_ = true;
    db.batch_ = std::make_unique<BatchState>();
    db.batch_->write = write;
    db.BeginBatch(write);
}

TQuickDB::Batch::~Batch() {
    if (owner_) db_.EndBatch();
}

bool TQuickDB::Batch::Held() const { return db_.batch_ && db_.batch_->table; }

bool TQuickDB::BeginBatch(bool write) {
    BatchState& b = *batch_;
    b.table.reset();
    std::shared_ptr<void> cache = Cache();
    b.native = NativeName();
    auto t = std::make_unique<OpenTable>(b.native, RecordSize, cache);
    if (!t->OpenLocked(write ? OpenTable::Write : OpenTable::Read, write) || t->Whole() == 0) return false;
    // The file is looked at once: its IDs as it is now, under the lock.
    if (!t->Sync()) return false;
    t->cache->Hold(t->Whole(), t->st);
    t->Unlock();
    b.table = std::move(t);
    return true;
}

void TQuickDB::EndBatch() {
    if (!batch_) return;
    std::unique_ptr<BatchState> b = std::move(batch_);
    if (!b->table) return;
    OpenTable& t = *b->table;
    TableCache& c = *t.cache;
    {
        std::lock_guard<std::mutex> guard(c.mu);
        if (c.HeldOn(t.st) == t.Whole()) {
            // What the file looks like after the batch's appends, for the
            // next step's check.
            winfs::FileStatus now;
            if (b->appended && c.valid && c.handle == t.Handle()) {
                if (t.file->Status(now) && now.size == t.st.size) c.sig = FileSig::Of(now);
                else c.valid = false;
            }
            c.held = 0;
        }
    }
    t.Close();
}

TQuickDB::BatchState* TQuickDB::BatchTable(bool write) {
    if (!batch_ || !batch_->table || (write && !batch_->write)) return nullptr;
    BatchState& b = *batch_;
    {
        OpenTable& t = *b.table;
        TableCache& c = *t.cache;
        std::lock_guard<std::mutex> guard(c.mu);
        // (Records appended by another object of this process: the size
        // is taken anew.)
        if (c.valid && c.handle == t.Handle() && c.HeldOn(t.st) == t.Whole() &&
            c.ids.size() == static_cast<size_t>(t.Count()))
            return &b;
    }
    // A step of this process replaced the file, let go of the lock or
    // dropped the IDs: the batch begins again on the file the path names.
    {
        OpenTable& t = *b.table;
        TableCache& c = *t.cache;
        {
            std::lock_guard<std::mutex> guard(c.mu);
            if (c.HeldOn(t.st) == t.Whole()) c.held = 0;
        }
        t.Close();
        b.table.reset();
    }
    // Tried once: a batch that cannot begin again leaves the rest of its
    // calls to single steps.
    return BeginBatch(b.write) ? &b : nullptr;
}

void TQuickDB::CreateDBFile() {
    winfs::RemoveStaleTemporaries(DBFileName.std());
    TFileIO io;
    io.FileExistsEx(DBFileName);
}

void TQuickDB::SetFieldInfo(TStrings* FieldInfo) {
    FieldNames->Clear();
    FieldSize.clear();
    FieldPos.clear();
    RecordSize = 4;
    for (int i = 0; i < FieldInfo->Count; ++i) {
        AnsiString decl = FieldInfo->Strings[i];
        int p = decl.Pos(",");
        if (p == 0 || p == 1 || p == decl.Length()) InfoBox("フィールド情報が不正です");
        FieldNames->Add(p > 0 ? decl.SubString(1, p - 1) : AnsiString());
        int width = StrToInt(p > 0 ? decl.SubString(p + 1, decl.Length()) : decl);
        FieldSize.push_back(width);
        FieldPos.push_back(RecordSize);
        RecordSize += width + TermSize;
    }
    NameTarget.clear();
    for (int i = 0; i < FieldNames->Count; ++i) NameTarget.push_back(FieldNames->IndexOf(FieldNames->Strings[i]));
}

const std::string& TQuickDB::NativeName() {
    if (native_.empty() || nativeFor_ != DBFileName) {
        native_ = winfs::NativePath(DBFileName.std());
        nativeFor_ = DBFileName;
        cache_.reset();
    }
    return native_;
}

std::shared_ptr<void> TQuickDB::Cache() {
    const std::string& native = NativeName();
    if (!cache_) cache_ = qdbcache::Caches().Get(native, RecordSize);
    return cache_;
}

// ---- helpers ----

void TQuickDB::PutText(char* dest, int width, const AnsiString& value) {
    if (width <= 0) return;
    size_t n = strnlen(value.data(), std::min<size_t>(static_cast<size_t>(value.Length()), static_cast<size_t>(width)));
    std::memcpy(dest, value.data(), n);
    std::memset(dest + n, 0, static_cast<size_t>(width) - n);
}

AnsiString TQuickDB::TextAt(const char* src, int maxBytes) {
    if (maxBytes <= 0) return AnsiString();
    return AnsiString(src, static_cast<int>(strnlen(src, static_cast<size_t>(maxBytes))));
}

void TQuickDB::CantOpen(const char* operation, const AnsiString& path) const {
    InfoBox(AnsiString(operation) + " Can't open \n : " + path);
}

void TQuickDB::Report(int line, const AnsiString& text) const {
    // Before the program's error log exists, the report goes to the log
    // file it will use. A log that cannot be written loses the line only.
    try {
        if (ExceptionInfo) {
            ExceptionInfo->Report(kUnit, line, text);
        } else {
            TExceptionInfo log(ErrorLogPath());
            log.Report(kUnit, line, text);
        }
    } catch (const Exception&) {
    }
}

int TQuickDB::FieldOf(const AnsiString& FieldName) const { return FieldNames->IndexOf(FieldName); }

int TQuickDB::GetFieldPos(const AnsiString& FieldName) const {
    int index = FieldOf(FieldName);
    return index < 0 ? -1 : FieldPos[index];
}

int TQuickDB::GetFieldSize(const AnsiString& FieldName) const {
    int index = FieldOf(FieldName);
    return index < 0 ? -1 : FieldSize[index];
}

std::string TQuickDB::EncodeRecord(int ID, TStrings* Values) const {
    std::string rec;
    EncodeInto(rec, ID, Values);
    return rec;
}

void TQuickDB::EncodeInto(std::string& rec, int ID, TStrings* Values) const {
    rec.assign(static_cast<size_t>(std::max(RecordSize, 4)), '\0');
    PutId(&rec[0], ID);
    // The lines of a plain list are read where they lie, not copied out.
    // Each field's text is cut as PutText cuts it; the rest of the record
    // is NUL already.
    const TStringList* plain = typeid(*Values) == typeid(TStringList) ? static_cast<TStringList*>(Values) : nullptr;
    const int count = std::min<int>(FieldCount, Values->Count);
    size_t pos = 4;
    for (int i = 0; i < count; ++i) {
        const int width = FieldSize[i];
        if (width > 0 && pos + static_cast<size_t>(width) <= rec.size()) {
            AnsiString copied;
            if (!plain) copied = Values->Strings[i];
            const AnsiString& value = plain ? plain->LineAt(i) : copied;
            const size_t room = std::min<size_t>(static_cast<size_t>(value.Length()), static_cast<size_t>(width));
            const size_t n = strnlen(value.data(), room);
            std::memcpy(&rec[pos], value.data(), n);
        }
        pos += static_cast<size_t>(width + TermSize);
    }
}

bool TQuickDB::PutField(std::string& Record, const AnsiString& FieldName, const AnsiString& Value) const {
    int pos = GetFieldPos(FieldName), width = GetFieldSize(FieldName);
    if (pos < 0 || width < 0 || static_cast<size_t>(pos + width) > Record.size()) return false;
    PutText(&Record[static_cast<size_t>(pos)], width, Value);
    return true;
}

AnsiString TQuickDB::TakeField(const std::string& Record, const AnsiString& FieldName) const {
    int pos = GetFieldPos(FieldName), width = GetFieldSize(FieldName);
    if (pos < 0 || width < 0 || static_cast<size_t>(pos) >= Record.size()) return AnsiString();
    int avail = static_cast<int>(std::min<size_t>(static_cast<size_t>(width) + 1, Record.size() - static_cast<size_t>(pos)));
    return TextAt(Record.data() + pos, avail);
}

// ---- IDs and lookups ----

int TQuickDB::GetNewID() {
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read)) {
        CantOpen("TQuickDB::GetNewID", DBFileName);
        return -1;
    }
    if (!t.Sync()) {
        Report(__LINE__, R"("freadに失敗:" + DBFileName)");
        return -1;
    }
    return t.cache->LowestFree(std::min(kIdTableSize, IDLimit));
}

int TQuickDB::GetRecordIndex(int ID) {
    if (BatchState* b = BatchTable(false)) {
        std::lock_guard<std::mutex> guard(b->table->cache->mu);
        return b->table->cache->IndexOf(ID);
    }
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read) || !t.Sync()) {
        t.Close();
        CantOpen("TQuickDB::GetRecordIndex", DBFileName);
        return -1;
    }
    return t.cache->IndexOf(ID);
}

bool TQuickDB::IsExistID(int ID) { return GetRecordIndex(ID) != -1; }

int TQuickDB::GetRecordCount() {
    if (RecordSize == 0) {
        InfoBox("レコードのサイズが不正です(0)");
        return 0;
    }
    if (RecordSize < 0) return 0;
    TFileIO io;
    const long long count = io.GetFileSize(DBFileName) / RecordSize;
    return static_cast<int>(std::min<long long>(count, 0x7FFFFFFFLL));
}

void TQuickDB::GetIDList(TStrings* IDs) {
    IDs->Clear();
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read) || !t.Sync()) {
        t.Close();
        CantOpen("TQuickDB::GetIDList", DBFileName);
        return;
    }
    std::vector<int32_t> ids = t.cache->ids;
    t.Close();
    IDs->BeginUpdate();
    for (int32_t id : ids) IDs->Add(IntToStr(id));
    IDs->EndUpdate();
}

int TQuickDB::GetRecordID(const AnsiString& FieldName, const AnsiString& Value) {
    return LocateRecord(FieldName, Value, nullptr, nullptr);
}

int TQuickDB::FindRecord(const AnsiString& FieldName, const AnsiString& Value, TStrings* Values) {
    std::string rec;
    int id = LocateRecord(FieldName, Value, &rec, nullptr);
    if (id >= 0) FillValues(rec, Values);
    else Values->Clear();
    return id;
}

int TQuickDB::FindRecordPosition(const AnsiString& FieldName, const AnsiString& Value, int& ID) {
    int position = -1;
    ID = LocateRecord(FieldName, Value, nullptr, &position);
    return ID >= 0 ? position : -1;
}

int TQuickDB::LocateRecord(const AnsiString& FieldName, const AnsiString& Value, std::string* record, int* position) {
    int pos = GetFieldPos(FieldName);
    if (pos < 0) {
        InfoBox("TQuickDB::GetFieldList 指定されたフィールドが見つかりません。 : " + FieldName);
        return -1;
    }
    int width = GetFieldSize(FieldName);
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read) || !t.Sync()) {
        t.Close();
        CantOpen("TQuickDB::GetFieldList", DBFileName);
        return -1;
    }
    const std::string key = Value.AnsiLowerCase().std();
    std::string rec(static_cast<size_t>(std::max(RecordSize, 4)), '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* values = t.FieldIndex(pos, width);
        if (!values) break;
        auto it = values->find(key);
        if (it == values->end()) return -1;
        int k = it->second;
        // The hit is read back: a change by another process within the
        // time stamp's granularity must not give a wrong record.
        if (k < static_cast<int>(t.cache->ids.size()) &&
            t.ReadAt(&rec[0], rec.size(), static_cast<long long>(k) * RecordSize) &&
            TextAt(rec.data() + pos, width + 1).AnsiLowerCase().std() == key) {
            if (record) *record = std::move(rec);
            if (position) *position = k;
            return t.cache->ids[static_cast<size_t>(k)];
        }
        t.cache->fields.erase(std::make_pair(pos, width));
    }
    t.cache->valid = false;
    t.Close();
    CantOpen("TQuickDB::GetRecordID", DBFileName);
    return -1;
}

void TQuickDB::FillValues(const std::string& rec, TStrings* Values) {
    // Field by field as GetFieldData gives them (a name declared twice
    // reads its first field). A plain list that already holds one line per
    // field gets its lines overwritten, which leaves the same list as
    // clearing and adding would, at half the cost.
    if (typeid(*Values) == typeid(TStringList) && Values->Count == FieldCount) {
        auto* list = static_cast<TStringList*>(Values);
        if (!list->Sorted && !list->OnChange && !list->OnChanging) {
            // Each field goes straight into its line's storage: once the
            // lines are long enough, a record costs no allocation.
            for (int i = 0; i < FieldCount; ++i) {
                int f = NameTarget[i];
                const char* src = rec.data() + FieldPos[f];
                const int width = FieldSize[f] + 1;
                list->SetLine(i, src, width > 0 ? strnlen(src, static_cast<size_t>(width)) : 0);
                list->Objects[i] = nullptr;
            }
            return;
        }
    }
    Values->Clear();
    Values->BeginUpdate();
    for (int i = 0; i < FieldCount; ++i) {
        int f = NameTarget[i];
        Values->Add(TextAt(rec.data() + FieldPos[f], FieldSize[f] + 1));
    }
    Values->EndUpdate();
}

// ---- reading ----

AnsiString TQuickDB::GetFieldData(int ID, const AnsiString& FieldName) {
    const int field = FieldOf(FieldName);
    if (BatchState* b = BatchTable(false)) {
        OpenTable& t = *b->table;
        int idx, pos = field < 0 ? -1 : FieldPos[field], width = field < 0 ? -1 : FieldSize[field];
        {
            std::lock_guard<std::mutex> guard(t.cache->mu);
            idx = t.cache->IndexOf(ID);
        }
        std::string buf(static_cast<size_t>(std::max(width, 0)) + 1, '\0');
        if (idx >= 0 && pos >= 0 && t.ReadAt(&buf[0], buf.size(), static_cast<long long>(idx) * RecordSize + pos))
            return TextAt(buf.data(), width + 1);
        // Not found or not read: as outside the batch, with its message.
    }
    std::shared_ptr<void> cache = Cache();
    const int pos = field < 0 ? 0 : FieldPos[field], width = field < 0 ? -1 : FieldSize[field];
    std::string& buf = scratch_;
    buf.resize(static_cast<size_t>(width + 1));
    if (QuickRead(*static_cast<TableCache*>(cache.get()), NativeName(), RecordSize, ID, pos, buf.size(), &buf[0]))
        return TextAt(buf.data(), width + 1);
    OpenTable t(NativeName(), RecordSize, cache);
    bool opened = false, read = false;
    // (An undeclared field reads nothing: its message comes after the ID's.)
    const int idx = ReadById(t, RecordSize, ID, pos, buf.size(), &buf[0], opened, read);
    if (!opened) {
        t.Close();
        CantOpen("TQuickDB::GetRecordIndex", DBFileName);
    }
    if (idx < 0) {
        InfoBox("TQuickDB::GetFieldData ID(" + IntToStr(ID) + ")に該当するデータが見つかりません。");
        return AnsiString();
    }
    if (field < 0) {
        InfoBox("TQuickDB::GetFieldData 指定されたフィールドが見つかりません。 : " + FieldName);
        return AnsiString();
    }
    if (!read) {
        t.Close();
        CantOpen("TQuickDB::GetFieldData", DBFileName);
        return AnsiString();
    }
    return TextAt(buf.data(), width + 1);
}

void TQuickDB::GetRecord(int ID, TStrings* Values) {
    if (BatchState* b = BatchTable(false)) {
        OpenTable& t = *b->table;
        int idx;
        {
            std::lock_guard<std::mutex> guard(t.cache->mu);
            idx = t.cache->IndexOf(ID);
        }
        std::string& rec = scratch_;
        rec.resize(static_cast<size_t>(RecordSize));
        if (idx >= 0 && t.ReadAt(&rec[0], rec.size(), static_cast<long long>(idx) * RecordSize)) {
            FillValues(rec, Values);
            return;
        }
        // Not found or not read: as outside the batch, with its message.
    }
    // (The record's buffer keeps its size from call to call: the read
    // fills it whole.)
    std::string& rec = scratch_;
    rec.resize(static_cast<size_t>(std::max(RecordSize, 0)));
    std::shared_ptr<void> cache = Cache();
    if (QuickRead(*static_cast<TableCache*>(cache.get()), NativeName(), RecordSize, ID, 0, rec.size(), &rec[0])) {
        FillValues(rec, Values);
        return;
    }
    OpenTable t(NativeName(), RecordSize, cache);
    bool opened = false, read = false;
    const int idx = ReadById(t, RecordSize, ID, 0, rec.size(), &rec[0], opened, read);
    t.Close();
    if (read) {
        FillValues(rec, Values);
        return;
    }
    Values->Clear();
    Values->BeginUpdate();
    for (int i = 0; i < FieldCount; ++i) {
        if (!opened) CantOpen("TQuickDB::GetRecordIndex", DBFileName);
        if (idx < 0) {
            InfoBox("TQuickDB::GetFieldData ID(" + IntToStr(ID) + ")に該当するデータが見つかりません。");
        } else {
            CantOpen("TQuickDB::GetFieldData", DBFileName);
        }
        Values->Add(AnsiString());
    }
    Values->EndUpdate();
}

void TQuickDB::GetFieldList(const AnsiString& FieldName, TStrings* Values) {
    Values->Clear();
    int pos = GetFieldPos(FieldName);
    if (pos < 0) {
        InfoBox("TQuickDB::GetFieldList 指定されたフィールドが見つかりません。 : " + FieldName);
        return;
    }
    int width = GetFieldSize(FieldName);
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read)) {
        CantOpen("TQuickDB::GetFieldList", DBFileName);
        return;
    }
    Values->BeginUpdate();
    bool ok = t.ForEachRecord([&](int, const char* rec) { Values->Add(TextAt(rec + pos, width + 1)); });
    Values->EndUpdate();
    if (!ok) {
        t.Close();
        CantOpen("TQuickDB::GetFieldList", DBFileName);
    }
}

bool TQuickDB::ReadAllRecords(std::string& Bytes) {
    Bytes.clear();
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read)) return false;
    Bytes.resize(static_cast<size_t>(t.Count()) * static_cast<size_t>(std::max(RecordSize, 0)));
    if (!Bytes.empty() && !t.ReadAt(&Bytes[0], Bytes.size(), 0)) {
        Bytes.clear();
        return false;
    }
    return true;
}

bool TQuickDB::ReadRecords(int First, int Count, std::string& Bytes) {
    Bytes.clear();
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read)) return false;
    const int total = t.Count();
    if (First < 0) First = 0;
    const int n = std::max(0, std::min(Count, total - First));
    Bytes.resize(static_cast<size_t>(n) * static_cast<size_t>(std::max(RecordSize, 0)));
    if (!Bytes.empty() &&
        !t.ReadAt(&Bytes[0], Bytes.size(), static_cast<long long>(First) * RecordSize)) {
        Bytes.clear();
        return false;
    }
    return true;
}

// ---- writing ----

int TQuickDB::AddRecord(TStrings* Values) {
    if (Values->Count != FieldCount) {
        InfoBox("TQuickDB::AddRecord　フィールドの個数が不正です " + IntToStr(Values->Count) + "/" + IntToStr(FieldCount));
        return -1;
    }
    // In a writing batch the table is open and locked already, and the
    // cache describes it without a look at the file. Otherwise the whole
    // file is locked first and its size taken under the lock: another
    // process appending at the same time would otherwise find the same
    // end and the same free ID, and one record would overwrite the other.
    BatchState* b = BatchTable(true);
    OpenTable own(NativeName(), RecordSize, Cache());
    OpenTable& t = b ? *b->table : own;
    if (!b && !(g_appendLock ? t.OpenLocked(OpenTable::Write, true) : t.Open(OpenTable::Write))) {
        if (!t.Open(OpenTable::Read)) {
            CantOpen("TQuickDB::GetNewID", DBFileName);
            return -1;
        }
        t.Close();
        Report(__LINE__, R"("ファイルの読み込みに失敗:" + DBFileName)");
        return -1;
    }
    if (!t.Sync()) {
        Report(__LINE__, R"("freadに失敗:" + DBFileName)");
        return -1;
    }
    // The cache stays locked until the end of the call.
    struct Unlocker {
        OpenTable& t;
        ~Unlocker() { t.Unlock(); }
    } unlocker{t};
    int id = t.cache->LowestFree(std::min(kIdTableSize, IDLimit));
    if (id < 0) return -1;  // every ID is taken: nothing is written
    std::string& rec = record_;
    EncodeInto(rec, id, Values);

    // The record goes right after the last complete record. The bytes of an
    // incomplete one at the end are not a record; they are kept aside and
    // put back should the write fail.
    const int count = t.Count();
    const long long at = static_cast<long long>(count) * RecordSize;
    const long long oldSize = t.Size();
    winfs::File& f = t.Writable();
    // Readers of the new record's bytes wait until it is whole.
    StepLock lock(f, at, std::max<long long>(oldSize - at, static_cast<long long>(rec.size())), true, t.Held());
    std::string tail(static_cast<size_t>(oldSize - at), '\0');
    if (!tail.empty() && !f.ReadAt(&tail[0], tail.size(), at)) {
        t.Unlock();
        Report(__LINE__, R"("freadに失敗:" + DBFileName)");
        return -1;
    }
    size_t done = 0;
    if (!f.WriteAt(rec.data(), rec.size(), at, &done)) {
        // Back to the bytes the file had.
        if (!tail.empty()) f.WriteAt(tail.data(), std::min(tail.size(), done), at);
        (void)f.Truncate(oldSize);
        t.cache->valid = false;
        // (A batch begins again at its next call: the cache is dropped.)
        if (b) t.Unlock();
        else t.Close();
        if (done < 4)
            Report(__LINE__, R"("IDの書き込みに失敗:" + DBFileName)");
        else
            Report(__LINE__, R"(TheFieldData + "の" + DBFileName + "への書き込みに失敗")");
        return -1;
    }
    TableCache& c = *t.cache;
    const long long newSize = std::max(oldSize, at + static_cast<long long>(rec.size()));
    if (c.valid && static_cast<int>(c.ids.size()) == count) {
        c.ids.push_back(id);
        c.Mark(id, count);
        for (auto& field : c.fields) {
            int pos = field.first.first, width = field.first.second;
            field.second.emplace(TextAt(rec.data() + pos, width + 1).AnsiLowerCase().std(), count);
        }
        if (b) {
            // Nobody else writes while the batch holds the file: its
            // signature is taken once, when the batch ends.
            t.st.size = newSize;
            b->appended = true;
        } else {
            t.Written(newSize);
        }
    } else {
        c.valid = false;
    }
    return id;
}

void TQuickDB::SetRecord(int ID, TStrings* Values) {
    if (Values->Count != FieldCount) {
        InfoBox("TQuickDB::SetRecord　フィールドの個数が不正です");
        return;
    }
    for (int i = 0; i < FieldCount; ++i) SetFieldData(ID, FieldNames->Strings[i], Values->Strings[i]);
}

void TQuickDB::SetFieldData(int ID, const AnsiString& FieldName, const AnsiString& Value) {
    (void)SetFieldDataAt(-1, ID, FieldName, Value);
}

bool TQuickDB::SetFieldDataAt(int Position, int ID, const AnsiString& FieldName, const AnsiString& Value) {
    const int field = FieldOf(FieldName);
    const int pos = field < 0 ? -1 : FieldPos[field], width = field < 0 ? 0 : FieldSize[field];
    std::string buf(static_cast<size_t>(std::max(width, 0)), '\0');
    if (!buf.empty()) PutText(&buf[0], width, Value);
    OpenTable t(NativeName(), RecordSize, Cache());
    int failed = 0;
    // Again from the opening when another process switched a rewritten
    // table in while this waited for the field's lock: the write would
    // otherwise go into the file that the table's name no longer names,
    // and be lost with it.
    for (;;) {
        bool writable = t.Open(OpenTable::Write);
        if ((!writable && !t.Open(OpenTable::Read)) || !t.Sync()) {
            t.Close();
            CantOpen("TQuickDB::GetRecordIndex", DBFileName);
            return false;
        }
        int idx = RecordAt(*t.cache, Position, ID);
        t.Unlock();
        if (idx < 0) return false;
        if (field < 0) {
            InfoBox("TQuickDB->SetFieldData 指定されたフィールドが見つかりません。 : " + FieldName);
            return false;
        }
        if (!writable) {
            t.Close();
            CantOpen("TQuickDB::SetFieldData", DBFileName);
            return false;
        }
        const long long at = static_cast<long long>(idx) * RecordSize + pos;
        winfs::File& f = t.Writable();
        StepLock lock(f, at, static_cast<long long>(buf.size()), true, t.Held());
        if (lock.Locked() && t.NameMoved()) continue;
        size_t done = 0;
        if (!f.WriteAt(buf.data(), buf.size(), at, &done)) {
            // Byte by byte from where it stopped, as a character writer would.
            for (size_t i = done; i < buf.size(); ++i)
                if (!f.WriteAt(&buf[i], 1, at + static_cast<long long>(i))) ++failed;
        }
        break;
    }
    StampWrite(t.Writable(), t.st);
    {
        std::lock_guard<std::mutex> lock(t.cache->mu);
        t.cache->DropFields(pos, width);
        t.Written(t.Size());
    }
    t.Close();
    for (int i = 0; i < failed; ++i) ShowMessage("EOF");
    return failed == 0;
}

bool TQuickDB::DeleteRecord(int ID) { return DeleteRecordAt(-1, ID); }

bool TQuickDB::DeleteRecordAt(int Position, int ID) {
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.OpenForRewrite()) {
        CantOpen("TQuickDB::GetRecordIndex", DBFileName);
        return false;
    }
    int idx = RecordAt(*t.cache, Position, ID);
    if (idx < 0) return false;
    const int count = t.Count();
    winfs::ReplacementFile next;
    if (!next.Create(DBFileName.std())) {
        t.Close();
        CantOpen("TQuickDB::DeleteRecord", DBFileName);
        return false;
    }
    const long long r = RecordSize;
    if (!CopyRange(t, 0, idx * r, next) || !CopyRange(t, (idx + 1) * r, (count - idx - 1) * r, next)) {
        next.Discard();
        t.Close();
        Report(__LINE__, R"("データの読み書きに失敗:" + DBFileName)");
        return false;
    }
    if (!CommitRewrite(next, *t.cache, count, NativeName(),
                       [idx](std::vector<int32_t>& ids) { ids.erase(ids.begin() + idx); })) {
        t.Close();
        Report(__LINE__, R"("データの読み書きに失敗:" + DBFileName)");
        return false;
    }
    return true;
}

int TQuickDB::ReplaceRecord(int OldID, TStrings* Values) { return ReplaceRecordAt(-1, OldID, Values); }

int TQuickDB::ReplaceRecordAt(int Position, int OldID, TStrings* Values) {
    if (Values->Count != FieldCount) {
        InfoBox("TQuickDB::AddRecord　フィールドの個数が不正です " + IntToStr(Values->Count) + "/" + IntToStr(FieldCount));
        return -1;
    }
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.OpenForRewrite()) {
        CantOpen("TQuickDB::GetRecordIndex", DBFileName);
        return -1;
    }
    TableCache& c = *t.cache;
    int idx = RecordAt(c, Position, OldID);
    if (idx < 0) return -1;
    const int count = t.Count();
    // The IDs as they are once the old record is gone.
    std::vector<int32_t> ids = c.ids;
    ids.erase(ids.begin() + idx);
    TableCache after;
    after.ids = ids;
    after.IndexIds();
    int id = after.LowestFree(std::min(kIdTableSize, IDLimit));
    if (id < 0) return -1;
    std::string rec = EncodeRecord(id, Values);
    winfs::ReplacementFile next;
    if (!next.Create(DBFileName.std())) {
        t.Close();
        CantOpen("TQuickDB::DeleteRecord", DBFileName);
        return -1;
    }
    const long long r = RecordSize;
    if (!CopyRange(t, 0, idx * r, next) || !CopyRange(t, (idx + 1) * r, (count - idx - 1) * r, next) ||
        !next.Write(rec)) {
        next.Discard();
        t.Close();
        Report(__LINE__, R"("データの読み書きに失敗:" + DBFileName)");
        return -1;
    }
    if (!CommitRewrite(next, c, count, NativeName(), [&](std::vector<int32_t>& cached) {
            ids.push_back(id);
            cached = std::move(ids);
        })) {
        t.Close();
        Report(__LINE__, R"("データの読み書きに失敗:" + DBFileName)");
        return -1;
    }
    return id;
}

int TQuickDB::CountRepeatedIDs() {
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read) || !t.Sync()) {
        t.Close();
        return -1;
    }
    const TableCache& c = *t.cache;
    int repeated = 0;
    for (size_t i = 0; i < c.ids.size(); ++i)
        if (c.ids[i] >= 0 && c.IndexOf(c.ids[i]) != static_cast<int>(i)) ++repeated;
    return repeated;
}

int TQuickDB::RenumberRepeatedIDs() {
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.OpenForRewrite()) {
        CantOpen("TQuickDB::GetRecordIndex", DBFileName);
        return -1;
    }
    TableCache& c = *t.cache;
    const int count = t.Count();
    std::vector<int32_t> ids = c.ids;
    TableCache after;
    after.ids = ids;
    after.IndexIds();
    int renumbered = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || c.IndexOf(ids[i]) == static_cast<int>(i)) continue;
        int id = after.LowestFree(std::min(kIdTableSize, IDLimit));
        if (id < 0) return -1;
        after.Mark(id, static_cast<int>(i));
        ids[i] = id;
        ++renumbered;
    }
    if (renumbered == 0) return 0;
    winfs::ReplacementFile next;
    if (!next.Create(DBFileName.std())) {
        t.Close();
        CantOpen("TQuickDB::DeleteRecord", DBFileName);
        return -1;
    }
    // The records as they are, each with its ID; what is written aside is
    // dropped by next unless it is switched in.
    bool written = true;
    std::string out;
    const bool read = t.ForEachRecord([&](int i, const char* rec) {
        const size_t at = out.size();
        out.append(rec, static_cast<size_t>(RecordSize));
        PutId(&out[at], ids[static_cast<size_t>(i)]);
        if (out.size() >= kChunkBytes) {
            written = written && next.Write(out);
            out.clear();
        }
    });
    const bool ok = read && written && static_cast<int>(ids.size()) == count && next.Write(out);
    if (!ok || !CommitRewrite(next, c, count, NativeName(), [&](std::vector<int32_t>& cached) { cached = ids; })) {
        t.Close();
        Report(__LINE__, R"("データの読み書きに失敗:" + DBFileName)");
        return -1;
    }
    return renumbered;
}

void TQuickDB::UpdateDB() {
    const int oldSize = RecordSize - TermSize * FieldCount;
    const AnsiString folder = ExtractFilePath(DBFileName) + "VER104/";
    const AnsiString backup = folder + ExtractFileName(DBFileName);
    if (!winfs::MakeFolder(folder.std()) && !DirectoryExists(folder)) {
        CantOpen("TQuickDB::UpdateDB", backup);
        return;
    }
    OpenTable t(NativeName(), RecordSize, Cache());
    if (!t.Open(OpenTable::Read)) {
        CantOpen("TQuickDB::UpdateDB", DBFileName);
        return;
    }
    // The new layout is written beside the table first; the table itself
    // is replaced only once that file and the backup are complete.
    winfs::ReplacementFile next;
    if (!next.Create(DBFileName.std())) {
        t.Close();
        CantOpen("TQuickDB::UpdateDB", DBFileName);
        return;
    }
    bool ok = true;
    if (oldSize >= 4) {
        const long long n = t.Size() / oldSize;
        const long long per = std::max<long long>(1, static_cast<long long>(kChunkBytes) / oldSize);
        std::string in, out;
        for (long long i = 0; ok && i < n; i += per) {
            const long long m = std::min(per, n - i);
            in.resize(static_cast<size_t>(m * oldSize));
            if (!t.ReadAt(&in[0], in.size(), i * oldSize)) {
                ok = false;
                break;
            }
            out.assign(static_cast<size_t>(m) * static_cast<size_t>(RecordSize), '\0');
            for (long long j = 0; j < m; ++j) {
                const char* src = in.data() + j * oldSize;
                char* dst = &out[static_cast<size_t>(j * RecordSize)];
                std::memcpy(dst, src, 4);
                size_t from = 4, to = 4;
                for (int w : FieldSize) {
                    std::memcpy(dst + to, src + from, static_cast<size_t>(w));
                    from += static_cast<size_t>(w);
                    to += static_cast<size_t>(w + TermSize);
                }
            }
            ok = next.Write(out);
        }
    }
    if (!ok || !next.Flush()) {
        next.Discard();
        t.Close();
        CantOpen("TQuickDB::UpdateDB", DBFileName);
        return;
    }
    t.Close();
    // The backup: the old file itself (a second name for it), under the
    // first name not yet taken in the backup folder.
    bool saved = false;
    AnsiString target = backup;
    for (int n = 0; n < 1000 && !saved; ++n) {
        target = n == 0 ? backup : backup + "." + IntToStr(n);
        if (winfs::Link(DBFileName.std(), target.std())) {
            saved = true;
        } else if (errno != EEXIST) {
            // A file system without hard links: a copy that never replaces.
            saved = winfs::CopyFile(DBFileName.std(), target.std(), true);
            if (!saved && errno != EEXIST) break;
        }
    }
    if (!saved) {
        next.Discard();
        CantOpen("TQuickDB::UpdateDB", target);
        return;
    }
    if (!next.SwitchIn()) {
        next.Discard();
        CantOpen("TQuickDB::UpdateDB", DBFileName);
        return;
    }
    auto cache = GetCache(Cache());
    std::lock_guard<std::mutex> guard(cache->mu);
    cache->Clear();
    cache->handle.reset();
}

void QDBSetAppendLock(bool On) { g_appendLock = On; }
