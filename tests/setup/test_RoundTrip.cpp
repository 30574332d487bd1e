// Install and uninstall from the distribution this build makes, in a
// sandbox (home, XDG folders, program files, desktop, program menu,
// Windows and temporary folders, and the registry store all in a temporary
// folder): Setup driven through its wizards offscreen, the installed
// program started once as a process of its own, then the uninstall on the
// record the install left. What the install wrote goes (the program-menu
// entry of the uninstall, the program-files folder and the install
// information key with it); the user's file in the program folder, the
// user's data and a file of the user's at the place of a declined desktop
// icon stay; a record outside the information root is refused untouched.
#include <gtest/gtest.h>

#include <QProcess>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DialogHost.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GZipDecompressFiles.h"
#include "GZipLibrary.h"
#include "GzlArchive.h"
#include "InstallExecute.h"
#include "InstallWizardForm.h"
#include "KillPoints.h"
#include "NamedMutex.h"
#include "ProgressWinFrom.h"
#include "Registry.h"
#include "SetupDataSupport.h"
#include "SetupMainForm.h"
#include "ShellApi.h"
#include "SpecialFolders.h"
#include "TaskRecordList.h"
#include "TestSupport.h"
#include "Thread.h"
#include "TWUninstallFileList.h"
#include "UiSupport.h"
#include "UninstallTask.h"
#include "UninstallWizardForm.h"
#include "sysio.h"

using setup::TMain;

namespace {

namespace fs = std::filesystem;

const char* const kEntry = "\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";

// Every regular file under a folder, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
    return files;
}

std::string RegString(HKEY root, const char* key, const char* name) {
    TRegistry reg;
    reg.RootKey = root;
    if (!reg.OpenKeyReadOnly(key)) return "";
    std::string value = reg.ValueExists(name) ? reg.ReadString(name).std() : "";
    reg.CloseKey();
    return value;
}

bool KeyExists(HKEY root, const char* key) {
    TRegistry reg;
    reg.RootKey = root;
    return reg.KeyExists(key);
}

