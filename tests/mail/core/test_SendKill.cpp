// A send of 1,000 members killed and restarted: send_driver (the send path
// as a program) is killed with SIGKILL at several points of one task, once
// while the server holds back the 250 reply to a mail's final dot, and
// started again until the task is done. Every member must have the mail
// exactly once, but for at most one recipient per kill: the one whose
// data the server took last before that kill (its 250 had not reached the
// sender), which may have it twice.
//
// Ended with SIGTERM instead (a logout, a shutdown), the driver ends as the
// program does: the task pauses at its next mail boundary with its position
// kept, and no member has the mail twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../Common/StorageTestSupport.h"
#include "../../Common/WriteFaultSupport.h"
#include "../../net/NetServers.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "Forms.h"
#include "MainRoadSupport.h"
#include "MemberTestSupport.h"
#include "FileSystem.h"
#include "MailTaskList.h"
#include "SendMailForm.h"
#include "SendProgress.h"
#include "SendQueue.h"
#include "Tallyrec.h"
#include "UiSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// One run of send_driver, its output in a file of the test's folder.
class Driver {
public:
    explicit Driver(const std::vector<std::string>& argv, const std::string& output) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Driver() {
        if (pid_ > 0) Kill();
    }
    // Waits for the end; the exit status, -1 after timeoutMs (then killed).
    int Wait(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill();
        return -1;
    }
    // False when it had already ended by itself.
    bool Running() {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Whether every connection the server (road_smtp.py) had has ended: then
// nothing more of a killed sender reaches its data log.
bool SessionsEnded(const std::string& serverDir) {
    int open = 0, closed = 0;
    for (const std::string& line : Lines(ReadNative(serverDir + "/sessions.log"))) {
        if (line == "open") ++open;
        else if (line == "closed") ++closed;
    }
    return open == closed;
}

// The mail's send log lists each of the numbered members in exactly one
// "Success:(n)address" line.
void ExpectOneSuccessLineEach(const AnsiString& gid, int members) {
    std::string message;
    ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
    std::map<std::string, int> lines;  // address -> success lines
    for (const std::string& line : road::ReadLog(gid)) {
        if (line.rfind("Success:(", 0) != 0) continue;
        const size_t close = line.find(')');
        if (close != std::string::npos) ++lines[line.substr(close + 1)];
    }
    UnloadTallyrec();
    for (const road::Member& m : road::NumberedMembers(members)) {
        auto it = lines.find(m.mail);
        EXPECT_TRUE(it != lines.end() && it->second == 1)
            << m.mail << " has " << (it == lines.end() ? 0 : it->second) << " success lines";
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(members));
}

}  // namespace

TEST(SendKillTest, EveryMemberHasTheMailOnceThroughKillsAndRestarts) {
    const int kMembers = 1000;
    // The server holds back its 250 to the 700th mail it takes.
    const int kHold = 700;
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold",
                         std::to_string(kHold), "--hold-seconds", "30"},
                        true);
    const std::string dataLog = serverDir.file("data.log");
    auto received = [&] { return Lines(ReadNative(dataLog)); };

    DataFolder data;
    std::string programDir;
    int record = -1;
    AnsiString gid;
    {
        ASSERT_TRUE(road::PrepareFolders());
        programDir = MainPaths->ExePath.std();
        road::Account account;
        account.smtpPort = server.port();
        const AnsiString accountID = road::AddAccount(account);
        ASSERT_NE(accountID, "");
        ASSERT_TRUE(road::AddMembers("G_KILL", road::NumberedMembers(kMembers)));
        TestDM dm;
        TDocManager store(Application);
        record = road::StoreMail(&store, accountID, "G_KILL", false, "{姓}{名}様", "{姓} {名}様\r\nお知らせです。\r\n",
                                 nullptr);
        ASSERT_NE(record, -1);
        gid = store.GetMailField(store.SendPostID, record, "GlobalID");
    }
    TempDir logs;
    const std::vector<std::string> argv = {CORVANE_SEND_DRIVER, MainPaths->DataPath.std(), programDir,
                                           LibraryFolder("tallyrec"), "--queue", std::to_string(record),
                                           "--timeout", "120"};
    const std::string output = logs.file("driver.txt");

    // Kill points: after so many mails have arrived, then in the hold.
    struct Kill {
        int afterMails;  // 0: when the server holds its reply
        int boundary = 0;  // mails the server had taken when the driver died
    };
    std::vector<Kill> kills = {{1}, {150}, {420}, {0}};
    for (Kill& k : kills) {
        Driver driver(argv, output);
        bool reached = WaitFor(
            [&] {
                return k.afterMails ? static_cast<int>(received().size()) >= k.afterMails
                                    : Exists(serverDir.file("holding"));
            },
            120000);
        ASSERT_TRUE(reached) << "kill point " << k.afterMails << " not reached\n" << ReadNative(output);
        ASSERT_TRUE(driver.Running()) << "the driver ended before kill point " << k.afterMails << "\n"
                                      << ReadNative(output);
        driver.Kill();
        // What was under way at the server when the sender died ends with
        // its connection: the count once the server has seen every
        // connection end.
        ASSERT_TRUE(WaitFor([&] { return SessionsEnded(serverDir.path()); }, 60000))
            << ReadNative(serverDir.file("sessions.log"));
        k.boundary = static_cast<int>(received().size());
    }
    {
        Driver driver(argv, output);
        ASSERT_EQ(driver.Wait(180000), 0) << ReadNative(output);
    }
    // A run after the end finds nothing to resume and sends nothing.
    const size_t total = received().size();
    {
        Driver driver(argv, output);
        ASSERT_EQ(driver.Wait(60000), 0) << ReadNative(output);
    }
    std::vector<std::string> mails = received();
    EXPECT_EQ(mails.size(), total);

    std::map<std::string, std::vector<int>> arrivals;  // address -> indexes in arrival order
    for (size_t i = 0; i < mails.size(); ++i) arrivals[mails[i]].push_back(static_cast<int>(i));
    std::set<int> allowed;  // the last mail taken before each kill
    for (const Kill& k : kills) allowed.insert(k.boundary - 1);
    int duplicates = 0;
    for (const road::Member& m : road::NumberedMembers(kMembers)) {
        auto it = arrivals.find(m.mail);
        if (it == arrivals.end()) {
            ADD_FAILURE() << m.mail << " never had the mail";
            continue;
        }
        const std::vector<int>& at = it->second;
        if (at.size() == 1) continue;
        ++duplicates;
        EXPECT_EQ(at.size(), 2u) << m.mail << " had the mail " << at.size() << " times";
        EXPECT_TRUE(allowed.count(at[0])) << m.mail << " had the mail twice, first as mail " << at[0] + 1
                                          << ", which was not under way at a kill";
    }
    EXPECT_EQ(arrivals.size(), static_cast<size_t>(kMembers));
    EXPECT_LE(duplicates, static_cast<int>(kills.size()));
    // Every recipient named was a member, and only a kill left one named
    // without its data.
    std::vector<std::string> named = Lines(ReadNative(serverDir.file("rcpt.log")));
    for (const std::string& address : named) EXPECT_TRUE(arrivals.count(address)) << address;
    EXPECT_LE(named.size(), mails.size() + kills.size());
    // The mail the server held at the last kill never had its 250: it is
    // sent again after the restart.
    const std::string held = ReadNative(serverDir.file("holding"));
    ASSERT_TRUE(arrivals.count(held)) << held;
    EXPECT_EQ(arrivals[held].size(), 2u) << held;
    // The log lists every member's mail as sent exactly once.
    ExpectOneSuccessLineEach(gid, kMembers);
}

