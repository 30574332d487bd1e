// The well-known folders: moved by setters or the environment, and the
// private temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "SpecialFolders.h"
#include "TestSupport.h"
#include "WinFiles.h"

namespace fs = std::filesystem;

namespace {

class SpecialFolders : public ::testing::Test {
protected:
    void SetUp() override {
        winfs::ResetFolders();
        for (const char* v : {"CORVANE_WINDOWS_DIR", "CORVANE_SYSTEM_DIR", "CORVANE_TEMP_DIR", "CORVANE_SHELL_DIR"})
            env.Set(v, nullptr);
    }
    void TearDown() override {
        env.Restore();
        winfs::ResetFolders();
    }
    ScopedEnv env;
};

std::string windowsDirectory() {
    char buf[MAX_PATH];
    UINT n = GetWindowsDirectory(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(buf) : std::string();
}

}  // namespace

TEST_F(SpecialFolders, SettersThenEnvironmentThenDefaults) {
    TempDir dir;
    env.Set("CORVANE_WINDOWS_DIR", dir.path() + "/env-win/");
    EXPECT_EQ(windowsDirectory(), dir.path() + "/env-win");
    // The system folder follows a moved Windows folder.
    char buf[MAX_PATH];
    ASSERT_GT(GetSystemDirectory(buf, MAX_PATH), 0u);
    EXPECT_EQ(std::string(buf), dir.path() + "/env-win/system");

    winfs::SetWindowsFolder(dir.path() + "/ウィンドウズ/");
    EXPECT_EQ(windowsDirectory(), dir.path() + "/ウィンドウズ");
    winfs::SetSystemFolder(dir.path() + "/sys");
    ASSERT_GT(GetSystemDirectory(buf, MAX_PATH), 0u);
    EXPECT_EQ(std::string(buf), dir.path() + "/sys");

    winfs::SetWindowsFolder("");
    EXPECT_EQ(windowsDirectory(), dir.path() + "/env-win");
}

TEST_F(SpecialFolders, BuffersTooSmallGetTheSizeNeeded) {
    winfs::SetWindowsFolder("/abc");
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetWindowsDirectory(buf, 4), 5u);
    EXPECT_EQ(buf[0], 'x');
    char big[8];
    EXPECT_EQ(GetWindowsDirectory(big, 8), 4u);
    EXPECT_STREQ(big, "/abc");
    winfs::SetTempFolder("/t");
    EXPECT_EQ(GetTempPath(8, big), 3u);
    EXPECT_STREQ(big, "/t/");
}

TEST_F(SpecialFolders, TempPathIsAPrivateFolderOfThisProcess) {
    char buf[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, buf);
    ASSERT_GT(n, 0u);
    std::string path(buf);
    EXPECT_EQ(path.back(), '/');
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The same folder for the whole run.
    char again[MAX_PATH];
    GetTempPath(MAX_PATH, again);
    EXPECT_EQ(path, std::string(again));
}

TEST_F(SpecialFolders, ShellFoldersMapToTheirPlacesAndCanBeMoved) {
    TempDir dir;
    env.Set("CORVANE_SHELL_DIR", dir.path());
    char buf[MAX_PATH];
    struct Case {
        int csidl;
        const char* name;
    } cases[] = {{CSIDL_DESKTOP, "Desktop"},  {CSIDL_DESKTOPDIRECTORY, "Desktop"}, {CSIDL_PROGRAMS, "Programs"},
                 {CSIDL_PERSONAL, "Personal"}, {CSIDL_STARTUP, "Startup"},        {CSIDL_APPDATA, "AppData"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buf, c.csidl, FALSE)) << c.csidl;
        EXPECT_EQ(std::string(buf), dir.path() + "/" + c.name);
    }
    EXPECT_FALSE(fs::exists(dir.path() + "/Desktop"));
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_DESKTOP, TRUE));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/Desktop"));

    // Virtual folders have no path.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_DRIVES, FALSE));
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_BITBUCKET, FALSE));

    winfs::SetSpecialFolder(CSIDL_PERSONAL, dir.path() + "/書類");
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(std::string(buf), dir.path() + "/書類");
}

TEST_F(SpecialFolders, DefaultsFollowTheXdgFolders) {
    TempDir dir;
    env.Set("XDG_DATA_HOME", dir.path() + "/data");
    env.Set("XDG_CONFIG_HOME", dir.path() + "/config");
    char buf[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_PROGRAMS, FALSE));
    EXPECT_EQ(std::string(buf), dir.path() + "/data/applications");
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buf, CSIDL_STARTUP, FALSE));
    EXPECT_EQ(std::string(buf), dir.path() + "/config/autostart");
    // The default Windows folder exists once asked for.
    EXPECT_EQ(windowsDirectory(), dir.path() + "/data/corvane/windows");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/data/corvane/windows"));
}

