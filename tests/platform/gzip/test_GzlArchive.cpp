// The archive reader: the hand-made two-entry archive unpacked with its
// times, archives whose count is wrong or that hold nothing, and every
// way an archive can be bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "GzlArchive.h"
#include "GzlFixture.h"
#include "SpecialFolders.h"
#include "LineProcess.h"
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

// A process that has ended (and been waited for): its number is free.
long DeadProcess() {
    pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<long>(pid);
}

// Bytes that do not pack (stored at level 0 they unpack to as many).
std::string Noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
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
    // The plain bytes packed as one gzip member.
    std::string Packed(const std::string& plain, int level = 9) {
        WriteFile(dir_.file("plain"), plain);
        EXPECT_TRUE(gzip_.Compress(dir_.file("plain"), dir_.file("plain.gz"), level));
        const std::string packed = ReadFile(dir_.file("plain.gz"));
        winfs::RemoveFile(dir_.file("plain"));
        winfs::RemoveFile(dir_.file("plain.gz"));
        return packed;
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

// The header's count is what the archive holds: an archive that ends
// (whole entries, or a last header cut) before that many entries is cut
// short, after what came whole; one that goes on after them (more
// entries, or part of one) is damaged, nothing past the count unpacked; a
// negative count is a damaged header, refused before anything is
// unpacked.
TEST_F(GzlArchiveTest, AnArchiveWhoseCountDisagreesWithItsEntriesIsDamaged) {
    struct Case {
        const char* what;
        int32_t count;
        std::string tail;
        TGzlStatus status;
        std::vector<std::string> out;
    } cases[] = {
        {"count 7 for two entries and part of a third header", 7, EntryHeader("c.txt", 0, 26).substr(0, 71),
         TGzlStatus::ShortData, {"a.txt", "b.bin"}},
        {"count 3 for two entries", 3, "", TGzlStatus::ShortData, {"a.txt", "b.bin"}},
        {"count -1", -1, "", TGzlStatus::BadFormat, {}},
        {"count 2 and part of a third header", 2, EntryHeader("c.txt", 0, 26).substr(0, 71),
         TGzlStatus::TooManyEntries, {"a.txt", "b.bin"}},
        {"count 2 and one byte more", 2, "x", TGzlStatus::TooManyEntries, {"a.txt", "b.bin"}},
        {"count 1 for two entries", 1, "", TGzlStatus::TooManyEntries, {"a.txt"}},
        {"count 0 for two entries", 0, "", TGzlStatus::TooManyEntries, {}},
        {"count 2 for two entries", 2, "", TGzlStatus::Done, {"a.txt", "b.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& n : Names(dir_.file("out"))) winfs::RemoveFile(dir_.file("out/" + n));
        count_ = -2;
        entryName_ = "unset";
        std::string bytes = TwoEntries();
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((static_cast<uint32_t>(c.count) >> (8 * i)) & 0xFF);
        EXPECT_EQ(Unpack(bytes + c.tail), c.status);
        EXPECT_EQ(Names(dir_.file("out")), c.out);
        EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
        EXPECT_EQ(count_, c.status == TGzlStatus::BadFormat ? -2 : c.count);
        // Cut short after a whole entry, or going on after the last:
        // no entry is at fault.
        if (c.status == TGzlStatus::ShortData || c.status == TGzlStatus::TooManyEntries) {
            EXPECT_EQ(entryName_, "");
        }
    }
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
    EXPECT_EQ(std::string(GzlStatusMessage(TGzlStatus::BadFormat)).substr(0, 24), "ファイル形式が不正です\r\n");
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
    EXPECT_STREQ(GzlStatusMessage(TGzlStatus::ShortData),
                 "データファイルが途中で切れています。\r\nインストール用のデータファイルが壊れています。"
                 "配布元から入手し直して、もう一度インストールしてください。");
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
        return true;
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
    // An entry of many pieces whose unpacking waits, after its first
    // piece, until the caller's thread has been kept busy twice: Busy
    // runs while an entry is unpacked, whatever the machine's speed.
    std::mutex m;
    std::condition_variable cv;
    busy = 0;
    events_.Busy = [&] {
        onCaller();
        std::lock_guard<std::mutex> lock(m);
        ++busy;
        cv.notify_all();
        return true;
    };
    bool waited = false;
    events_.Piece = [&](long long) {
        std::unique_lock<std::mutex> lock(m);
        if (!waited) waited = cv.wait_for(lock, std::chrono::seconds(60), [&] { return busy >= 2; });
    };
    const std::string big = Noise(1 << 20, 7);
    EXPECT_EQ(Unpack(Header(1) + Entry("big.bin", Packed(big))), TGzlStatus::Done);
    EXPECT_TRUE(ReadFile(dir_.file("out/big.bin")) == big);
    EXPECT_TRUE(waited);
    EXPECT_GE(busy, 2);
    EXPECT_TRUE(allOnCaller);
}

// Busy's false stops the entry being unpacked within a piece: its file
// is never written, nothing of it is left, and the entries after it are
// never read. The last entry is no exception.
TEST_F(GzlArchiveTest, BusysFalseStopsTheEntryBeingUnpacked) {
    const std::string big = Noise(2 << 20, 11);
    const std::string packed = Packed(big, 0);
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "the last entry" : "an entry before another");
        for (const std::string& n : Names(dir_.file("out"))) winfs::RemoveFile(dir_.file("out/" + n));
        names_.clear();
        unpacked_.clear();
        // The user cancels once the entry has begun to be written: its
        // first piece waits until Busy has said so and been asked again
        // (the stop is then surely asked for).
        std::mutex m;
        std::condition_variable cv;
        long long pieces = 0, lastWritten = 0;
        int busyCalls = 0, answeredStop = 0;
        events_.Piece = [&](long long written) {
            if (names_.back() != "big.bin") return;
            std::unique_lock<std::mutex> lock(m);
            lastWritten = written;
            if (++pieces == 1) cv.wait_for(lock, std::chrono::seconds(60), [&] { return answeredStop >= 2; });
        };
        events_.Busy = [&] {
            std::lock_guard<std::mutex> lock(m);
            ++busyCalls;
            if (pieces == 0) return true;
            ++answeredStop;
            cv.notify_all();
            return false;
        };
        std::string archive = Header(3) + Entry("first") + Entry("big.bin", packed);
        if (!last) archive += Entry("after");
        EXPECT_EQ(Unpack(archive), TGzlStatus::Stopped);
        EXPECT_EQ(unpacked_, std::vector<std::string>{dir_.file("out/first")});
        EXPECT_EQ(names_, (std::vector<std::string>{"first", "big.bin"}));
        EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"first"});
        EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
        EXPECT_LE(lastWritten, 2 * 65536);
        EXPECT_GE(answeredStop, 2);
    }
}

