// The archive writer: its output pinned byte for byte by a fixture written
// from the archive's layout, the entries read back at the layout's offsets
// and unpacked with gzip.dll, and the inputs it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileSystem.h"
#include "GZipLibrary.h"
#include "GzlFixture.h"
#include "TestSupport.h"
#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

// Reads four bytes at at as a little-endian 32-bit value: the loop starts at the highest byte, so
// bytes 03 00 00 00 give 3. Callers make sure four bytes are there first.
int32_t Int32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return static_cast<int32_t>(v);
}

class GzlwriteTest : public ::testing::Test {
protected:
    // The modification time set here is what the archive records for the entry, which the tests
    // below read back at offset 64.
    void Put(const std::string& name, const std::string& data, std::time_t time) {
        WriteFile(dir_.file(name), data);
        ASSERT_TRUE(winfs::SetModificationTime(dir_.file(name), time));
    }
    // Runs gzlwrite in this process's working folder with no extra environment; the first argument
    // is the archive and the rest are the files to pack.
    Result Write(std::vector<std::string> args) { return RunProgram(Process{CORVANE_GZLWRITE_EXE, std::move(args), "", {}}); }
    TempDir dir_;
};

TEST_F(GzlwriteTest, WritesTheLayoutByteForByte) {
    Put("a.txt", "abc", 1600000000);
    Put("b.bin", std::string("\x00\xFF\x10", 3), 1000000000);
    Result r = Write({"-0", dir_.file("Install.gzl"), dir_.file("a.txt"), dir_.file("b.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both sides are compared as hex so that a mismatch shows which bytes differ.
    EXPECT_EQ(Hex(ReadFile(dir_.file("Install.gzl"))), Hex(gzl_fixture::TwoEntries()));
}

TEST_F(GzlwriteTest, EntriesReadBackAtTheLayoutsOffsetsUnpackToTheFiles) {
    // "設定.txt" in Shift_JIS: 90 DD 92 E8; the name field holds those bytes.
    const std::string sjisName = "\x90\xDD\x92\xE8.txt";
    Put(sjisName, "Shift_JIS \x82\xA0\r\n", 1234567890);
    std::string big;
    for (int i = 0; i < 100000; ++i) big += static_cast<char>(i * 7 % 251);
    Put("big.bin", big, 2000000000);
    Put("empty", "", 0);
    // Arguments are on-disk (UTF-8) names.
    Result r = Write({dir_.file("Install.gzl"), winfs::NativePath(dir_.file(sjisName)), dir_.file("big.bin"),
                      dir_.file("empty")});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    TGZipLibrary gzip;
    ASSERT_TRUE(gzip.Load(CORVANE_GZIP_DIR)) << gzip.Error();
    const std::string archive = ReadFile(dir_.file("Install.gzl"));
    // The header is 12 bytes: the "ZL\0\0" magic, the entry count at offset 4 and four more bytes;
    // entries begin at offset 12.
    ASSERT_GE(archive.size(), 12u);
    EXPECT_EQ(archive.substr(0, 4), std::string("ZL\0\0", 4));
    EXPECT_EQ(Int32At(archive, 4), 3);
    struct Expected {
        std::string name, data;
        int32_t time;
    };
    const std::vector<Expected> expected = {
        {sjisName, "Shift_JIS \x82\xA0\r\n", 1234567890}, {"big.bin", big, 2000000000}, {"empty", "", 0}};
    size_t at = 12;
    size_t i = 0;
    winfs::MakeFolder(dir_.file("out"));
    // Each entry is a 64-byte name field, the time at +64, the gzip length at +68 and then that
    // many bytes of gzip data. The loop runs while a whole 72-byte head remains, and the checks
    // after it make sure no bytes trail.
    while (at + 72 <= archive.size()) {
        ASSERT_LT(i, expected.size());
        const std::string field = archive.substr(at, 64);
        const std::string name = field.substr(0, field.find('\0'));
        // Everything after the name up to the end of the field must be NUL padding.
        EXPECT_EQ(field.find_first_not_of('\0', name.size()), std::string::npos);
        EXPECT_EQ(name, expected[i].name);
        EXPECT_EQ(Int32At(archive, at + 64), expected[i].time);
        const int32_t size = Int32At(archive, at + 68);
        ASSERT_LE(at + 72 + size, archive.size());
        // gzip.dll unpacks files, not memory, so each entry's gzip bytes are written to a file of
        // their own first.
        WriteFile(dir_.file("entry.gz"), archive.substr(at + 72, size));
        ASSERT_TRUE(gzip.Decompress(dir_.file("entry.gz"), dir_.file("out/" + name)));
        EXPECT_TRUE(ReadFile(dir_.file("out/" + name)) == expected[i].data) << name;
        at += 72 + size;
        ++i;
    }
    EXPECT_EQ(at, archive.size());
    EXPECT_EQ(i, expected.size());
}

TEST_F(GzlwriteTest, NoFilesGiveAnArchiveWithoutEntries) {
    ASSERT_EQ(Write({dir_.file("Install.gzl")}).exitCode, 0);
    // With no entries the archive is just its 12-byte header: the magic followed by a count of
    // zero and four zero bytes.
    EXPECT_EQ(Hex(ReadFile(dir_.file("Install.gzl"))), "5A 4C 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(GzlwriteTest, RefusedInputsWriteNothing) {
    Put("ok", "x", 1);
    // A 63-byte name leaves room for at least one NUL in the 64-byte field; a 64-byte name fills
    // it and is refused below.
    Put(std::string(63, 'n'), "x", 1);
    Put(std::string(64, 'n'), "x", 1);
    winfs::MakeFolder(dir_.file("sub"));
    Put("sub/ok", "y", 1);
    winfs::MakeFolder(dir_.file("folder"));
    // A file of 4 GB (sparse: it takes no room): more than an entry's
    // gzip length can declare, refused before it is packed.
    WriteFile(dir_.file("huge"), "");
    // 1 << 32 is 4294967296, one more than the largest unsigned 32-bit length (4294967295).
    ASSERT_EQ(::truncate(winfs::NativePath(dir_.file("huge")).c_str(), 1LL << 32), 0);
    // The longest name that fits is taken.
    ASSERT_EQ(Write({dir_.file("fits.gzl"), dir_.file(std::string(63, 'n'))}).exitCode, 0);

    struct Case {
        const char* name;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"name of 64 bytes", {dir_.file(std::string(64, 'n'))}},
        {"missing file", {dir_.file("ok"), dir_.file("missing")}},
        {"a folder", {dir_.file("folder")}},
        {"two entries of one name", {dir_.file("ok"), dir_.file("sub/ok")}},
        {"a file of 4 GB", {dir_.file("ok"), dir_.file("huge")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over a known archive, so a refused run that wrote anything over it
        // would show as changed content.
        WriteFile(dir_.file("Install.gzl"), "older archive");
        std::vector<std::string> args{dir_.file("Install.gzl")};
        args.insert(args.end(), c.files.begin(), c.files.end());
        Result r = Write(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("gzlwrite: "), std::string::npos);
        EXPECT_EQ(ReadFile(dir_.file("Install.gzl")), "older archive");
    }
    std::vector<std::string> names;
    winfs::ListFolder(dir_.path(), names);
    // None of the refused runs may leave a file with ".tmp" in its name in the folder.
    for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

}  // namespace
