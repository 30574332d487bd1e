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
#include <functional>
#include <map>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "AppTestSupport.h"
#include "DocManagerForm.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "KXDataDir.h"
#include "KXPatch.h"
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

// A record table's record in the layout of older versions: the ID, then
// each field cut or NUL-padded to its width, no terminators.
std::string OldRecord(int32_t id, TStrings* fields, const std::string& first) {
    std::string r(reinterpret_cast<const char*>(&id), 4);
    for (int i = 0; i < fields->Count; ++i) {
        const AnsiString decl = fields->Strings[i];
        std::string v = i == 0 ? first : "";
        v.resize(static_cast<size_t>(StrToInt(decl.SubString(decl.Pos(",") + 1, decl.Length()))), '\0');
        r += v;
    }
    return r;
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
    bool Holds(QProcess* p, const std::string& lock = std::string()) {
        const std::string held = lock.empty() ? lockFile : lock;
        return WaitFor([&] { return p->state() == QProcess::NotRunning || LockedByAnother(held); }, 60000) &&
               p->state() == QProcess::Running;
    }

    // The program's start in this process as a user, to its end (a main
    // window that comes up is closed at once, and cameUp set); the texts
    // of its boxes.
    std::vector<std::string> StartHereAs(const char* user, bool& cameUp, const std::function<void()>& answers = {}) {
        ScopedEnv as;
        as.Set("CORVANE_REGISTRY_DIR", root + "/" + user + "/registry");
        as.Set("HOME", root + "/" + user + "/home");
        as.Set("XDG_DATA_HOME", root + "/" + user + "/xdg");
        as.Set("XDG_RUNTIME_DIR", root + "/" + user + "/run");
        as.Set("XDG_STATE_HOME", root + "/" + user + "/state");
        Dialogs().Clear();
        if (answers) answers();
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

    // The data folder moved by a user with the data-folder page of the
    // options dialog, as the program does it: holding the folder
    // meanwhile, and letting both folders go when it ends.
    void MoveAs(const char* user, const std::string& from, const std::string& to) {
        ScopedEnv as;
        as.Set("CORVANE_REGISTRY_DIR", root + "/" + user + "/registry");
        ProgramApplication app(prog);
        Dialogs().Clear();
        const AnsiString src(winfs::SystemPath(from)), dst(winfs::SystemPath(to));
        TKXDataDir page(nullptr, src);
        AnsiString reason;
        ASSERT_EQ(page.ClaimFolder(src, reason), TDataDir::fcHeld);
        Dialogs().AnswerFolder(dst);
        page.ButtonMove->Click();
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>{dst.std() + "\nへのデータフォルダの移動が完了しました。",
                                                          "データフォルダを変更したため、Corvaneを一度終了させます。"}));
        page.ReleaseFolder(src, false);
        page.ReleaseFolder(dst, false);
        Dialogs().Clear();
    }

    // The data folder a user's settings name.
    std::string DataPathOf(const char* user) {
        ScopedEnv as;
        as.Set("CORVANE_REGISTRY_DIR", root + "/" + user + "/registry");
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (!reg.OpenKeyReadOnly(kKey)) return "<none>";
        return reg.ReadString("DataPath").std();
    }

    // The box of a start on the old copy of moved data.
    static std::string MovedAwayText(const std::string& from, const std::string& to) {
        return "このデータフォルダのデータは別のフォルダに移動されているため、このフォルダでは起動できません。\n移動元: " +
               winfs::SystemPath(from) + "\n移動先: " + winfs::SystemPath(to) +
               "\n\n移動先のフォルダをデータフォルダにして起動しますか？\n（「いいえ」を選ぶとCorvaneを終了します）";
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
                            winfs::SystemPath(data) + " (ファイルシステムがロックに対応していません)");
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
                                    winfs::SystemPath(data) + "KXData.lock (フォルダです)"});
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(FolderContents(data), before);
}

// The hold comes before the migration: a program that finds the folder
// held by another converts nothing in it (the other program works on those
// tables); the next start that gets the folder does.
TEST_F(DataFolderLockTest, AProgramThatFindsTheFolderHeldMigratesNothingInIt) {
    TStringList fields;
    TKXPatch1::GetFolderIndexFields(&fields);
    WriteNative(data + "S_OLD.fdl", OldRecord(1, &fields, "G1") + OldRecord(2, &fields, "G2"));
    // Another holder: an open file of its own, as another program's.
    winfs::ExclusiveFileLock other;
    ASSERT_EQ(other.Take(winfs::SystemPath(lockFile)), winfs::ExclusiveFileLock::Taken);
    const auto before = FolderContents(data);

    bool cameUp = false;
    EXPECT_EQ(StartHereAs("b", cameUp),
              std::vector<std::string>{std::string("このデータフォルダは別のCorvaneが使用中のため、起動できません。\n") +
                                       winfs::SystemPath(data)});
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(FolderContents(data), before);
    EXPECT_FALSE(fs::exists(data + "VER104"));

    // Let go, the folder is the next start's, which converts the table.
    other.Release();
    EXPECT_EQ(StartHereAs("a", cameUp), std::vector<std::string>{"データベースのアップデートが完了しました。"});
    EXPECT_TRUE(cameUp);
    EXPECT_EQ(ReadNative(data + "VER104/S_OLD.fdl"), OldRecord(1, &fields, "G1") + OldRecord(2, &fields, "G2"));
    EXPECT_NE(ReadNative(data + "S_OLD.fdl"), ReadNative(data + "VER104/S_OLD.fdl"));
}