// The base folders every part of the system finds the user's files by:
// an XDG variable counts only as an absolute path; the home comes from
// $HOME when that is absolute, else from the password entry.
TEST(XdgBaseFolder, AbsoluteVariableElseBelowTheHome) {
    const passwd* pw = ::getpwuid(::getuid());
    const std::string entry = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
    struct Case {
        const char* xdg;
        const char* home;
        std::string base;
    } cases[] = {
        {"/x/data", "/h", "/x/data"},
        {"/x/data/", "/h", "/x/data"},
        {"rel/data", "/h", "/h/.local/share"},
        {"", "/h/", "/h/.local/share"},
        {nullptr, "/h", "/h/.local/share"},
        {nullptr, "relative", entry.empty() ? "" : entry + "/.local/share"},
        {nullptr, nullptr, entry.empty() ? "" : entry + "/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        ScopedEnv local;
        local.Set("XDG_DATA_HOME", c.xdg);
        local.Set("HOME", c.home);
        EXPECT_EQ(winfs::XdgBaseFolder("XDG_DATA_HOME", ".local/share"), c.base);
    }
}

TEST(ExecutablePath, TheRunningProgramsFileOnDiskAndInShiftJis) {
    const std::string native = winfs::NativeExecutablePath();
    ASSERT_FALSE(native.empty());
    EXPECT_EQ(native[0], '/');
    EXPECT_EQ(native.substr(native.rfind('/') + 1), "test_platform");
    struct stat st;
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(winfs::ExecutablePath(), winfs::SystemPath(native));
}

namespace {

// The sweep of dead runs' temporary folders acts on the folder it judged
// dead, by the bytes its name has on disk: names and a base with no exact
// Shift_JIS form (the wave dash and the fullwidth tilde share one; the
// euro sign has none) never lead it to another folder.
TEST(TempFolderSweep, RemovesExactlyTheDeadFoldersByTheirBytesOnDisk) {
    TempDir dir;
    const std::string root = winfs::NativePath(dir.path());
    const std::string base = root + u8"/作業〜", twin = root + u8"/作業～";
    auto folder = [](const std::string& path, bool lock) {
        fs::create_directories(path);
        WriteNative(path + "/kept.txt", "a file");
        if (lock) WriteNative(path + "/.lock", "");
    };
    // A dead run's folder in each: only the one in the base named goes.
    folder(base + "/corvane-Ab12Cd", true);
    fs::create_directories(base + "/corvane-Ab12Cd/sub");
    WriteNative(base + "/corvane-Ab12Cd/sub/deep.txt", "deep");
    folder(twin + "/corvane-Ab12Cd", true);
    // Look-alikes, each left whole.
    struct Case {
        const char* name;
        bool lock;
    } keep[] = {
        {u8"corvane-€€", true},      // not a name the maker gives
        {"corvane-??", false},        // the user's, lockless
        {"corvane-Zz99Zz", false},    // lockless (being made, or left with files)
        {"corvane-Live01", true},     // its run lives (the lock held below)
        {"corvane-Ab12C", true},      // too short
        {"corvane-Ab12Cde", true},    // too long
        {"Corvane-Ab12Cd", true},     // another prefix
    };
    for (const Case& c : keep) folder(base + "/" + c.name, c.lock);
    // A link of the form, to a folder with a free lock; a file of the form.
    folder(root + "/target", true);
    fs::create_directory_symlink(root + "/target", base + "/corvane-Lnk123");
    WriteNative(base + "/corvane-File12", "a file");
    const int held = ::open((base + "/corvane-Live01/.lock").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    winfs::RemoveDeadTempFolders(base, "corvane-");

    ::close(held);
    EXPECT_FALSE(fs::exists(base + "/corvane-Ab12Cd"));
    EXPECT_EQ(ReadNative(twin + "/corvane-Ab12Cd/kept.txt"), "a file");
    for (const Case& c : keep) EXPECT_EQ(ReadNative(base + "/" + c.name + "/kept.txt"), "a file") << c.name;
    EXPECT_TRUE(fs::is_symlink(base + "/corvane-Lnk123"));
    EXPECT_EQ(ReadNative(root + "/target/kept.txt"), "a file");
    EXPECT_EQ(ReadNative(base + "/corvane-File12"), "a file");

    // A folder the maker gives (its lock held by this process) stays.
    const std::string made = winfs::MakeLockedTempFolder(base, "corvane-", false);
    ASSERT_EQ(made.compare(0, base.size() + 9, base + "/corvane-"), 0) << made;
    winfs::RemoveDeadTempFolders(base, "corvane-");
    EXPECT_TRUE(fs::exists(made + "/.lock"));
}

// The sweep's descriptors on the folder it lists are close-on-exec: a
// program another thread starts while the sweep runs gets none of them.
TEST(TempFolderSweep, ItsDescriptorsOnTheFolderAreClosedForStartedPrograms) {
    TempDir dir;
    const std::string base = winfs::NativePath(dir.path());
    struct stat folder {};
    ASSERT_EQ(::stat(base.c_str(), &folder), 0);
    int open = 0, inherited = 0;
    winfs::SweepListingHook = [&] {
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            const int fd = std::atoi(e.path().filename().c_str());
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_ino != folder.st_ino || st.st_dev != folder.st_dev) continue;
            ++open;
            if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++inherited;
        }
    };
    winfs::RemoveDeadTempFolders(base, "corvane-");
    winfs::SweepListingHook = nullptr;
    EXPECT_GE(open, 2);  // the folder's and the listing's
    EXPECT_EQ(inherited, 0);
}

}  // namespace
