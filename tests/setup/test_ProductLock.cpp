// Several Setups on one product at once, each a process of its own
// (setup_driver) on the distribution this build makes, in a sandbox home:
// whichever changes the product first holds it to its end, and the other,
// at its own first change (an install's [インストール], an uninstall's
// [実行]), is refused with a box and changes nothing, whatever session
// each was started in (a runtime folder of its own, or none). A lock a
// killed Setup left goes at the next start; a lock folder another user
// made, or a link planted there, stops the change with a box that names
// the folder.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "GZipLibrary.h"
#include "LineProcess.h"
#include "NamedMutex.h"
#include "SetupDataSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// What the driver printed after a command.
struct Seen {
    std::string page;
    std::vector<std::string> boxes;
};

const char* const InstallRefused =
    "この製品のインストールまたはアンインストールが実行中のため、インストールを開始できません。|"
    "実行中の処理を終えてから、もう一度[インストール]ボタンを押してください。|Corvane";
const char* const UninstallRefused =
    "この製品のインストールまたはアンインストールが実行中のため、アンインストールを開始できません。|"
    "実行中の処理を終えてから、もう一度[実行]ボタンを押してください。|Corvane";

class ProductLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        distRoot_ = new TempDir;
        distError_ = CopyDistribution(distRoot_->file("dist"));
    }
    static void TearDownTestSuite() {
        delete distRoot_;
        distRoot_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(distError_, "");
        fs::create_directories(home());
        fs::create_directories(root() + "/temp");
    }

    std::string root() const { return dir_.path(); }
    std::string home() const { return root() + "/home"; }
    std::string info() const {
        return home() + "/.local/share/corvane/program-files/Tarrow/Installation Information/Corvane/";
    }
    std::string record() const { return info() + "Setup.utk"; }
    std::string program() const { return home() + "/.local/share/corvane/program-files/Corvane/Corvane"; }
    // The lock folder in the sandbox home, as the Setups find it.
    std::string lockFolder() const {
        ScopedEnv env;
        env.Set("HOME", home());
        env.Set("XDG_STATE_HOME", nullptr);
        return winfs::LockFolderName();
    }
    std::string lockFile() const { return lockFolder() + "/Tarrow Install Corvane.lock"; }

    // Waits for the lock file to go: its last holder (the uninstall's
    // remover) has let go of it. False when it is still there after two
    // minutes.
    bool WaitForLockFileToGo() const { return WaitToGo(lockFile()); }
    // Waits for the file to go (a remover's work); false when it is still
    // there after two minutes.
    static bool WaitToGo(const std::string& path) {
        const int events = ::inotify_init1(IN_CLOEXEC);
        if (events < 0) return false;
        // Watched first, then looked at: no removal is missed.
        ::inotify_add_watch(events, fs::path(path).parent_path().c_str(), IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM);
        bool gone = true;
        while (fs::exists(path)) {
            pollfd p{events, POLLIN, 0};
            if (::poll(&p, 1, 120000) <= 0) {
                gone = false;
                break;
            }
            char buffer[4096];
            if (::read(events, buffer, sizeof buffer) < 0) break;
        }
        ::close(events);
        return gone;
    }

    // A Setup started in a distribution folder of its own (an install
    // that succeeds removes its archive), or on the product's record.
    LineProcess* Install() {
        const std::string dist = root() + "/dist" + std::to_string(++dists_);
        fs::copy(distRoot_->file("dist"), dist, fs::copy_options::recursive);
        return Start(dist + "/Setup.exe", {});
    }
    LineProcess* Uninstall() {
        // As setuprun starts it: a copy outside the information folder.
        const std::string copy = root() + "/copy" + std::to_string(++dists_);
        lastCopy_ = copy;
        fs::create_directories(copy);
        TGZipLibrary gzip;
        EXPECT_TRUE(gzip.Load(info()) && gzip.Decompress(info() + "Setup.gz", copy + "/Setup.exe"));
        winfs::SetPermissions(copy + "/Setup.exe", 0755);
        winfs::CopyFile(info() + "gzip.dll", copy + "/gzip.dll", false);
        return Start(copy + "/Setup.exe", {"-u" + record()});
    }
    // Each Setup in a session of its own: a runtime folder of its own
    // (odd starts) or none (even starts, as under su or cron).
    LineProcess* Start(const std::string& exe, std::vector<std::string> args) {
        args.insert(args.begin(), exe);
        std::vector<std::string> env = {"HOME=" + home(), "CORVANE_TEMP_DIR=" + root() + "/temp",
                                        "QT_QPA_PLATFORM=offscreen"};
        if (++sessions_ % 2 == 1) {
            const std::string runtime = root() + "/run" + std::to_string(sessions_);
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
            env.push_back("XDG_RUNTIME_DIR=" + runtime);
        } else {
            env.push_back("XDG_RUNTIME_DIR");
        }
        if (!stateHome_.empty()) env.push_back("XDG_STATE_HOME=" + stateHome_);
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "CORVANE_WINDOWS_DIR",
                              "CORVANE_SYSTEM_DIR", "CORVANE_SHELL_DIR", "CORVANE_REGISTRY_DIR"})
            env.push_back(v);
        processes_.emplace_back(new LineProcess(CORVANE_SETUP_DRIVER, args, env));
        return processes_.back().get();
    }
    static Seen Read(LineProcess* p) {
        Seen seen;
        for (std::string line = p->ReadLine(); line != "ok"; line = p->ReadLine()) {
            if (line.empty()) {
                seen.page = "(no answer)";
                break;
            }
            if (line.compare(0, 5, "page ") == 0) seen.page = line.substr(5);
            if (line.compare(0, 4, "box ") == 0) seen.boxes.push_back(line.substr(4));
        }
        return seen;
    }
    static Seen Do(LineProcess* p, const std::string& command) {
        p->Send(command + "\n");
        return Read(p);
    }
    // Through the install's pages up to [インストール]; into the folder
    // given, else the one offered.
    static void ToStartPage(LineProcess* p, const std::string& folder = "") {
        ASSERT_EQ(Read(p).page, "PID_WELCOME");
        ASSERT_EQ(Do(p, "next").page, "PID_PATH");
        if (!folder.empty()) {
            ASSERT_EQ(Do(p, "path " + folder).page, "PID_PATH");
        }
        ASSERT_EQ(Do(p, "next").page, "PID_START");
    }
    // A whole install, ended.
    void InstallWhole(const std::string& folder = "") {
        LineProcess* p = Install();
        ToStartPage(p, folder);
        ASSERT_EQ(Do(p, "next").page, "PID_ICON");
        ASSERT_EQ(Do(p, "next").page, "PID_COMPLETE");
        const Seen end = Do(p, "close");
        EXPECT_EQ(end.page, "ended");
        EXPECT_TRUE(end.boxes.empty());
        EXPECT_EQ(p->Wait(), 0);
        ASSERT_TRUE(fs::exists(record()));
    }

    // The files under the folder (none when it is not there).
    static std::vector<std::string> FilesUnder(const std::string& folder) {
        std::vector<std::string> files;
        if (!fs::exists(folder)) return files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (!e.is_directory()) files.push_back(e.path().string());
        return files;
    }
    // What a whole install leaves that claims the product: the program
    // menu's entries, the desktop icon, the record and the Uninstall
    // entry's store.
    std::vector<std::string> MenuAndDesktop() const {
        std::vector<std::string> found;
        for (const std::string& folder : {home() + "/.local/share/applications", home() + "/Desktop"})
            for (const std::string& f : FilesUnder(folder))
                if (f.find("Corvane") != std::string::npos) found.push_back(f);
        return found;
    }

    TempDir dir_;
    std::string lastCopy_;
    int dists_ = 0;
    int sessions_ = 0;
    // XDG_STATE_HOME of the Setups started ("": none).
    std::string stateHome_;
    std::vector<std::unique_ptr<LineProcess>> processes_;
    static TempDir* distRoot_;
    static std::string distError_;
};