// The data folder moved by user a: the old copy stays whole, marked with
// the new folder. User b, whose settings still name the old folder, is
// told where the data went; its program reads nothing of the old copy,
// runs no scheduler there and sends nothing, while user a's program on
// the new folder sends the due mail: each member gets it once. User b
// following the data (はい) comes up on the new folder.
TEST_F(DataFolderLockTest, AProgramOnTheOldCopyOfMovedDataIsToldWhereItWentAndTheDueMailGoesOnce) {
    SmtpServer smtp;
    PrepareDueMail(smtp.port());
    const std::string moved = root + "/shared/Moved/";
    fs::create_directories(moved);
    MoveAs("a", data, moved);
    ASSERT_EQ(DataPathOf("a"), winfs::SystemPath(moved));
    EXPECT_EQ(ReadNative(data + "KXData.moved"), winfs::SystemPath(moved) + "\r\n");
    const auto oldCopy = FolderContents(data);
    const std::string told = MovedAwayText(data, moved);

    // User b's start (here, through the program's own start): told, and
    // いいえ ends it before any window.
    bool cameUp = false;
    EXPECT_EQ(StartHereAs("b", cameUp, [] { Dialogs().Answer(IDNO); }), std::vector<std::string>{told});
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(Dialogs().Last().flags & (MB_YESNO | MB_ICONEXCLAMATION), static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(DataPathOf("b"), winfs::SystemPath(data));
    EXPECT_EQ(FolderContents(data), oldCopy);

    // A real program of user b on the old copy: it holds the folder and
    // stays at the box. User a's program comes up on the new folder and
    // sends the due mail.
    QProcess* b = Start("b");
    ASSERT_TRUE(Holds(b)) << "user b's program did not reach the old folder";
    QProcess* a = Start("a");
    ASSERT_TRUE(Holds(a, moved + "KXData.lock")) << "user a's program did not come up";
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() >= static_cast<size_t>(kMembers); }, 120000))
        << smtp.Messages().size() << " mails";
    a->terminate();
    ASSERT_TRUE(a->waitForFinished(30000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->state(), QProcess::Running) << "user b's program ended on its own";
    b->kill();
    ASSERT_TRUE(b->waitForFinished(30000));
    std::map<std::string, int> received;
    for (const SmtpServer::Message& m : smtp.Messages())
        for (const std::string& r : m.to) ++received[r];
    EXPECT_EQ(received.size(), static_cast<size_t>(kMembers));
    for (const auto& r : received) EXPECT_EQ(r.second, 1) << r.first;
    EXPECT_EQ(smtp.Messages().size(), static_cast<size_t>(kMembers));
    EXPECT_EQ(FolderContents(data), oldCopy);

    // User b follows the data: the new folder becomes b's data folder and
    // the program comes up there (the mail has gone: nothing more goes).
    EXPECT_EQ(StartHereAs("b", cameUp, [] { Dialogs().Answer(IDYES); }), std::vector<std::string>{told});
    EXPECT_TRUE(cameUp);
    EXPECT_EQ(DataPathOf("b"), winfs::SystemPath(moved));
    EXPECT_EQ(FolderContents(data), oldCopy);
    EXPECT_EQ(smtp.Messages().size(), static_cast<size_t>(kMembers));
}

// One user whose new folder is missing, pointed back at the old copy
// through the folder chooser: told where the data went, the start works on
// neither. Once the user has moved the data back into the old folder (on
// purpose, with the data-folder page), the folder is the data folder again
// and the one the data left is marked.
TEST_F(DataFolderLockTest, AUserWhoseNewFolderIsMissingIsNotLetBackOntoTheOldCopyUnlessTheDataMovesBack) {
    const std::string moved = root + "/shared/Moved/";
    const std::string away = root + "/shared/Unplugged";
    fs::create_directories(moved);
    MoveAs("a", data, moved);
    const auto oldCopy = FolderContents(data);
    fs::rename(moved, away);

    const std::string missing = "データフォルダが見つかりません: " + winfs::SystemPath(moved) + "\nデータフォルダを指定してください。";
    bool cameUp = false;
    // The old copy chosen; はい to follow the data, whose folder is still
    // missing; the chooser given up.
    EXPECT_EQ(StartHereAs("a", cameUp,
                          [&] {
                              Dialogs().Answer(IDOK);
                              Dialogs().AnswerFolder(AnsiString(winfs::SystemPath(data)));
                              Dialogs().Answer(IDYES);
                              Dialogs().Answer(IDOK);
                              Dialogs().CancelFolder();
                          }),
              (std::vector<std::string>{missing, MovedAwayText(data, moved), missing}));
    EXPECT_FALSE(cameUp);
    EXPECT_EQ(DataPathOf("a"), winfs::SystemPath(moved));
    EXPECT_EQ(FolderContents(data), oldCopy);

    // The new folder back; the user moves the data back into the old folder,
    // emptied of the old data first.
    fs::rename(away, moved);
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name != "KXData.lock" && name != "KXData.moved") fs::remove_all(e.path());
    }
    MoveAs("a", moved, data);
    EXPECT_FALSE(fs::exists(data + "KXData.moved"));
    EXPECT_EQ(ReadNative(moved + "KXData.moved"), winfs::SystemPath(data) + "\r\n");
    EXPECT_EQ(StartHereAs("a", cameUp), std::vector<std::string>{});
    EXPECT_TRUE(cameUp);
    EXPECT_EQ(DataPathOf("a"), winfs::SystemPath(data));
}

}  // namespace
