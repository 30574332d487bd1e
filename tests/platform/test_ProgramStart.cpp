// Starting a program file with an argument vector, detached: the
// arguments and the working folder arrive unchanged, a program that
// cannot be started says why, and the action after its end runs once it
// has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FileSystem.h"
#include "ProgramStart.h"
#include "TestSupport.h"

namespace {

// Waits (up to ten seconds) until the file is there with something in it.
std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        std::string bytes;
        if (winfs::ReadWholeFile(path, bytes) && !bytes.empty()) return bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
}

}  // namespace

TEST(ProgramStart, ArgumentsAndFolderArriveUnchangedAndTheEndIsSeen) {
    TempDir dir;
    const std::string folder = winfs::NativePath(dir.path());
    std::string why;
    // The program writes its working folder and its arguments; only after
    // it has ended does the action mark the end.
    const std::string script = "pwd > out.tmp; printf '%s|' \"$@\" >> out.tmp; sleep 0.2; mv out.tmp out";
    ASSERT_TRUE(winproc::StartProgram("/bin/sh", {"-c", script, "sh", "a b", "", "\"q\""}, folder, &why,
                                      [folder] {
                                          std::string out;
                                          winfs::ReadWholeFile(winfs::SystemPath(folder + "/out"), out);
                                          winfs::WriteWholeFile(winfs::SystemPath(folder + "/ended"),
                                                                out.empty() ? "early" : "after");
                                      }))
        << why;
    EXPECT_EQ(WaitForFile(dir.file("out")), winfs::NativeResolvedPath(folder) + "\na b||\"q\"|");
    EXPECT_EQ(WaitForFile(dir.file("ended")), "after");
}

TEST(ProgramStart, AProgramThatCannotStartSaysWhy) {
    TempDir dir;
    WriteFile(dir.file("plain"), "not a program");
    struct Case {
        std::string program, folder;
    } cases[] = {
        {winfs::NativePath(dir.file("missing")), ""},
        {winfs::NativePath(dir.file("plain")), ""},
        {"/bin/true", winfs::NativePath(dir.file("no-such-folder"))},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(winproc::StartProgram(c.program, {}, c.folder, &why)) << c.program;
        EXPECT_FALSE(why.empty()) << c.program;
    }
}

// A program waited for has ended, with what it wrote, when the call
// returns; whatever its exit status, only a start that fails is false.
TEST(ProgramStart, AProgramWaitedForHasEndedWhenTheCallReturns) {
    TempDir dir;
    const std::string folder = winfs::NativePath(dir.path());
    EXPECT_TRUE(winproc::RunProgramAndWait("/bin/sh", {"-c", "sleep 0.1; pwd > out; exit 3"}, folder));
    std::string out;
    ASSERT_TRUE(winfs::ReadWholeFile(dir.file("out"), out));
    EXPECT_EQ(out, winfs::NativeResolvedPath(folder) + "\n");
    EXPECT_FALSE(winproc::RunProgramAndWait(winfs::NativePath(dir.file("missing")), {}, ""));
    EXPECT_FALSE(winproc::RunProgramAndWait("/bin/true", {}, winfs::NativePath(dir.file("no-such-folder"))));
}
