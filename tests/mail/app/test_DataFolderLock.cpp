// One program at a time per data folder: the program "Corvane" of one
// user runs on a shared data folder with a scheduled mail that is due; the
// program of another user (its own home, registry and runtime folder, so
// the per-user single-instance lock does not catch it) starts on the same
// folder, gets the box that names the folder and ends before it reads a
// task. The mail goes to every member once. A killed program frees the
// folder for the next start; where the file system refuses locks the
// start says so once and goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <map>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "AppTestSupport.h"
#include "DocManagerForm.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "KXStartup.h"
#include "MainForm.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "MemberFields.h"
#include "NetServers.h"
#include "Registry.h"
#include "SysUtils.h"
#include "UiSupport.h"
#include "UnitDM.h"
#include "UnitMM.h"
#include "UnitQDB.h"

namespace {

namespace fs = std::filesystem;

const char* const kKey = "\\Software\\Oxleyforge\\Corvane\\System";
const int kMembers = 6;

// Whether some other open file holds a lock on the file at path (asked
// without taking it: a probe that took the lock could keep a starting
// program out).
bool LockedByAnother(const std::string& nativePath) {
    const int fd = ::open(nativePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// A shared data folder (the shipped one with an account at the test's
// server, kMembers members in the top group and a mail to them in the send post
// whose send time has passed, with past mails sent) and two users, "a"
// and "b", each with a home, registry and runtime folder of their own,
// both naming the shared folder as their data folder.
class DataFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = winfs::NativePath(dir.path());
        prog = CopyProgramFolder(dir, true);
        data = root + "/shared/Data/";
        for (const char* user : {"a", "b"}) {
            for (const char* d : {"home", "xdg", "config", "run", "registry"})
                fs::create_directories(root + "/" + user + "/" + d);
            fs::permissions(root + "/" + user + "/run", fs::perms::owner_all, fs::perm_options::replace);
            ScopedEnv as;
            as.Set("CORVANE_REGISTRY_DIR", root + "/" + user + "/registry");
            TRegistry reg;
            reg.RootKey = HKEY_CURRENT_USER;
            ASSERT_TRUE(reg.OpenKey(kKey, true));
            reg.WriteString("DataPath", AnsiString(winfs::SystemPath(data)));
            reg.CloseKey();
        }
        AnsiString error;
        ASSERT_TRUE(CopyShippedData(AnsiString(winfs::SystemPath(prog) + "/Data/"),
                                    AnsiString(winfs::SystemPath(data)), error))
            << error.c_str();
        lockFile = data + "KXData.lock";
    }
    void TearDown() override {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
            delete p;
        }
    }

    // The account, the members and the due mail, stored as the program
    // stores them.
    void PrepareDueMail(int smtpPort) {
        TMainPaths paths;
        paths.SetExePath(AnsiString(winfs::SystemPath(prog)));
        paths.SetDataPath(AnsiString(winfs::SystemPath(data)));
        MainPaths = &paths;
        TAccountSetFile accounts;
        const AnsiString account = accounts.AddAccount(ServerAccount(smtpPort));
        accounts.SaveToFile(paths.DataPath + "AccountList.dat");
        {
            TMemberManager manager;
            TQuickDB table(manager.GetGroupFileName("S_KX"), manager.FieldDefs);
            TStringList values;
            for (int i = 1; i <= kMembers; ++i) {
                values.Clear();
                for (int f = 0; f < TMemberFields::Count; ++f) values.Add("");
                values.Strings[TMemberFields::Sei] = "会員";
                values.Strings[TMemberFields::Mei] = AnsiString(std::to_string(i));
                values.Strings[TMemberFields::Mail1] = AnsiString("m" + std::to_string(i) + "@example.jp");
                ASSERT_GE(table.AddRecord(&values), 0);
            }
        }
        TDM* saved = DM;
        DM = new TDM(nullptr);
        DM->SendPastTimeMail = true;
        DM->EndQuery = false;
        EXPECT_TRUE(DM->SaveSettings());
        {
            TDocManager store(nullptr);
            TStringList none;
            EXPECT_NE(store.AddMail(store.SendPostID, "2000/01/01 00:00:00", account, "山田商店", "S_KX", false,
                                    "会員", "2000/01/01 00:00:00", "お知らせ", "本文です。\r\n", &none, 1),
                      -1);
        }
        delete DM;
        DM = saved;
        MainPaths = nullptr;
        Dialogs().Clear();
    }

