// Starting a program file with an argument vector, detached: the
// arguments and the working folder arrive unchanged, a program that
// cannot be started says why, and the action after its end runs once it
// has ended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "FileSystem.h"
#include "ProgramStart.h"
#include "ShellApi.h"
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

// The desktop's opener ("xdg-open") ends with a failure status when it
// finds no program for the address: that is a failure of the shell's
// "open", as an opener that is missing altogether, so the caller can say
// so; an opener that ends well is a success.
TEST(ShellOpen, TheDesktopsOpenerThatOpensNothingIsAFailure) {
    TempDir dir;
    const char* saved = std::getenv("PATH");
    const std::string oldPath = saved ? saved : "";
    SetShellOpener(ShellOpener());
    SetOpenerWait(-1);
    struct Case {
        const char* script;  // the opener's body, or nullptr for none on the PATH
        bool opened;
    };
    int n = 0;
    for (const Case& c : {Case{"exit 0", true}, Case{"exit 3", false}, Case{"exit 4", false},
                          Case{"kill -9 $$", false}, Case{nullptr, false}}) {
        const std::string bin = dir.file("bin" + std::to_string(n++));
        ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
        if (c.script) {
            WriteFile(bin + "/xdg-open", std::string("#!/bin/sh\necho \"$1\" > '") + bin + "/asked'\n" + c.script + "\n");
            ::chmod((bin + "/xdg-open").c_str(), 0755);
        }
        ::setenv("PATH", bin.c_str(), 1);
        const std::intptr_t result =
            ShellExecute(nullptr, "open", "https://www.example.com/page", nullptr, nullptr, SW_SHOWNORMAL);
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(result > 32, c.opened) << (c.script ? c.script : "no opener");
        if (c.script) {
            EXPECT_EQ(ReadFile(bin + "/asked"), "https://www.example.com/page\n");
        }
    }
    SetOpenerWait(1500);
}
