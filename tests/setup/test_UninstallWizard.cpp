// The uninstall engine and wizard in a sandbox: a record written by
// scripts/setupdata.py that lists files, a shortcut and folders, a file
// type and the Uninstall entry, real files in temporary folders, the
// registry store relocated, a desktop of windows of the test's own, the
// wizard offscreen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AssociateExtensionList.h"
#include "Cp932.h"
#include "ExitProcessList.h"
#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InstallationInformation.h"
#include "KillPoints.h"
#include "QtTopWindows.h"
#include "Registry.h"
#include "SetupDataSupport.h"
#include "ShellApi.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "TaskOptions.h"
#include "TestSupport.h"
#include "UninstallExe.h"
#include "Thread.h"
#include "UiSupport.h"
#include "UninstallExecute.h"
#include "UninstallRegistry.h"
#include "UninstallTask.h"
#include "UninstallWizardForm.h"
#include "UninstallWizardStepList.h"

namespace {

const char* const kEntry = "\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";

bool exists(const std::string& path) {
    struct stat st {};
    return winfs::LStat(path, st);
}

bool keyExists(HKEY root, const char* key) {
    TRegistry r;
    r.RootKey = root;
    return r.KeyExists(key);
}

// A desktop of windows for the close list: captions in order, and every
// message posted.
class Desk : public WindowSystem {
public:
    std::vector<std::pair<HWND, std::string>> windows;
    std::vector<std::pair<HWND, UINT>> posted;
    std::vector<HWND> TopLevelWindows() override {
        std::vector<HWND> list;
        for (auto& w : windows) list.push_back(w.first);
        return list;
    }
    AnsiString Caption(HWND window) override {
        for (auto& w : windows)
            if (w.first == window) return w.second.c_str();
        return "";
    }
    bool PostMessage(HWND window, UINT message, std::uintptr_t, std::intptr_t) override {
        posted.push_back({window, message});
        return true;
    }
};

HWND H(int n) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(n)); }

struct Started {
    std::string file, parameters;
    bool operator==(const Started& o) const { return file == o.file && parameters == o.parameters; }
};
std::ostream& operator<<(std::ostream& os, const Started& s) { return os << s.file << " " << s.parameters; }

