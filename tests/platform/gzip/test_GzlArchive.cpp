// The archive reader: the hand-made two-entry archive unpacked with its
// times, archives whose count is wrong or that hold nothing, and every
// way an archive can be bad.
#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "GzlArchive.h"
#include "GzlFixture.h"
#include "SpecialFolders.h"
#include "TestSupport.h"

using namespace gzl_fixture;

namespace {

// An entry header: the name NUL-padded to 64 bytes (or cut to them), the
// time and the size, little-endian.
std::string EntryHeader(const std::string& name, int32_t time, int32_t size) {
    std::string h = name;
    h.resize(64, '\0');
    for (int32_t v : {time, size})
        for (int i = 0; i < 4; ++i) h += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return h;
}

std::string Header(int32_t count) {
    std::string h = "ZL";
    h.append(2, '\0');
    for (int i = 0; i < 4; ++i) h += static_cast<char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
    h.append(4, '\0');
    return h;
}

std::string Entry(const std::string& name, const std::string& member = Bytes(AbcMember())) {
    return EntryHeader(name, 1600000000, static_cast<int32_t>(member.size())) + member;
}

class GzlArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gzip_.Load(CORVANE_GZIP_DIR)) << gzip_.Error();
        winfs::MakeFolder(dir_.file("temp"));
        winfs::MakeFolder(dir_.file("out"));
        winfs::SetTempFolder(dir_.file("temp"));
        events_.Started = [this](int32_t count) { count_ = count; };
        events_.Entry = [this](const std::string& name) {
            names_.push_back(name);
            return names_.size() != stopAt_;
        };
        events_.Unpacked = [this](const std::string& path) { unpacked_.push_back(path); };
    }
    void TearDown() override { winfs::ResetFolders(); }

    TGzlStatus Unpack(const std::string& bytes) {
        WriteFile(dir_.file("Install.gzl"), bytes);
        return UnpackGzlArchive(gzip_, dir_.file("Install.gzl"), dir_.file("out"), events_, &entryName_);
    }
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> v, r;
        winfs::ListFolder(folder, v);
        for (const std::string& n : v)
            if (n != "." && n != "..") r.push_back(n);
        std::sort(r.begin(), r.end());
        return r;
    }

    TGZipLibrary gzip_;
    TempDir dir_;
    TGzlEvents events_;
    int32_t count_ = -1;
    size_t stopAt_ = 0;
    std::vector<std::string> names_, unpacked_;
    std::string entryName_;
};

TEST_F(GzlArchiveTest, UnpacksEachEntryWithItsTime) {
    ASSERT_EQ(Unpack(TwoEntries()), TGzlStatus::Done);
    EXPECT_EQ(count_, 2);
    EXPECT_EQ(names_, (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(unpacked_, (std::vector<std::string>{dir_.file("out/a.txt"), dir_.file("out/b.bin")}));
    EXPECT_EQ(ReadFile(dir_.file("out/a.txt")), "abc");
    EXPECT_EQ(Hex(ReadFile(dir_.file("out/b.bin"))), "00 FF 10");
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(dir_.file("out/a.txt"), st));
    EXPECT_EQ(st.st_mtime, 1600000000);
    ASSERT_TRUE(winfs::Stat(dir_.file("out/b.bin"), st));
    EXPECT_EQ(st.st_mtime, 1000000000);
    // The scratch file went with its private folder; the archive stays
    // for the caller to delete.
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"Install.gzl", "out", "temp"}));
}

TEST_F(GzlArchiveTest, TheCountOnlyInformsAndAnIncompleteLastHeaderEnds) {
    // Count 7 for two entries, then 71 bytes of a third header.
    std::string bytes = TwoEntries();
    bytes[4] = 7;
    bytes += EntryHeader("c.txt", 0, 26).substr(0, 71);
    EXPECT_EQ(Unpack(bytes), TGzlStatus::Done);
    EXPECT_EQ(count_, 7);
    EXPECT_EQ(Names(dir_.file("out")), (std::vector<std::string>{"a.txt", "b.bin"}));
}

TEST_F(GzlArchiveTest, AnArchiveWithoutEntriesIsDone) {
    EXPECT_EQ(Unpack(Header(0)), TGzlStatus::Done);
    EXPECT_EQ(count_, 0);
    EXPECT_TRUE(names_.empty());
}

TEST_F(GzlArchiveTest, ABadHeaderUnpacksNothing) {
    std::string badMagic = TwoEntries();
    badMagic[1] = 'X';
    for (const std::string& bytes : {badMagic, std::string("ZL\0\0\2\0", 6), std::string()}) {
        EXPECT_EQ(Unpack(bytes), TGzlStatus::BadFormat);
        EXPECT_EQ(count_, -1);
    }
    EXPECT_STREQ(GzlStatusMessage(TGzlStatus::BadFormat), "ファイル形式が不正です");
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{});
    EXPECT_EQ(UnpackGzlArchive(gzip_, dir_.file("missing.gzl"), dir_.file("out"), events_),
              TGzlStatus::CannotOpen);
}