TEST(SendKillTest, AKillDuringTheWaitBetweenMailsLosesNoSuccessLine) {
    const int kMembers = 4;
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path()}, true);
    const std::string dataLog = serverDir.file("data.log");
    auto received = [&] { return static_cast<int>(Lines(ReadNative(dataLog)).size()); };

    DataFolder data;
    std::string programDir;
    int record = -1;
    AnsiString gid;
    {
        ASSERT_TRUE(road::PrepareFolders());
        programDir = MainPaths->ExePath.std();
        road::Account account;
        account.smtpPort = server.port();
        // Long enough a wait that the kill falls inside it.
        account.intervalMs = 3000;
        const AnsiString accountID = road::AddAccount(account);
        ASSERT_NE(accountID, "");
        ASSERT_TRUE(road::AddMembers("G_WAIT", road::NumberedMembers(kMembers)));
        TestDM dm;
        TDocManager store(Application);
        record = road::StoreMail(&store, accountID, "G_WAIT", false, "お知らせ", "本文\r\n", nullptr);
        ASSERT_NE(record, -1);
        gid = store.GetMailField(store.SendPostID, record, "GlobalID");
    }
    TempDir logs;
    const std::vector<std::string> argv = {CORVANE_SEND_DRIVER, MainPaths->DataPath.std(), programDir,
                                           LibraryFolder("tallyrec"), "--queue", std::to_string(record),
                                           "--timeout", "120"};
    const std::string output = logs.file("driver.txt");
    // Killed in the wait after the first mail, then after the second.
    for (int after : {1, 2}) {
        Driver driver(argv, output);
        ASSERT_TRUE(WaitFor([&] { return received() >= after; }, 60000)) << ReadNative(output);
        // Well inside the wait that follows the server's 250.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_TRUE(driver.Running()) << ReadNative(output);
        driver.Kill();
        // The line of the mail before the wait is in the log already.
        std::string message;
        ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
        const std::vector<std::string> log = road::ReadLog(gid);
        UnloadTallyrec();
        const std::string line = "Success:(" + std::to_string(after) + ")" + road::NumberedMembers(after).back().mail;
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    }
    {
        Driver driver(argv, output);
        ASSERT_EQ(driver.Wait(120000), 0) << ReadNative(output);
    }
    EXPECT_EQ(received(), kMembers);
    ExpectOneSuccessLineEach(gid, kMembers);
}