TempDir* ProductLockTest::distRoot_ = nullptr;
std::string ProductLockTest::distError_;

// The uninstall's wizard is opened first; an install then runs to its
// icon page; the uninstall's [実行] is refused and removes nothing; the
// install ends whole; afterwards the same [実行] goes on.
TEST_F(ProductLockTest, AnUninstallOpenedFirstIsRefusedAtItsStartWhileAnInstallChangesTheProduct) {
    InstallWhole();
    LineProcess* u = Uninstall();
    ASSERT_EQ(Read(u).page, "PID_START");
    LineProcess* i = Install();
    ToStartPage(i);
    ASSERT_EQ(Do(i, "next").page, "PID_ICON");

    const Seen refused = Do(u, "next");
    EXPECT_EQ(refused.page, "PID_START");
    EXPECT_EQ(refused.boxes, std::vector<std::string>{UninstallRefused});
    EXPECT_TRUE(fs::exists(program()));
    EXPECT_TRUE(fs::exists(record()));

    ASSERT_EQ(Do(i, "next").page, "PID_COMPLETE");
    const Seen end = Do(i, "close");
    EXPECT_EQ(end.page, "ended");
    EXPECT_TRUE(end.boxes.empty());
    EXPECT_EQ(i->Wait(), 0);
    EXPECT_TRUE(fs::exists(program()));
    EXPECT_TRUE(fs::exists(home() + "/.local/share/applications/Corvane.desktop"));

    const Seen removed = Do(u, "next");
    EXPECT_EQ(removed.page, "PID_COMPLETE");
    EXPECT_TRUE(removed.boxes.empty());
    EXPECT_FALSE(fs::exists(program()));
    EXPECT_EQ(Do(u, "close").page, "ended");
    EXPECT_EQ(u->Wait(), 0);
}