TEST(RoundTrip, InstallsFromTheDistributionRunsAndUninstallsWhatItWrote) {
    TempDir dir;
    const std::string root = dir.path();
    // The program-files folder is not there yet: the install makes it.
    for (const char* d : {"home", "xdg", "config", "run", "registry", "desk", "menu", "win", "temp"})
        fs::create_directories(root + "/" + d);
    fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    ScopedEnv env;
    env.Set("HOME", root + "/home");
    env.Set("XDG_DATA_HOME", root + "/xdg");
    env.Set("XDG_CONFIG_HOME", root + "/config");
    env.Set("XDG_RUNTIME_DIR", root + "/run");
    env.Set("XDG_STATE_HOME", nullptr);
    env.Set("CORVANE_REGISTRY_DIR", root + "/registry");
    winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, root + "/pf");
    winfs::SetSpecialFolder(CSIDL_DESKTOP, root + "/desk");
    winfs::SetSpecialFolder(CSIDL_PROGRAMS, root + "/menu");
    winfs::SetWindowsFolder(root + "/win");
    winfs::SetTempFolder(root + "/temp");
    ScriptedDialogHost host;
    SetDialogHost(&host);
    // Put back on every way out, a failed check included.
    struct Restore {
        AnsiString exe = Application->ExeName;
        ~Restore() {
            SetShellOpener(nullptr);
            SetDialogHost(nullptr);
            Application->ExeName = exe;
            _SetCommandLineArgs({});
            winfs::ResetFolders();
        }
    } restore;

    // The distribution, and the Setup the launcher would unpack from it.
    const std::string dist = root + "/dist";
    ASSERT_EQ(CopyDistribution(dist), "");
    // The program's own files, as the distribution takes them.
    const std::map<std::string, std::string> sources = DistributionFiles(CORVANE_BUILD_DIR);
    std::set<std::string> program;
    for (const auto& f : sources) program.insert(f.first);
    ASSERT_TRUE(program.count("Corvane"));

    // Setup: unpacking, then the install wizard walked with its buttons.
    std::vector<std::string> started;
    SetShellOpener([&](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
        started.push_back(file.std());
        return true;
    });
    Application->ExeName = AnsiString(dist + "/Setup.exe");
    _SetCommandLineArgs({dist + "/Setup.exe"});
    TMain* main = new TMain(nullptr);
    main->TimerDelay->Fire();
    auto shown = [&] { return main->InstallWizard && main->InstallWizard->Visible; };
    ASSERT_TRUE(WaitFor([&] { return main->Ended || shown(); }, 60000));
    ASSERT_TRUE(shown());
    TInstallWizard* w = main->InstallWizard;
    w->EnginePause = [](int) {};
    auto page = [](TWizard* f) { return std::string(f->CurrentStep ? f->CurrentStep->Id : ""); };
    EXPECT_EQ(page(w), "PID_WELCOME");
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_PATH");
    EXPECT_EQ(w->edPath->Text.std(), root + "/pf/Corvane/");
    // The user installs into a folder of their own choosing.
    const std::string inst = root + "/apps/Corvane/";
    w->edPath->Text = AnsiString(inst);
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_START");
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_INSTALL");
    w->TimerInstallExecute->Fire();
    ASSERT_TRUE(WaitFor([&] { return !w->Running; }, 60000));
    ASSERT_EQ(page(w), "PID_ICON") << w->LabelTask->Caption.std() << " / " << host.Count();
    EXPECT_TRUE(w->cbDesktop->Checked);
    // The user keeps a launcher of their own on the desktop and declines
    // the product's icon.
    const std::string ownLauncher = root + "/desk/Corvane.desktop";
    ASSERT_TRUE(winfs::WriteWholeFile(ownLauncher, "the user's own launcher"));
    w->cbDesktop->Checked = false;
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_COMPLETE");
    EXPECT_TRUE(w->cbExecute->Checked);
    w->Close();
    EXPECT_TRUE(main->Ended);
    EXPECT_TRUE(main->InstallSucceeded);
    delete main;
    // The program offered on the last page is started (besides the remover
    // Setup hands its own unpacked files to).
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back(), inst + "Corvane");
    for (size_t i = 0; i + 1 < started.size(); ++i) EXPECT_EQ(started[i], root + "/win/unwinder.exe");
    EXPECT_EQ(host.Count(), 0u);

    // Every program file in its folder, byte for byte.
    EXPECT_EQ(FilesUnder(inst), program);
    for (const std::string& f : program) EXPECT_TRUE(ReadFile(inst + f) == ReadFile(sources.at(f))) << f;
    EXPECT_NE(fs::status(inst + "Corvane").permissions() & fs::perms::owner_exec, fs::perms::none);
    // The shortcut in the program menu; the user's own on the desktop.
    const std::vector<std::string> shortcuts = {root + "/menu/Corvane.desktop"};
    for (const std::string& s : shortcuts) {
        const std::string text = ReadFile(s);
        EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos) << s;
        EXPECT_NE(text.find("Exec="), std::string::npos) << s;
        EXPECT_NE(text.find(inst + "Corvane"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadFile(ownLauncher), "the user's own launcher");
    // The Uninstall entry names Setup's copy with "-u" and the record; the
    // program menu has an entry that runs the same beside the program's.
    const std::string info = root + "/pf/Tarrow/Installation Information/Corvane/";
    const std::string record = info + "Setup.utk";
    const std::string menuEntry = root + "/menu/Corvane のアンインストール.desktop";
    {
        const std::string text = ReadFile(menuEntry);
        EXPECT_NE(text.find(u8"Name=Corvane のアンインストール\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Exec=\"" + info + "Setup.exe\" \"-u" + record + "\"\n"), std::string::npos) << text;
    }
    const char* const kInformationKey = "\\SOFTWARE\\Oxleyforge\\Install\\Corvane";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kInformationKey, ""), inst + "Corvane");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kEntry, "DisplayName"), "Corvane");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kEntry, "UninstallString"),
              "\"" + info + "Setup.exe\" -u\"" + record + "\"");
    for (const char* f : {"Setup.exe", "Setup.gz", "gzip.dll", "Setup.utk"})
        EXPECT_TRUE(fs::exists(info + f)) << f;
    EXPECT_TRUE(fs::exists(root + "/win/unwinder.exe"));
    // The distribution's archive went with the install that succeeded.
    EXPECT_FALSE(fs::exists(dist + "/Install.gzl"));

    // The record lists exactly what the install wrote: the program files,
    // the shortcuts, the folders it made.
    std::set<std::string> listed;
    {
        fs::create_directories(root + "/read");
        TUninstallTask read(AnsiString(root + "/read/"));
        ASSERT_TRUE(read.LoadFromFile(AnsiString(record)));
        TTWUninstallFileList* list = read.UninstallFileList.get();
        for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) listed.insert(r->Path);
    }
    std::set<std::string> wrote;
    for (const std::string& f : program) {
        wrote.insert(inst + f);
        for (fs::path p = fs::path(f).parent_path(); !p.empty(); p = p.parent_path())
            wrote.insert(inst + p.string() + "/");
    }
    wrote.insert(inst);
    wrote.insert(root + "/apps/");
    wrote.insert(root + "/pf/");
    wrote.insert(shortcuts.begin(), shortcuts.end());
    wrote.insert(menuEntry);
    EXPECT_EQ(listed, wrote);

    // The installed program, started as a user would on a fresh home:
    // it comes up on the user's copy of its data and ends on SIGTERM.
    const std::string user = root + "/xdg/Corvane/Data/";
    {
        QProcess p;
        p.setProcessEnvironment(FreshHomeEnvironment(root));
        p.setWorkingDirectory(QString::fromStdString(root + "/home"));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QString::fromStdString(inst + "Corvane"), {});
        ASSERT_TRUE(p.waitForStarted(10000));
        const bool up = WaitFor(
            [&] {
                return p.state() == QProcess::NotRunning ||
                       (!RegString(HKEY_CURRENT_USER, "\\Software\\Oxleyforge\\Corvane\\System", "DataPath")
                             .empty() &&
                        fs::exists(user + "GParams.dat"));
            },
            30000);
        EXPECT_TRUE(up);
        ASSERT_EQ(p.state(), QProcess::Running);
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    const std::set<std::string> userData = FilesUnder(user);
    ASSERT_FALSE(userData.empty());

    // A file of the user's in the program folder.
    ASSERT_TRUE(winfs::WriteWholeFile(inst + "mine.txt", "the user's own file"));

    // A record outside the information root (a copy in the user's
    // documents, listing their files): Setup says why and ends; nothing is
    // removed and the remover is never started.
    const std::string documents = root + "/home/Documents/";
    fs::create_directories(documents);
    ASSERT_TRUE(winfs::WriteWholeFile(documents + "thesis.txt", "the user's thesis"));
    ASSERT_TRUE(winfs::CopyFile(record, documents + "Setup.utk", false));
    {
        std::vector<std::string> startedOutside;
        SetShellOpener([&](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
            startedOutside.push_back(file.std());
            return true;
        });
        const std::string stray = root + "/temp/stray/";
        fs::create_directories(stray);
        Application->ExeName = AnsiString(stray + "Setup.exe");
        _SetCommandLineArgs({stray + "Setup.exe", "-u" + documents + "Setup.utk"});
        main = new TMain(nullptr);
        main->TimerDelay->Fire();
        EXPECT_TRUE(main->Ended);
        EXPECT_EQ(main->UninstallWizard, nullptr);
        delete main;
        ASSERT_EQ(host.Count(), 1u);
        EXPECT_EQ(host.Last().text.std(),
                  "アンインストール情報がインストール情報フォルダの中にないため、アンインストールを中止します。\r\n" +
                      documents + "Setup.utk");
        host.Clear();
        EXPECT_TRUE(startedOutside.empty());
        EXPECT_EQ(ReadFile(documents + "thesis.txt"), "the user's thesis");
        EXPECT_TRUE(fs::exists(documents + "Setup.utk"));
        EXPECT_TRUE(fs::exists(record));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEntry));
    }

    // The uninstall as the entry starts it: the installed launcher unpacks
    // the saved Setup into a temporary folder with gzip.dll beside it and
    // starts it there with "-u" and the record; the wizard is run through,
    // the remover started on closing.
    const std::string copy = root + "/temp/setuprun/";
    fs::create_directories(copy);
    {
        TGZipLibrary gzip;
        ASSERT_TRUE(gzip.Load(info)) << gzip.Error();
        ASSERT_TRUE(gzip.Decompress(info + "Setup.gz", copy + "Setup.exe"));
    }
    EXPECT_TRUE(ReadFile(copy + "Setup.exe") == ReadFile(std::string(CORVANE_BUILD_DIR) + "/setup/Setup.exe"));
    ASSERT_TRUE(winfs::CopyFile(info + "gzip.dll", copy + "gzip.dll", false));
    SetShellOpener(nullptr);
    Application->ExeName = AnsiString(copy + "Setup.exe");
    _SetCommandLineArgs({copy + "Setup.exe", "-u" + record});
    main = new TMain(nullptr);
    main->TimerDelay->Fire();
    ASSERT_TRUE(main->UninstallWizard && main->UninstallWizard->Visible);
    TUninstallWizard* u = main->UninstallWizard;
    EXPECT_EQ(page(u), "PID_START");
    u->ButtonNext->Click();
    ASSERT_TRUE(WaitFor([&] { return !u->Running; }, 60000));
    ASSERT_EQ(page(u), "PID_COMPLETE");
    u->ButtonCancel->Click();
    EXPECT_TRUE(main->Ended);
    delete main;
    EXPECT_EQ(host.Count(), 0u);

    // Everything listed is gone but the program folder, which holds the
    // user's file; the Uninstall entry is gone; the remover takes the
    // information folder a few seconds later.
    // (The program folder's parent holds it; the program-files folder
    // holds the information root until the remover has run.)
    for (const std::string& path : wrote) {
        if (path != inst && path != root + "/apps/" && path != root + "/pf/") {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
        }
    }
    EXPECT_EQ(ReadFile(inst + "mine.txt"), "the user's own file");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Oxleyforge"));
    EXPECT_FALSE(fs::exists(menuEntry));
    // The program root held nothing but the information root: it goes too,
    // and with it the program-files folder the install made.
    EXPECT_TRUE(WaitFor(
        [&] {
            return !fs::exists(root + "/pf") && !fs::exists(copy + "Setup.exe") && !fs::exists(copy + "gzip.dll");
        },
        15000));
    // The user's launcher at the place of the declined icon, and the
    // folder holding the user's file in the program folder, stay.
    EXPECT_EQ(ReadFile(ownLauncher), "the user's own launcher");
    EXPECT_TRUE(fs::exists(root + "/apps"));
    EXPECT_EQ(ReadFile(documents + "thesis.txt"), "the user's thesis");
    // The user's data and settings stay.
    EXPECT_EQ(FilesUnder(user), userData);
    EXPECT_FALSE(RegString(HKEY_CURRENT_USER, "\\Software\\Oxleyforge\\Corvane\\System", "DataPath").empty());
    // Of the program folder only the user's file is left.
    EXPECT_EQ(FilesUnder(inst), std::set<std::string>{"mine.txt"});
}

}  // namespace

