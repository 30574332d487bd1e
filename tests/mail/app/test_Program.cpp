// The program "Corvane" as a user starts it: a first start on a fresh
// home comes up on the user's copy of the default data folder, a second
// start hands its command line over and ends at once, SIGTERM ends the
// first cleanly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "AppTestSupport.h"
#include "FileSystem.h"
#include "LockWaits.h"
#include "Registry.h"
#include "SysUtils.h"
#include "UiSupport.h"

namespace {

namespace fs = std::filesystem;

// A fresh user: home, data home, configuration, runtime folder and
// registry, all in a temporary folder; the program folder a copy of the
// build's.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = winfs::NativePath(dir.path());
        for (const char* d : {"home", "xdg", "config", "run", "registry"}) fs::create_directory(root + "/" + d);
        fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
        prog = CopyProgramFolder(dir, true);
        // The test reads the same registry as the program.
        env.Set("CORVANE_REGISTRY_DIR", root + "/registry");
    }
    void TearDown() override {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    // Starts the program; without a display when display is false.
    QProcess* Start(const QStringList& args, bool display = true) {
        auto* p = new QProcess;
        p->setProcessEnvironment(FreshHomeEnvironment(root, display));
        p->setWorkingDirectory(QString::fromStdString(root + "/home"));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QString::fromStdString(prog + "/Corvane"), args);
        processes.push_back(p);
        return p;
    }

    std::string StoredDataPath() {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (!reg.OpenKeyReadOnly("\\Software\\Oxleyforge\\Corvane\\System")) return "";
        std::string value = reg.ValueExists("DataPath") ? reg.ReadString("DataPath").std() : "";
        reg.CloseKey();
        return value;
    }

    TempDir dir;
    ScopedEnv env;
    std::string root, prog;
    std::vector<QProcess*> processes;
};

TEST_F(ProgramTest, ComesUpOnTheUsersCopyTakesAHandOverAndEndsOnSigterm) {
    const auto shipped = FolderContents(prog + "/Data");
    ASSERT_FALSE(shipped.empty());
    const std::string user = root + "/xdg/Corvane/Data/";

    QProcess* first = Start({});
    ASSERT_TRUE(first->waitForStarted(10000));
    // Up once it has named the user's data folder and holds its files.
    ASSERT_TRUE(WaitFor(
        [&] {
            return first->state() == QProcess::NotRunning ||
                   (StoredDataPath() == winfs::SystemPath(user) && fs::exists(user + "GParams.dat"));
        },
        30000));
    ASSERT_EQ(first->state(), QProcess::Running);
    // The shipped files, and the lock file of the program that holds the
    // folder.
    ASSERT_TRUE(WaitFor([&] { return first->state() == QProcess::NotRunning || fs::exists(user + "KXData.lock"); },
                        30000));
    auto contents = FolderContents(user);
    const auto lock =
        std::find(contents.begin(), contents.end(), std::make_pair(std::string("KXData.lock"), std::string()));
    EXPECT_NE(lock, contents.end());
    if (lock != contents.end()) contents.erase(lock);
    EXPECT_EQ(contents, shipped);

    // A second start, even without a display, hands over and ends at once.
    QProcess* second = Start({"mail.kxs"}, /*display=*/false);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The running one picks the hand-over up and deletes it.
    const std::string handOver = prog + "/KX.cl";
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(handOver); }, 20000)) << ReadNative(handOver);
    EXPECT_EQ(first->state(), QProcess::Running);

    // SIGTERM ends it as closing its window does.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    // The shipped data folder was never written.
    EXPECT_EQ(FolderContents(prog + "/Data"), shipped);
    EXPECT_EQ(StoredDataPath(), winfs::SystemPath(user));

    // Gone, it holds the lock no longer: the next start is a first one. It
    // runs on and takes the program's lock (the first thing it does), then
    // takes a later start's hand-over as the first one did; up, SIGTERM
    // ends it as before.
    QProcess* again = Start({});
    ASSERT_TRUE(WaitFor(
        [&] { return again->state() == QProcess::NotRunning || lockwaits::Holds(again->processId()); }, 30000));
    ASSERT_EQ(again->state(), QProcess::Running) << "a first start runs on";
    QProcess* later = Start({"mail.kxs"}, /*display=*/false);
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(handOver) || again->state() == QProcess::NotRunning; }, 30000))
        << ReadNative(handOver);
    ASSERT_EQ(again->state(), QProcess::Running) << "a first start runs on";
    again->terminate();
    ASSERT_TRUE(again->waitForFinished(20000));
    EXPECT_EQ(again->exitCode(), 0);
}