// Two installs at once: the second's [インストール] is refused while the
// first holds the product; once the first has ended the second may go,
// and an uninstall started meanwhile is told at its opening.
TEST_F(ProductLockTest, ASecondInstallIsRefusedWhileTheFirstChangesTheProduct) {
    LineProcess* a = Install();
    LineProcess* b = Install();
    ToStartPage(a);
    ToStartPage(b);
    ASSERT_EQ(Do(a, "next").page, "PID_ICON");
    const Seen refused = Do(b, "next");
    EXPECT_EQ(refused.page, "PID_START");
    EXPECT_EQ(refused.boxes, std::vector<std::string>{InstallRefused});
    ASSERT_EQ(Do(a, "next").page, "PID_COMPLETE");
    EXPECT_EQ(Do(a, "close").page, "ended");
    EXPECT_EQ(a->Wait(), 0);

    ASSERT_EQ(Do(b, "next").page, "PID_ICON");
    LineProcess* u = Uninstall();
    const Seen early = Read(u);
    EXPECT_EQ(early.page, "ended");
    ASSERT_EQ(early.boxes.size(), 1u);
    EXPECT_EQ(early.boxes[0].find("この製品のインストールが実行中のため、アンインストールを中止します。"), 0u)
        << early.boxes[0];
    EXPECT_TRUE(fs::exists(program()));
    ASSERT_EQ(Do(b, "next").page, "PID_COMPLETE");
    const Seen end = Do(b, "close");
    EXPECT_TRUE(end.boxes.empty());
    EXPECT_EQ(b->Wait(), 0);
    EXPECT_TRUE(fs::exists(program()));
    EXPECT_TRUE(fs::exists(record()));
}

