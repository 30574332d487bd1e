// gzip.dll through its loader: both operations, their results, and a
// destination that is either untouched or complete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "KillPoints.h"
#include "TestSupport.h"

namespace {

// "abc" packed at level 0: header (no name, time 0, extra flags 4 for the
// fastest levels, system 3 = Unix), one final stored block of 3 bytes,
// CRC-32 and length.
const char* const kAbcStored =
    "1F 8B 08 00 00 00 00 00 04 03"
    " 01 03 00 FC FF 61 62 63"
    " C2 41 24 35 03 00 00 00";

// Tests gzip.dll through TGZipLibrary: byte-exact level-0 packing, unpacking of single and
// concatenated members, round trips at several levels, Shift_JIS paths, and failures that leave
// the destination untouched. Each fixture test loads the library in SetUp and works inside its own
// TempDir. Names() then checks that no temporary or partial file was left beside the expected
// ones. The tests without the fixture cover the loader refusing a library, what the library
// exports, and unpacks killed before each of their file-changing calls.
class GZipLibraryTest : public ::testing::Test {
protected:
    // ASSERT_TRUE in SetUp ends the test before its body runs if loading fails, and Error()
    // explains why.
    void SetUp() override { ASSERT_TRUE(gz_.Load(CORVANE_GZIP_DIR)) << gz_.Error(); }

    // The folder's names other than "." and "..".
    std::set<std::string> Names() const {
        std::vector<std::string> v;
        // The listing includes "." and "..". A set drops them and ignores order, so tests can
        // compare exact name sets.
        winfs::ListFolder(dir_.path(), v);
        std::set<std::string> s;
        for (const std::string& n : v)
            if (n != "." && n != "..") s.insert(n);
        return s;
    }

    TGZipLibrary gz_;
    TempDir dir_;
};

// A fixed seed gives the same bytes on every run, so a failing case repeats. The low byte of each
// mt19937 output gives data that hardly compresses.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST_F(GZipLibraryTest, PackAtLevelZeroGivesTheFormatByteForByte) {
    WriteFile(dir_.file("a.txt"), "abc");
    ASSERT_TRUE(gz_.Compress(dir_.file("a.txt"), dir_.file("a.gz"), 0));
    // Comparing hex strings makes a mismatch show which byte differs. The expected member is 26
    // bytes: a 10-byte header, a 5-byte block header, 3 data bytes and an 8-byte trailer.
    EXPECT_EQ(Hex(ReadFile(dir_.file("a.gz"))), Hex(Bytes(kAbcStored)));
    // The source stays; the caller deletes it.
    EXPECT_EQ(ReadFile(dir_.file("a.txt")), "abc");
}

TEST_F(GZipLibraryTest, UnpacksAHandMadeMemberAndConcatenatedMembers) {
    WriteFile(dir_.file("one.gz"), Bytes(kAbcStored));
    ASSERT_TRUE(gz_.Decompress(dir_.file("one.gz"), dir_.file("one")));
    EXPECT_EQ(ReadFile(dir_.file("one")), "abc");
    // Two members one after the other are one file (RFC 1952, 2.2).
    WriteFile(dir_.file("two.gz"), Bytes(kAbcStored) + Bytes(kAbcStored));
    ASSERT_TRUE(gz_.Decompress(dir_.file("two.gz"), dir_.file("two")));
    EXPECT_EQ(ReadFile(dir_.file("two")), "abcabc");
}

TEST_F(GZipLibraryTest, RoundTripsAtEveryLevel) {
    struct Case {
        const char* name;
        std::string data;
    };
    // 300000 identical bytes compress to very little, the opposite extreme from the random case.
    const std::string text(300000, 'x');
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one byte", "\x00"},
        {"Shift_JIS text", "\x82\xA0\x82\xA2\r\n"},
        // Larger than the codec's 64 KB chunks in and out.
        {"random 200 KB", RandomBytes(200000, 7)},
        {"repetitive 300 KB", text},
    };
    for (const Case& c : cases) {
        // -1 is the default level, 0 stores, 1 is fastest and 9 packs hardest.
        for (int level : {-1, 0, 1, 9}) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            // The same three files are reused every round, so the check after the loop also shows
            // that Compress and Decompress overwrite without leaving extra files.
            WriteFile(dir_.file("in"), c.data);
            ASSERT_TRUE(gz_.Compress(dir_.file("in"), dir_.file("in.gz"), level));
            ASSERT_TRUE(gz_.Decompress(dir_.file("in.gz"), dir_.file("out")));
            // EXPECT_TRUE on == keeps gtest from printing strings of hundreds of kilobytes when
            // they differ.
            EXPECT_TRUE(ReadFile(dir_.file("out")) == c.data);
        }
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"in", "in.gz", "out"}));
}