// The sandbox: the program-files, desktop and Windows folders in a
// temporary folder, a registry store of its own, Setup's folder.
class UninstallTest : public ::testing::Test {
protected:
    UninstallTest() {
        env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir_.path()) + "/registry");
        for (const char* f : {"pf", "desktop", "win", "setup", "out"}) winfs::MakeFolder(dir_.file(f));
        winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
        winfs::SetWindowsFolder(dir_.file("win"));
        savedExe_ = Application->ExeName;
        Application->ExeName = AnsiString(dir_.file("setup/Setup.exe"));
        UninstallOptions = {};
        SetWindowSystem(&desk_);
        SetShellOpener([this](const AnsiString&, const AnsiString& file, const AnsiString& params,
                              const AnsiString&) {
            started_.push_back({file.std(), params.std()});
            return true;
        });
        TUninstallExecute::Sleep = [this](int ms) { slept_.push_back(ms); };
        Dialogs().Clear();
    }
    ~UninstallTest() override {
        TUninstallExecute::Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        SetShellOpener(nullptr);
        SetWindowSystem(nullptr);
        Application->ExeName = savedExe_;
        winfs::ResetFolders();
        UninstallOptions = {};
    }

    std::string prog(const std::string& name = "") const { return dir_.file("pf/Tarrow/Corvane/" + name); }
    std::string info() const { return dir_.file("pf/Tarrow/Installation Information/"); }
    std::string record() const { return info() + "Corvane/Setup.utk"; }

    // What an install leaves: the program folder with a subfolder, a
    // shortcut, the data folder (the program's, not listed), the Uninstall
    // entry, the file type, the information folder with the record whose
    // lists name these (uninstall options and lists as given).
    void Install(const std::string& options, const std::string& lists, const std::vector<std::string>& attach) {
        winfs::MakeFolder(dir_.file("pf/Tarrow"));
        winfs::MakeFolder(info());
        winfs::MakeFolder(info() + "Corvane");
        winfs::MakeFolder(prog());
        winfs::MakeFolder(prog("Help"));
        winfs::MakeFolder(prog("Data"));
        WriteFile(prog("Corvane"), "program");
        WriteFile(prog("gzip.dll"), "dll");
        WriteFile(prog("Help/index.htm"), "help");
        WriteFile(prog("Data/Envi.def"), "the user's settings");
        WriteFile(dir_.file("desktop/Corvane.desktop"), "[Desktop Entry]\n");
        ASSERT_TRUE(TUninstallRegistry().WriteEntry("Corvane", "Corvane", dir_.file("win/setuprun"), "-u"));
        std::string attachments;
        for (const std::string& a : attach) attachments += (attachments.empty() ? "\"" : ", \"") + a + "\"";
        std::string errors;
        ASSERT_EQ(RunSetupData("{\"lists\": [" + lists + "], \"containers\": [{\"file\": \"Setup.utk\", "
                               "\"kind\": \"utk\", \"uninstall_options\": {" + options + "}, "
                               "\"attachments\": [" + attachments + "]}]}",
                               dir_.file("out"), &errors),
                  0)
            << errors;
        ASSERT_TRUE(winfs::CopyFile(dir_.file("out/Setup.utk"), record(), false));
    }
    // The paths the install wrote, program files first, then the
    // shortcut, then folders deepest first.
    std::string PathList() const {
        return "{\"file\": \"atUninstFileList.tmp\", \"kind\": \"uninstall\", \"records\": [\"" + prog("Corvane") +
               "\", \"" + prog("gzip.dll") + "\", \"" + prog("Help/index.htm") + "\", \"" +
               dir_.file("desktop/Corvane.desktop") + "\", \"" + prog("Help/") + "\", \"" + prog() + "\"]}";
    }
    std::string TypeList() const {
        return "{\"file\": \"atAssoExt.tmp\", \"kind\": \"associations\", \"records\": [{\"extension\": \".cvx\", "
               "\"type\": \"Corvane.Script\", \"description\": \"script\", \"command\": \"" + prog("Corvane") +
               " %1\"}]}";
    }
    void Associate() {
        TAssociateExtensionList types;
        ASSERT_TRUE(types.LoadFromFile(AnsiString(dir_.file("out/atAssoExt.tmp"))));
        ASSERT_TRUE(types.Associate(types.Head));
        ASSERT_TRUE(keyExists(HKEY_CLASSES_ROOT, "\\.cvx"));
    }

    // Runs the main thread's share until the wizard leaves the uninstall
    // page (or a minute passes: the wait ends when it leaves, and a busy
    // machine may take its time).
    void RunEngine(TUninstallWizard* w) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (w->Running && std::chrono::steady_clock::now() < until) {
            CheckSynchronize(50);
            ProcessEvents();
        }
        ASSERT_FALSE(w->Running);
    }
    std::string Page(TUninstallWizard* w) const { return w->CurrentStep ? w->CurrentStep->Id : ""; }

    TempDir dir_;
    Desk desk_;
    std::vector<Started> started_;
    std::vector<int> slept_;
    AnsiString savedExe_;
    ScopedEnv env_;
};

}  // namespace