// An entry may unpack to what its data declares and to the free space:
// a member whose length lies (a bomb), and one larger than the space
// left, are refused without a file; a declared size beyond the free space
// is refused before anything is written.
TEST_F(GzlArchiveTest, AnEntryUnpacksToNoMoreThanItDeclaresOrTheDiskHolds) {
    const std::string zeros(4 << 20, '\0');
    std::string bomb = Packed(zeros);
    // The trailer says 1000 bytes.
    for (int i = 0; i < 4; ++i) bomb[bomb.size() - 4 + i] = static_cast<char>((1000 >> (8 * i)) & 0xFF);
    long long written = 0;
    events_.Piece = [&](long long w) { written = w; };
    long long free = -1;
    events_.FreeSpace = [&](const std::string& folder) {
        EXPECT_EQ(folder, dir_.file("out") + "/");
        return free;
    };
    EXPECT_EQ(Unpack(Header(2) + Entry("first") + Entry("bomb", bomb)), TGzlStatus::TooLarge);
    EXPECT_EQ(entryName_, "bomb");
    EXPECT_LE(written, 1000);
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"first"});
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});

    // 4 MB declared, 1 MB free: refused before a byte is written.
    winfs::RemoveFile(dir_.file("out/first"));
    free = 1 << 20;
    written = 0;
    EXPECT_EQ(Unpack(Header(1) + Entry("zeros", Packed(zeros))), TGzlStatus::NoSpace);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{});
    // An entry of more than 4 MB of data declares its size as well:
    // beyond the free space it is refused before a byte is written.
    const std::string noise = Noise(4200000, 3);
    EXPECT_EQ(Unpack(Header(1) + Entry("noise", Packed(noise, 0))), TGzlStatus::NoSpace);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{});
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
    // With room, the same entry unpacks whole.
    free = 1LL << 40;
    EXPECT_EQ(Unpack(Header(1) + Entry("noise", Packed(noise, 0))), TGzlStatus::Done);
    EXPECT_TRUE(ReadFile(dir_.file("out/noise")) == noise);
    // A bomb of more than 4 MB of data: 16 MB of zeros packed small, then
    // 4 MB that do not pack, the last member saying 1000 bytes. It stops
    // at its declared size, long before the zeros are out.
    winfs::RemoveFile(dir_.file("out/noise"));
    std::string large = Packed(std::string(16 << 20, '\0')) + Packed(Noise(4200000, 9), 0);
    ASSERT_GT(large.size(), 4u << 20);
    for (int i = 0; i < 4; ++i) large[large.size() - 4 + i] = static_cast<char>((1000 >> (8 * i)) & 0xFF);
    written = 0;
    EXPECT_EQ(Unpack(Header(1) + Entry("large", large)), TGzlStatus::TooLarge);
    EXPECT_LE(written, 1000);
    EXPECT_EQ(entryName_, "large");
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{});
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{});
    // Each message tells the user what to do.
    for (TGzlStatus s : {TGzlStatus::TooLarge, TGzlStatus::NoSpace, TGzlStatus::ShortData, TGzlStatus::UnpackFailed,
                         TGzlStatus::BadFormat, TGzlStatus::BadName, TGzlStatus::TooManyEntries}) {
        const std::string text = GzlStatusMessage(s);
        EXPECT_NE(text.find("もう一度インストールしてください。"), std::string::npos) << text;
        EXPECT_EQ(text.find("::"), std::string::npos) << text;
    }
}