// SIGTERM (a logout, a shutdown, `kill PID`) ends the driver as it ends
// the program. Once while the server holds back its 250 to a mail, once in
// the long wait before a mail, once in a fast send (the driver raises it
// itself once a mail's success is shown, after the windows last ran, so
// no turn of the event loop comes before the next mail boundary): the
// task pauses at that mail boundary, its
// position kept and the reason in its log, the program ends long before
// its task would, and nothing goes out after the recorded position. A run
// after that sends the rest, each member's mail once.
TEST(SendKillTest, ATerminateSignalPausesTheTaskAtItsNextMailBoundaryAndEndsTheProgram) {
    struct Case {
        const char* name;
        int members;
        int hold;        // the server holds its 250 to this mail (0: none)
        int intervalMs;  // the wait before each mail
        int signalAfter;  // mails the server has taken when the signal comes
        bool raised = false;  // the driver raises it after mail signalAfter
    };
    const std::vector<Case> cases = {
        // The signal comes while the server holds its reply to the fifth
        // mail (5 s): that mail is answered and recorded, the sixth never
        // goes.
        {"mail under way", 40, 5, 0, 5},
        // Ten minutes before each mail: the signal comes once the driver
        // is connected, before or in the wait before the first mail.
        {"wait before a mail", 3, 0, 600000, 0},
        // Mails go out one after another: the signal counts at the very
        // next boundary.
        {"fast send", 40, 0, 0, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir serverDir;
        std::vector<std::string> serverArgs = {"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir",
                                               serverDir.path()};
        if (c.hold) {
            serverArgs.insert(serverArgs.end(), {"--hold", std::to_string(c.hold), "--hold-seconds", "5"});
        }
        ChildProcess server(serverArgs, true);
        auto received = [&] { return Lines(ReadNative(serverDir.file("data.log"))); };

        DataFolder data;
        std::string programDir;
        int record = -1;
        AnsiString gid, accountID;
        {
            ASSERT_TRUE(road::PrepareFolders());
            programDir = MainPaths->ExePath.std();
            road::Account account;
            account.smtpPort = server.port();
            account.intervalMs = c.intervalMs;
            accountID = road::AddAccount(account);
            ASSERT_NE(accountID, "");
            ASSERT_TRUE(road::AddMembers("G_TERM", road::NumberedMembers(c.members)));
            TestDM dm;
            TDocManager store(Application);
            record = road::StoreMail(&store, accountID, "G_TERM", false, "お知らせ", "本文\r\n", nullptr);
            ASSERT_NE(record, -1);
            gid = store.GetMailField(store.SendPostID, record, "GlobalID");
        }
        TempDir logs;
        const std::string output = logs.file("driver.txt");
        std::vector<std::string> argv = {CORVANE_SEND_DRIVER, MainPaths->DataPath.std(), programDir,
                                         LibraryFolder("tallyrec"), "--queue", std::to_string(record),
                                         "--timeout", "900", "--as-program", "1"};
        if (c.raised) {
            std::vector<std::string> raising = argv;
            raising.insert(raising.end(), {"--sigterm-after", std::to_string(c.signalAfter)});
            Driver driver(raising, output);
            ASSERT_EQ(driver.Wait(300000), 1) << ReadNative(output);
        } else {
            Driver driver(argv, output);
            ASSERT_TRUE(WaitFor(
                [&] {
                    if (c.hold) return Exists(serverDir.file("holding"));
                    // Its connection is the second one (the first is the
                    // server's own check when it starts).
                    const std::vector<std::string> sessions = Lines(ReadNative(serverDir.file("sessions.log")));
                    return std::count(sessions.begin(), sessions.end(), "open") >= 2;
                },
                120000))
                << ReadNative(output);
            ASSERT_TRUE(driver.Running()) << ReadNative(output);
            driver.Signal(SIGTERM);
            // Mails left in the send post: exit status 1. Well before the
            // task's end (35 mails or ten minutes away).
            ASSERT_EQ(driver.Wait(300000), 1) << ReadNative(output);
        }
        ASSERT_TRUE(WaitFor([&] { return SessionsEnded(serverDir.path()); }, 60000));
        EXPECT_EQ(static_cast<int>(received().size()), c.signalAfter);
        // The position recorded is the mail boundary the task stopped at.
        const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].Position, c.signalAfter);
        {
            std::string message;
            ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
            const std::vector<std::string> log = road::ReadLog(gid);
            UnloadTallyrec();
            const auto stop = std::find(log.begin(), log.end(), "プログラムを終了するため送信を停止しました");
            EXPECT_NE(stop, log.end());
            std::vector<std::string> success;
            for (const std::string& line : log)
                if (line.rfind("Success:(", 0) == 0) success.push_back(line);
            ASSERT_EQ(static_cast<int>(success.size()), c.signalAfter);
            if (c.signalAfter > 0) {
                EXPECT_EQ(success.back(), "Success:(" + std::to_string(c.signalAfter) + ")" +
                                              road::NumberedMembers(c.signalAfter).back().mail);
            }
        }
        // The next run resumes there (without the long wait): each member
        // has the mail once.
        {
            TAccountSetFile accounts;
            const AnsiString path = MainPaths->DataPath + "AccountList.dat";
            accounts.LoadFromFile(path);
            AccountParams p = accounts.GetAccount(accountID);
            p.Interval = 0;
            accounts.WriteAccountParams(accountID, p);
            accounts.SaveToFile(path);
        }
        argv.resize(argv.size() - 2);
        {
            Driver driver(argv, output);
            ASSERT_EQ(driver.Wait(300000), 0) << ReadNative(output);
        }
        std::vector<std::string> mails = received();
        std::sort(mails.begin(), mails.end());
        std::vector<std::string> expected;
        for (const road::Member& m : road::NumberedMembers(c.members)) expected.push_back(m.mail);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(mails, expected);
        ExpectOneSuccessLineEach(gid, c.members);
    }
}