TEST_F(GZipLibraryTest, ShiftJisPathsNameTheFilesOnDisk) {
    // "解凍" as Shift_JIS; on disk the UTF-8 name.
    const std::string name = "\x89\xF0\x93\x80.txt";
    WriteFile(dir_.file(name), "data");
    ASSERT_TRUE(gz_.Compress(dir_.file(name), dir_.file(name + ".gz")));
    ASSERT_TRUE(gz_.Decompress(dir_.file(name + ".gz"), dir_.file("out")));
    EXPECT_EQ(ReadFile(dir_.file("out")), "data");
    // ReadNative opens the path without conversion, showing that the name on disk is the UTF-8
    // form.
    EXPECT_EQ(ReadNative(winfs::NativePath(dir_.path()) + "/\xE8\xA7\xA3\xE5\x87\x8D.txt"), "data");
}

TEST_F(GZipLibraryTest, UnpackReplacesAnExistingFileKeepingItsMode) {
    WriteFile(dir_.file("a.gz"), Bytes(kAbcStored));
    WriteFile(dir_.file("a"), "an older and longer file");
    // A mode other than the default lets the test tell whether the replaced file kept the old
    // file's mode.
    ASSERT_TRUE(winfs::SetPermissions(dir_.file("a"), 0750));
    ASSERT_TRUE(gz_.Decompress(dir_.file("a.gz"), dir_.file("a")));
    EXPECT_EQ(ReadFile(dir_.file("a")), "abc");
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(dir_.file("a"), st));
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(GZipLibraryTest, AFailedUnpackReportsFailureAndLeavesTheTargetAlone) {
    const std::string good = Bytes(kAbcStored);
    std::string badCrc = good;
    // Offset 18 is the first CRC-32 byte (10 + 5 + 3). Flipping its low bit makes the checksum
    // disagree with the data.
    badCrc[18] ^= 1;
    std::string badLength = good;
    // Offset 22 is the low byte of the length field: the member says 4 bytes but holds 3.
    badLength[22] = 4;
    struct Case {
        const char* name;
        bool write;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"missing source", false, ""},
        {"empty source", true, ""},
        {"plain text", true, "abc"},
        {"cut in the header", true, good.substr(0, 6)},
        {"cut in the data", true, good.substr(0, 16)},
        {"cut before the trailer ends", true, good.substr(0, good.size() - 1)},
        {"wrong check sum", true, badCrc},
        {"wrong length", true, badLength},
        {"bytes after the member", true, good + "junk"},
        {"zlib data without the gzip wrapper", true, Bytes("78 9C 4B 4C 4A 06 00 02 4D 01 27")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the source first makes the "missing source" case really lack one, whatever the
        // previous case wrote.
        winfs::RemoveFile(dir_.file("src.gz"));
        if (c.write) WriteFile(dir_.file("src.gz"), c.source);
        // The target is reset to "old" for each case, so the next check shows the failed unpack
        // did not touch it.
        WriteFile(dir_.file("target"), "old");
        EXPECT_FALSE(gz_.Decompress(dir_.file("src.gz"), dir_.file("target")));
        EXPECT_EQ(ReadFile(dir_.file("target")), "old");
        std::set<std::string> expected = {"target"};
        if (c.write) expected.insert("src.gz");
        // The source stays only if the case wrote one. No scratch file may remain beside the
        // target.
        EXPECT_EQ(Names(), expected);
    }
}