TEST(UninstallWizardSteps, FourPagesWithTheirTexts) {
    TUninstallWizardStepList steps;
    struct Row {
        std::string id, title, guide, back, next;
    };
    std::vector<Row> rows;
    for (WizardStep* s = steps.GetFirst(); !steps.IsEnd(s); s = s->Next)
        rows.push_back({s->Id, s->Title, s->Guide, s->BackCaption, s->NextCaption});
    std::vector<Row> want = {
        {"PID_START", "アンインストールの開始", "アンインストールを開始しようとしています。", "", "実行(&R)"},
        {"PID_UNINSTALL", "アンインストール", "アンインストールしています。", "", ""},
        {"PID_FAILURE", "削除に失敗", "以下のファイルの削除に失敗しました。手動で削除してください。", "", "終了(&E)"},
        {"PID_COMPLETE", "アンインストールの完了", "アンインストールが完了しました。", "", ""},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i].id, want[i].id);
        EXPECT_EQ(rows[i].title, want[i].title) << want[i].id;
        EXPECT_EQ(rows[i].guide, want[i].guide) << want[i].id;
        EXPECT_EQ(rows[i].back, want[i].back) << want[i].id;
        EXPECT_EQ(rows[i].next, want[i].next) << want[i].id;
    }
}

// The whole uninstall through the wizard: the uninstall program runs in its
// folder and is waited for, the programs named are asked to close (an
// empty caption closes nothing), exactly the listed paths go, the file
// type and the Uninstall entry go, the temporary files go; the user's file
// in the program folder and the data folder stay; closing hands the
// information root (the last product's) and Setup's copy to the remover.
TEST_F(UninstallTest, WizardRemovesWhatTheInstallWroteAndNothingElse) {
    const std::string marker = dir_.file("ran");
    WriteFile(dir_.file("undo.sh"), "#!/bin/sh\necho \"$1 $(pwd)\" > \"$2\"\n");
    ::chmod(winfs::NativePath(dir_.file("undo.sh")).c_str(), 0755);
    Install("\"run_uninstall_program\": true, \"uninstall_program\": \"" + dir_.file("undo.sh") +
                "\", \"parameters\": \"-q " + marker + "\", \"close_programs\": true",
            PathList() + ", " + TypeList() +
                ", {\"file\": \"atUninstExitProcessList.tmp\", \"kind\": \"close\", \"records\": "
                "[{\"caption\": \"Corvane - \"}, {\"caption\": \"\"}]}",
            {"atUninstFileList.tmp", "atAssoExt.tmp", "atUninstExitProcessList.tmp"});
    Associate();
    WriteFile(prog("mine.txt"), "the user's own file");
    desk_.windows = {{H(1), "Corvane - Inbox"}, {H(2), "Editor"}, {H(3), "Help"}};

    // The install information key, and the maker's keys the install made
    // for it.
    ASSERT_TRUE(InstallationInformation("Corvane", "Oxleyforge").Write("1.0.0.0", prog("Corvane")));

    TUninstallTask task{AnsiString(dir_.file("setup"))};
    ASSERT_TRUE(task.LoadFromFile(AnsiString(record())));
    TUninstallWizardStepList steps;
    TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", AnsiString(record()));
    w->CompanyName = "Oxleyforge";
    EXPECT_EQ(w->Caption, AnsiString("Corvane のアンインストール"));
    EXPECT_EQ(w->Width, 500);
    EXPECT_EQ(w->Height, 400);
    w->WizardProcedure(&steps);
    EXPECT_EQ(Page(w), "PID_START");
    EXPECT_EQ(w->LabelWizardTitle->Caption, AnsiString("アンインストールの開始"));
    EXPECT_EQ(w->ButtonNext->Caption, AnsiString("実行(&R)"));
    SaveFormShot(w, "UninstallWizard_Start");

    // The progress page as it stands while the uninstall program is waited for.
    TUninstallExecute::Sleep = [&](int ms) {
        slept_.push_back(ms);
        if (ms == TUninstallExecute::ProgramWait) SaveFormShot(w, "UninstallWizard_Progress");
    };
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_UNINSTALL");
    EXPECT_FALSE(w->ButtonCancel->Enabled);
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    EXPECT_TRUE(w->Finished);
    EXPECT_EQ(w->ButtonCancel->Caption, AnsiString("完了"));
    EXPECT_TRUE(w->ButtonCancel->Enabled);
    EXPECT_EQ(w->LabelTask->Caption, AnsiString("一時ファイルを削除しています..."));
    // 2 (program) + 1 (close list) + 6 paths + 1 (file types); the program
    // steps the bar once.
    EXPECT_EQ(w->ProgressBar->Max, 10);
    EXPECT_EQ(w->ProgressBar->Position, 9);
    SaveFormShot(w, "UninstallWizard_Complete");

    // Run in its own folder with its parameters.
    EXPECT_EQ(ReadFile(marker), "-q " + winfs::NativePath(dir_.path()) + "\n");
    EXPECT_EQ(slept_, (std::vector<int>{TUninstallExecute::ProgramWait, TExitProcessList::CloseWait}));
    EXPECT_EQ(desk_.posted, (std::vector<std::pair<HWND, UINT>>{{H(1), WM_CLOSE}}));
    for (const std::string& gone : {prog("Corvane"), prog("gzip.dll"), prog("Help/index.htm"), prog("Help"),
                                     dir_.file("desktop/Corvane.desktop"), dir_.file("setup/atUninstFileList.tmp"),
                                     dir_.file("setup/atAssoExt.tmp"),
                                     dir_.file("setup/atUninstExitProcessList.tmp")})
        EXPECT_FALSE(exists(gone)) << gone;
    // The program folder holds the user's file and the data folder: it stays.
    EXPECT_EQ(ReadFile(prog("mine.txt")), "the user's own file");
    EXPECT_EQ(ReadFile(prog("Data/Envi.def")), "the user's settings");
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "\\.cvx"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Oxleyforge"));
    // Nothing else was under it: the keys the install was written with go.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "\\SOFTWARE"));
    EXPECT_TRUE(exists(record()));
    EXPECT_TRUE(started_.empty());

    w->ButtonCancel->Click();
    const std::string remover = dir_.file("win/unwinder.exe");
    const std::string roots = " -r\"" + dir_.file("pf/Tarrow/") + "\" -r\"" + info() + "\"";
    // The last product: the remover goes too, and the program folder the
    // install made (holding the user's file now) goes once empty.
    EXPECT_EQ(started_, (std::vector<Started>{{remover, "\"" + info() + "\" -d3000" + roots + " -s -e\"" +
                                                            dir_.file("pf/Tarrow/Corvane/") + "\""},
                                              {remover, "\"" + dir_.file("setup/Setup.exe") + "\" -d3000"},
                                              {remover, "\"" + dir_.file("setup/gzip.dll") + "\" -d3000"}}));
    EXPECT_TRUE(Dialogs().Shown().empty());
    delete w;
}

