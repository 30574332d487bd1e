// Launch and setuprun as processes: each copied into a folder of its own
// with gzip.dll and a packed stand-in for Setup that records how it was
// started.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "NamedMutex.h"
#include "TestSupport.h"
#include "ToolsTestSupport.h"

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// A stand-in for Setup that records as RecorderScript does, puts a file
// of its own beside itself and then runs until the release file exists
// (half a minute at most, should a test stop half-way).
std::string HoldingRecorderScript(const std::string& recordFile, const std::string& releaseFile) {
    return "#!/bin/sh\n"
           "exec >/dev/null 2>&1\n"
           "echo x > \"$(dirname \"$0\")/at.tmp\"\n"
           "{ pwd; echo \"$0\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
           recordFile + ".part' && mv '" + recordFile + ".part' '" + recordFile +
           "'\n"
           "i=0; while [ ! -e '" + releaseFile + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n";
}

std::set<std::string> Names(const std::string& folder) {
    std::vector<std::string> v;
    winfs::ListFolder(folder, v);
    std::set<std::string> s;
    for (const std::string& n : v)
        if (n != "." && n != "..") s.insert(n);
    return s;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gzip_.Load(CORVANE_GZIP_DIR)) << gzip_.Error();
        winfs::MakeFolder(runtime());
        winfs::MakeFolder(work());
    }
    // A folder with gzip.dll, the program under its name and "Setup.gz"
    // holding the recorder.
    void MakeFolder(const std::string& folder, const char* program, const std::string& name) {
        winfs::MakeFolder(folder);
        CopyProgram(program, folder + "/" + name);
        WriteFile(root_.file("recorder"), RecorderScript(record()));
        ASSERT_TRUE(gzip_.Compress(root_.file("recorder"), folder + "/Setup.gz"));
        WriteFile(folder + "/gzip.dll", ReadFile(std::string(CORVANE_GZIP_DIR) + "/gzip.dll"));
    }
    std::string record() const { return root_.file("record"); }
    std::string runtime() const { return root_.file("runtime"); }
    std::string work() const { return root_.file("work"); }
    // Runs with a state folder of the test's own (the named guard).
    Result RunIn(const std::string& program, std::vector<std::string> args = {}) {
        Process run{program, std::move(args), work(), {{"XDG_STATE_HOME", runtime()}, {"QT_QPA_PLATFORM", "offscreen"}}};
        run.env.push_back({"CORVANE_TEMP_DIR", root_.file("temp")});
        return RunProgram(run);
    }

    TGZipLibrary gzip_;
    TempDir root_;
};

TEST_F(LauncherTest, LaunchUnpacksSetupBesideItselfAndStartsItThere) {
    const std::string dist = root_.file("dist");
    MakeFolder(dist, CORVANE_LAUNCH_EXE, "Launch.exe");
    // Started from another working folder.
    Result r = RunIn(dist + "/Launch.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> seen = Lines(WaitForFile(record(), 10000));
    EXPECT_EQ(seen, (std::vector<std::string>{dist, dist + "/Setup.exe"}));
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(dist + "/Setup.exe", st));
    EXPECT_EQ(st.st_mode & 0100, 0100u);
    EXPECT_EQ(ReadFile(dist + "/Setup.exe"), RecorderScript(record()));
    EXPECT_EQ(Names(work()), std::set<std::string>{});
}

