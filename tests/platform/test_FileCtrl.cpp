// The class library's file functions on Shift_JIS paths: names on disk are
// UTF-8, names listed back are Shift_JIS.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "FileCtrl.h"
#include "FileSystem.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinFiles.h"

namespace fs = std::filesystem;

namespace {

// Collects the names FindFirst and FindNext give for a pattern, in the order they come. FindClose
// runs only after FindFirst returned 0, and an empty vector means no match.
std::vector<std::string> findAll(const AnsiString& pattern, int attr) {
    std::vector<std::string> names;
    TSearchRec sr;
    if (FindFirst(pattern, attr, sr) == 0) {
        do names.push_back(sr.Name.std());
        while (FindNext(sr) == 0);
        FindClose(sr);
    }
    return names;
}

}  // namespace

TEST(FileCtrl, JapaneseNamesAreUtf8OnDiskAndListBackAsShiftJis) {
    TempDir dir;
    // "資料" (Shift_JIS 8E 91 97 BF) and "ソフト.txt", whose "ソ" ends in 0x5C.
    AnsiString folder = AnsiString(dir.path()) + "/資料";
    // The literal must already be these Shift_JIS bytes, so the checks on disk below show a
    // conversion to UTF-8 rather than bytes written as given.
    ASSERT_EQ(AnsiString("資料").std(), Bytes("8E 91 97 BF"));
    ASSERT_TRUE(CreateDir(folder));
    ASSERT_TRUE(winfs::WriteWholeFile((folder + "/ソフト.txt").std(), "x"));

    // u8 literals spell the UTF-8 names the file layer must have written.
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/資料"));
    EXPECT_TRUE(fs::is_regular_file(dir.path() + u8"/資料/ソフト.txt"));

    // "." and ".." come first, and the file's name is listed back as the Shift_JIS bytes, not as
    // UTF-8.
    EXPECT_EQ(findAll(folder + "/*.*", faAnyFile), (std::vector<std::string>{".", "..", AnsiString("ソフト.txt").std()}));
    EXPECT_EQ(findAll(AnsiString(dir.path()) + "/*", faDirectory),
              (std::vector<std::string>{".", "..", AnsiString("資料").std()}));
}

TEST(FileCtrl, FindFirstMatchesWildcardsLikeTheOriginalSystem) {
    TempDir dir;
    // The names mix letter case and extensions and include a double-byte one.
    for (const char* name : {"a.txt", "B.TXT", "c.dat", "noext", "ab.txt.bak", u8"表.txt"})
        WriteNative(dir.path() + "/" + name, "");
    // A folder named like a text file shows which patterns list folders.
    fs::create_directory(dir.path() + "/sub.txt");
    AnsiString base = AnsiString(dir.path()) + "/";

    struct Case {
        const char* pattern;
        int attr;
        std::vector<std::string> names;
    } cases[] = {
        // Letter case is ignored; folders only when asked for.
        {"*.txt", 0, {"a.txt", "B.TXT", AnsiString("表.txt").std()}},
        {"*.txt", faDirectory, {"a.txt", "B.TXT", "sub.txt", AnsiString("表.txt").std()}},
        // "*.*" takes names without a dot too.
        {"*.*", 0, {"a.txt", "ab.txt.bak", "B.TXT", "c.dat", "noext", AnsiString("表.txt").std()}},
        {"noext.*", 0, {"noext"}},
        // "?" is one character, a double-byte one included.
        {"?.txt", 0, {"a.txt", "B.TXT", AnsiString("表.txt").std()}},
        {"??.txt", 0, {}},
        {"A.TXT", 0, {}},  // a name without wildcards is looked up as it is
        {"a.txt", 0, {"a.txt"}},
    };
    // Each result must equal its list exactly, order included.
    for (const Case& c : cases) EXPECT_EQ(findAll(base + c.pattern, c.attr), c.names) << c.pattern;
}

