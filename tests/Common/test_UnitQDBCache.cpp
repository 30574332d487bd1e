// The record tables' cache on its own: free-ID search, first positions,
// field lookups dropped by overlapping writes, the registry's eviction and
// the file signature at a coarse time resolution.
#include <gtest/gtest.h>

#include "UnitQDBCache.h"

using namespace qdbcache;

namespace {

void SetIds(TableCache& c, std::vector<int32_t> ids) {
    c.ids = std::move(ids);
    c.IndexIds();
}

// Restores the time resolution a test changed.
struct ResolutionGuard {
    ~ResolutionGuard() { QDBSetTimeResolution(1); }
};

}  // namespace

TEST(QDBCache, LowestFreeFindsGapsAcrossWordsAndStopsAtTheLimit) {
    struct Case {
        std::vector<int32_t> ids;
        int limit;
        std::vector<int> expected;  // successive calls, each ID then taken
    };
    std::vector<int32_t> firstWord;
    for (int i = 0; i < 64; ++i) firstWord.push_back(i);
    std::vector<int32_t> upToLimit;
    for (int i = 0; i < 130; ++i) upToLimit.push_back(i);
    const Case cases[] = {
        {{}, kIdTableSize, {0, 1, 2}},
        {{0, 1, 3}, kIdTableSize, {2, 4, 5}},
        {firstWord, kIdTableSize, {64, 65}},   // the next 64-bit word
        {upToLimit, 130, {-1, -1}},           // all taken below the limit
        {{5, -7, 99999, 123456}, 3, {0, 1, 2, -1}},  // IDs outside 0..limit take no place
        {{0}, 1000000, {1}},                   // the limit is capped at the table size
    };
    for (const Case& c : cases) {
        TableCache cache;
        SetIds(cache, c.ids);
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            got.push_back(cache.LowestFree(c.limit));
            if (got.back() >= 0) cache.Mark(got.back(), static_cast<int>(c.ids.size() + i));
        }
        // Asking again without taking it gives the same ID.
        if (c.expected.back() >= 0) {
            cache.Clear();
            SetIds(cache, c.ids);
            EXPECT_EQ(cache.LowestFree(c.limit), cache.LowestFree(c.limit));
        }
        EXPECT_EQ(got, c.expected) << "ids " << c.ids.size() << " limit " << c.limit;
    }
    std::vector<int32_t> all;
    for (int i = 0; i < kIdTableSize; ++i) all.push_back(i);
    TableCache full;
    SetIds(full, all);
    EXPECT_EQ(full.LowestFree(kIdTableSize), -1);
}

TEST(QDBCache, MarkAndIndexIdsKeepTheFirstPositionOfAnId) {
    TableCache c;
    SetIds(c, {7, 3, 7, -1});
    EXPECT_EQ(c.IndexOf(7), 0);
    EXPECT_EQ(c.IndexOf(3), 1);
    EXPECT_EQ(c.IndexOf(-1), 3);
    EXPECT_EQ(c.IndexOf(4), -1);
    c.Mark(3, 9);  // a later record of an ID already there
    EXPECT_EQ(c.IndexOf(3), 1);
    c.Mark(0, 4);
    EXPECT_EQ(c.IndexOf(0), 4);
    EXPECT_EQ(c.LowestFree(kIdTableSize), 1);
    // Rebuilding forgets the hint and the marks that ids does not hold.
    c.IndexIds();
    EXPECT_EQ(c.IndexOf(0), -1);
    EXPECT_EQ(c.LowestFree(kIdTableSize), 0);
    c.Clear();
    EXPECT_FALSE(c.valid);
    EXPECT_EQ(c.IndexOf(7), -1);
    EXPECT_EQ(c.LowestFree(kIdTableSize), 0);
}

TEST(QDBCache, AWriteDropsTheLookupsOfTheFieldsItOverlaps) {
    // Fields as (position, width); a field's bytes run to its terminator:
    // [pos, pos + width + 1).
    struct Case {
        int pos, len;
        std::vector<std::pair<int, int>> kept;
    };
    const Case cases[] = {
        {4, 6, {{10, 3}, {14, 20}}},          // exactly the first field
        {9, 1, {{10, 3}, {14, 20}}},          // its terminator
        {10, 1, {{4, 5}, {14, 20}}},          // first byte of the second
        {8, 4, {{14, 20}}},                   // across two fields
        {0, 4, {{4, 5}, {10, 3}, {14, 20}}},  // the ID: no field
        {35, 5, {{4, 5}, {10, 3}, {14, 20}}}, // after the last field
        {0, 100, {}},
    };
    for (const Case& c : cases) {
        TableCache cache;
        for (auto f : {std::make_pair(4, 5), std::make_pair(10, 3), std::make_pair(14, 20)})
            cache.fields[f]["x"] = 0;
        cache.DropFields(c.pos, c.len);
        std::vector<std::pair<int, int>> kept;
        for (auto& f : cache.fields) kept.push_back(f.first);
        EXPECT_EQ(kept, c.kept) << c.pos << "+" << c.len;
    }
}

TEST(QDBCache, RegistryGivesOneCachePerFileAndSizeAndEvictsTheLeastRecentlyUsed) {
    CacheRegistry reg;
    auto a = reg.Get("/x/a", 14);
    EXPECT_EQ(reg.Get("/x/a", 14), a);
    auto a77 = reg.Get("/x/a", 77);
    EXPECT_NE(a77, a);  // another layout of the same file
    EXPECT_NE(reg.Get("/x/b", 14), a);
    EXPECT_EQ(reg.Size(), 3u);
    for (size_t i = 0; reg.Size() < CacheRegistry::kMaxTables; ++i) reg.Get("/y/" + std::to_string(i), 14);
    reg.Get("/x/a", 14);  // used again: the oldest is now "/x/a", 77
    reg.Get("/z", 14);
    EXPECT_EQ(reg.Size(), CacheRegistry::kMaxTables);
    EXPECT_EQ(reg.Get("/x/a", 14), a);
    // The evicted one comes back as a new, empty cache.
    auto again = reg.Get("/x/a", 77);
    EXPECT_NE(again, a77);
    EXPECT_FALSE(again->valid);
    EXPECT_EQ(reg.Size(), CacheRegistry::kMaxTables);
}

TEST(QDBCache, SignaturesCompareTimesAtTheResolution) {
    ResolutionGuard guard;
    winfs::FileStatus st;
    st.device = 1;
    st.inode = 2;
    st.size = 14;
    st.modifiedNs = 1700000000123456789LL;
    st.changedNs = 1700000000123456789LL;
    winfs::FileStatus later = st;
    later.modifiedNs += 1000;
    EXPECT_NE(FileSig::Of(st), FileSig::Of(later));
    QDBSetTimeResolution(1000000000LL);  // whole seconds
    EXPECT_EQ(Coarse(1700000000999999999LL), 1700000000000000000LL);
    EXPECT_EQ(Coarse(-1), -1000000000LL);  // before 1970: down, not towards 0
    EXPECT_EQ(FileSig::Of(st), FileSig::Of(later));
    winfs::FileStatus other = st;
    other.inode = 3;
    EXPECT_NE(FileSig::Of(st), FileSig::Of(other));
    other = st;
    other.size = 28;
    EXPECT_NE(FileSig::Of(st), FileSig::Of(other));
    QDBSetTimeResolution(0);  // nonsense: back to the nanosecond
    EXPECT_EQ(TimeResolution(), 1);
}
