/*
 * Tests TFileIO against a fixture folder holding three files, one with a Japanese name, and two
 * folders, one of them holding a file. Listings must hold only the wanted kind of entry and
 * replace what the list held. FileExists and DirectoryExists tell files from folders, and
 * FileExistsEx creates a missing file empty. DeleteFiles works on one level only, and GetFileSize
 * and GetFileType read sizes and classify content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A folder holding files and folders with Japanese names.
class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteNative(dir.path() + u8"/名簿.txt", "abc");
        WriteNative(dir.path() + "/b.dat", "");
        WriteNative(dir.path() + "/a.txt", "12345");
        fs::create_directory(dir.path() + u8"/フォルダ");
        fs::create_directory(dir.path() + "/sub");
        WriteNative(dir.path() + "/sub/inner.txt", "x");
        // base ends in a slash so tests can append names and patterns directly.
        base = AnsiString(dir.path()) + "/";
    }
    TempDir dir;
    AnsiString base;
    TFileIO io;
};

}  // namespace

TEST_F(FileIOTest, FileListHoldsFileNamesOnly) {
    TStringList names;
    names.Add("stale");
    int pumped = 0;
    // The hook counts calls to Application's message pump; one listing must pump exactly once, and
    // the hook is cleared before the next calls.
    Application->MessagePump = [&] { ++pumped; };
    io.GetFileList(base + "*.*", &names);
    Application->MessagePump = nullptr;
    // The stale line is gone, folders are left out, and the names come in byte order.
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{"a.txt", "b.dat", AnsiString("名簿.txt").std()}));
    EXPECT_EQ(pumped, 1);

    io.GetFileList(base + "*.txt", &names);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{"a.txt", AnsiString("名簿.txt").std()}));
    io.GetFileList(base + "missing/*.*", &names);
    // A pattern in a missing folder leaves the list empty rather than stale.
    EXPECT_EQ(names.Count, 0);
}

TEST_F(FileIOTest, FolderListWithAndWithoutFolder) {
    TStringList names;
    // false gives bare names and true prefixes each with the folder and a slash; the file inside
    // sub never appears.
    io.GetFolderList(AnsiString(dir.path()), &names, false);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{"sub", AnsiString("フォルダ").std()}));
    io.GetFolderList(AnsiString(dir.path()), &names, true);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{(base + "sub").std(), (base + "フォルダ").std()}));
}

TEST_F(FileIOTest, ExistenceTests) {
    EXPECT_TRUE(io.FileExists(base + "名簿.txt"));
    EXPECT_TRUE(io.FileExists(base + "*.dat"));     // a pattern whose first match is a file
    EXPECT_FALSE(io.FileExists(base + "フォルダ"));  // a folder is no file
    EXPECT_FALSE(io.FileExists(base + "none.txt"));
    EXPECT_TRUE(io.DirectoryExists(base + "フォルダ/"));
    EXPECT_TRUE(io.DirectoryExists(base + "フォルダ"));
    EXPECT_TRUE(io.DirectoryExists("/"));
    EXPECT_FALSE(io.DirectoryExists(base + "名簿.txt"));
    EXPECT_FALSE(io.DirectoryExists(""));
}

TEST_F(FileIOTest, FileExistsExCreatesAMissingFileEmpty) {
    EXPECT_TRUE(io.FileExistsEx(base + "名簿.txt"));
    // An existing file is left as it is, with its three bytes intact.
    EXPECT_EQ(fs::file_size(dir.path() + u8"/名簿.txt"), 3u);

    // false means the file was missing; it is then created empty, so a second call answers true.
    EXPECT_FALSE(io.FileExistsEx(base + "新規.qdb"));
    ASSERT_TRUE(fs::is_regular_file(dir.path() + u8"/新規.qdb"));
    EXPECT_EQ(fs::file_size(dir.path() + u8"/新規.qdb"), 0u);
    EXPECT_TRUE(io.FileExistsEx(base + "新規.qdb"));
    EXPECT_EQ(Dialogs().Count(), 0u);

    // A missing parent folder makes creation fail: the call returns false and shows one box naming
    // the method and the full path.
    EXPECT_FALSE(io.FileExistsEx(base + "無い/x.qdb"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TFileIO::FileExistsEx ファイルの作成に失敗:" + base + "無い/x.qdb");
    EXPECT_EQ(Dialogs().Last().caption, "");
}

TEST_F(FileIOTest, DeleteFilesLeavesFoldersAndReadOnlyFiles) {
    ::chmod((dir.path() + "/b.dat").c_str(), 0444);
    io.DeleteFiles(AnsiString(dir.path()));
    EXPECT_FALSE(fs::exists(dir.path() + "/a.txt"));
    EXPECT_FALSE(fs::exists(dir.path() + u8"/名簿.txt"));
    EXPECT_TRUE(fs::exists(dir.path() + "/b.dat"));
    EXPECT_TRUE(fs::exists(dir.path() + "/sub/inner.txt"));
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/フォルダ"));
}

TEST_F(FileIOTest, FileSize) {
    EXPECT_EQ(io.GetFileSize(base + "a.txt"), 5);
    EXPECT_EQ(io.GetFileSize(base + "名簿.txt"), 3);
    EXPECT_EQ(io.GetFileSize(base + "b.dat"), 0);
    // Missing files, folders and over-long paths all give 0 instead of an error.
    EXPECT_EQ(io.GetFileSize(base + "none"), 0);
    EXPECT_EQ(io.GetFileSize(base + "sub"), 0);
    EXPECT_EQ(io.GetFileSize(base + AnsiString::StringOfChar('a', 2100)), 0);
}

TEST_F(FileIOTest, FileTypeByContent) {
    struct Case {
        std::string content;
        int type;
    } cases[] = {
        {"", 1},
        {"Subject: hi\r\nplain text ~\n", 1},
        {"tab\there", 2},
        {AnsiString("日本語").std(), 2},
        {std::string("a\0b", 3), 0},
        {std::string("\x82\xA0\0", 3), 0},  // a NUL wins over any other byte
        {"\x1b$B", 2},
        {"\x7f", 2},
    };
    // As the cases show: plain ASCII or empty gives 1, a tab, 0x7F, a high byte or an escape gives
    // 2, and any NUL gives 0.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::string name = "t" + std::to_string(i);
        WriteNative(dir.path() + "/" + name, cases[i].content);
        EXPECT_EQ(io.GetFileType(base + name.c_str()), cases[i].type) << i;
    }
    // -1 marks a file that cannot be read, and no box appears.
    EXPECT_EQ(io.GetFileType(base + "none"), -1);
    EXPECT_EQ(Dialogs().Count(), 0u);
}