// What a killed unpacking left (its partial file beside an entry's file,
// its scratch folder) goes with the next run; a running process's stays.
TEST_F(GzlArchiveTest, TheNextRunRemovesWhatAKilledRunLeft) {
    const std::string dead = std::to_string(DeadProcess());
    const std::string alive = std::to_string(::getppid());
    WriteFile(dir_.file("out/a.txt.tmp" + dead + "-k1ll3d"), "half of a.txt");
    WriteFile(dir_.file("out/a.txt.tmp" + alive + "-runnin"), "another run's");
    winfs::MakeFolder(dir_.file("temp/gzl.tmp" + dead + "-Qw3rty"));
    WriteFile(dir_.file("temp/gzl.tmp" + dead + "-Qw3rty/entry.gz"), "scratch");
    winfs::MakeFolder(dir_.file("temp/gzl.tmp" + alive + "-Asdfgh"));
    ASSERT_EQ(Unpack(TwoEntries()), TGzlStatus::Done);
    EXPECT_EQ(Names(dir_.file("out")), (std::vector<std::string>{"a.txt", "a.txt.tmp" + alive + "-runnin", "b.bin"}));
    EXPECT_EQ(Names(dir_.file("temp")), std::vector<std::string>{"gzl.tmp" + alive + "-Asdfgh"});

    // The caller's own unpack folder: a dead run's goes with what it holds.
    winfs::MakeFolder(dir_.file("Setup.unpack.tmp" + dead + "-Zxcvbn"));
    WriteFile(dir_.file("Setup.unpack.tmp" + dead + "-Zxcvbn/Corvane"), "a whole file");
    WriteFile(dir_.file("Setup.unpack.tmp" + dead + "-Zxcvbn/Help.tmp" + dead + "-abcdef"), "half a file");
    WriteFile(dir_.file("Setup.unpack.tmp" + dead + "-file"), "not a folder");
    const std::string own = MakeUnpackFolder(dir_.path(), "Setup.unpack");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back(), '/');
    EXPECT_EQ(own.find(dir_.file("Setup.unpack.tmp" + std::to_string(::getpid()) + "-")), 0u) << own;
    std::vector<std::string> names = Names(dir_.path());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.compare(0, 16, "Setup.unpack.tmp") == 0; }),
              2);
    winfs::FileStatus st;
    EXPECT_TRUE(winfs::StatusOf(dir_.file("Setup.unpack.tmp" + dead + "-file"), st));
    EXPECT_FALSE(winfs::StatusOf(dir_.file("Setup.unpack.tmp" + dead + "-Zxcvbn"), st));
}