    // The program started by a user.
    QProcess* Start(const char* user) {
        auto* p = new QProcess;
        p->setProcessEnvironment(FreshHomeEnvironment(root + "/" + user, true));
        p->setWorkingDirectory(QString::fromStdString(root + "/" + user + "/home"));
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QString::fromStdString(prog + "/Corvane"), {});
        processes.push_back(p);
        return p;
    }

    // Up once it holds the data folder (or it ended first).
    bool Holds(QProcess* p) {
        return WaitFor([&] { return p->state() == QProcess::NotRunning || LockedByAnother(lockFile); }, 60000) &&
               p->state() == QProcess::Running;
    }

    // The program's start in this process as a user, to its end (a main
    // window that comes up is closed at once, and cameUp set); the texts
    // of its boxes.
    std::vector<std::string> StartHereAs(const char* user, bool& cameUp) {
        ScopedEnv as;
        as.Set("CORVANE_REGISTRY_DIR", root + "/" + user + "/registry");
        as.Set("HOME", root + "/" + user + "/home");
        as.Set("XDG_DATA_HOME", root + "/" + user + "/xdg");
        as.Set("XDG_RUNTIME_DIR", root + "/" + user + "/run");
        as.Set("XDG_STATE_HOME", root + "/" + user + "/state");
        Dialogs().Clear();
        cameUp = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!Main || !Main->Visible || cameUp) return;
            cameUp = true;
            MainWindowLink()->CloseMainWindowUnasked();
        });
        watch.start(20);
        ProgramApplication app(prog);
        EXPECT_EQ(RunKX(), 0);
        return ShownTexts();
    }

    TempDir dir;
    std::string root, prog, data, lockFile;
    std::vector<QProcess*> processes;
};

TEST_F(DataFolderLockTest, ASecondProgramOnTheFolderIsToldAndTheDueMailGoesOnce) {
    SmtpServer smtp;
    PrepareDueMail(smtp.port());
    const std::string inUse = std::string("このデータフォルダは別のCorvaneが使用中のため、起動できません。\n") +
                              winfs::SystemPath(data);

    // User a's program takes the folder and sends the due mail.
    QProcess* a = Start("a");
    ASSERT_TRUE(Holds(a)) << "user a's program did not come up";

    // User b's program, started meanwhile (here, through the program's own
    // start), is told and ends before it makes a window.
    bool cameUp = false;
    EXPECT_EQ(StartHereAs("b", cameUp), std::vector<std::string>{inUse});
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONSTOP, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(DocManager, nullptr);

    // And a second real program of user b: it shows the box and stays
    // there, sending nothing, until it is ended.
    QProcess* b = Start("b");
    ASSERT_TRUE(b->waitForStarted(10000));

    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() >= static_cast<size_t>(kMembers); }, 120000))
        << smtp.Messages().size() << " mails";
    EXPECT_EQ(a->state(), QProcess::Running);
    a->terminate();
    ASSERT_TRUE(a->waitForFinished(30000));
    EXPECT_EQ(a->exitCode(), 0);
    b->kill();
    ASSERT_TRUE(b->waitForFinished(30000));

    // Each member got the mail once.
    std::map<std::string, int> received;
    for (const SmtpServer::Message& m : smtp.Messages())
        for (const std::string& r : m.to) ++received[r];
    EXPECT_EQ(received.size(), static_cast<size_t>(kMembers));
    for (const auto& r : received) EXPECT_EQ(r.second, 1) << r.first;
    EXPECT_EQ(smtp.Messages().size(), static_cast<size_t>(kMembers));
    // The lock file stays in the folder, held by nobody.
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_FALSE(LockedByAnother(lockFile));
}

TEST_F(DataFolderLockTest, AKilledProgramFreesTheFolderForTheNextStart) {
    QProcess* a = Start("a");
    ASSERT_TRUE(Holds(a));
    a->kill();
    ASSERT_TRUE(a->waitForFinished(30000));
    EXPECT_FALSE(LockedByAnother(lockFile));

    // User b's program now comes up on the folder, and holds it.
    QProcess* b = Start("b");
    ASSERT_TRUE(Holds(b)) << "user b's program did not come up";
    b->terminate();
    ASSERT_TRUE(b->waitForFinished(30000));
    EXPECT_EQ(b->exitCode(), 0);
    EXPECT_FALSE(LockedByAnother(lockFile));
}

// A file system without locks: the start says so in one box, naming the
// folder, and the program comes up all the same.
TEST_F(DataFolderLockTest, WhereLocksAreRefusedTheStartSaysSoOnceAndGoesOn) {
    winfs::SetFileLocksRefused(ENOLCK);
    bool up = false;
    const std::vector<std::string> shown = StartHereAs("a", up);
    winfs::SetFileLocksRefused(0);
    EXPECT_TRUE(up) << "the program did not come up";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string("データフォルダのあるファイルシステムがファイルのロックに対応していないため、"
                                    "別のCorvaneが同じデータフォルダを使用していても分かりません。\n"
                                    "同じデータフォルダでCorvaneを同時に起動しないでください。\n") +
                            winfs::SystemPath(data) + " (" + std::strerror(ENOLCK) + ")");
    EXPECT_FALSE(LockedByAnother(lockFile));
}

// A lock file that cannot be made (a folder stands in its place): the
// start ends with the reason, before anything else.
TEST_F(DataFolderLockTest, ALockFileThatCannotBeMadeEndsTheStartWithTheReason) {
    fs::create_directory(lockFile);
    const auto before = FolderContents(data);
    bool cameUp = false;
    EXPECT_EQ(StartHereAs("a", cameUp), std::vector<std::string>{
                                    std::string("データフォルダのロックファイルを作成できないため、起動できません。\n") +
                                    winfs::SystemPath(data) + "KXData.lock (" + std::strerror(EISDIR) + ")"});
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(FolderContents(data), before);
}

}  // namespace
