// CopyFile over an existing file (as setuprun copies gzip.dll): killed
// before any of its file-changing calls, it leaves the old file or the
// complete copy, never a cut one.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "KillPoints.h"
#include "TestSupport.h"
#include "WinFiles.h"

namespace {

TEST(CopyFileReplace, AKillAnywhereLeavesTheOldFileOrTheCompleteCopy) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    TempDir dir;
    std::string data;
    for (int i = 0; i < 200000; ++i) data += static_cast<char>('a' + i % 26);
    WriteFile(dir.file("from"), data);
    const std::string from = dir.file("from"), to = dir.file("to");
    auto op = [&] { return ::CopyFile(from.c_str(), to.c_str(), FALSE) ? 0 : 1; };
    WriteFile(to, "old");
    killpoints::Outcome full = killpoints::Run(op, 0);
    ASSERT_TRUE(full.completed) << full.error;
    ASSERT_EQ(full.exitCode, 0);
    ASSERT_TRUE(ReadFile(to) == data);
    ASSERT_GE(full.calls, 3);
    for (int n = 1; n <= full.calls; ++n) {
        WriteFile(to, "old");
        killpoints::Outcome o = killpoints::Run(op, n);
        ASSERT_TRUE(o.error.empty()) << o.error;
        const std::string now = ReadFile(to);
        EXPECT_TRUE(now == "old" || now == data) << "killed before " << o.killedAt << ": " << now.size() << " bytes";
    }
}

TEST(CopyFileReplace, AReplacedFileKeepsItsBitsAndANewOneTakesTheSources) {
    TempDir dir;
    WriteFile(dir.file("from"), "new");
    ASSERT_TRUE(winfs::SetPermissions(dir.file("from"), 0751));
    ASSERT_TRUE(winfs::SetModificationTime(dir.file("from"), 1000000000));
    WriteFile(dir.file("old"), "old");
    ASSERT_TRUE(winfs::SetPermissions(dir.file("old"), 0600));
    ASSERT_TRUE(::CopyFile(dir.file("from").c_str(), dir.file("old").c_str(), FALSE));
    ASSERT_TRUE(::CopyFile(dir.file("from").c_str(), dir.file("fresh").c_str(), FALSE));
    struct Case {
        const char* name;
        unsigned mode;
    };
    for (const Case& c : {Case{"old", 0600}, Case{"fresh", 0751}}) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        ASSERT_TRUE(winfs::Stat(dir.file(c.name), st));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_mtime, 1000000000);
        EXPECT_EQ(ReadFile(dir.file(c.name)), "new");
    }
    // A link is followed: the file it names is replaced, the link stays.
    WriteFile(dir.file("target"), "old");
    ASSERT_EQ(::symlink("target", winfs::NativePath(dir.file("link")).c_str()), 0);
    ASSERT_TRUE(::CopyFile(dir.file("from").c_str(), dir.file("link").c_str(), FALSE));
    EXPECT_TRUE(winfs::IsSymLink(dir.file("link")));
    EXPECT_EQ(ReadFile(dir.file("target")), "new");
    // A failed copy (onto a folder) leaves nothing beside it.
    winfs::MakeFolder(dir.file("folder"));
    EXPECT_FALSE(::CopyFile(dir.file("from").c_str(), dir.file("folder").c_str(), FALSE));
    std::vector<std::string> names;
    winfs::ListFolder(dir.path(), names);
    EXPECT_EQ(names.size(), 8u);  // . .. from old fresh target link folder
}

}  // namespace