TEST_F(GzlArchiveTest, TheCallerCanStopBeforeAnEntry) {
    stopAt_ = 2;
    EXPECT_EQ(Unpack(TwoEntries()), TGzlStatus::Stopped);
    EXPECT_EQ(names_, (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(Names(dir_.file("out")), std::vector<std::string>{"a.txt"});
}


// The unpacking as a real process (unpack_driver) with the temporary
// folder every program makes for itself: the test talks to it through
// its standard input and output.
class Driver : public LineProcess {
public:
    Driver(const std::string& tmpdir, const std::vector<std::string>& args)
        : LineProcess(CORVANE_UNPACK_DRIVER, args, {"TMPDIR=" + tmpdir, "CORVANE_TEMP_DIR"}) {}
    void Send(const std::string& line) { ASSERT_TRUE(LineProcess::Send(line)); }
};

// Runs of the unpacking as separate processes, each with the temporary
// folder it makes for itself in one $TMPDIR: a run killed in the middle
// of an entry leaves its folder with the scratch file; the next run
// removes it, and never the folder of a run still going; each run that
// ends removes its own.
TEST_F(GzlArchiveTest, AKilledRunsTemporaryFolderGoesWithTheNextRunAndALiveRunsStays) {
    const std::string tmp = dir_.file("tmp");
    winfs::MakeFolder(tmp);
    for (const char* f : {"outA", "outB", "outC"}) winfs::MakeFolder(dir_.file(f));
    WriteFile(dir_.file("Install.gzl"), Header(2) + Entry("a.bin", Packed(Noise(300000, 5), 0)) + Entry("b.txt"));
    const std::string archive = dir_.file("Install.gzl");
    auto prefixed = [](const std::string& line, const std::string& word) {
        return line.compare(0, word.size(), word) == 0 ? line.substr(word.size()) : std::string();
    };
    auto scratchOf = [&](const std::string& folder, pid_t pid) {
        std::vector<std::string> names = Names(folder);
        for (const std::string& n : names)
            if (n.compare(0, 7 + std::to_string(pid).size(), "gzl.tmp" + std::to_string(pid)) == 0)
                return folder + "/" + n + "/entry.gz";
        return std::string();
    };
    winfs::FileStatus st;

    // A: held in the middle of its first entry, then killed.
    Driver a(tmp, {archive, dir_.file("outA"), "-hold"});
    const std::string tempA = prefixed(a.ReadLine(), "temp ");
    ASSERT_EQ(tempA.find(tmp + "/corvane-"), 0u) << tempA;
    ASSERT_EQ(a.ReadLine(), "held a.bin");
    const std::string scratchA = scratchOf(tempA, a.Pid());
    ASSERT_TRUE(winfs::StatusOf(scratchA, st)) << scratchA;
    a.Kill();
    ASSERT_TRUE(winfs::StatusOf(scratchA, st));

    // B: held in the middle of its first entry, and left running.
    Driver b(tmp, {archive, dir_.file("outB"), "-hold"});
    const std::string tempB = prefixed(b.ReadLine(), "temp ");
    ASSERT_EQ(b.ReadLine(), "held a.bin");
    const std::string scratchB = scratchOf(tempB, b.Pid());
    ASSERT_TRUE(winfs::StatusOf(scratchB, st)) << scratchB;

    // C: a whole run. A's folder is gone with its scratch file, B's is
    // whole, C's own went at its end.
    {
        Driver c(tmp, {archive, dir_.file("outC")});
        EXPECT_EQ(prefixed(c.ReadLine(), "temp ").find(tmp + "/corvane-"), 0u);
        EXPECT_EQ(c.ReadLine(), "done");
        EXPECT_EQ(c.Wait(), 0);
    }
    EXPECT_EQ(Names(dir_.file("outC")), (std::vector<std::string>{"a.bin", "b.txt"}));
    EXPECT_EQ(Names(tmp), std::vector<std::string>{tempB.substr(tmp.size() + 1)});
    EXPECT_TRUE(winfs::StatusOf(scratchB, st));

    // B goes on to its end: nothing is left.
    b.Send("go\n");
    EXPECT_EQ(b.ReadLine(), "held b.txt");
    b.Send("go\n");
    EXPECT_EQ(b.ReadLine(), "done");
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_EQ(Names(dir_.file("outB")), (std::vector<std::string>{"a.bin", "b.txt"}));
    EXPECT_EQ(Names(tmp), std::vector<std::string>{});
}

}  // namespace