// An uninstall that has removed the product holds it until it ends: an
// install's [インストール] meanwhile is refused and writes nothing.
TEST_F(ProductLockTest, AnInstallIsRefusedWhileAnUninstallHoldsTheProduct) {
    InstallWhole();
    LineProcess* i = Install();
    ToStartPage(i);
    LineProcess* u = Uninstall();
    ASSERT_EQ(Read(u).page, "PID_START");
    ASSERT_EQ(Do(u, "next").page, "PID_COMPLETE");
    EXPECT_FALSE(fs::exists(program()));

    const Seen refused = Do(i, "next");
    EXPECT_EQ(refused.page, "PID_START");
    EXPECT_EQ(refused.boxes, std::vector<std::string>{InstallRefused});
    EXPECT_FALSE(fs::exists(program()));

    // The install is left (after its question): nothing of it was written.
    const Seen left = Do(i, "close");
    EXPECT_EQ(left.page, "ended");
    EXPECT_EQ(left.boxes, std::vector<std::string>{"インストールウィザードを中断しようとしています。宜しいですか？"});
    EXPECT_EQ(i->Wait(), 0);
    EXPECT_FALSE(fs::exists(program()));
    EXPECT_FALSE(fs::exists(home() + "/.local/share/applications/Corvane.desktop"));
    EXPECT_EQ(Do(u, "close").page, "ended");
    EXPECT_EQ(u->Wait(), 0);
}