TEST_F(LauncherTest, LaunchStopsWhenSetupCannotBeUnpackedOrGzipIsMissing) {
    struct Case {
        const char* name;
        std::string remove;
        std::string setupGz;  // written over "Setup.gz" when not empty
        const char* message;  // UTF-8, as standard error shows it
    };
    const std::vector<Case> cases = {
        {"Setup.gz cut short", "", "\x1F\x8B\x08\x00", u8"Setup.gzを解凍できません"},
        {"Setup.gz missing", "Setup.gz", "", u8"Setup.gzを解凍できません"},
        {"gzip.dll missing", "gzip.dll", "", u8"gzip.dllを読み込めません"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dist = root_.file("dist" + std::to_string(++n));
        MakeFolder(dist, CORVANE_LAUNCH_EXE, "Launch.exe");
        WriteFile(dist + "/Setup.exe", "an older Setup");
        if (!c.remove.empty()) winfs::RemoveFile(dist + "/" + c.remove);
        if (!c.setupGz.empty()) WriteFile(dist + "/Setup.gz", c.setupGz);
        Result r = RunIn(dist + "/Launch.exe");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Nothing started, the older file untouched.
        EXPECT_EQ(ReadFile(dist + "/Setup.exe"), "an older Setup");
    }
    EXPECT_EQ(ReadNative(record()), "");
}

TEST_F(LauncherTest, ASecondLaunchSaysSoAndEnds) {
    const std::string dist = root_.file("dist");
    MakeFolder(dist, CORVANE_LAUNCH_EXE, "Launch.exe");
    // The first Launch still running: its guard held.
    {
        ScopedEnv env;
        env.Set("XDG_STATE_HOME", runtime());
        winfs::NamedMutex first("Tarrow Running");
        ASSERT_TRUE(first.Owned()) << first.Error();
        Result r = RunIn(dist + "/Launch.exe");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(u8"Tarrowはすでに起動しています"), std::string::npos) << r.err;
        struct stat st {};
        EXPECT_FALSE(winfs::Stat(dist + "/Setup.exe", st));
    }
    // Once the first has ended, the guard is free again.
    Result r = RunIn(dist + "/Launch.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(WaitForFile(record(), 10000).empty());
}

TEST_F(LauncherTest, SetuprunStartsAPrivateCopyWithItsArgumentsUnchangedAndRemovesItAfter) {
    const std::string info = root_.file("info dir");
    MakeFolder(info, CORVANE_SETUPRUN_EXE, "Setup.exe");
    // The stand-in records, then runs until it is let go, as Setup runs
    // until its wizard closes; it leaves a file of its own beside itself.
    const std::string release = root_.file("release");
    WriteFile(root_.file("holder"), HoldingRecorderScript(record(), release));
    ASSERT_TRUE(gzip_.Compress(root_.file("holder"), info + "/Setup.gz"));
    winfs::MakeFolder(root_.file("temp"));
    // As the Uninstall entry's text splits: "-u" and the record path in
    // one argument (quotes kept when they come), a further one with a
    // blank, and one that a command shell would run.
    const std::vector<std::string> args = {"-u\"" + info + "/Setup.utk\"", "two words", "$(touch injected); :"};
    Result r = RunIn(info + "/Setup.exe", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // setuprun itself has ended while its Setup runs on.
    const std::vector<std::string> seen = Lines(WaitForFile(record(), 10000));
    const std::set<std::string> made = Names(root_.file("temp"));
    ASSERT_EQ(made.size(), 1u);
    const std::string temp = root_.file("temp") + "/" + *made.begin();
    EXPECT_EQ(seen, (std::vector<std::string>{temp, temp + "/Setup.exe", args[0], args[1], args[2]}));
    EXPECT_EQ(Names(work()), std::set<std::string>{});
    EXPECT_EQ(Names(temp), (std::set<std::string>{"Setup.exe", "gzip.dll", "at.tmp", ".lock"}));
    EXPECT_EQ(ReadFile(temp + "/gzip.dll"), ReadFile(info + "/gzip.dll"));
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(temp, st));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The information folder is left as it was.
    EXPECT_EQ(Names(info), (std::set<std::string>{"Setup.exe", "Setup.gz", "gzip.dll"}));

    // A second run gets a folder of its own.
    winfs::RemoveFile(record());
    r = RunIn(info + "/Setup.exe", {"-u"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(WaitForFile(record(), 10000).empty());
    EXPECT_EQ(Names(root_.file("temp")).size(), 2u);

    // Once both Setups have ended, neither folder is left.
    WriteFile(release, "go");
    for (int i = 0; i < 500 && !Names(root_.file("temp")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Names(root_.file("temp")), std::set<std::string>{});
    EXPECT_EQ(Names(info), (std::set<std::string>{"Setup.exe", "Setup.gz", "gzip.dll"}));
}

TEST_F(LauncherTest, SetuprunStartsNothingWhenSetupCannotBeUnpacked) {
    const std::string info = root_.file("info");
    MakeFolder(info, CORVANE_SETUPRUN_EXE, "Setup.exe");
    winfs::MakeFolder(root_.file("temp"));
    const std::string packed = ReadFile(info + "/Setup.gz");
    WriteFile(info + "/Setup.gz", packed.substr(0, packed.size() - 5));
    Result r = RunIn(info + "/Setup.exe", {"-u"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(u8"Setup.gzを解凍できません"), std::string::npos) << r.err;
    // No half-unpacked Setup was started, and no temporary folder is left.
    EXPECT_EQ(ReadNative(record()), "");
    EXPECT_EQ(Names(root_.file("temp")), std::set<std::string>{});
}

// setuprun and its Setup ended together (a log-out kills both): the
// temporary folder with its copy of Setup is left, its lock free; the
// next run removes it. A folder of that form that is not a dead run's
// (no lock file) stays.
TEST_F(LauncherTest, SetuprunsFolderKilledWithItsSetupGoesWithTheNextRun) {
    const std::string info = root_.file("info");
    MakeFolder(info, CORVANE_SETUPRUN_EXE, "Setup.exe");
    const std::string pids = root_.file("pids"), release = root_.file("release");
    WriteFile(root_.file("holder"), "#!/bin/sh\nexec >/dev/null 2>&1\n"
                                    "echo \"$$ $PPID\" > '" + pids + ".part' && mv '" + pids + ".part' '" + pids +
                                        "'\n"
                                        "i=0; while [ ! -e '" + release +
                                        "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
    ASSERT_TRUE(gzip_.Compress(root_.file("holder"), info + "/Setup.gz"));
    const std::string temp = root_.file("temp");
    winfs::MakeFolder(temp);
    winfs::MakeFolder(temp + "/setuprun-Ab12Cd");
    WriteFile(temp + "/setuprun-Ab12Cd/mine.txt", "the user's");

    Result r = RunIn(info + "/Setup.exe", {"-u"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string ids = WaitForFile(pids, 10000);
    int setup = 0, waiter = 0;
    ASSERT_EQ(std::sscanf(ids.c_str(), "%d %d", &setup, &waiter), 2) << ids;
    std::set<std::string> made = Names(temp);
    made.erase("setuprun-Ab12Cd");
    ASSERT_EQ(made.size(), 1u);
    const std::string dead = temp + "/" + *made.begin();
    // Live, the lock is held.
    const int lock = winfs::Open(dead + "/.lock", O_RDWR);
    ASSERT_GE(lock, 0);
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The waiting process first: it would clean up after its Setup.
    ::kill(waiter, SIGKILL);
    ::kill(setup, SIGKILL);
    // Free once both (and what they started) have ended.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ::close(lock);
    EXPECT_EQ(Names(dead), (std::set<std::string>{"Setup.exe", "gzip.dll", ".lock"}));

    // The next run: the dead folder goes before it makes its own.
    WriteFile(root_.file("recorder"), RecorderScript(record()));
    ASSERT_TRUE(gzip_.Compress(root_.file("recorder"), info + "/Setup.gz"));
    r = RunIn(info + "/Setup.exe", {"-u"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(ReadFile(temp + "/setuprun-Ab12Cd/mine.txt"), "the user's");
    EXPECT_FALSE(WaitForFile(record(), 10000).empty());
}

}  // namespace