namespace {

// Everything under a folder (files, folders, links, each marked), as paths
// relative to it, the subtree "skip" left out.
std::set<std::string> SandboxListing(const std::string& root, const std::string& skip) {
    std::set<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // Lexically: a link is named where it lies, not where it leads.
        const std::string rel = it->path().lexically_relative(root).string();
        if (rel == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const char* kind = it->is_symlink() ? " (link)" : it->is_directory() ? "/" : "";
        entries.insert(rel + kind);
    }
    return entries;
}

std::string Joined(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& e : s) out += e + "\n";
    return out;
}

TProgressWin* ProgressWindowShown() {
    for (int i = 0; i < Screen->FormCount; ++i)
        if (Screen->Forms[i]->ClassName() == "TProgressWin") return static_cast<TProgressWin*>(Screen->Forms[i]);
    return nullptr;
}

}  // namespace

// A new user on a home with nothing under ~/.local yet (the program menu,
// the program-files folder, the Windows folder, the registry store all at
// their places there): a Cancel during the last entry ends Setup with no
// wizard; an unpacking killed half-way leaves its files, which the next
// run removes; an install killed half-way, then a whole one over it into a
// folder the user types (after a path too long for the record is refused
// whole; an uninstall started while its wizard is on its last pages is
// refused), then the uninstall, with the program's Help folder replaced by
// a link to the user's own folder. Afterwards the sandbox holds exactly
// what it held before, the user's link aside (with the folders holding
// it): nothing of the install is left (the registry store's folders and
// the locks included; the user's XDG state folder that holds the lock
// folder stays, empty), the user's files stay.
TEST(RoundTrip, AFreshHomeAfterCancelAndKillsKeepsNothingOfTheInstall) {
    TempDir dir;
    const std::string root = dir.path();
    const std::string home = root + "/home";
    fs::create_directories(home + "/Documents");
    fs::create_directories(home + "/mine");
    fs::create_directories(root + "/temp");
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(winfs::WriteWholeFile(home + "/Documents/notes.txt", "the user's notes"));
    ASSERT_TRUE(winfs::WriteWholeFile(home + "/mine/index.lnd", "the user's own index"));
    ScopedEnv env;
    env.Set("HOME", home);
    // The registry store at its place too (~/.config/corvane/registry),
    // and the locks (~/.local/state/corvane/locks).
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "CORVANE_WINDOWS_DIR",
                          "CORVANE_SYSTEM_DIR", "CORVANE_SHELL_DIR", "CORVANE_TEMP_DIR", "CORVANE_REGISTRY_DIR"})
        env.Set(v, nullptr);
    env.Set("XDG_RUNTIME_DIR", root + "/run");
    winfs::ResetFolders();
    winfs::SetTempFolder(root + "/temp");
    ScriptedDialogHost host;
    SetDialogHost(&host);
    // The window events run while Setup works, as in the program.
    const auto savedPump = Application->MessagePump;
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    struct Restore {
        AnsiString exe = Application->ExeName;
        std::function<void()> pump;
        ~Restore() {
            Application->MessagePump = pump;
            TGZipDecompressFiles::PieceHook = nullptr;
            SetShellOpener(nullptr);
            SetDialogHost(nullptr);
            Application->ExeName = exe;
            _SetCommandLineArgs({});
            winfs::ResetFolders();
        }
    } restore;
    restore.pump = savedPump;

    const std::string dist = root + "/dist";
    ASSERT_EQ(CopyDistribution(dist), "");
    const std::set<std::string> distBefore = SandboxListing(dist, "");
    const std::set<std::string> before = SandboxListing(root, "dist");
    ASSERT_FALSE(fs::exists(home + "/.local"));
    ASSERT_FALSE(fs::exists(home + "/.config"));
    std::vector<std::string> started;
    SetShellOpener([&](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
        started.push_back(file.std());
        return true;
    });
    Application->ExeName = AnsiString(dist + "/Setup.exe");
    _SetCommandLineArgs({dist + "/Setup.exe"});
    auto page = [](TWizard* f) { return std::string(f->CurrentStep ? f->CurrentStep->Id : ""); };

    // 1. Cancel while the last entry is unpacked: its first piece waits
    // until the user has clicked Cancel in the progress window.
    {
        std::mutex m;
        std::condition_variable cv;
        bool reached = false, cancelled = false;
        TGZipDecompressFiles::PieceHook = [&](const std::string& entry, long long) {
            if (entry != "Setup.itk") return;
            std::unique_lock<std::mutex> lock(m);
            if (reached) return;
            reached = true;
            cv.wait_for(lock, std::chrono::seconds(60), [&] { return cancelled; });
        };
        TMain* main = new TMain(nullptr);
        QTimer clicker;
        bool shot = false;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            {
                std::lock_guard<std::mutex> lock(m);
                if (!reached || cancelled) return;
            }
            TProgressWin* progress = ProgressWindowShown();
            if (!progress) return;
            progress->ButtonCancel->Click();
            // The window stays and says it is stopping.
            EXPECT_TRUE(progress->Visible);
            EXPECT_TRUE(progress->Stopping());
            EXPECT_FALSE(progress->ButtonCancel->Enabled);
            shot = true;
            SaveFormShot(progress, "ProgressWin_Stopping");
            std::lock_guard<std::mutex> lock(m);
            cancelled = true;
            cv.notify_all();
        });
        clicker.start(5);
        main->TimerDelay->Fire();
        ASSERT_TRUE(WaitFor([&] { return main->Ended || main->InstallWizard; }, 60000));
        clicker.stop();
        EXPECT_TRUE(shot);
        EXPECT_TRUE(main->Ended);
        EXPECT_EQ(main->InstallWizard, nullptr);
        ASSERT_EQ(host.Count(), 1u);
        EXPECT_EQ(host.Last().text.std(), "解凍処理が中断されました。インストールを中断します。");
        host.Clear();
        delete main;
        TGZipDecompressFiles::PieceHook = nullptr;
        EXPECT_EQ(ProgressWindowShown(), nullptr);
        // Nothing of the cancelled run is left; the distribution is whole.
        EXPECT_EQ(Joined(SandboxListing(dist, "")), Joined(distBefore));
        EXPECT_EQ(Joined(SandboxListing(root, "dist")), Joined(before));
    }

    // 2. An unpacking killed half-way (as Setup unpacks: into its own
    // folder beside it, the scratch file in the temporary folder) leaves
    // its partial files; the next, complete run removes them.
    std::string why;
    const bool canKill = killpoints::Available(&why);
    if (canKill) {
        const killpoints::Outcome o = killpoints::Run(
            [&] {
                TGZipLibrary gzip;
                if (!gzip.Load(dist)) return 1;
                const std::string folder = MakeUnpackFolder(dist, TMain::UnpackStem);
                return UnpackGzlArchive(gzip, dist + "/Install.gzl", folder, TGzlEvents()) == TGzlStatus::Done ? 0 : 2;
            },
            60);
        ASSERT_FALSE(o.completed) << o.error;
        std::cout << "unpacking killed at call " << o.calls << ": " << o.killedAt << "\n";
        EXPECT_NE(Joined(SandboxListing(dist, "")), Joined(distBefore));
        EXPECT_NE(Joined(SandboxListing(root, "dist")), Joined(before));
    } else {
        std::cout << "no tracing here (" << why << "): the killed runs are left out\n";
    }

    // 3. The complete run: the wizard, with the leftovers gone.
    TMain* main = new TMain(nullptr);
    main->TimerDelay->Fire();
    ASSERT_TRUE(WaitFor([&] { return main->Ended || (main->InstallWizard && main->InstallWizard->Visible); }, 60000));
    ASSERT_NE(main->InstallWizard, nullptr);
    {
        std::set<std::string> left = SandboxListing(dist, "");
        for (const std::string& e : left) {
            if (e.compare(0, 16, "Setup.unpack.tmp") == 0 && e.find('/') == e.size() - 1) {
                EXPECT_EQ(e, fs::path(main->UnpackFolder.std()).parent_path().filename().string() + "/");
            }
        }
        EXPECT_EQ(Joined(SandboxListing(root + "/temp", "")), "");
    }
    TInstallWizard* w = main->InstallWizard;
    w->EnginePause = [](int) {};
    ASSERT_EQ(page(w), "PID_WELCOME");
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_PATH");
    // A path of 300 characters is taken whole, and refused: the files
    // below it could not be recorded for the uninstall.
    std::string tooLong = home + "/";
    while (tooLong.size() < 300) tooLong += "deep/";
    tooLong.resize(300);
    w->edPath->Text = AnsiString(tooLong);
    EXPECT_EQ(w->edPath->Text.std(), tooLong);
    w->ButtonNext->Click();
    EXPECT_EQ(page(w), "PID_PATH");
    ASSERT_EQ(host.Count(), 1u);
    EXPECT_EQ(host.Last().text.std(), "パスが長すぎるため、作成できません");
    host.Clear();
    EXPECT_FALSE(fs::exists(home + "/deep"));
    // The folder the user types, on a home without ~/.local/share.
    const std::string inst = home + "/apps/Corvane/";
    w->edPath->Text = AnsiString(inst);
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_START");

    // 4. An install killed half-way, with the same lists and folder.
    if (canKill) {
        const killpoints::Outcome o = killpoints::Run(
            [&] {
                TInstallExecute engine(main->InstallTask, main->UninstallTask, main->TWDirectory,
                                       main->SoftInfoValueList, nullptr);
                engine.Pause = [](int) {};
                return engine.InstallProcedure() ? 0 : 1;
            },
            120);
        ASSERT_FALSE(o.completed) << o.error;
        std::cout << "install killed at call " << o.calls << ": " << o.killedAt << "\n";
        // It had begun: the record and some of the program are there.
        EXPECT_TRUE(fs::exists(inst));
        EXPECT_FALSE(fs::exists(inst + "Corvane") && fs::exists(inst + "Help/index.lnd"));
    }

    // 5. The whole install over it.
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_INSTALL");
    w->TimerInstallExecute->Fire();
    ASSERT_TRUE(WaitFor([&] { return !w->Running; }, 60000));
    ASSERT_EQ(page(w), "PID_ICON") << w->LabelTask->Caption.std() << " / " << w->LabelStatus->Caption.std();
    EXPECT_TRUE(w->cbDesktop->Checked);
    const std::string info = home + "/.local/share/corvane/program-files/Tarrow/Installation Information/Corvane/";
    const std::string record = info + "Setup.utk";
    const std::string copy = root + "/temp/setuprun/";
    // The uninstall, started from the program menu while the wizard is on
    // its last pages, is refused: the install goes on whole.
    {
        ASSERT_TRUE(fs::exists(record));
        fs::create_directories(copy);
        Application->ExeName = AnsiString(copy + "Setup.exe");
        _SetCommandLineArgs({copy + "Setup.exe", "-u" + record});
        TMain* early = new TMain(nullptr);
        early->TimerDelay->Fire();
        EXPECT_TRUE(early->Ended);
        EXPECT_EQ(early->UninstallWizard, nullptr);
        delete early;
        ASSERT_EQ(host.Count(), 1u);
        EXPECT_EQ(host.Last().text.std(),
                  "この製品のインストールが実行中のため、アンインストールを中止します。\r\n"
                  "インストールを終えてから、もう一度アンインストールしてください。\r\nCorvane");
        host.Clear();
        EXPECT_TRUE(fs::exists(record));
        EXPECT_TRUE(fs::exists(inst + "Corvane"));
        Application->ExeName = AnsiString(dist + "/Setup.exe");
        _SetCommandLineArgs({dist + "/Setup.exe"});
    }
    w->ButtonNext->Click();
    ASSERT_EQ(page(w), "PID_COMPLETE");
    w->cbExecute->Checked = false;
    w->Close();
    EXPECT_TRUE(main->InstallSucceeded);
    delete main;
    EXPECT_EQ(host.Count(), 0u) << host.Last().text.std();
    // The install's lock went with Setup.
    EXPECT_FALSE(fs::exists(winfs::LockFolderName()));
    // The menu made with its parents, the desktop folder too.
    const std::string menu = home + "/.local/share/applications/";
    winfs::FileStatus st;
    for (const std::string& path : {menu + "Corvane.desktop", menu + "Corvane のアンインストール.desktop",
                                    home + "/Desktop/Corvane.desktop",
                                    home + "/.local/share/corvane/windows/unwinder.exe"})
        EXPECT_TRUE(winfs::StatusOf(path, st)) << path;
    ASSERT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(home + "/.config/corvane/registry/HKEY_LOCAL_MACHINE.txt"));

    // 6. The user's Help folder replaced by a link to their own folder.
    ASSERT_TRUE(fs::exists(inst + "Help/index.lnd"));
    fs::remove_all(inst + "Help");
    fs::create_directory_symlink(home + "/mine", inst + "Help");

    // 7. The uninstall as the Uninstall entry starts it, with the real
    // remover.
    {
        TGZipLibrary gzip;
        ASSERT_TRUE(gzip.Load(info)) << gzip.Error();
        ASSERT_TRUE(gzip.Decompress(info + "Setup.gz", copy + "Setup.exe"));
    }
    ASSERT_TRUE(winfs::CopyFile(info + "gzip.dll", copy + "gzip.dll", false));
    SetShellOpener(nullptr);
    Application->ExeName = AnsiString(copy + "Setup.exe");
    _SetCommandLineArgs({copy + "Setup.exe", "-u" + record});
    main = new TMain(nullptr);
    main->TimerDelay->Fire();
    ASSERT_TRUE(main->UninstallWizard && main->UninstallWizard->Visible) << host.Last().text.std();
    TUninstallWizard* u = main->UninstallWizard;
    u->ButtonNext->Click();
    ASSERT_TRUE(WaitFor([&] { return !u->Running; }, 60000));
    ASSERT_EQ(page(u), "PID_COMPLETE");
    u->ButtonCancel->Click();
    EXPECT_TRUE(main->Ended);
    delete main;
    EXPECT_EQ(host.Count(), 0u);
    // The user's folder behind the link is whole.
    EXPECT_EQ(ReadFile(home + "/mine/index.lnd"), "the user's own index");

    // The removers end; then the sandbox is as it was (the launcher's
    // copy folder aside, which setuprun owns), but for the user's link
    // at the place of the Help folder: the user made it, and it keeps
    // the program folder and its parent.
    const bool clean = WaitFor(
        [&] {
            return !fs::exists(home + "/.local/share") && !fs::exists(home + "/.local/state/corvane") &&
                   !fs::exists(home + "/.config") &&
                   !fs::exists(copy + "Setup.exe") && !fs::exists(copy + "gzip.dll");
        },
        20000);
    EXPECT_TRUE(clean);
    fs::remove_all(copy);
    const std::string store = home + "/.config/corvane/registry/HKEY_LOCAL_MACHINE.txt";
    std::set<std::string> expected = before;
    for (const char* e : {"home/apps/", "home/apps/Corvane/", "home/apps/Corvane/Help (link)", "home/.local/",
                          "home/.local/state/"})
        expected.insert(e);
    EXPECT_EQ(Joined(SandboxListing(root, "dist")), Joined(expected)) << (fs::exists(store) ? ReadFile(store) : "");
    EXPECT_TRUE(fs::is_symlink(inst + "Help"));
    fs::remove(inst + "Help");
    fs::remove(inst);
    fs::remove(home + "/apps");
    fs::remove(home + "/.local/state");
    fs::remove(home + "/.local");
    EXPECT_EQ(Joined(SandboxListing(root, "dist")), Joined(before));
    EXPECT_EQ(ReadFile(home + "/Documents/notes.txt"), "the user's notes");
    // Of the distribution, no unpack folder is left.
    for (const std::string& e : SandboxListing(dist, ""))
        EXPECT_NE(e.compare(0, 12, "Setup.unpack"), 0) << e;
}