namespace {

// A small file system (tmpfs) mounted on a folder for the test's time,
// and a file that fills it; not where mounting is not allowed.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder, const std::string& size = "1m") : folder_(folder) {
        ::mkdir(folder.c_str(), 0700);
        mounted_ = ::mount("corvane-test", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0700").c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    // Writes a file until the file system has no room left.
    void Fill() {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void MakeRoom() { ::unlink((folder_ + "/filler").c_str()); }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

// A small btrfs file system (a file system that copies on write: writing
// over bytes a file holds needs new room) in an image file, mounted on a
// folder for the test's time; not where mkfs.btrfs, loop devices or
// mounting are missing.
class SmallBtrfs {
public:
    explicit SmallBtrfs(const std::string& folder) : folder_(folder) {
        ::mkdir(folder.c_str(), 0700);
        const std::string image = images_.file("btrfs.img");
        if (::access("/usr/sbin/mkfs.btrfs", X_OK) != 0 && ::access("/sbin/mkfs.btrfs", X_OK) != 0) {
            why_ = "no mkfs.btrfs";
            return;
        }
        const std::string make = "truncate -s 24M '" + image + "' && mkfs.btrfs -q -f -M '" + image +
                                 "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + folder + "' 2>/dev/null";
        mounted_ = std::system(make.c_str()) == 0;
        if (!mounted_) why_ = "mkfs.btrfs or mount -o loop failed";
        else ::chmod(folder.c_str(), 0700);
    }
    ~SmallBtrfs() {
        if (mounted_) std::system(("umount -l '" + folder_ + "'").c_str());
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    // Writes a file until the file system takes no byte more.
    void Fill() {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        for (size_t size : {size_t(1) << 20, size_t(4096), size_t(1)}) {
            const std::string block(size, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
        }
        ::close(fd);
    }
    // The filler goes, and the transaction that frees its room is made.
    void MakeRoom() {
        ::unlink((folder_ + "/filler").c_str());
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }

private:
    TempDir images_;
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

// A mail of the send post to a new group of numbered members (the dead
// ones on the dead-address list), from an account on the test server.
struct PreparedSend {
    std::string programDir;
    int record = -1;
    AnsiString gid;
};
void PrepareSend(int port, const char* group, int members, int intervalMs, PreparedSend& send,
                 const std::vector<std::string>& dead = {}) {
    ASSERT_TRUE(road::PrepareFolders());
    send.programDir = MainPaths->ExePath.std();
    road::Account account;
    account.smtpPort = port;
    account.intervalMs = intervalMs;
    const AnsiString accountID = road::AddAccount(account);
    ASSERT_NE(accountID, "");
    ASSERT_TRUE(road::AddMembers(group, road::NumberedMembers(members)));
    if (!dead.empty()) {
        ASSERT_TRUE(road::WriteDeadList(dead));
    }
    TestDM dm;
    TDocManager store(Application);
    send.record = road::StoreMail(&store, accountID, group, false, "お知らせ", "本文\r\n", nullptr);
    ASSERT_NE(send.record, -1);
    send.gid = store.GetMailField(store.SendPostID, send.record, "GlobalID");
}

// The driver is run with the options extra and made to wait once it has
// stopped (atReady runs once ready holds, when given), then killed once
// the server has seen its connections end; room comes back (makeRoom),
// and a run after that sends what is left.
void KillWhenStoppedAndRunAgain(const PreparedSend& send, const std::string& serverDir,
                                const std::vector<std::string>& extra, const std::function<bool()>& ready,
                                const std::function<void()>& atReady, const std::function<void()>& makeRoom) {
    TempDir logs;
    const std::string output = logs.file("driver.txt");
    const std::vector<std::string> argv = {CORVANE_SEND_DRIVER, MainPaths->DataPath.std(), send.programDir,
                                           LibraryFolder("tallyrec"), "--queue", std::to_string(send.record),
                                           "--timeout", "300"};
    {
        std::vector<std::string> first = argv;
        first.insert(first.end(), {"--wait-kill", logs.path()});
        first.insert(first.end(), extra.begin(), extra.end());
        Driver driver(first, output);
        if (ready) {
            ASSERT_TRUE(WaitFor(ready, 120000)) << ReadNative(output);
            atReady();
        }
        ASSERT_TRUE(WaitFor([&] { return Exists(logs.file("stopped")); }, 120000)) << ReadNative(output);
        driver.Kill();
    }
    ASSERT_TRUE(WaitFor([&] { return SessionsEnded(serverDir); }, 60000));
    makeRoom();
    Driver again(argv, output);
    ASSERT_EQ(again.Wait(180000), 0) << ReadNative(output);
}

// The program in this process (the windows run while a session waits), its
// log library loaded.
class ProgramHere {
public:
    ProgramHere() {
        std::string message;
        EXPECT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
        Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
        program = std::make_unique<road::ProgramObjects>();
        Dialogs().Clear();
    }
    ~ProgramHere() {
        program.reset();
        Application->MessagePump = nullptr;
        UnloadTallyrec();
    }
    ProgramHere(const ProgramHere&) = delete;
    ProgramHere& operator=(const ProgramHere&) = delete;
    // Queues the record's mail and starts sending; action runs once, from
    // the event loop (which the session runs while the server holds its
    // reply), as soon as when() holds.
    void Send(int record, std::function<bool()> when, std::function<void()> action) {
        ASSERT_TRUE(SendMail->AddTask(record));
        SendMail->StartSending();
        QObject::connect(&timer_, &QTimer::timeout, [this, when, action] {
            if (Acted || !when()) return;
            Acted = true;
            action();
        });
        timer_.start(5);
    }
    // Whether the task of the record is paused (or, finished, gone) with no
    // session left, after the action.
    bool Stopped(int record, bool finishes) const {
        const int i = SendMail->TaskList->IndexOf(record);
        return Acted && !SendMail->IsSessionRunning() &&
               (i < 0 ? finishes : SendMail->TaskList->Entry(i).State == 3);
    }
    // The program ends; it starts again after between() and goes on with
    // what was kept, until the send post is empty.
    void EndAndStartAgain(const std::function<void()>& between) {
        program.reset();
        between();
        program = std::make_unique<road::ProgramObjects>();
        SendMail->RestoreUnfinishedTasks(false);
        SendMail->StartSending();
        SendAll();
    }
    void SendAll() {
        ASSERT_TRUE(road::PumpUntil(
            [] { return DocManager->GetMailCount(DocManager->SendPostID) == 0 && !SendMail->IsSessionRunning(); },
            120000));
    }

    bool Acted = false;
    std::unique_ptr<road::ProgramObjects> program;

private:
    QTimer timer_;
};

// Every numbered member had the mail exactly once.
void ExpectEachMemberOnce(const std::vector<std::string>& mails, int members) {
    std::map<std::string, int> times;
    for (const std::string& mail : mails) ++times[mail];
    for (const road::Member& m : road::NumberedMembers(members))
        EXPECT_EQ(times[m.mail], 1) << m.mail << " had the mail " << times[m.mail] << " times";
    EXPECT_EQ(times.size(), static_cast<size_t>(members));
}

}  // namespace

// A full disk at a mail boundary: the log or the journal cannot take what
// a mail the server accepted left to write. The task pauses (or, at its
// last mail, finishes) and what was not written is written at the next
// chance: a resume in the same run, the program's end, the next start, or
// the start after a kill. Whichever comes, every member has the mail once
// and the log has one success line per member.
TEST(SendKillTest, AFullDiskLosesNoSuccessLineAndSendsNoMemberTwice) {
    struct Point {
        const char* name;
        int members;
        int hold;        // the full disk comes while the server holds its reply to this mail
        long long room;  // bytes the journal may still grow by; -1: a small file system fills
        int intervalMs;
        bool finishes;  // the task finishes instead of pausing
        // The journal takes no write at all then, not even over its
        // reserved line (a full disk that copies on write).
        bool copies = false;
    };
    // The journal's lines (13 bytes) that fill one page of the small file
    // system: the line after them needs a page of its own.
    const int pageLines = static_cast<int>(::sysconf(_SC_PAGESIZE) / 13);
    const std::vector<Point> points = {
        // The third mail's success line waits for the wait before the
        // fourth, and the log cannot take it there.
        {"the log, mid-task", 4, 3, 64, 400, false},
        // No wait between mails: the last mail's line goes to the log as
        // the task finishes.
        {"the log, the last mail's line", 3, 3, 64, 0, true},
        // The journal's folder on a small file system: its page is full
        // after the 315th line (of 4,096 bytes), part of a line gets in.
        {"the journal on a small file system", pageLines + 5, pageLines - 5, -1, 0, false},
        // The held mail's mark cannot be written in place: the line that
        // said it was in flight records it as sent.
        {"the journal on a disk that copies on write", 4, 3, 64, 0, false, true},
    };
    enum class Then { Resume, Quit, Kill };
    const std::vector<std::pair<Then, const char*>> thens = {
        {Then::Resume, "resume in the same run"}, {Then::Quit, "quit and start again"}, {Then::Kill, "killed and started again"}};
    for (const Point& p : points) {
        for (const auto& then : thens) {
            SCOPED_TRACE(std::string(p.name) + ", " + then.second);
            TempDir serverDir;
            ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold",
                                 std::to_string(p.hold), "--hold-until-release"},
                                true);
            auto received = [&] { return Lines(ReadNative(serverDir.file("data.log"))); };
            auto holding = [&] { return Exists(serverDir.file("holding")); };
            auto release = [&] { WriteNative(serverDir.file("release"), ""); };

            DataFolder data;
            std::unique_ptr<SmallFileSystem> small;
            if (p.room < 0) {
                small = std::make_unique<SmallFileSystem>(winfs::NativePath(TSendProgress::Folder().std()));
                if (!small->Mounted()) {
                    std::printf("[ SKIPPED  ] %s: no small file system here (mount: %s)\n", p.name, small->Why().c_str());
                    break;
                }
            }
            PreparedSend send;
            ASSERT_NO_FATAL_FAILURE(PrepareSend(server.port(), "G_FULL", p.members, p.intervalMs, send));
            const int record = send.record;
            const std::string journal = winfs::NativePath((TSendProgress::Folder() + send.gid + ".pos").std());
            // The full disk, in this process.
            std::unique_ptr<storage_test::FileSizeLimit> limit;
            std::unique_ptr<write_fault::WriteFaults> faults;
            auto fill = [&] {
                if (small) {
                    small->Fill();
                    return;
                }
                struct stat st {};
                ASSERT_EQ(::stat(journal.c_str(), &st), 0);
                limit = std::make_unique<storage_test::FileSizeLimit>(static_cast<rlim_t>(st.st_size + p.room));
                if (p.copies) faults = std::make_unique<write_fault::WriteFaults>("/SendTasks/");
            };
            auto makeRoom = [&] {
                limit.reset();
                faults.reset();
                if (small) small->MakeRoom();
            };

            if (then.first == Then::Kill) {
                std::vector<std::string> extra;
                if (!small) extra = {"--full-when-held", serverDir.path(), "--room", std::to_string(p.room)};
                if (p.copies) extra.insert(extra.end(), {"--copies", "1"});
                ASSERT_NO_FATAL_FAILURE(KillWhenStoppedAndRunAgain(
                    send, serverDir.path(), extra, small ? std::function<bool()>(holding) : nullptr,
                    [&] {
                        small->Fill();
                        release();
                    },
                    makeRoom));
            } else {
                ProgramHere here;
                // From the event loop, which the session runs while the
                // server holds its reply.
                here.Send(record, holding, [&] {
                    fill();
                    release();
                });
                ASSERT_TRUE(road::PumpUntil([&] { return here.Stopped(record, p.finishes); }, 120000));
                // The engine's box offers a resume only for a task that can
                // be resumed (the store may tell of its own failures).
                std::vector<std::string> boxes;
                for (const ShownMessageBox& b : Dialogs().Shown()) boxes.push_back(b.text.std());
                const std::string engineBox = p.finishes ? "送信は終わりましたが、送信ログの一部を書き込めませんでした。"
                                                         : p.room < 0 || p.copies ? "送信位置を記録できないため、送信を停止しました。"
                                                                      : "送信ログを書き込めないため、送信を停止しました。";
                EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                                        [&](const std::string& b) { return b.rfind(engineBox, 0) == 0; }),
                          1)
                    << ::testing::PrintToString(boxes);
                for (const std::string& b : boxes)
                    EXPECT_EQ(b.find("再開してください") != std::string::npos, !p.finishes && b.rfind(engineBox, 0) == 0) << b;
                if (then.first == Then::Resume) {
                    makeRoom();
                    if (!p.finishes) {
                        SendMail->ResumeTask();
                    } else {
                        // The store could not move the finished mail to the
                        // sent folder on the full disk either: sent again
                        // from the send post, it goes there and to no one.
                        Dialogs().Clear();
                        TStringList records;
                        records.Add(IntToStr(record));
                        DocManager->SendMails(&records);
                        EXPECT_EQ(Dialogs().Count(), 0u);
                    }
                    ASSERT_NO_FATAL_FAILURE(here.SendAll());
                } else {
                    // The program ends on the full disk; it starts again
                    // with room.
                    ASSERT_NO_FATAL_FAILURE(here.EndAndStartAgain(makeRoom));
                }
            }
            limit.reset();
            ExpectEachMemberOnce(received(), p.members);
            ExpectOneSuccessLineEach(send.gid, p.members);
            // Nothing is left to resume.
            EXPECT_TRUE(TSendProgress().List().empty());
        }
    }
}

// The whole data folder on one small file system, which fills while the
// server holds its reply to a mail, at the end of the journal's first
// page: the write after that mail's answer (its mark and the line reserved
// after it) is the first to need the journal's next page, or the mail's
// mark is the first line there (the page the journal reserved ahead of it).
// The log store's last page has room for some bytes, a placement of its
// end before, inside or after the lines that mail and the pause leave to
// write. So the journal fails (the next mail's room) or the log does, the
// pause telling which. The program then ends before room returns (it
// quits, or it is killed) and starts again with room: every member has the
// mail once and the log one success line each.
TEST(SendKillTest, AFullDiskAfterTheServersAnswerSendsNoMemberTwiceWhereverTheLogsPageEnds) {
    // The journal's first line and one line per mail up to the held one,
    // with the line reserved after it (13 bytes each).
    const int pageLines = static_cast<int>(::sysconf(_SC_PAGESIZE) / 13);
    struct Hold {
        int mail;
        const char* box;  // the first write that fails, as the box tells it
    };
    const std::vector<Hold> holds = {
        // Its mark fills the first page; the line reserved after it, the
        // next mail's room, does not get in.
        {pageLines - 1, "送信位置を記録できないため、送信を停止しました。"},
        // Its mark is the first line of the next page, which the line
        // reserved before it already took: the log is what fails.
        {pageLines, "送信ログを書き込めないため、送信を停止しました。"},
    };
    // Bytes left in the log's last page: a success line takes 53, the
    // line of the pause about 130.
    const std::vector<long long> rooms = {0, 30, 60, 110, 160, 230};
    for (const Hold& h : holds) {
        for (long long room : rooms) {
            for (bool kill : {false, true}) {
                const int hold = h.mail;
                const int members = hold + 6;
                SCOPED_TRACE("mail " + std::to_string(hold) + " held, log room " + std::to_string(room) +
                             (kill ? ", killed" : ", quit"));
                TempDir serverDir;
                ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(),
                                     "--hold", std::to_string(hold), "--hold-until-release"},
                                    true);
                auto received = [&] { return Lines(ReadNative(serverDir.file("data.log"))); };
                auto release = [&] { WriteNative(serverDir.file("release"), ""); };

                DataFolder data;
                SmallFileSystem small(winfs::NativePath(MainPaths->DataPath.std()), "8m");
                if (!small.Mounted()) {
                    std::printf("[ SKIPPED  ] no small file system here (mount: %s)\n", small.Why().c_str());
                    return;
                }
                PreparedSend send;
                ASSERT_NO_FATAL_FAILURE(PrepareSend(server.port(), "G_PAGE", members, 0, send));
                if (kill) {
                    // The driver leaves the log's page room once the server
                    // holds its reply; the disk fills then.
                    ASSERT_NO_FATAL_FAILURE(KillWhenStoppedAndRunAgain(
                        send, serverDir.path(),
                        {"--pad-log-when-held", serverDir.path(), "--log-room", std::to_string(room)},
                        [&] { return Exists(serverDir.file("padded")); },
                        [&] {
                            small.Fill();
                            release();
                        },
                        [&] { small.MakeRoom(); }));
                } else {
                    ProgramHere here;
                    here.Send(send.record, [&] { return Exists(serverDir.file("holding")); },
                              [&] {
                                  EXPECT_TRUE(road::PadLogPage(room));
                                  small.Fill();
                                  release();
                              });
                    ASSERT_TRUE(road::PumpUntil([&] { return here.Stopped(send.record, true); }, 120000));
                    // The task stopped short of its end: it is taken up again.
                    EXPECT_LT(static_cast<int>(received().size()), members);
                    std::vector<std::string> boxes;
                    for (const ShownMessageBox& b : Dialogs().Shown()) boxes.push_back(b.text.std());
                    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                                            [&](const std::string& b) { return b.rfind(h.box, 0) == 0; }),
                              1)
                        << ::testing::PrintToString(boxes);
                    // The program ends on the full disk; it starts again with room.
                    ASSERT_NO_FATAL_FAILURE(here.EndAndStartAgain([&] { small.MakeRoom(); }));
                }
                ExpectEachMemberOnce(received(), members);
                ExpectOneSuccessLineEach(send.gid, members);
                EXPECT_TRUE(TSendProgress().List().empty());
            }
        }
    }
}