// A run killed while a mail's attachment was open left it in
// System/Temp (a clean end removes it): the next start removes it, and
// touches nothing else there: the user's file, and a link of an
// attachment folder's name to the user's folder, stay with what it leads
// to; so they do at the end.
TEST_F(ProgramTest, AStartRemovesTheAttachmentsAKilledRunLeft) {
    const std::string temp = prog + "/System/Temp/";
    const std::string mine = prog + "/mine";
    fs::create_directories(temp + "QWERTYUI");
    fs::create_directories(mine + "/ZXCVBNMA");
    WriteNative(temp + "QWERTYUI/report.pdf", "an attachment");
    WriteNative(temp + "notes.txt", "not an attachment folder");
    WriteNative(mine + "/ZXCVBNMA/own.txt", "the user's own");
    fs::create_directory_symlink(mine, temp + "ASDFGHJK");
    QProcess* p = Start({});
    ASSERT_TRUE(p->waitForStarted(10000));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(temp + "QWERTYUI") || p->state() == QProcess::NotRunning; }));
    ASSERT_EQ(p->state(), QProcess::Running);
    EXPECT_FALSE(fs::exists(temp + "QWERTYUI"));
    EXPECT_EQ(ReadNative(temp + "notes.txt"), "not an attachment folder");
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(ReadNative(temp + "notes.txt"), "not an attachment folder");
    EXPECT_TRUE(fs::is_symlink(temp + "ASDFGHJK"));
    EXPECT_EQ(ReadNative(mine + "/ZXCVBNMA/own.txt"), "the user's own");
}

// System/Temp a link to the user's folder: neither the start's clean-up
// nor the end's goes through it (the user's folders of attachment names
// and their files stay) or removes it.
TEST_F(ProgramTest, ATemporaryFolderThatIsALinkIsLeftAtTheStartAndTheEnd) {
    const std::string temp = prog + "/System/Temp";
    const std::string mine = prog + "/mine";
    fs::remove_all(temp);
    fs::create_directories(mine + "/QWERTYUI");
    WriteNative(mine + "/QWERTYUI/report.pdf", "the user's report");
    WriteNative(mine + "/notes.txt", "the user's notes");
    fs::create_directory_symlink(mine, temp);
    QProcess* p = Start({});
    ASSERT_TRUE(p->waitForStarted(10000));
    // Up (its start's clean-up over) once it has taken a later start's
    // hand-over.
    ASSERT_TRUE(WaitFor(
        [&] { return p->state() == QProcess::NotRunning || lockwaits::Holds(p->processId()); }, 30000));
    ASSERT_EQ(p->state(), QProcess::Running);
    QProcess* later = Start({"mail.kxs"}, /*display=*/false);
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(prog + "/KX.cl") || p->state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(p->state(), QProcess::Running);
    EXPECT_EQ(ReadNative(mine + "/QWERTYUI/report.pdf"), "the user's report");
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(fs::is_symlink(temp));
    EXPECT_EQ(ReadNative(mine + "/QWERTYUI/report.pdf"), "the user's report");
    EXPECT_EQ(ReadNative(mine + "/notes.txt"), "the user's notes");
}

}  // namespace