TEST_F(GZipLibraryTest, BadArgumentsFailWithoutWriting) {
    WriteFile(dir_.file("plain"), "abc");
    WriteFile(dir_.file("a.gz"), Bytes(kAbcStored));
    winfs::MakeFolder(dir_.file("folder"));
    // Levels outside -1..9, a folder as source, a folder that is missing,
    // empty paths and a Shift_JIS path with no Unicode form.
    EXPECT_FALSE(gz_.Compress(dir_.file("plain"), dir_.file("x.gz"), 10));
    EXPECT_FALSE(gz_.Compress(dir_.file("plain"), dir_.file("x.gz"), -2));
    EXPECT_FALSE(gz_.Compress(dir_.file("folder"), dir_.file("x.gz"), 9));
    EXPECT_FALSE(gz_.Decompress(dir_.file("folder"), dir_.file("x")));
    EXPECT_FALSE(gz_.Compress(dir_.file("plain"), dir_.file("missing/x.gz"), 9));
    EXPECT_FALSE(gz_.Decompress(dir_.file("a.gz"), dir_.file("missing/x")));
    EXPECT_FALSE(gz_.Compress("", dir_.file("x.gz"), 9));
    EXPECT_FALSE(gz_.Decompress(dir_.file("a.gz"), ""));
    EXPECT_FALSE(gz_.Decompress(dir_.file("a.gz"), dir_.file("\x85\x40")));
    EXPECT_EQ(Names(), (std::set<std::string>{"plain", "a.gz", "folder"}));
    std::vector<std::string> inside;
    winfs::ListFolder(dir_.file("folder"), inside);
    // Only "." and ".." are listed, so nothing was created inside the folder.
    EXPECT_EQ(inside.size(), 2u);
}

TEST(GZipLoader, AMissingLibraryOrOneWithoutTheOperationsIsRefused) {
    TempDir empty;
    TGZipLibrary gz;
    EXPECT_FALSE(gz.Load(empty.path()));
    EXPECT_FALSE(gz.IsLoaded());
    EXPECT_NE(gz.Error().find("gzip.dll"), std::string::npos) << gz.Error();
    EXPECT_FALSE(gz.Decompress(empty.file("a"), empty.file("b")));
    // Another of the suite's libraries under the name: neither entry point.
    std::string lib;
    // A real library of another kind loads, but neither gzip_ordinal_1 nor gzip_ordinal_2 binds,
    // so Load must fail. The error names both.
    ASSERT_TRUE(winfs::ReadWholeFile(std::string(CORVANE_TALLYREC_DIR) + "/Tallyrec.dll", lib));
    WriteFile(empty.file("gzip.dll"), lib);
    // The same object is reused after a failed Load, so a second failed Load must work as well.
    EXPECT_FALSE(gz.Load(empty.path()));
    EXPECT_NE(gz.Error().find("gzip_ordinal_1, gzip_ordinal_2"), std::string::npos) << gz.Error();
}

TEST(GZipLoader, ExportsOnlyItsOperations) {
    // The codec's own functions stay inside the library.
    TSharedLibrary lib;
    ASSERT_TRUE(lib.Open(CORVANE_GZIP_DIR, "gzip.dll"));
    void (*fn)() = nullptr;
    EXPECT_FALSE(lib.Bind("_ZN9gzipcodec10UnpackFileERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_", fn));
    EXPECT_TRUE(lib.Bind("gzip_ordinal_1", fn));
    EXPECT_TRUE(lib.Bind("gzip_ordinal_2", fn));
    EXPECT_TRUE(lib.Bind("gzip_unpack_watched", fn));
}