// The whole data folder on a small btrfs file system, which fills while
// the server holds its reply to a mail: the mail's mark, written over the
// line that said it was in flight, needs new room there, and so do the log
// store's lines. The mail is recorded as sent all the same (the flag of
// the mails in flight goes), the task pauses saying so, and after a quit
// or a kill before room returns, the next start sends every member the
// mail once and logs one success line each.
TEST(SendKillTest, AFullCopyOnWriteDiskAfterTheServersAnswerSendsNoMemberTwice) {
    const int members = 5, hold = 3;
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "quit");
        TempDir serverDir;
        ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold",
                             std::to_string(hold), "--hold-until-release"},
                            true);
        auto received = [&] { return Lines(ReadNative(serverDir.file("data.log"))); };
        auto release = [&] { WriteNative(serverDir.file("release"), ""); };

        DataFolder data;
        SmallBtrfs small(winfs::NativePath(MainPaths->DataPath.std()));
        if (!small.Mounted()) {
            std::printf("[ SKIPPED  ] no small btrfs file system here (%s)\n", small.Why().c_str());
            return;
        }
        PreparedSend send;
        ASSERT_NO_FATAL_FAILURE(PrepareSend(server.port(), "G_COW", members, 0, send));
        if (kill) {
            ASSERT_NO_FATAL_FAILURE(KillWhenStoppedAndRunAgain(
                send, serverDir.path(), {}, [&] { return Exists(serverDir.file("holding")); },
                [&] {
                    small.Fill();
                    release();
                },
                [&] { small.MakeRoom(); }));
        } else {
            ProgramHere here;
            here.Send(send.record, [&] { return Exists(serverDir.file("holding")); },
                      [&] {
                          small.Fill();
                          release();
                      });
            ASSERT_TRUE(road::PumpUntil([&] { return here.Stopped(send.record, false); }, 120000));
            EXPECT_EQ(static_cast<int>(received().size()), hold);
            std::vector<std::string> boxes;
            for (const ShownMessageBox& b : Dialogs().Shown()) boxes.push_back(b.text.std());
            EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                                    [](const std::string& b) {
                                        return b.rfind("送信位置を記録できないため、送信を停止しました。", 0) == 0;
                                    }),
                      1)
                << ::testing::PrintToString(boxes);
            ASSERT_NO_FATAL_FAILURE(here.EndAndStartAgain([&] { small.MakeRoom(); }));
        }
        ExpectEachMemberOnce(received(), members);
        ExpectOneSuccessLineEach(send.gid, members);
        EXPECT_TRUE(TSendProgress().List().empty());
    }
}