TEST(FileCtrl, FindFirstReportsErrorsAndEntryDetails) {
    TempDir dir;
    AnsiString base = AnsiString(dir.path()) + "/";
    TSearchRec sr;
    // No match and a missing name both give 2, and a missing folder gives 3.
    EXPECT_EQ(FindFirst(base + "*.none", faAnyFile, sr), 2);
    EXPECT_EQ(FindFirst(base + "missing", faAnyFile, sr), 2);
    EXPECT_EQ(FindFirst(base + "nofolder/*.*", faAnyFile, sr), 3);
    // FindNext on a record whose search failed gives 18.
    EXPECT_EQ(FindNext(sr), 18);

    WriteNative(dir.path() + "/five", "12345");
    ::chmod((dir.path() + "/five").c_str(), 0444);
    ASSERT_EQ(FindFirst(base + "five", faAnyFile, sr), 0);
    EXPECT_EQ(sr.Name, "five");
    EXPECT_EQ(sr.Size, 5);
    // A file with mode 0444 reports faReadOnly and no other bit.
    EXPECT_EQ(sr.Attr, faReadOnly);
    // An exact name matches one entry, so the next call finds nothing.
    EXPECT_EQ(FindNext(sr), 18);
    FindClose(sr);
}

TEST(FileCtrl, LinksReportTheirTargetWithTheLinkBit) {
    TempDir dir;
    fs::create_directory(dir.path() + "/target");
    WriteNative(dir.path() + "/file", "abc");
    fs::create_directory_symlink(dir.path() + "/target", dir.path() + "/dirlink");
    fs::create_symlink(dir.path() + "/file", dir.path() + "/filelink");
    fs::create_symlink(dir.path() + "/gone", dir.path() + "/dangling");

    // FileGetAttr reports what a link leads to and adds faSymLink, so a link to a folder has both
    // bits.
    EXPECT_EQ(FileGetAttr(AnsiString(dir.path()) + "/dirlink"), faDirectory | faSymLink);
    EXPECT_EQ(FileGetAttr(AnsiString(dir.path()) + "/filelink"), faSymLink);
    // A link that leads nowhere still gives faSymLink rather than -1.
    EXPECT_EQ(FileGetAttr(AnsiString(dir.path()) + "/dangling"), faSymLink);
    // A trailing slash on a folder is accepted.
    EXPECT_EQ(FileGetAttr(AnsiString(dir.path()) + "/target/"), faDirectory);
    EXPECT_EQ(FileGetAttr(AnsiString(dir.path()) + "/nothing"), -1);
}

TEST(FileCtrl, DeleteFileRefusesFoldersAndReadOnlyFiles) {
    TempDir dir;
    AnsiString file = AnsiString(dir.path()) + "/日本語.txt";
    ASSERT_TRUE(winfs::WriteWholeFile(file.std(), "x"));
    ASSERT_TRUE(CreateDir(AnsiString(dir.path()) + "/folder"));

    // DeleteFile returns false both for a folder and for a missing name.
    EXPECT_FALSE(DeleteFile(AnsiString(dir.path()) + "/folder"));
    EXPECT_FALSE(DeleteFile(AnsiString(dir.path()) + "/missing"));
    ::chmod((dir.path() + u8"/日本語.txt").c_str(), 0444);
    // A read-only file is refused and stays on disk; the delete succeeds once the write bit is
    // back.
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_TRUE(fs::exists(dir.path() + u8"/日本語.txt"));
    ::chmod((dir.path() + u8"/日本語.txt").c_str(), 0644);
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(fs::exists(dir.path() + u8"/日本語.txt"));
}

TEST(FileCtrl, RenameFileNeverReplacesAnExistingName) {
    TempDir dir;
    WriteNative(dir.path() + "/a", "A");
    WriteNative(dir.path() + "/b", "B");
    AnsiString base = AnsiString(dir.path()) + "/";
    // RenameFile fails when the new name is taken, and the file of that name keeps its content.
    EXPECT_FALSE(RenameFile(base + "a", base + "b"));
    EXPECT_EQ(ReadNative(dir.path() + "/b"), "B");
    // The new name is Shift_JIS and lands on disk as UTF-8.
    EXPECT_TRUE(RenameFile(base + "a", base + "名前"));
    EXPECT_EQ(ReadNative(dir.path() + u8"/名前"), "A");
    EXPECT_FALSE(fs::exists(dir.path() + "/a"));
}