// The watched unpack: whole within its bound; stopped by its watch or
// beyond its bound, the target is left as it was and nothing else is.
TEST_F(GZipLibraryTest, AWatchedUnpackStopsWhenToldOrBeyondItsBound) {
    // 1 MB of random bytes packs to about the same size, so unpacking it takes many pieces.
    const std::string plain = RandomBytes(1 << 20, 5);
    WriteFile(dir_.file("p"), plain);
    ASSERT_TRUE(gz_.Compress(dir_.file("p"), dir_.file("p.gz"), 1));
    WriteFile(dir_.file("t"), "the old target");
    const std::set<std::string> before = Names();
    long long seen = 0;
    int calls = 0;
    auto watch = [&](long long written) {
        ++calls;
        // Each report must exceed the one before, so the byte counts only grow.
        EXPECT_GT(written, seen);
        seen = written;
        return true;
    };
    // Beyond the bound, told as such.
    EXPECT_EQ(gz_.DecompressWatched(dir_.file("p.gz"), dir_.file("t"), (1 << 20) - 1, watch),
              TGZipLibrary::Unpacked::TooLarge);
    EXPECT_LT(seen, 1 << 20);
    EXPECT_EQ(ReadFile(dir_.file("t")), "the old target");
    EXPECT_EQ(Names(), before);
    // Stopped after its second piece.
    calls = 0;
    seen = 0;
    // The watch answers true on its first call and false on its second, so the unpack stops after
    // exactly two pieces.
    EXPECT_EQ(gz_.DecompressWatched(dir_.file("p.gz"), dir_.file("t"), -1, [&](long long) { return ++calls < 2; }),
              TGZipLibrary::Unpacked::Stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadFile(dir_.file("t")), "the old target");
    EXPECT_EQ(Names(), before);
    // Broken data fails; then whole, at exactly its size.
    EXPECT_EQ(gz_.DecompressWatched(dir_.file("p"), dir_.file("t"), -1, nullptr), TGZipLibrary::Unpacked::Failed);
    calls = 0;
    seen = 0;
    // A bound equal to the plain size still counts as within it, so the unpack is Done.
    EXPECT_EQ(gz_.DecompressWatched(dir_.file("p.gz"), dir_.file("t"), 1 << 20, watch), TGZipLibrary::Unpacked::Done);
    EXPECT_EQ(seen, 1 << 20);
    // 1048576 bytes in 64 KB pieces is 16 pieces, hence at least 16 calls.
    EXPECT_GE(calls, 16);
    EXPECT_TRUE(ReadFile(dir_.file("t")) == plain);
}

// Killed before each of its file-changing calls, an unpack over an
// existing file leaves the old file or the complete new one.
TEST(GZipKillPoints, AnUnpackKilledAnywhereLeavesTheOldOrTheNewFile) {
    std::string why;
    // Without kill tracing the test cannot run, so it is skipped rather than failed.
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    TempDir dir;
    const std::string packed = dir.file("big.gz");
    // 150000 random bytes exceed one 64 KB piece, so the unpack makes several writes to interrupt.
    const std::string data = RandomBytes(150000, 3);
    {
        TGZipLibrary gz;
        ASSERT_TRUE(gz.Load(CORVANE_GZIP_DIR)) << gz.Error();
        WriteFile(dir.file("big"), data);
        ASSERT_TRUE(gz.Compress(dir.file("big"), packed));
    }
    const std::string target = dir.file("target");
    // The result becomes the run's exit code: 2 if loading fails, 1 if the unpack fails, 0 if it
    // succeeds.
    auto op = [&] {
        TGZipLibrary gz;
        if (!gz.Load(CORVANE_GZIP_DIR)) return 2;
        return gz.Decompress(packed, target) ? 0 : 1;
    };
    WriteFile(target, "old");
    // Kill point 0 runs the unpack to its end and counts its file-changing calls, which bounds the
    // loop below.
    killpoints::Outcome full = killpoints::Run(op, 0);
    ASSERT_TRUE(full.completed) << full.error;
    ASSERT_EQ(full.exitCode, 0);
    ASSERT_TRUE(ReadFile(target) == data);
    // More than two calls means some kill points fall between the first and last change.
    ASSERT_GT(full.calls, 2);
    for (int n = 1; n <= full.calls; ++n) {
        // A previous run may have replaced the target, so it is reset to "old" before each kill.
        WriteFile(target, "old");
        killpoints::Outcome o = killpoints::Run(op, n);
        ASSERT_TRUE(o.error.empty()) << o.error;
        std::string now;
        ASSERT_TRUE(winfs::ReadWholeFile(target, now));
        // Only the old content or the whole new data passes. A prefix, an empty file or a missing
        // target fails.
        EXPECT_TRUE(now == "old" || now == data) << "killed before " << o.killedAt << ": " << now.size() << " bytes";
    }
}

}  // namespace