// Positions that only the journal holds: members the dead-address list
// skips leave no success line, so when the journal's page fills in a run
// of them the position lives only in memory. Written at the program's end
// once room is back, the next start goes on after the last member
// skipped, and no member is handled twice.
TEST(SendKillTest, APositionTheJournalDidNotTakeIsWrittenAtTheProgramsEnd) {
    const int pageLines = static_cast<int>(::sysconf(_SC_PAGESIZE) / 13);
    // The first member's mail, then a run of dead members longer than the
    // journal's page holds, then two members more.
    const int dead = pageLines + 2;
    const int members = 1 + dead + 2;
    TempDir serverDir;
    ChildProcess server(
        {"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold", "1", "--hold-until-release"},
        true);
    DataFolder data;
    SmallFileSystem small(winfs::NativePath(TSendProgress::Folder().std()));
    if (!small.Mounted()) {
        std::printf("[ SKIPPED  ] no small file system here (mount: %s)\n", small.Why().c_str());
        return;
    }
    const std::vector<road::Member> all = road::NumberedMembers(members);
    std::vector<std::string> deadList;
    for (int i = 1; i <= dead; ++i) deadList.push_back(all[static_cast<size_t>(i)].mail);
    PreparedSend send;
    ASSERT_NO_FATAL_FAILURE(PrepareSend(server.port(), "G_DEAD", members, 0, send, deadList));
    auto onDisk = [&] {
        TStringList keys;
        bool isGroup = false;
        int record = -1, position = -1;
        EXPECT_TRUE(TSendProgress().Load(send.gid, &keys, isGroup, record, position));
        return position;
    };
    std::vector<std::string> log;
    {
        ProgramHere here;
        here.Send(send.record, [&] { return Exists(serverDir.file("holding")); },
                  [&] {
                      small.Fill();
                      WriteNative(serverDir.file("release"), "");
                  });
        ASSERT_TRUE(road::PumpUntil([&] { return here.Stopped(send.record, false); }, 120000));
        // Paused in the run of dead members, the journal behind.
        const int paused = SendMail->TaskList->GetData(send.record);
        EXPECT_GT(paused, 1);
        EXPECT_LE(paused, dead);
        EXPECT_LT(onDisk(), paused);
        // Room again, then the program ends (its position written) and
        // starts again.
        small.MakeRoom();
        ASSERT_NO_FATAL_FAILURE(here.EndAndStartAgain([&] { EXPECT_EQ(onDisk(), paused); }));
        log = road::ReadLog(send.gid);
    }
    EXPECT_EQ(Lines(ReadNative(serverDir.file("data.log"))),
              (std::vector<std::string>{all[0].mail, all[members - 2].mail, all[members - 1].mail}));
    // Each dead member is logged once, the one at the pause too.
    std::map<std::string, int> demon;
    for (const std::string& line : log)
        if (line.rfind("Demon:(", 0) == 0) ++demon[line];
    EXPECT_EQ(static_cast<int>(demon.size()), dead);
    for (const auto& d : demon) EXPECT_EQ(d.second, 1) << d.first;
    EXPECT_TRUE(TSendProgress().List().empty());
}