// Nothing to run, close, remove or unregister: the bar's maximum is 0 and
// the wizard goes straight to the completion page; the Uninstall entry
// still goes. Closing on the start page removes nothing.
TEST_F(UninstallTest, AnEmptyRecordGoesStraightToTheEndAndTheStartPageRemovesNothing) {
    Install("", "", {});
    TUninstallTask task{AnsiString(dir_.file("setup"))};
    ASSERT_TRUE(task.LoadFromFile(AnsiString(record())));
    TUninstallWizardStepList steps;
    {
        TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", AnsiString(record()));
        w->WizardProcedure(&steps);
        w->ButtonCancel->Click();
        EXPECT_FALSE(w->Finished);
        delete w;
        EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
        EXPECT_TRUE(started_.empty());
    }
    TUninstallWizardStepList steps2;
    TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", AnsiString(record()));
    w->WizardProcedure(&steps2);
    w->ButtonNext->Click();
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    EXPECT_EQ(w->ProgressBar->Max, 0);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_TRUE(exists(prog("Corvane")));
    EXPECT_TRUE(slept_.empty());
    delete w;
}

// The engine's removal of the listed paths: a missing path is skipped, a
// folder that still holds files stays, a link listed as a file goes
// without what it points at, a listed folder that is a link now stays (the
// user put it there), a path that is not absolute names nothing the
// install wrote; an
// uninstall program that cannot start does not stop the rest; the
// Uninstall entry goes although paths stay behind.
TEST_F(UninstallTest, OnlyListedPathsGoAndFoldersOnlyWhenEmpty) {
    winfs::MakeFolder(dir_.file("users"));
    WriteFile(dir_.file("users/keep.txt"), "kept");
    const std::string cwd = dir_.file("cwd");
    winfs::MakeFolder(cwd);
    WriteFile(cwd + "/Corvane", "a file of the folder Setup runs in");
    char oldCwd[4096];
    ASSERT_NE(::getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(::chdir(winfs::NativePath(cwd).c_str()), 0);
    Install("\"run_uninstall_program\": true, \"uninstall_program\": \"" + dir_.file("no such program") + "\"",
            "{\"file\": \"atUninstFileList.tmp\", \"kind\": \"uninstall\", \"records\": [\"" + prog("Corvane") +
                "\", \"" + prog("missing.txt") + "\", \"" + prog("link") + "\", \"" + prog("linkdir/") +
                "\", \"Corvane\", \"\", \"/\", \"" + prog("Help/") + "\", \"" + prog("Data/") + "\"]}",
            {"atUninstFileList.tmp"});
    WriteFile(prog("Help/index.htm"), "not listed");
    ::symlink(winfs::NativePath(dir_.file("users/keep.txt")).c_str(), winfs::NativePath(prog("link")).c_str());
    ::symlink(winfs::NativePath(dir_.file("users")).c_str(), winfs::NativePath(prog("linkdir")).c_str());

    TUninstallTask task{AnsiString(dir_.file("setup"))};
    ASSERT_TRUE(task.LoadFromFile(AnsiString(record())));
    TUninstallWizardStepList steps;
    TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", AnsiString(record()));
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    RunEngine(w);
    ASSERT_EQ(::chdir(oldCwd), 0);
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    EXPECT_EQ(w->ProgressBar->Max, 2 + 9);
    EXPECT_EQ(w->ProgressBar->Position, 1 + 9);
    EXPECT_TRUE(slept_.empty());
    EXPECT_FALSE(exists(prog("Corvane")));
    EXPECT_FALSE(exists(prog("link")));
    winfs::FileStatus st;
    EXPECT_TRUE(winfs::LinkStatusOf(prog("linkdir"), st) && st.isLink);
    EXPECT_EQ(ReadFile(dir_.file("users/keep.txt")), "kept");
    EXPECT_EQ(ReadFile(cwd + "/Corvane"), "a file of the folder Setup runs in");
    EXPECT_EQ(ReadFile(prog("Help/index.htm")), "not listed");
    EXPECT_EQ(ReadFile(prog("Data/Envi.def")), "the user's settings");
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_TRUE(Dialogs().Shown().empty());
    delete w;
}

// The user moved the desktop folder and the program folder the install
// made and linked each back at its place: the uninstall leaves both links
// (they are the user's), and nothing behind them.
TEST_F(UninstallTest, AListedFolderThatIsALinkNowStaysWithWhatItLeadsTo) {
    const std::string desk = dir_.file("desktop/Desk/");
    winfs::MakeFolder(desk);
    WriteFile(desk + "Corvane.desktop", "[Desktop Entry]\n");
    Install("", "{\"file\": \"atUninstFileList.tmp\", \"kind\": \"uninstall\", \"records\": [\"" +
                    prog("Corvane") + "\", \"" + prog("Help/index.htm") + "\", \"" + desk + "Corvane.desktop\", \"" +
                    prog("Help/") + "\", \"" + desk + "\", \"" + prog() + "\"]}",
            {"atUninstFileList.tmp"});
    winfs::MakeFolder(dir_.file("moved"));
    int n = 0;
    for (const std::string& folder : {desk, prog()}) {
        const std::string native = winfs::NativePath(folder.substr(0, folder.size() - 1));
        const std::string moved = winfs::NativePath(dir_.file("moved/")) + std::to_string(++n);
        ASSERT_EQ(::rename(native.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(moved.c_str(), native.c_str()), 0);
    }
    TUninstallTask task{AnsiString(dir_.file("setup"))};
    ASSERT_TRUE(task.LoadFromFile(AnsiString(record())));
    TUninstallExecute engine(true, &task, "Corvane");
    engine.UninstallProcedure();
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
    for (const std::string& folder : {desk, prog()}) {
        winfs::FileStatus st;
        EXPECT_TRUE(winfs::LinkStatusOf(folder.substr(0, folder.size() - 1), st) && st.isLink) << folder;
    }
    EXPECT_EQ(ReadFile(desk + "Corvane.desktop"), "[Desktop Entry]\n");
    EXPECT_EQ(ReadFile(prog("Corvane")), "program");
    EXPECT_EQ(ReadFile(prog("Help/index.htm")), "help");
}

// The program menu's uninstall entry is the user's way back: whenever an
// uninstall is killed, either the entry is still there or the product is
// no longer registered. Nothing is removed through a listed folder that is
// a link now (the user's folder behind it stays whole).
TEST_F(UninstallTest, TheMenuEntryGoesLastAndNothingGoesThroughALink) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    const std::string menu = dir_.file("menu/Tarrow/");
    const std::string entry = menu + "Corvane のアンインストール.desktop";
    auto installed = [&] {
        winfs::MakeFolder(dir_.file("menu"));
        winfs::MakeFolder(menu);
        WriteFile(entry, "[Desktop Entry]\n");
        winfs::MakeFolder(dir_.file("users"));
        WriteFile(dir_.file("users/index.htm"), "the user's own");
        Install("", "{\"file\": \"atUninstFileList.tmp\", \"kind\": \"uninstall\", \"records\": [\"" +
                        prog("Corvane") + "\", \"" + prog("Help/index.htm") + "\", \"" + cp932::toUtf8(entry) +
                        "\", \"" +
                        prog("Help/") + "\", \"" + prog() + "\", \"" + menu + "\"]}",
                {"atUninstFileList.tmp"});
        // The user's Help folder is a link to their own folder now.
        winfs::RemoveFile(prog("Help/index.htm"));
        winfs::RemoveFolder(prog("Help"));
        ::symlink(winfs::NativePath(dir_.file("users")).c_str(), winfs::NativePath(prog("Help")).c_str());
    };
    auto uninstall = [&] {
        TUninstallTask task{AnsiString(dir_.file("setup"))};
        if (!task.LoadFromFile(AnsiString(record()))) return 1;
        TUninstallExecute engine(true, &task, "Corvane");
        engine.UninstallProcedure();
        return 0;
    };
    installed();
    const killpoints::Outcome full = killpoints::Run(uninstall, 0);
    ASSERT_TRUE(full.completed) << full.error;
    EXPECT_FALSE(exists(entry));
    EXPECT_FALSE(exists(menu));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_EQ(ReadFile(dir_.file("users/index.htm")), "the user's own");
    // The link itself is the user's too.
    winfs::FileStatus st;
    EXPECT_TRUE(winfs::LinkStatusOf(prog("Help"), st) && st.isLink);
    ::unlink(winfs::NativePath(prog("Help")).c_str());
    for (int n = 1; n <= full.calls; ++n) {
        SCOPED_TRACE(n);
        installed();
        const killpoints::Outcome o = killpoints::Run(uninstall, n);
        EXPECT_TRUE(exists(entry) || !keyExists(HKEY_LOCAL_MACHINE, kEntry)) << o.killedAt;
        EXPECT_EQ(ReadFile(dir_.file("users/index.htm")), "the user's own") << o.killedAt;
        ::unlink(winfs::NativePath(prog("Help")).c_str());
    }
}

// The notifications on a wizard whose list lacks their page: the internal
// error, and the wizard stays where it is. The failure page with its
// buttons otherwise.
TEST_F(UninstallTest, NotificationsFindTheirPagesOrSaySo) {
    TUninstallTask task{AnsiString(dir_.file("setup"))};
    TWizardStepList only;
    only.AddStep("PID_START", "t", "g", "", "実行(&R)");
    TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", "");
    w->WizardProcedure(&only);
    struct Case {
        void (TUninstallWizard::*notify)();
        const char* text;
    } cases[] = {
        {&TUninstallWizard::UninstallSucceed, "TUninstallWizard::UninstallSucceed 内部エラー　ページが見つかりません"},
        {&TUninstallWizard::UninstallFailed, "TUninstallWizard::UninstallFailed 内部エラー　ページが見つかりません"},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        (w->*c.notify)();
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        EXPECT_EQ(Dialogs().Last().text, c.text);
        EXPECT_EQ(Dialogs().Last().caption, "");
        EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_EQ(Page(w), "PID_START");
        EXPECT_FALSE(w->Finished);
    }
    delete w;

    TUninstallWizardStepList steps;
    w = new TUninstallWizard(Application, &task, "Corvane", "");
    w->WizardProcedure(&steps);
    w->UninstallFailed();
    EXPECT_EQ(Page(w), "PID_FAILURE");
    EXPECT_EQ(w->LabelWizardGuide->Caption, AnsiString("以下のファイルの削除に失敗しました。手動で削除してください。"));
    EXPECT_EQ(w->ButtonCancel->Caption, AnsiString("中止"));
    SaveFormShot(w, "UninstallWizard_Failure");
    delete w;
}

// The real remover after the last product's uninstall: the information
// root and Setup's copy go a few seconds after the wizard closed; the
// program folder with the user's data stays.
TEST_F(UninstallTest, TheRemoverLeavesTheDataFolder) {
    Install("", PathList(), {"atUninstFileList.tmp"});
    WriteFile(dir_.file("setup/Setup.exe"), "setup");
    WriteFile(dir_.file("setup/gzip.dll"), "gzip");
    // Each remover is started, with the arguments the shell would give it,
    // as a child of the test (not detached), so that the test waits for
    // it to end rather than for a time.
    std::vector<pid_t> removers;
    SetShellOpener([&removers](const AnsiString&, const AnsiString& file, const AnsiString& params,
                               const AnsiString&) {
        std::vector<std::string> words = {cp932::toUtf8(file.std())};
        for (const std::string& a : SplitParameters(params.std())) words.push_back(cp932::toUtf8(a));
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
        removers.push_back(pid);
        return true;
    });
    ASSERT_TRUE(TUninstallExe().CreateUninstaExeFile());
    // The remover waits the short delay (what it waits is the remover's test).
    const char* delay = TUninstallExe::DelayOption;
    TUninstallExe::DelayOption = "-d300";

    TUninstallTask task{AnsiString(dir_.file("setup"))};
    ASSERT_TRUE(task.LoadFromFile(AnsiString(record())));
    TUninstallWizardStepList steps;
    TUninstallWizard* w = new TUninstallWizard(Application, &task, "Corvane", AnsiString(record()));
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    RunEngine(w);
    w->ButtonCancel->Click();
    delete w;
    TUninstallExe::DelayOption = delay;

    SetShellOpener(nullptr);
    // Setup's copy, its gzip.dll and the information root.
    EXPECT_EQ(removers.size(), 3u);
    for (pid_t pid : removers) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ended, pid) << "a remover did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_FALSE(exists(info()));
    EXPECT_FALSE(exists(dir_.file("setup/Setup.exe")));
    EXPECT_FALSE(exists(dir_.file("setup/gzip.dll")));
    EXPECT_EQ(ReadFile(prog("Data/Envi.def")), "the user's settings");
    EXPECT_FALSE(exists(prog("Corvane")));
    EXPECT_TRUE(exists(dir_.file("pf/Tarrow")));
}