TEST_F(GzlArchiveTest, ShortDataStopsAfterWhatCameWhole) {
    const std::string whole = TwoEntries();
    // b.bin's data cut by one byte; then a size far beyond the end.
    std::string huge = Header(1) + EntryHeader("big", 0, 0x7FFFFFFF) + "xx";
    for (const std::string& bytes : {whole.substr(0, whole.size() - 1), huge}) {
        EXPECT_EQ(Unpack(bytes), TGzlStatus::ShortData);
    }
    EXPECT_STREQ(GzlStatusMessage(TGzlStatus::ShortData), "TGZipDecompressFiles::DecompressFiles ファイルの取得に失敗");
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"a.txt"});
}

TEST_F(GzlArchiveTest, NamesThatAreNoPlainFileNameAreRefused) {
    winfs::MakeFolder(dir_.file("out/sub"));
    const std::vector<std::string> names = {
        "../escaped", "/abs", "sub/x", "..", ".", "", std::string(64, 'n'), std::string("\x85\x40", 2)};
    for (const std::string& name : names) {
        SCOPED_TRACE(Hex(name));
        unpacked_.clear();
        EXPECT_EQ(Unpack(Header(2) + Entry("first") + Entry(name)), TGzlStatus::BadName);
        EXPECT_EQ(entryName_, name.substr(0, 64));
        EXPECT_EQ(unpacked_, std::vector<std::string>{dir_.file("out/first")});
    }
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"Install.gzl", "out", "temp"}));
    EXPECT_EQ(Names(dir_.file("out")), (std::vector<std::string>{"first", "sub"}));
    EXPECT_EQ(Names(dir_.file("out/sub")), std::vector<std::string>{});
    // A Shift_JIS name whose second byte is "\" (ソ = 83 5C) is a plain name.
    EXPECT_EQ(Unpack(Header(1) + Entry("\x83\x5C.txt")), TGzlStatus::Done);
    EXPECT_EQ(ReadFile(dir_.file("out/\x83\x5C.txt")), "abc");
}

TEST_F(GzlArchiveTest, DataThatIsNoGzipStopsWithoutAFile) {
    std::string broken = Bytes(AbcMember());
    broken[20] ^= 1;
    EXPECT_EQ(Unpack(Header(2) + Entry("good") + Entry("bad", broken) + Entry("after")), TGzlStatus::UnpackFailed);
    EXPECT_EQ(entryName_, "bad");
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"good"});
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
}

// With Busy given, each entry is read and unpacked on a helper thread
// while Busy runs on the caller's: the outcomes are the same, and every
// event comes on the caller's thread.
TEST_F(GzlArchiveTest, BusyKeepsTheCallersThreadWhileAnEntryIsUnpacked) {
    const std::thread::id caller = std::this_thread::get_id();
    bool allOnCaller = true;
    auto onCaller = [&] { allOnCaller = allOnCaller && std::this_thread::get_id() == caller; };
    int busy = 0;
    events_.Busy = [&] {
        onCaller();
        ++busy;
    };
    const auto entry = events_.Entry;
    events_.Entry = [&](const std::string& name) {
        onCaller();
        return entry(name);
    };
    const auto unpacked = events_.Unpacked;
    events_.Unpacked = [&](const std::string& path) {
        onCaller();
        unpacked(path);
    };
    std::string broken = Bytes(AbcMember());
    broken[20] ^= 1;
    const std::string good = Entry("good");
    struct Case {
        const char* what;
        std::string archive;
        TGzlStatus status;
        std::vector<std::string> out;
    } cases[] = {
        {"two entries", TwoEntries(), TGzlStatus::Done, {"a.txt", "b.bin"}},
        {"data that is no gzip", Header(2) + good + Entry("bad", broken), TGzlStatus::UnpackFailed, {"good"}},
        {"data cut short", Header(2) + good + good.substr(0, good.size() - 3), TGzlStatus::ShortData, {"good"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& n : Names(dir_.file("out"))) winfs::RemoveFile(dir_.file("out/" + n));
        EXPECT_EQ(Unpack(c.archive), c.status);
        EXPECT_EQ(Names(dir_.file("out")), c.out);
        EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
    }
    EXPECT_TRUE(allOnCaller);
    // A large entry keeps the caller's thread busy with more than a call.
    std::string big(16 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    WriteFile(dir_.file("big"), big);
    ASSERT_TRUE(gzip_.Compress(dir_.file("big"), dir_.file("big.gz")));
    busy = 0;
    EXPECT_EQ(Unpack(Header(1) + Entry("big.bin", ReadFile(dir_.file("big.gz")))), TGzlStatus::Done);
    EXPECT_TRUE(ReadFile(dir_.file("out/big.bin")) == big);
    EXPECT_GE(busy, 1);
    EXPECT_TRUE(allOnCaller);
}

TEST_F(GzlArchiveTest, TheCallerCanStopBeforeAnEntry) {
    stopAt_ = 2;
    EXPECT_EQ(Unpack(TwoEntries()), TGzlStatus::Stopped);
    EXPECT_EQ(names_, (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"a.txt"});
}

}  // namespace
