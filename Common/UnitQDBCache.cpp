/*
 * Implements the process-wide ID caches of the record tables. Time stamps are cut down to a
 * settable resolution before they go into a file signature. Each TableCache maps an ID to the
 * index of its first record and keeps a bitmap of the IDs in use, which the free-ID search walks
 * from a hint. A registry hands out these caches by on-disk name and record size, and drops the
 * least recently used one when full.
 */
#include "UnitQDBCache.h"

#include <algorithm>
#include <pthread.h>

namespace qdbcache {

namespace {
long long g_timeResolution = 1;
unsigned g_forks = 0;
void CountFork() { ++g_forks; }
}  // namespace

unsigned ForkCount() { return g_forks; }

long long TimeResolution() { return g_timeResolution; }

// Rounds down to a multiple of the resolution, negatives included: with 1000, -1500 gives r =
// -500, so the result is -2000.
long long Coarse(long long ns) {
    long long r = ns % g_timeResolution;
    return ns - (r < 0 ? r + g_timeResolution : r);
}

FileSig FileSig::Of(const winfs::FileStatus& st) {
    FileSig s;
    s.dev = st.device;
    s.ino = st.inode;
    s.size = st.size;
    s.mtime = Coarse(st.modifiedNs);
    s.ctime = Coarse(st.changedNs);
    return s;
}

void TableCache::Clear() {
    valid = false;
    ids.clear();
    firstOf.clear();
    firstOther.clear();
    std::fill(used.begin(), used.end(), 0);
    freeHint = 0;
    fields.clear();
}

void TableCache::Mark(int32_t id, int index) {
    if (id < 0 || id >= kIdTableSize) {
        firstOther.emplace(id, index);
        return;
    }
    const size_t at = static_cast<size_t>(id);
    if (at >= firstOf.size())
        firstOf.resize(std::min(std::max(at + 1, firstOf.size() * 2), static_cast<size_t>(kIdTableSize)), -1);
    if (firstOf[at] < 0) firstOf[at] = index;
    // Word id >> 6, bit id & 63: ID 70 sets bit 6 of word 1.
    used[at >> 6] |= 1ULL << (id & 63);
}

void TableCache::IndexIds() {
    firstOf.clear();
    firstOther.clear();
    std::fill(used.begin(), used.end(), 0);
    freeHint = 0;
    for (size_t i = 0; i < ids.size(); ++i) Mark(ids[i], static_cast<int>(i));
}

int TableCache::IndexOf(int32_t id) const {
    if (id >= 0 && id < kIdTableSize) {
        const size_t at = static_cast<size_t>(id);
        return at < firstOf.size() ? firstOf[at] : -1;
    }
    auto it = firstOther.find(id);
    return it == firstOther.end() ? -1 : it->second;
}

int TableCache::LowestFree(int limit) {
    limit = std::min(limit, kIdTableSize);
    for (int w = freeHint >> 6; w * 64 < limit; ++w) {
        uint64_t bits = used[static_cast<size_t>(w)];
        // Marks the IDs below the hint as taken: a hint of 70 sets bits 0 to 5 of word 1.
        if (w == (freeHint >> 6)) bits |= (1ULL << (freeHint & 63)) - 1;  // below the hint: taken
        if (bits == ~0ULL) continue;
        int id = w * 64 + __builtin_ctzll(~bits);
        if (id >= limit) break;
        freeHint = id;
        return id;
    }
    // With none free, later calls start at the limit and return -1 until IndexIds or Clear resets
    // the hint.
    freeHint = std::max(limit, 0);
    return -1;
}

void TableCache::DropFields(int pos, int len) {
    for (auto it = fields.begin(); it != fields.end();) {
        // The end counts the terminator byte, so it is position + width + 1.
        int fpos = it->first.first, fend = fpos + it->first.second + 1;
        if (fpos < pos + len && pos < fend) it = fields.erase(it);
        else ++it;
    }
}

std::shared_ptr<TableCache> CacheRegistry::Get(const std::string& native, int recordSize) {
    std::lock_guard<std::mutex> lock(mu_);
    auto key = std::make_pair(native, recordSize);
    auto it = map_.find(key);
    if (it == map_.end()) {
        if (map_.size() >= kMaxTables) Evict();
        it = map_.emplace(key, std::make_shared<TableCache>()).first;
    }
    it->second->lastUse = ++clock_;
    return it->second;
}

size_t CacheRegistry::Size() {
    std::lock_guard<std::mutex> lock(mu_);
    return map_.size();
}

void CacheRegistry::Evict() {
    auto oldest = map_.begin();
    for (auto it = map_.begin(); it != map_.end(); ++it)
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
    map_.erase(oldest);
}

CacheRegistry& Caches() {
    static CacheRegistry registry;
    // Registered on the first call only, so forks are counted from then on.
    static const bool counted = pthread_atfork(nullptr, nullptr, CountFork) == 0;
    (void)counted;
    return registry;
}

}  // namespace qdbcache

void QDBSetTimeResolution(long long Nanoseconds) {
    // Zero or a negative value becomes 1, so Coarse never divides by zero.
    qdbcache::g_timeResolution = Nanoseconds > 0 ? Nanoseconds : 1;
}
