/*
 * Tests TDirectory against a temporary folder. The well-known folder getters return values set
 * through winfs with a trailing slash added. CreateFolderTree builds each missing level.
 * GetSubfolders lists a tree in pre-order. DeleteDirectory removes a tree without following links.
 * Each test gets a fresh TempDir and base, which is that path plus a slash, and
 * winfs::ResetFolders runs before and after each test so folders set in one test do not carry into
 * another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Directory.h"
#include "SpecialFolders.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs a block with the working folder moved, and moves it back.
class ScopedCwd {
public:
    // The previous folder is saved before switching, so the destructor restores it when the block
    // ends and later tests see the usual working folder.
    explicit ScopedCwd(const std::string& to) : old_(fs::current_path()) { fs::current_path(to); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        winfs::ResetFolders();
        base = AnsiString(dir.path()) + "/";
    }
    void TearDown() override { winfs::ResetFolders(); }
    TempDir dir;
    AnsiString base;
    TDirectory d;
};

}  // namespace

TEST_F(DirectoryTest, WellKnownFoldersEndWithASlash) {
    winfs::SetWindowsFolder(dir.path() + "/win");
    winfs::SetSystemFolder(dir.path() + "/win/システム");
    winfs::SetSpecialFolder(CSIDL_PERSONAL, dir.path() + "/書類");
    EXPECT_EQ(d.GetWindowsFolder(), base + "win/");
    EXPECT_EQ(d.GetSystemFolder(), base + "win/システム/");
    EXPECT_EQ(d.GetSpecialFolder(CSIDL_PERSONAL), base + "書類/");
    // A folder id with no value set comes back as an empty string, with no slash added.
    EXPECT_EQ(d.GetSpecialFolder(CSIDL_DRIVES), "");
}

TEST_F(DirectoryTest, TempFolderIsCreatedWhenMissing) {
    winfs::SetTempFolder(dir.path() + "/一時/作業");
    EXPECT_EQ(d.GetTempFolder(), base + "一時/作業/");
    // Neither level existed before the call, so GetTempFolder has created both.
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/一時/作業"));

    // A temporary folder the system cannot report: the Windows folder's Temp.
    winfs::SetTempFolder("/" + std::string(300, 't'));
    winfs::SetWindowsFolder(dir.path() + "/win");
    // The fallback also ends in a slash and is created on disk.
    EXPECT_EQ(d.GetTempFolder(), base + "win/Temp/");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/win/Temp"));
}

TEST_F(DirectoryTest, CreateFolderTreeMakesEveryMissingLevel) {
    EXPECT_TRUE(d.CreateFolderTree(base + "会員/二〇二四/五月/"));
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/会員/二〇二四/五月"));
    EXPECT_TRUE(d.CreateFolderTree(base + "会員/二〇二四/六月"));
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/会員/二〇二四/六月"));
    EXPECT_TRUE(d.CreateFolderTree(base + "会員/"));  // nothing to do

    WriteNative(dir.path() + "/file", "");
    // A regular file in the middle of the path stops creation: the call fails and nothing below
    // the file is made.
    EXPECT_FALSE(d.CreateFolderTree(base + "file/sub/"));
    EXPECT_FALSE(fs::exists(dir.path() + "/file/sub"));
}

TEST_F(DirectoryTest, CreateFolderTreeEndsOnRelativeAndDegeneratePaths) {
    {
        ScopedCwd cwd(dir.path());
        // Relative paths resolve against the working folder set by ScopedCwd, and a name with no
        // slash still becomes a folder.
        EXPECT_TRUE(d.CreateFolderTree("相対/下/"));
        EXPECT_TRUE(d.CreateFolderTree("single"));
    }
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/相対/下"));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/single"));
    EXPECT_FALSE(d.CreateFolderTree(""));
    // Doubled slashes end the walk too.
    d.CreateFolderTree(base + "x//y//");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/x/y"));
}

TEST_F(DirectoryTest, SubfoldersComeInPreOrder) {
    // Builds r with two nested levels under a, plus b and a folder with a Japanese name; the file
    // placed under a must not appear in the list.
    for (const char* p : {"/r/a/a1", "/r/a/a2/deep", "/r/b", u8"/r/日本"}) fs::create_directories(dir.path() + p);
    WriteNative(dir.path() + "/r/a/file", "");
    TStringList list;
    list.Add("stale");
    // The stale entry must be gone; r itself comes first, and each folder is followed by its whole
    // subtree before its next sibling.
    d.GetSubfolders(base + "r", &list);
    AnsiString r = base + "r";
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{
                               r.std(), (r + "/a").std(), (r + "/a/a1").std(), (r + "/a/a2").std(),
                               (r + "/a/a2/deep").std(), (r + "/b").std(), (r + "/日本").std()}));
}

TEST_F(DirectoryTest, DeleteDirectoryRemovesTheWholeTree) {
    for (const char* p : {u8"/r/資料/下", "/r/b"}) fs::create_directories(dir.path() + p);
    for (const char* p : {u8"/r/資料/下/名簿.txt", u8"/r/資料/f", "/r/top"}) WriteNative(dir.path() + p, "x");
    // A trailing slash on the argument is accepted; the tree goes with files at every depth, while
    // its parent stays.
    d.DeleteDirectory(base + "r/");
    EXPECT_FALSE(fs::exists(dir.path() + "/r"));
    EXPECT_TRUE(fs::exists(dir.path()));
}

TEST_F(DirectoryTest, DeleteDirectoryLeavesReadOnlyFilesAndTheirFolders) {
    fs::create_directories(dir.path() + "/r/keep/inner");
    fs::create_directories(dir.path() + "/r/gone");
    WriteNative(dir.path() + "/r/keep/inner/ro", "x");
    WriteNative(dir.path() + "/r/gone/f", "x");
    ::chmod((dir.path() + "/r/keep/inner/ro").c_str(), 0444);
    d.DeleteDirectory(base + "r");
    EXPECT_TRUE(fs::exists(dir.path() + "/r/keep/inner/ro"));
    EXPECT_FALSE(fs::exists(dir.path() + "/r/gone"));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DirectoryTest, DeleteDirectoryNeverFollowsLinksOutOfTheTree) {
    fs::create_directories(dir.path() + u8"/外/中");
    WriteNative(dir.path() + u8"/外/大事.txt", "keep");
    WriteNative(dir.path() + u8"/外/中/x", "keep");
    fs::create_directories(dir.path() + "/r/sub");
    // Links inside the tree point out of it, at a file, at nothing and back at r itself; deleting
    // must remove the links, not what they reach, and must not loop.
    fs::create_directory_symlink(dir.path() + u8"/外", dir.path() + "/r/sub/link");
    fs::create_symlink(dir.path() + u8"/外/大事.txt", dir.path() + "/r/filelink");
    fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/r/dangling");
    fs::create_directory_symlink(dir.path() + "/r", dir.path() + "/r/sub/loop");

    d.DeleteDirectory(base + "r");
    // symlink_status looks at r itself without following links, so even a leftover link named r
    // would fail the check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() + "/r")));
    EXPECT_TRUE(fs::exists(dir.path() + u8"/外/大事.txt"));
    EXPECT_TRUE(fs::exists(dir.path() + u8"/外/中/x"));
}

TEST_F(DirectoryTest, DeleteDirectoryOfALinkRemovesOnlyTheLink) {
    fs::create_directories(dir.path() + "/target/sub");
    WriteNative(dir.path() + "/target/sub/f", "keep");
    fs::create_directory_symlink(dir.path() + "/target", dir.path() + "/link");
    // Given a link to a folder, only the link goes; the target's contents stay.
    d.DeleteDirectory(base + "link/");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() + "/link")));
    EXPECT_TRUE(fs::exists(dir.path() + "/target/sub/f"));
}