TEST(FileCtrl, CopyFileKeepsContentTimeAndHonoursFailIfExists) {
    TempDir dir;
    std::string from = dir.path() + "/from";
    WriteNative(from, "content");
    AnsiString base = AnsiString(dir.path()) + "/";
    // A known modification time lets the copy's age be compared; FileSetDate gives 0 on success.
    ASSERT_EQ(FileSetDate(base + "from", UnixToFileDate(1000000000)), 0);

    // The last argument makes the copy fail if the target exists; a new target gets both content
    // and time.
    EXPECT_TRUE(CopyFile((base + "from").c_str(), (base + "コピー").c_str(), TRUE));
    EXPECT_EQ(ReadNative(dir.path() + u8"/コピー"), "content");
    EXPECT_EQ(FileAge(base + "コピー"), FileAge(base + "from"));

    WriteNative(dir.path() + "/other", "old");
    // With that flag an existing target is kept; with FALSE it is overwritten.
    EXPECT_FALSE(CopyFile((base + "from").c_str(), (base + "other").c_str(), TRUE));
    EXPECT_EQ(ReadNative(dir.path() + "/other"), "old");
    EXPECT_TRUE(CopyFile((base + "from").c_str(), (base + "other").c_str(), FALSE));
    EXPECT_EQ(ReadNative(dir.path() + "/other"), "content");
    // A file copied onto itself is not truncated.
    EXPECT_FALSE(CopyFile((base + "from").c_str(), (base + "from").c_str(), FALSE));
    EXPECT_EQ(ReadNative(from), "content");
    // A missing source fails and leaves no target behind.
    EXPECT_FALSE(CopyFile((base + "missing").c_str(), (base + "x").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(dir.path() + "/x"));
}

TEST(FileCtrl, MoveFileMovesButNeverReplaces) {
    TempDir dir;
    WriteNative(dir.path() + "/a", "A");
    WriteNative(dir.path() + "/b", "B");
    AnsiString base = AnsiString(dir.path()) + "/";
    // MoveFile fails rather than replacing "b".
    EXPECT_FALSE(MoveFile((base + "a").c_str(), (base + "b").c_str()));
    EXPECT_TRUE(MoveFile((base + "a").c_str(), (base + "c").c_str()));
    EXPECT_EQ(ReadNative(dir.path() + "/c"), "A");
}

TEST(FileCtrl, CreateDirForceDirectoriesAndRemoveDir) {
    TempDir dir;
    AnsiString base = AnsiString(dir.path()) + "/";
    EXPECT_TRUE(CreateDir(base + "one"));
    // CreateDir makes one level only: an existing folder and a missing parent both fail.
    EXPECT_FALSE(CreateDir(base + "one"));
    EXPECT_FALSE(CreateDir(base + "x/y"));

    // ForceDirectories makes every missing level, and a trailing slash is allowed.
    EXPECT_TRUE(ForceDirectories(base + "深い/階層/フォルダ/"));
    EXPECT_TRUE(fs::is_directory(dir.path() + u8"/深い/階層/フォルダ"));
    EXPECT_TRUE(ForceDirectories(base + "深い"));
    // An empty path fails, and so does a path through a file.
    EXPECT_FALSE(ForceDirectories(""));
    WriteNative(dir.path() + "/file", "");
    EXPECT_FALSE(ForceDirectories(base + "file/sub"));

    // RemoveDir takes only an empty folder.
    EXPECT_FALSE(RemoveDir(base + "深い"));  // not empty
    EXPECT_TRUE(RemoveDir(base + "深い/階層/フォルダ"));
    EXPECT_FALSE(fs::exists(dir.path() + u8"/深い/階層/フォルダ"));
}

TEST(FileCtrl, FileDatesRoundTripAtTwoSecondSteps) {
    TempDir dir;
    WriteNative(dir.path() + "/f", "");
    AnsiString f = AnsiString(dir.path()) + "/f";
    // File dates count in two-second steps; the check on disk confirms the time was rounded down.
    int age = UnixToFileDate(1700000001);  // odd seconds fall to the even second below
    ASSERT_EQ(FileSetDate(f, age), 0);
    EXPECT_EQ(FileAge(f), age);
    struct stat st;
    ASSERT_EQ(::stat((dir.path() + "/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1700000000);
    EXPECT_EQ(FileAge(AnsiString(dir.path()) + "/missing"), -1);
    // A folder has no file age and gives -1, as a missing name does.
    EXPECT_EQ(FileAge(AnsiString(dir.path())), -1);
}

TEST(FileCtrl, AppendToFileCreatesThenAppends) {
    TempDir dir;
    // The path goes in as Shift_JIS bytes.
    std::string f = AnsiString(AnsiString(dir.path()) + "/ログ.txt").std();
    EXPECT_TRUE(winfs::AppendToFile(f, "a\r\n"));
    EXPECT_TRUE(winfs::AppendToFile(f, "b\r\n"));
    EXPECT_EQ(ReadNative(dir.path() + u8"/ログ.txt"), "a\r\nb\r\n");
    // A missing folder makes the append fail; no folders are made.
    EXPECT_FALSE(winfs::AppendToFile(dir.path() + "/no/such/file", "x"));
}
