// One help viewer per user: the named mutex, and the hand-over from a
// later start to the first, between real processes.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "HandOver.h"
#include "NamedMutex.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

// The state folder of the test's own (where the locks and sockets live),
// for this process and the viewers it starts.
class RuntimeFolder {
public:
    RuntimeFolder() { env_.Set("XDG_STATE_HOME", native()); }
    std::string native() const { return winfs::NativePath(dir_.path()); }
    // The lock folder in it.
    std::string locks() const { return winfs::LockFolderName(); }
    std::string socket() const { return locks() + "/LN_Running.sock"; }

private:
    TempDir dir_;
    ScopedEnv env_;
};

QProcess* StartViewer(const RuntimeFolder& runtime, const QStringList& args) {
    QProcess* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", QString::fromStdString(runtime.native()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(CORVANE_HELP_EXE, args);
    return p;
}

TEST(NamedMutex, TheSecondOfTheSameNameFindsItHeld) {
    RuntimeFolder runtime;
    {
        winfs::NamedMutex first("LN_Test");
        EXPECT_TRUE(first.Owned());
        EXPECT_FALSE(first.AlreadyExisted());
        winfs::NamedMutex second("LN_Test");
        EXPECT_FALSE(second.Owned());
        EXPECT_TRUE(second.AlreadyExisted());
        winfs::NamedMutex other("LN_Other");
        EXPECT_TRUE(other.Owned());
    }
    // Let go with the object (or the process).
    winfs::NamedMutex again("LN_Test");
    EXPECT_TRUE(again.Owned());
    struct stat st {};
    ASSERT_EQ(::stat(runtime.locks().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Letting go removes the lock file, and the runtime folder once nothing
// else is in it; a lock file a killed owner left is taken by the next.
TEST(NamedMutex, LettingGoLeavesNothingBehind) {
    RuntimeFolder runtime;
    const std::string folder = runtime.locks();
    struct stat st {};
    {
        winfs::NamedMutex first("LN_First");
        {
            winfs::NamedMutex second("LN_Second");
            EXPECT_TRUE(second.Owned());
            EXPECT_EQ(::stat((folder + "/LN_Second.lock").c_str(), &st), 0);
        }
        EXPECT_NE(::stat((folder + "/LN_Second.lock").c_str(), &st), 0);
        EXPECT_EQ(::stat((folder + "/LN_First.lock").c_str(), &st), 0);
        winfs::NamedMutex held("LN_First");
        EXPECT_TRUE(held.AlreadyExisted());
    }
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
    // What a killed owner left.
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const int fd = ::open((folder + "/LN_First.lock").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        winfs::NamedMutex next("LN_First");
        EXPECT_TRUE(next.Owned());
    }
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
}

TEST(NamedMutex, AFolderOpenToOthersIsRefused) {
    RuntimeFolder runtime;
    const std::string folder = runtime.locks();
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    winfs::NamedMutex mutex("LN_Test");
    EXPECT_FALSE(mutex.Owned());
    EXPECT_FALSE(mutex.AlreadyExisted());
    EXPECT_FALSE(mutex.Error().empty());
    THandOver handOver("LN_Test");
    EXPECT_EQ(handOver.Role, THandOver::hrFailed);
    EXPECT_FALSE(handOver.Error.IsEmpty());
}

TEST(HandOver, ALaterStartHandsItsProgramPathToTheFirst) {
    RuntimeFolder runtime;
    THandOver first("LN_Running");
    ASSERT_EQ(first.Role, THandOver::hrFirst) << first.Error.c_str();
    QProcess* later = StartViewer(runtime, {"sc_setto.htm"});
    ASSERT_TRUE(later->waitForFinished(20000));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later->exitCode(), 0);
    delete later;
    ASSERT_TRUE(WaitFor([&] { return first.Exists(); }, 30000));
    // The line is the later start's program path; its topic is not passed.
    const std::string exe = QFileInfo(CORVANE_HELP_EXE).canonicalFilePath().toStdString();
    EXPECT_EQ(first.GetLastLine().std(), winfs::SystemPath(exe));
    first.Delete();
    EXPECT_FALSE(first.Exists());
}

TEST(HandOver, TwoStartsOfTheViewerLeaveOneRunning) {
    RuntimeFolder runtime;
    // The first start opens the shipped help project beside the program.
    QProcess* first = StartViewer(runtime, {});
    struct stat st {};
    const std::string socket = runtime.socket();
    ASSERT_TRUE(WaitFor([&] { return ::stat(socket.c_str(), &st) == 0 || first->state() == QProcess::NotRunning; },
                        20000));
    ASSERT_EQ(first->state(), QProcess::Running);
    QProcess* second = StartViewer(runtime, {"sc_addaccount.htm"});
    EXPECT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    // The first one runs on.
    EXPECT_FALSE(first->waitForFinished(500));
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished(5000);
    delete second;
    delete first;

    // Once it has gone, a start is the first again and listens where the
    // killed one left its socket.
    THandOver again("LN_Running");
    EXPECT_EQ(again.Role, THandOver::hrFirst);
    EXPECT_TRUE(again.Error.IsEmpty()) << again.Error.c_str();
}

TEST(HandOver, SendWithoutAFirstStartFails) {
    RuntimeFolder runtime;
    THandOver first("LN_Running");
    ASSERT_EQ(first.Role, THandOver::hrFirst);
    EXPECT_FALSE(first.Send("x"));
    EXPECT_FALSE(first.Error.IsEmpty());
}

}  // namespace