// The uninstall's remover takes the information folder a while after
// Setup has ended, and holds the product until it has: an install's
// [インストール] meanwhile is refused and writes nothing; one after the
// remover has ended goes on.
TEST_F(ProductLockTest, AnInstallIsRefusedUntilTheUninstallsRemoverHasEnded) {
    InstallWhole();
    // The remover Setup starts waits at a gate this test holds, then runs
    // as the remover.
    std::string remover;
    for (const auto& e : fs::recursive_directory_iterator(home()))
        if (e.path().filename() == "unwinder.exe") remover = e.path().string();
    ASSERT_NE(remover, "");
    const std::string gate = root() + "/gate";
    const int gateFd = ::open(gate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(gateFd, 0);
    ASSERT_EQ(::flock(gateFd, LOCK_EX), 0);
    // A copy of the build's remover: it removes its own file at the end.
    const std::string real = root() + "/remover/unwinder.exe";
    fs::create_directories(root() + "/remover");
    fs::copy_file(CORVANE_UNWINDER_EXE, real);
    fs::remove(remover);
    WriteFile(remover, "#!/bin/sh\nflock '" + gate + "' true\nexec '" + real + "' \"$@\"\n");
    fs::permissions(remover, fs::perms::owner_all, fs::perm_options::replace);

    LineProcess* u = Uninstall();
    ASSERT_EQ(Read(u).page, "PID_START");
    ASSERT_EQ(Do(u, "next").page, "PID_COMPLETE");
    EXPECT_EQ(Do(u, "close").page, "ended");
    EXPECT_EQ(u->Wait(), 0);
    EXPECT_FALSE(fs::exists(program()));
    ASSERT_TRUE(fs::exists(record()));

    LineProcess* i = Install();
    ToStartPage(i);
    const Seen refused = Do(i, "next");
    EXPECT_EQ(refused.page, "PID_START");
    EXPECT_EQ(refused.boxes, std::vector<std::string>{InstallRefused});
    const Seen left = Do(i, "close");
    EXPECT_EQ(left.page, "ended");
    EXPECT_EQ(i->Wait(), 0);
    EXPECT_FALSE(fs::exists(program()));
    EXPECT_FALSE(fs::exists(home() + "/.local/share/applications/Corvane.desktop"));
    EXPECT_TRUE(fs::exists(record()));

    // The gate opens; the product is free once the remover has ended,
    // with the information folder gone.
    ::close(gateFd);
    ASSERT_TRUE(WaitForLockFileToGo());
    EXPECT_FALSE(fs::exists(info()));
    InstallWhole();
    EXPECT_TRUE(fs::exists(program()));
}

// A Setup killed while it holds the product leaves its lock file; the next
// start of an install, and of an uninstall, removes it and goes on.
TEST_F(ProductLockTest, AKilledSetupsLockGoesAtTheNextStart) {
    LineProcess* a = Install();
    ToStartPage(a);
    ASSERT_EQ(Do(a, "next").page, "PID_ICON");
    a->Kill();
    EXPECT_TRUE(fs::exists(lockFile()));
    LineProcess* b = Install();
    ASSERT_EQ(Read(b).page, "PID_WELCOME");
    EXPECT_FALSE(fs::exists(lockFile()));
    ASSERT_EQ(Do(b, "next").page, "PID_PATH");
    ASSERT_EQ(Do(b, "next").page, "PID_START");
    ASSERT_EQ(Do(b, "next").page, "PID_ICON");
    EXPECT_TRUE(fs::exists(lockFile()));
    b->Kill();
    EXPECT_TRUE(fs::exists(lockFile()));

    LineProcess* u = Uninstall();
    const Seen opened = Read(u);
    EXPECT_EQ(opened.page, "PID_START");
    EXPECT_TRUE(opened.boxes.empty());
    EXPECT_FALSE(fs::exists(lockFile()));
    EXPECT_EQ(Do(u, "next").page, "PID_COMPLETE");
    EXPECT_EQ(Do(u, "close").page, "ended");
    EXPECT_EQ(u->Wait(), 0);
    // The uninstall's remover holds the lock on to its end, and removes it.
    EXPECT_TRUE(WaitForLockFileToGo());
}

// The uninstall acts on what is installed when it takes the product, not
// on the record it read at its opening: an install into another folder
// that ended meanwhile (before the uninstall's wizard opened, or after)
// rewrote the record, and its [実行] removes the new install whole.
TEST_F(ProductLockTest, AnUninstallRemovesTheInstallThatEndedWhileItsWizardWaited) {
    for (const bool uninstallFirst : {true, false}) {
        SCOPED_TRACE(uninstallFirst ? "the uninstall's wizard opened first" : "the install's wizard opened first");
        InstallWhole();
        ASSERT_FALSE(FilesUnder(home() + "/.local/share/corvane/program-files/Corvane").empty());
        const std::string other = home() + "/Other" + std::to_string(dists_) + "/Corvane";
        LineProcess* u = nullptr;
        LineProcess* i = nullptr;
        if (uninstallFirst) {
            u = Uninstall();
            ASSERT_EQ(Read(u).page, "PID_START");
            i = Install();
            ToStartPage(i, other);
        } else {
            i = Install();
            ToStartPage(i, other);
            u = Uninstall();
            ASSERT_EQ(Read(u).page, "PID_START");
        }
        ASSERT_EQ(Do(i, "next").page, "PID_ICON");
        ASSERT_EQ(Do(i, "next").page, "PID_COMPLETE");
        ASSERT_EQ(Do(i, "close").page, "ended");
        ASSERT_EQ(i->Wait(), 0);
        ASSERT_FALSE(FilesUnder(other).empty());

        const Seen removed = Do(u, "next");
        EXPECT_EQ(removed.page, "PID_COMPLETE");
        EXPECT_TRUE(removed.boxes.empty());
        EXPECT_EQ(Do(u, "close").page, "ended");
        EXPECT_EQ(u->Wait(), 0);
        ASSERT_TRUE(WaitForLockFileToGo());
        // Both installs' files, and everything that claims the product.
        EXPECT_EQ(FilesUnder(other), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(other));
        EXPECT_EQ(FilesUnder(home() + "/.local/share/corvane/program-files"), std::vector<std::string>{});
        EXPECT_EQ(MenuAndDesktop(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(info()));
    }
}

// A record removed meanwhile (another uninstall ended): the waiting
// wizard's [実行] says so and ends, and changes nothing (a later install
// stays whole).
TEST_F(ProductLockTest, AnUninstallWhoseRecordWentMeanwhileIsRefusedAtItsStart) {
    InstallWhole();
    LineProcess* late = Uninstall();
    ASSERT_EQ(Read(late).page, "PID_START");
    LineProcess* first = Uninstall();
    ASSERT_EQ(Read(first).page, "PID_START");
    ASSERT_EQ(Do(first, "next").page, "PID_COMPLETE");
    ASSERT_EQ(Do(first, "close").page, "ended");
    ASSERT_EQ(first->Wait(), 0);
    ASSERT_TRUE(WaitForLockFileToGo());
    ASSERT_FALSE(fs::exists(record()));

    const Seen refused = Do(late, "next");
    ASSERT_EQ(refused.page, "ended");
    EXPECT_EQ(refused.boxes, std::vector<std::string>{"アンインストール情報が見つからないため、アンインストールを中止します。|"
                                                      "製品はすでにアンインストールされている可能性があります。|" +
                                                      record()});
    EXPECT_EQ(late->Wait(), 0);
    // Nothing was handed to a remover: the lock file went with the Setup.
    EXPECT_FALSE(fs::exists(lockFile()));
}

// A terminate signal (a log-out) while the uninstall's last page is up
// ends it as its [完了] does: the remover takes the information folder,
// the lock and Setup's copy, and nothing of the product is left.
TEST_F(ProductLockTest, ATerminateSignalOnTheUninstallsLastPageEndsItAsItsFinishButtonDoes) {
    InstallWhole();
    LineProcess* u = Uninstall();
    const std::string copy = lastCopy_;
    ASSERT_EQ(Read(u).page, "PID_START");
    ASSERT_EQ(Do(u, "next").page, "PID_COMPLETE");
    ASSERT_TRUE(fs::exists(info()));
    ASSERT_EQ(::kill(u->Pid(), SIGTERM), 0);
    const Seen ended = Read(u);
    EXPECT_EQ(ended.page, "ended");
    EXPECT_TRUE(ended.boxes.empty());
    ASSERT_EQ(u->Wait(), 0);
    ASSERT_TRUE(WaitForLockFileToGo());
    EXPECT_FALSE(fs::exists(info()));
    // The removers end: the program files, the information folder, the
    // remover itself, the menu, the store, and Setup's copy all gone.
    // (~/.local/state stays, empty: the user's standard folder, where the
    // locks' own folder went.)
    EXPECT_TRUE(WaitToGo(home() + "/.local/share"));
    EXPECT_TRUE(WaitToGo(home() + "/.local/state/corvane"));
    EXPECT_TRUE(WaitToGo(home() + "/.config"));
    EXPECT_TRUE(WaitToGo(copy + "/Setup.exe"));
    EXPECT_TRUE(WaitToGo(copy + "/gzip.dll"));
    EXPECT_EQ(MenuAndDesktop(), std::vector<std::string>{});
}

// The lock folder's place open to all (XDG_STATE_HOME a shared folder):
// a "corvane" another user made there first, or a link planted there,
// stops the install at [インストール] with a box that names the folder
// and says what to do; nothing is installed, nothing written through the
// link.
TEST_F(ProductLockTest, ALockFolderAnotherUserMadeOrALinkStopsTheInstallWithItsName) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    struct Case {
        const char* what;
        bool link;
        const char* fault;
    } cases[] = {
        {"a folder of another user", false, "がほかのユーザーのものです。"},
        {"a planted link", true, "がシンボリックリンクです。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stateHome_ = root() + "/shared" + std::to_string(++n);
        fs::create_directories(stateHome_);
        fs::permissions(stateHome_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
        const std::string squatted = stateHome_ + "/corvane";
        const std::string target = root() + "/target" + std::to_string(n);
        if (c.link) {
            fs::create_directories(target);
            fs::create_directory_symlink(target, squatted);
        } else {
            fs::create_directories(squatted);
            ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
        }
        LineProcess* p = Install();
        ToStartPage(p);
        const Seen refused = Do(p, "next");
        EXPECT_EQ(refused.page, "PID_START");
        EXPECT_EQ(refused.boxes,
                  std::vector<std::string>{std::string("実行中の確認ができないため、インストールを開始できません。|"
                                                       "ロック用のフォルダ「") +
                                           squatted + "」" + c.fault +
                                           "|このフォルダを取り除くか、自分だけが使えるフォルダ（所有者が自分で、"
                                           "ほかのユーザーに権限のないもの）にしてから、もう一度実行してください。"});
        EXPECT_FALSE(fs::exists(program()));
        if (c.link) {
            EXPECT_TRUE(fs::is_empty(target));
        }
        EXPECT_EQ(Do(p, "close").page, "ended");
        EXPECT_EQ(p->Wait(), 0);
        EXPECT_FALSE(fs::exists(program()));
    }
}

}  // namespace
