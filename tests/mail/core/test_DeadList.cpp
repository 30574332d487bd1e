/*
 * Checks that LoadDeadList and SaveDeadList keep DMList.lst as CR LF lines, byte for byte. The
 * fixture points the global MainPaths at a TMainPaths on a temporary folder of each test's own,
 * and puts the old pointer back afterwards, so both functions find the file there. A failed load
 * leaves the list as it was. A save leaves an unchanged file alone and otherwise replaces it
 * whole.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "DeadList.h"
#include "MainPaths.h"
#include "TestSupport.h"

namespace {

// A data folder of its own for each test, through the program's paths.
class DeadListTest : public ::testing::Test {
protected:
    // The old pointer is kept before it is replaced, so that TearDown can put it back for the
    // tests that follow.
    void SetUp() override {
        saved_ = MainPaths;
        paths_.SetDataPath(AnsiString(dir_.path()));
        MainPaths = &paths_;
    }
    // Runs after a failed assertion too, so a failing test never leaves MainPaths on a folder that
    // is about to be removed.
    void TearDown() override { MainPaths = saved_; }
    std::string ListFile() const { return dir_.file("DMList.lst"); }

    TempDir dir_;
    TMainPaths paths_;
    TMainPaths* saved_ = nullptr;
};

}  // namespace

TEST_F(DeadListTest, TheFileIsReadAsCrLfLinesAndWrittenBackByteForByte) {
    // Shift_JIS bytes pass untouched; the last line may lack its CR LF.
    struct Case {
        const char* file;
        std::vector<std::string> lines;
    } cases[] = {
        {"a@example.jp\r\nb@example.jp\r\n", {"a@example.jp", "b@example.jp"}},
        {"a@example.jp\r\nlast@example.jp", {"a@example.jp", "last@example.jp"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteFile(ListFile(), c.file);
        TStringList list;
        // A stale line goes in first, and the expected lines leave it out, so a load must replace
        // the list rather than add to it, even for an empty file.
        Fill(&list, {"stale"});
        AnsiString error;
        ASSERT_TRUE(LoadDeadList(&list, error)) << error.c_str();
        EXPECT_EQ(error, "");
        EXPECT_EQ(LinesOf(&list), c.lines) << c.file;
    }
    TStringList list;
    list.Add(AnsiString(Bytes("82 A0 40 65 78 2E 6A 70")));
    list.Add("x@y.jp");
    AnsiString error;
    ASSERT_TRUE(SaveDeadList(&list, error));
    // Each line, the last one included, is written with CR LF, and the first line's bytes come
    // back unchanged; the hex form shows any difference byte by byte.
    EXPECT_EQ(Hex(ReadFile(ListFile())), Hex(Bytes("82 A0 40 65 78 2E 6A 70 0D 0A") + "x@y.jp\r\n"));
}

TEST_F(DeadListTest, AMissingFileIsAnEmptyListAndSavingCreatesIt) {
    TStringList list;
    Fill(&list, {"stale"});
    AnsiString error;
    ASSERT_TRUE(LoadDeadList(&list, error));
    // A missing file is no error: the load succeeds and the stale line is gone. The save then
    // makes a file of zero bytes.
    EXPECT_EQ(list.Count, 0);
    ASSERT_TRUE(SaveDeadList(&list, error));
    EXPECT_EQ(ReadFile(ListFile()), "");
}

TEST_F(DeadListTest, AnUnreadableFileIsReportedAndTheListKept) {
    // Permission bits do not stop root, so the unreadable case cannot be made then.
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    WriteFile(ListFile(), "a@example.jp\r\n");
    ASSERT_EQ(chmod(ListFile().c_str(), 0), 0);
    TStringList list;
    Fill(&list, {"kept@example.jp"});
    AnsiString error;
    EXPECT_FALSE(LoadDeadList(&list, error));
    EXPECT_NE(std::string(error.c_str()).find("DMList.lst"), std::string::npos);
    // On a failed load the list keeps what it held, and the message names the file.
    EXPECT_EQ(LinesOf(&list), std::vector<std::string>{"kept@example.jp"});
    chmod(ListFile().c_str(), 0600);
}

TEST_F(DeadListTest, AFolderInPlaceOfTheFileIsReported) {
    ASSERT_EQ(mkdir(ListFile().c_str(), 0700), 0);
    TStringList list;
    Fill(&list, {"kept@example.jp"});
    AnsiString error;
    EXPECT_FALSE(LoadDeadList(&list, error));
    // The reason in the message's own language.
    EXPECT_EQ(error.std(), "デッドメールリスト " + ListFile() + " を読み込めません（フォルダです）");
    EXPECT_EQ(list.Count, 1);
    // Saving over it fails and says so; the folder stays.
    EXPECT_FALSE(SaveDeadList(&list, error));
    EXPECT_NE(error, "");
    rmdir(ListFile().c_str());
}

TEST_F(DeadListTest, AnUnchangedListIsNotRewritten) {
    WriteFile(ListFile(), "a@example.jp\r\nb@example.jp\r\n");
    // The inode tells a file written in place from one that was replaced. An unchanged save keeps
    // the same inode; a changed list gets a new file.
    struct stat before {};
    ASSERT_EQ(stat(ListFile().c_str(), &before), 0);
    TStringList list;
    AnsiString error;
    ASSERT_TRUE(LoadDeadList(&list, error));
    ASSERT_TRUE(SaveDeadList(&list, error));
    struct stat after {};
    ASSERT_EQ(stat(ListFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // same file: not replaced
    list.Add("c@example.jp");
    ASSERT_TRUE(SaveDeadList(&list, error));
    ASSERT_EQ(stat(ListFile().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced by rename
    EXPECT_EQ(ReadFile(ListFile()), "a@example.jp\r\nb@example.jp\r\nc@example.jp\r\n");
}

TEST_F(DeadListTest, AFailedWriteLeavesTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    WriteFile(ListFile(), "a@example.jp\r\n");
    // Read and enter, but no write, on the folder: no file can be made or renamed there, so the
    // save fails and the old file keeps its bytes.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
    TStringList list;
    Fill(&list, {"new@example.jp"});
    AnsiString error;
    EXPECT_FALSE(SaveDeadList(&list, error));
    EXPECT_NE(error, "");
    chmod(dir_.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(ListFile()), "a@example.jp\r\n");
}