// Mails queued behind another: mail A runs, mail B waits for it. The run
// ends while the server holds back its answer to A's fifth mail: killed,
// or told to end by the terminate signal (the program's own end, as 終了
// ends it). B's wait is on disk, and the next run takes both up again (A
// at its kept position, B from its first member): every member of either
// has the mail once, but for the mail the kill left unanswered. Killed
// once B has begun, B is kept by its progress alone, and taken up once.
TEST(SendKillTest, AMailQueuedBehindTheRunningOneIsSentAfterTheRunEnds) {
    struct Case {
        int signal;
        const char* name;
        int hold;  // the server holds its answer to this mail (A has 8 members)
    };
    const std::vector<Case> cases = {
        {SIGKILL, "killed while A runs", 5}, {SIGTERM, "terminate signal while A runs", 5}, {SIGKILL, "killed once B began", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir serverDir;
        ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold",
                             std::to_string(c.hold), "--hold-until-release"},
                            true);
        auto received = [&] { return Lines(ReadNative(serverDir.file("data.log"))); };
        auto release = [&] { WriteNative(serverDir.file("release"), ""); };

        DataFolder data;
        const std::vector<road::Member> all = road::NumberedMembers(12);
        const std::vector<road::Member> membersA(all.begin(), all.begin() + 8), membersB(all.begin() + 8, all.end());
        std::string programDir;
        int recordA = -1, recordB = -1;
        AnsiString gidA, gidB;
        {
            ASSERT_TRUE(road::PrepareFolders());
            programDir = MainPaths->ExePath.std();
            road::Account account;
            account.smtpPort = server.port();
            const AnsiString accountID = road::AddAccount(account);
            ASSERT_NE(accountID, "");
            ASSERT_TRUE(road::AddMembers("G_A", membersA));
            ASSERT_TRUE(road::AddMembers("G_B", membersB));
            TestDM dm;
            TDocManager store(Application);
            recordA = road::StoreMail(&store, accountID, "G_A", false, "先のお知らせ", "本文\r\n", nullptr);
            recordB = road::StoreMail(&store, accountID, "G_B", false, "後のお知らせ", "本文\r\n", nullptr);
            ASSERT_NE(recordA, -1);
            ASSERT_NE(recordB, -1);
            gidA = store.GetMailField(store.SendPostID, recordA, "GlobalID");
            gidB = store.GetMailField(store.SendPostID, recordB, "GlobalID");
        }
        TempDir logs;
        const std::string output = logs.file("driver.txt");
        const std::vector<std::string> argv = {CORVANE_SEND_DRIVER, MainPaths->DataPath.std(), programDir,
                                               LibraryFolder("tallyrec"), "--timeout", "120", "--as-program", "1"};
        {
            std::vector<std::string> first = argv;
            first.insert(first.end(), {"--queue", std::to_string(recordA) + "," + std::to_string(recordB)});
            Driver driver(first, output);
            ASSERT_TRUE(WaitFor([&] { return Exists(serverDir.file("holding")); }, 120000)) << ReadNative(output);
            ASSERT_TRUE(driver.Running()) << ReadNative(output);
            if (c.signal == SIGKILL) {
                driver.Kill();
                release();
            } else {
                driver.Signal(SIGTERM);
                release();
                // Mails left in the send post: exit status 1.
                ASSERT_EQ(driver.Wait(120000), 1) << ReadNative(output);
            }
        }
        ASSERT_TRUE(WaitFor([&] { return SessionsEnded(serverDir.path()); }, 60000));
        EXPECT_EQ(static_cast<int>(received().size()), c.hold);
        const std::vector<TSendQueue::Entry> waiting = TSendQueue::List();
        if (c.hold <= static_cast<int>(membersA.size())) {
            // Nothing of B went; its wait is kept.
            ASSERT_EQ(waiting.size(), 1u);
            EXPECT_EQ(waiting[0].GlobalID, gidB);
            EXPECT_EQ(waiting[0].Record, recordB);
        } else {
            // B began: its progress is what is kept, and its wait is gone.
            EXPECT_TRUE(waiting.empty());
            const std::vector<TSendProgress::Entry> kept = TSendProgress().List();
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].GlobalID, gidB);
        }

        // The next run, with nothing queued but what it finds, until no
        // task is left.
        {
            std::vector<std::string> again = argv;
            again.insert(again.end(), {"--wait-kill", logs.path()});
            Driver driver(again, output);
            ASSERT_TRUE(WaitFor([&] { return Exists(logs.file("stopped")); }, 120000)) << ReadNative(output);
            driver.Kill();
        }
        std::map<std::string, int> times;
        for (const std::string& mail : received()) ++times[mail];
        const std::string held = ReadNative(serverDir.file("holding"));
        for (const road::Member& m : all)
            EXPECT_EQ(times[m.mail], m.mail == held && c.signal == SIGKILL ? 2 : 1) << m.mail;
        EXPECT_EQ(times.size(), all.size());
        {
            std::string message;
            ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
            std::vector<std::string> success;
            for (const std::string& line : road::ReadLog(gidB))
                if (line.rfind("Success:(", 0) == 0) success.push_back(line);
            UnloadTallyrec();
            std::vector<std::string> expected;
            for (size_t i = 0; i < membersB.size(); ++i)
                expected.push_back("Success:(" + std::to_string(i + 1) + ")" + membersB[i].mail);
            EXPECT_EQ(success, expected);
        }
        EXPECT_TRUE(TSendQueue::List().empty());
        EXPECT_TRUE(TSendProgress().List().empty());
    }
}
