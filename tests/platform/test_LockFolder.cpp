// The lock folder of the named mutexes: one place for the user whatever
// the session's runtime folder, below the home where no other user can
// make it first; a folder on its path that another user made, a link
// planted there or a folder open to others is refused, and the refusal
// names the folder and says what to do.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "NamedMutex.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;

struct Mode {
    uid_t owner = 0;
    unsigned bits = 0;
};

Mode ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {static_cast<uid_t>(-1), 0};
    return {st.st_uid, st.st_mode & 07777u};
}

std::string Host() {
    const std::string folder = winfs::LockFolderName();
    return folder.substr(folder.rfind('/') + 1);
}

// Sessions of one user with a runtime folder of their own, one whose
// runtime folder holds another user's "corvane", and one without any,
// all meet on the same lock in the home.
TEST(LockFolder, IsOnePlaceForTheUserWhateverTheSession) {
    TempDir dir;
    const std::string root = winfs::NativePath(dir.path());
    ScopedEnv env;
    env.Set("HOME", root + "/home");
    env.Set("XDG_STATE_HOME", nullptr);
    fs::create_directories(root + "/home");
    ::chmod((root + "/home").c_str(), 0700);
    for (const char* run : {"run1", "run2"}) {
        fs::create_directories(root + "/" + run);
        ::chmod((root + "/" + run).c_str(), 0700);
    }
    // The name once made in a runtime folder, made there by another user.
    if (::geteuid() == 0) {
        fs::create_directories(root + "/run2/corvane");
        ASSERT_EQ(::chown((root + "/run2/corvane").c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string folder = root + "/home/.local/state/corvane/locks/" + Host();

    env.Set("XDG_RUNTIME_DIR", root + "/run1");
    auto first = std::make_unique<winfs::NamedMutex>("LF_Running");
    ASSERT_TRUE(first->Owned()) << first->Error();
    EXPECT_EQ(first->Folder(), folder);
    EXPECT_TRUE(fs::exists(folder + "/LF_Running.lock"));
    // Each folder it made is the user's and closed to others.
    for (const std::string& made : {root + "/home/.local", root + "/home/.local/state",
                                    root + "/home/.local/state/corvane", root + "/home/.local/state/corvane/locks",
                                    folder}) {
        EXPECT_EQ(ModeOf(made).owner, ::geteuid()) << made;
        EXPECT_EQ(ModeOf(made).bits, 0700u) << made;
    }
    struct Session {
        const char* what;
        const char* runtime;
    } sessions[] = {{"another runtime folder", "run2"}, {"no runtime folder", nullptr}};
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.what);
        env.Set("XDG_RUNTIME_DIR", s.runtime ? (root + "/" + s.runtime).c_str() : nullptr);
        winfs::NamedMutex second("LF_Running");
        EXPECT_FALSE(second.Owned());
        EXPECT_TRUE(second.AlreadyExisted()) << second.Error();
        EXPECT_EQ(second.Error(), "");
    }
    // Let go: the next session takes it.
    first.reset();
    EXPECT_FALSE(fs::exists(folder + "/LF_Running.lock"));
    {
        winfs::NamedMutex next("LF_Running");
        EXPECT_TRUE(next.Owned()) << next.Error();
        EXPECT_EQ(next.Folder(), folder);
    }
    // The last one let go: nothing of the lock folder is left; the state
    // folder stays.
    EXPECT_FALSE(fs::exists(root + "/home/.local/state/corvane"));
    EXPECT_TRUE(fs::is_directory(root + "/home/.local/state"));
}

// The state folder open to all (as a shared folder is): whatever another
// user made on the lock folder's path first, or planted there, is
// refused, nothing is written through a link, and the error names the
// folder and says what to do.
TEST(LockFolder, AFolderAnotherUserMadeOrALinkOnItsPathIsRefusedAndNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
    TempDir dir;
    const std::string root = winfs::NativePath(dir.path());
    ScopedEnv env;
    env.Set("HOME", root + "/home");
    const std::string host = Host();
    enum Kind { OtherUsers, Link, File, OpenToOthers };
    struct Case {
        const char* what;
        std::string below;  // below the state folder: the folder at fault
        Kind kind;
        const char* fault;
    } cases[] = {
        {"corvane made by another user", "corvane", OtherUsers, "がほかのユーザーのものです。"},
        {"locks made by another user", "corvane/locks", OtherUsers, "がほかのユーザーのものです。"},
        {"the host's folder made by another user", "corvane/locks/" + host, OtherUsers,
         "がほかのユーザーのものです。"},
        {"corvane a planted link", "corvane", Link, "がシンボリックリンクです。"},
        {"the host's folder a planted link", "corvane/locks/" + host, Link, "がシンボリックリンクです。"},
        {"corvane a file", "corvane", File, "がフォルダではありません。"},
        {"locks writable by others", "corvane/locks", OpenToOthers, "がほかのユーザーにも開かれています。"},
        {"the host's folder open to others", "corvane/locks/" + host, OpenToOthers,
         "がほかのユーザーにも開かれています。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string state = root + "/shared" + std::to_string(++n);
        fs::create_directories(state);
        ::chmod(state.c_str(), 01777);
        env.Set("XDG_STATE_HOME", state);
        const std::string at = state + "/" + c.below;
        fs::create_directories(fs::path(at).parent_path());
        const std::string target = root + "/target" + std::to_string(n);
        switch (c.kind) {
        case OtherUsers:
            fs::create_directory(at);
            ::chmod(at.c_str(), 0700);
            ASSERT_EQ(::chown(at.c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Link:
            fs::create_directories(target);
            ::chmod(target.c_str(), 0700);
            fs::create_directory_symlink(target, at);
            break;
        case File: WriteNative(at, "a file"); break;
        case OpenToOthers:
            fs::create_directory(at);
            ::chmod(at.c_str(), 0777);
            break;
        }

        winfs::NamedMutex mutex("LF_Squat");
        EXPECT_FALSE(mutex.Owned());
        EXPECT_FALSE(mutex.AlreadyExisted());
        const std::string error = mutex.Error();
        EXPECT_EQ(error.find(std::string("ロック用のフォルダ「") + winfs::SystemPath(at) + "」" + c.fault), 0u)
            << error;
        EXPECT_NE(error.find("このフォルダを取り除くか、自分だけが使えるフォルダ"), std::string::npos) << error;
        if (c.kind == Link) {
            EXPECT_TRUE(fs::is_empty(target));
        }
        // Nothing made beyond the folder at fault.
        if (c.kind != File && c.kind != Link) {
            EXPECT_FALSE(fs::exists(at + "/LF_Squat.lock"));
        }
    }
}

// A lock folder that cannot be made at all names the folder and says
// where else the user can point it.
TEST(LockFolder, OneThatCannotBeMadeIsNamedWithWhatToDo) {
    TempDir dir;
    const std::string root = winfs::NativePath(dir.path());
    ScopedEnv env;
    WriteNative(root + "/home", "a file where the home should be");
    env.Set("HOME", root + "/home");
    env.Set("XDG_STATE_HOME", nullptr);
    winfs::NamedMutex mutex("LF_Nowhere");
    EXPECT_FALSE(mutex.Owned());
    EXPECT_FALSE(mutex.AlreadyExisted());
    const std::string error = mutex.Error();
    EXPECT_EQ(error.find(std::string("ロック用のフォルダ「") + winfs::SystemPath(root) +
                         "/home/.local/state/corvane」を作成できません（"),
              0u)
        << error;
    EXPECT_NE(error.find("環境変数XDG_STATE_HOMEに自分だけが書き込めるフォルダを指定して"), std::string::npos) << error;
}

// Takers and owners letting go at once (each letting go removes the lock
// folder and its "corvane/locks" when they are left empty): every take
// either holds the lock or finds it held, none fails for a folder that
// went meanwhile.
TEST(LockFolder, TakingWhileOthersLetGoNeverFails) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", winfs::NativePath(dir.path()) + "/state");
    std::atomic<int> failed{0}, owned{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t)
        takers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                winfs::NamedMutex mutex((t % 2) ? "LF_A" : "LF_B");
                if (mutex.Owned()) ++owned;
                else if (!mutex.AlreadyExisted()) ++failed;
            }
        });
    for (std::thread& t : takers) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(owned.load(), 0);
    EXPECT_FALSE(fs::exists(winfs::NativePath(dir.path()) + "/state/corvane"));
}

}  // namespace
