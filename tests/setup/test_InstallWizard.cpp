// The install wizard offscreen in a sandbox: the pages walked with their
// checks, the engine run from the install page, the icon page, the last
// page's program start and restart request, a failed and a cancelled
// install that keep the distribution.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AccessToken.h"
#include "BackGroundForm.h"
#include "ExitWin.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InstallTask.h"
#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "InstallWizardForm.h"
#include "InstallWizardStepList.h"
#include "LicenseData.h"
#include "SetupDataSupport.h"
#include "QtDialogHost.h"
#include "ShellApi.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "TWDirectory.h"
#include "TaskOptions.h"
#include "TaskRecordList.h"
#include "TWUninstallFileList.h"
#include "TestSupport.h"
#include "Thread.h"
#include "UiSupport.h"
#include "UninstallTask.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return winfs::Stat(path, st);
}

struct Started {
    std::string file, parameters, folder;
    bool operator==(const Started& o) const {
        return file == o.file && parameters == o.parameters && folder == o.folder;
    }
};
std::ostream& operator<<(std::ostream& os, const Started& s) {
    return os << s.file << " [" << s.parameters << "] in " << s.folder;
}

// Fixture for the wizard tests, run in a sandbox: the registry store, the Windows folder and the
// program-files, program-menu and desktop folders all point into dir_, and the shell opener
// records calls instead of starting anything. Member order matters: dir_ is declared first because
// setup_ and task_ are built from it, and directory_ comes before task_, which keeps a pointer to
// it.
class InstallWizardTest : public ::testing::Test {
protected:
    // Setup's folder gets Setup.exe, Launch.exe, Setup.gz and gzip.dll, the distribution files.
    // Later tests check whether the wizard keeps them or removes them. ExeName points at the
    // Setup.exe there.
    InstallWizardTest() {
        // The store's folder is there already (a fresh home, where the
        // install makes it, is the round trip's).
        env_.Set("CORVANE_REGISTRY_DIR", dir_.file("registry"));
        winfs::MakeFolder(dir_.file("registry"));
        winfs::SetWindowsFolder(dir_.file("win"));
        winfs::MakeFolder(dir_.file("win"));
        winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
        winfs::SetSpecialFolder(CSIDL_PROGRAMS, dir_.file("menu"));
        winfs::SetSpecialFolder(CSIDL_DESKTOP, dir_.file("desk"));
        // The program-files folder is not made here, so an install that needs it creates it and
        // lists it in the record (pf/ in the expected paths).
        for (const char* f : {"menu", "desk", "setup"}) winfs::MakeFolder(dir_.file(f));
        savedExe_ = Application->ExeName;
        Application->ExeName = AnsiString(setup_ + "/Setup.exe");
        Write(setup_ + "/Setup.exe", "the setup program");
        Write(setup_ + "/Launch.exe", "the launcher");
        Write(setup_ + "/Setup.gz", "the packed setup");
        std::string gzip;
        EXPECT_TRUE(winfs::ReadWholeFile(std::string(CORVANE_INSTALL_GZIP_DIR) + "/gzip.dll", gzip));
        Write(setup_ + "/gzip.dll", gzip);
        // The options are globals. They are saved here, restored in the destructor and zeroed in
        // between, so every test starts with OfferStart and ClosePrograms clear unless it sets
        // them itself.
        savedInstall_ = InstallOptions;
        savedUninstall_ = UninstallOptions;
        InstallOptions = TInstallOptions{};
        UninstallOptions = TUninstallOptions{};
        // The path page proposes this folder with a trailing slash added (pf/Corvane/, checked in
        // the walk-through).
        taskrecord::SetText(InstallOptions.DefaultFolder, sizeof InstallOptions.DefaultFolder,
                            (dir_.file("pf") + "/Corvane").c_str());
        // Program and Parameters are what the last page starts. With the install folder inst, the
        // opener should see inst/a.txt, "-x" and the folder inst/.
        taskrecord::SetText(InstallOptions.Program, sizeof InstallOptions.Program, "<INSTALL_DIR>a.txt");
        taskrecord::SetText(InstallOptions.Parameters, sizeof InstallOptions.Parameters, "-x");
        // Returns true so the wizard treats the start as done. Every call must use the verb
        // "open".
        SetShellOpener([this](const AnsiString& op, const AnsiString& file, const AnsiString& params,
                              const AnsiString& folder) {
            EXPECT_EQ(op, "open");
            started_.push_back({file.std(), params.std(), folder.std()});
            return true;
        });
        Dialogs().Clear();
        licence_.Text = "第1条 使用許諾";
    }
    // The restart test points both hooks at lambdas that capture its locals by reference. Clearing
    // the hooks here keeps a later call from reaching those locals after the test has ended.
    ~InstallWizardTest() override {
        SetShellOpener(nullptr);
        TExitWin::Hook = nullptr;
        TAccessToken::Hook = nullptr;
        Application->ExeName = savedExe_;
        InstallOptions = savedInstall_;
        UninstallOptions = savedUninstall_;
        winfs::ResetFolders();
    }
    // ASSERT_TRUE inside a void helper leaves only the helper on failure, not the test. The
    // message names the path that could not be written.
    void Write(const std::string& path, const std::string& data) {
        ASSERT_TRUE(winfs::WriteWholeFile(path, data)) << path;
    }
    // A product "Corvane": one file into the install folder and the
    // shortcuts given (JSON records).
    void WriteLists(const std::string& shortcuts) {
        const std::string json = R"({"lists": [
          {"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [
            {"id": 1, "value": "Maker"}, {"id": 7, "value": "Corvane"}, {"id": 8, "value": "1.0"}]},
          {"file": "atCreateFolderTasks.tmp", "kind": "folders", "records": [{"id": 100, "folder": "<INSTALL_DIR>"}]},
          {"file": "atCopyFileTasks.tmp", "kind": "copy", "records": [
            {"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2}]},
          {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [)" +
                                 shortcuts + "]}]}";
        std::string errors;
        ASSERT_EQ(RunSetupData(json, setup_, &errors), 0) << errors;
        task_.SoftInfoValueList = &soft_;
        task_.LoadLists();
    }
    // The caller owns the wizard and deletes it. EnginePause is a no-op, so any wait the engine
    // asks for returns at once.
    TInstallWizard* NewWizard() {
        TInstallWizard* w = new TInstallWizard(Application, &task_, &uninstall_, &directory_, &soft_, &licence_);
        w->EnginePause = [](int) {};
        return w;
    }
    // Builds a list of only the given pages, in the given order, taking title, guide and captions
    // from the default list. An id that the default list lacks, such as PID_FAILURE, gets the
    // title "失敗" and empty captions.
    void Steps(TWizardStepList& list, std::initializer_list<const char*> ids) {
        TInstallWizardStepList defaults;
        for (const char* id : ids) {
            WizardStep* d = defaults.FindStep(id);
            if (d)
                list.AddStep(id, d->Title, d->Guide, d->BackCaption, d->NextCaption);
            else
                list.AddStep(id, "失敗", "", "", "");
        }
    }
    // The install page only arms a timer. Firing it starts the engine, and the loop then runs
    // queued synchronized calls and UI events until Running drops. If the engine still runs after
    // 60 s, the ASSERT fails the test.
    void RunEngine(TInstallWizard* w) {
        ASSERT_TRUE(w->TimerInstallExecute->Enabled);
        w->TimerInstallExecute->Fire();
        // The wait ends when the install does; a minute for a busy machine.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (w->Running && std::chrono::steady_clock::now() < until) {
            CheckSynchronize(50);
            ProcessEvents();
        }
        ASSERT_FALSE(w->Running);
    }
    // An empty string stands for no current page.
    static std::string Page(TInstallWizard* w) { return w->CurrentStep ? w->CurrentStep->Id : ""; }
    // The paths of the uninstall record in the information folder.
    std::vector<std::string> RecordedPaths() {
        TempDir out;
        TUninstallTask read(AnsiString(out.path()));
        EXPECT_TRUE(read.LoadFromFile(
            AnsiString(dir_.file("pf") + "/Tarrow/Installation Information/Corvane/Setup.utk")));
        std::vector<std::string> paths;
        for (TUninstallFile* r = read.UninstallFileList->Head; r != read.UninstallFileList->Tail; r = r->Next)
            paths.push_back(r->Path);
        return paths;
    }
    // The uninstall entry sits in the program-menu folder itself when the product's shortcuts give
    // it no menu subfolder.
    std::string UninstallEntry() const { return dir_.file("menu") + "/Corvane のアンインストール.desktop"; }

    TempDir dir_;
    std::string setup_ = dir_.file("setup");
    TTWDirectory directory_;
    TSoftInfoValueList soft_;
    TLicenseData licence_;
    TInstallTask task_{AnsiString(setup_), &directory_};
    TUninstallTask uninstall_{AnsiString(setup_)};
    std::vector<Started> started_;
    AnsiString savedExe_;
    TInstallOptions savedInstall_;
    TUninstallOptions savedUninstall_;
    ScopedEnv env_;
};

// The default list has nine steps. They are walked through Next from the first step, so both order
// and captions are checked.
TEST(InstallWizardStepListTest, DefaultStepsInOrder) {
    TInstallWizardStepList list;
    struct Row {
        const char *id, *title, *back, *next;
    } want[] = {
        {"PID_WELCOME", "ようこそ", "", "次へ(&N) >"},
        {"PID_LICENSE", "ライセンス規約", "< 戻る(&B)", "次へ(&N) >"},
        {"PID_USER", "インストールユーザーの選択", "< 戻る(&B)", "次へ(&N) >"},
        {"PID_PATH", "インストールフォルダの設定", "< 戻る(&B)", "次へ(&N) >"},
        {"PID_START", "インストールの開始", "< 戻る(&B)", "インストール(&I)"},
        {"PID_INSTALL", "インストール", "", ""},
        {"PID_ICON", "アイコンの作成", "", "次へ(&N) >"},
        {"PID_REBOOT", "再起動", "", ""},
        {"PID_COMPLETE", "インストールの完了", "", ""},
    };
    ASSERT_EQ(list.GetCount(), 9);
    WizardStep* s = list.GetFirst();
    for (const Row& r : want) {
        EXPECT_STREQ(s->Id, r.id);
        EXPECT_STREQ(s->Title, r.title) << r.id;
        EXPECT_STREQ(s->BackCaption, r.back) << r.id;
        EXPECT_STREQ(s->NextCaption, r.next) << r.id;
        s = s->Next;
    }
    EXPECT_STREQ(list.FindStep("PID_REBOOT")->Guide,
                 "インストールが完了しました。インストールを有効にするには再起動する必要があります。");
}

// Walks welcome → licence → path → start → install → icons → complete on one wizard, checking each
// page's guard.
TEST_F(InstallWizardTest, WalksThePagesInstallsAndStartsTheProgram) {
    Write(setup_ + "/a.src", "a");
    WriteLists(R"({"folder": "<DESKTOP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"})");
    InstallOptions.OfferStart = 1;
    TWizardStepList steps;
    Steps(steps, {"PID_WELCOME", "PID_LICENSE", "PID_PATH", "PID_START", "PID_INSTALL", "PID_ICON", "PID_COMPLETE"});
    TInstallWizard* w = NewWizard();
    EXPECT_EQ(w->Caption, AnsiString("Corvane のインストール"));
    EXPECT_EQ(w->Width, 500);
    EXPECT_EQ(w->Height, 400);
    w->WizardProcedure(&steps);
    EXPECT_EQ(Page(w), "PID_WELCOME");
    EXPECT_NE(w->MemoWelcome->Lines->Text.Pos("現在ご使用のコンピュータへCorvaneをインストールしようとしています。"), 0);
    SaveFormShot(w, "InstallWizard_Welcome");

    // The licence: Next stays until "agree".
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_LICENSE");
    EXPECT_EQ(w->reLicense->Lines->Text.Pos("第1条 使用許諾"), 1);
    EXPECT_FALSE(w->ButtonNext->Enabled);
    // GoNext is tried directly while Next is disabled. The page must not move.
    w->GoNext();
    EXPECT_EQ(Page(w), "PID_LICENSE");
    SaveFormShot(w, "InstallWizard_License");
    // Ticking "agree" is enough to enable Next.
    w->rbAgree->Checked = true;
    EXPECT_TRUE(w->ButtonNext->Enabled);
    w->ButtonNext->Click();

    // The folder: the default offered; an empty one and one that cannot be
    // made keep the page; a new one passes and is not left behind.
    EXPECT_EQ(Page(w), "PID_PATH");
    EXPECT_EQ(w->edPath->Text.std(), dir_.file("pf") + "/Corvane/");
    SaveFormShot(w, "InstallWizard_Path");
    // A file standing where a parent folder would go makes the "cannot be made" case.
    Write(dir_.file("blocker"), "a file");
    // If dir_.file joins with one slash, the 'b' path is 251 characters, and with /a.txt it
    // becomes 257, over the record's 255. The 'c' path is 300 characters. The leading-slash path
    // is 260 characters, and the relative and ~ forms are refused as not absolute.
    const struct {
        std::string path;
        const char* message;
    } refused[] = {{"", "パスが設定されていません"},
                   {"/" + std::string(259, 'a'), "パスが長すぎるため、作成できません"},
                   {"Corvane/inst", "インストール先のパスは / で始まる絶対パスで指定してください。"},
                   {"~/inst", "インストール先のパスは / で始まる絶対パスで指定してください。"},
                   {dir_.file("blocker") + "/sub", "このディレクトリを作成できません。"},
                   // Taken whole and refused: a.txt in it would not fit the
                   // uninstall record (255 bytes a path), nor would 300.
                   {dir_.file(std::string(250 - dir_.path().size(), 'b')), "パスが長すぎるため、作成できません"},
                   {dir_.file(std::string(299 - dir_.path().size(), 'c')), "パスが長すぎるため、作成できません"}};
    // Each refused path must keep the page and leave its message as the last dialog.
    for (const auto& r : refused) {
        w->edPath->Text = AnsiString(r.path);
        EXPECT_EQ(w->edPath->Text.std(), r.path);
        w->ButtonNext->Click();
        EXPECT_EQ(Page(w), "PID_PATH") << r.path;
        ASSERT_FALSE(Dialogs().Shown().empty());
        EXPECT_EQ(Dialogs().Last().text.std(), r.message);
    }
    // Both levels are missing. Passing the page must not leave them behind, yet <INSTALL_DIR> now
    // expands to the new folder with a trailing slash.
    const std::string inst = dir_.file("new/inst");
    w->edPath->Text = AnsiString(inst);
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_START");
    EXPECT_FALSE(Exists(inst));
    EXPECT_FALSE(Exists(dir_.file("new")));
    EXPECT_EQ(directory_.ExpandFolder("<INSTALL_DIR>").std(), inst + "/");
    SaveFormShot(w, "InstallWizard_Start");

    // The install; the distribution stays until it has succeeded.
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_INSTALL");
    // Launch.exe is still there when the install page opens; it goes only after a successful
    // install (checked below).
    EXPECT_TRUE(Exists(setup_ + "/Launch.exe"));
    SaveFormShot(w, "InstallWizard_Install");
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_ICON");
    EXPECT_EQ(w->ProgressBar->Position, w->ProgressBar->Max);
    EXPECT_TRUE(Exists(inst + "/a.txt"));
    EXPECT_FALSE(Exists(setup_ + "/Launch.exe"));
    EXPECT_FALSE(Exists(setup_ + "/Setup.gz"));
    // The desktop box shows, ticked, because the product has a desktop shortcut. The start-up box
    // stays hidden because it has none.
    EXPECT_TRUE(w->cbDesktop->Visible);
    EXPECT_TRUE(w->cbDesktop->Checked);
    EXPECT_FALSE(w->cbStartup->Visible);
    SaveFormShot(w, "InstallWizard_Icon");

    // Next on the icon page writes the ticked shortcut. The record puts it after the uninstall
    // entry and before the folders, and new/inst/ is listed ahead of its parent new/.
    w->ButtonNext->Click();
    EXPECT_TRUE(Exists(dir_.file("desk") + "/Corvane.desktop"));
    // The shortcut written goes into the record, before the folders.
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{inst + "/a.txt", UninstallEntry(),
                                                         dir_.file("desk") + "/Corvane.desktop", dir_.file("pf") + "/",
                                                         inst + "/", dir_.file("new") + "/"}));
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    EXPECT_TRUE(w->Finished);
    EXPECT_TRUE(w->cbExecute->Visible);
    EXPECT_TRUE(w->cbExecute->Checked);
    SaveFormShot(w, "InstallWizard_Complete");

    // Once Finished, closing asks nothing. Because cbExecute is ticked, closing starts the program
    // through the recorded opener.
    const size_t boxes = Dialogs().Count();
    w->Close();
    EXPECT_EQ(Dialogs().Count(), boxes);  // no question once finished
    ASSERT_FALSE(started_.empty());
    EXPECT_EQ(started_.back(), (Started{inst + "/a.txt", "-x", inst + "/"}));
    delete w;
}

// A declined desktop icon is never written nor listed: a file of the
// user's at its place is no shortcut of the product's and stays after an
// uninstall. The start-up one taken is listed.
TEST_F(InstallWizardTest, ADeclinedShortcutIsNotListed) {
    Write(setup_ + "/a.src", "a");
    winfs::SetSpecialFolder(CSIDL_STARTUP, dir_.file("autostart"));
    winfs::MakeFolder(dir_.file("autostart"));
    WriteLists(R"({"folder": "<DESKTOP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"},
                  {"folder": "<STARTUP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"})");
    Write(dir_.file("desk") + "/Corvane.desktop", "the user's own launcher");
    TWizardStepList steps;
    Steps(steps, {"PID_PATH", "PID_START", "PID_INSTALL", "PID_ICON", "PID_COMPLETE"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    const std::string inst = dir_.file("pf") + "/Corvane";
    // The first Next takes the proposed folder (pf/Corvane) and the second starts the install from
    // the start page.
    w->ButtonNext->Click();
    w->ButtonNext->Click();
    RunEngine(w);
    ASSERT_EQ(Page(w), "PID_ICON");
    EXPECT_TRUE(w->cbDesktop->Visible);
    EXPECT_TRUE(w->cbStartup->Visible);
    // Unticking the desktop box means the user's file at that place is neither overwritten nor
    // listed.
    w->cbDesktop->Checked = false;
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    EXPECT_EQ(ReadFile(dir_.file("desk") + "/Corvane.desktop"), "the user's own launcher");
    EXPECT_TRUE(Exists(dir_.file("autostart") + "/Corvane.desktop"));
    // Deepest first: pf/Corvane/ is below pf/, so it comes before pf/. No desktop path appears.
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{inst + "/a.txt", UninstallEntry(),
                                                         dir_.file("autostart") + "/Corvane.desktop", inst + "/",
                                                         dir_.file("pf") + "/"}));
    EXPECT_TRUE(Dialogs().Shown().empty());
    delete w;
}

// With a.src missing, the first copy fails. PID_FAILURE is added to the list, which lacks a path
// page, so the install folder is set directly.
TEST_F(InstallWizardTest, AFailedInstallShowsTheFailurePageAndKeepsTheDistribution) {
    // a.src is missing: the copy fails.
    WriteLists("");
    directory_.SetInstallDir(AnsiString(dir_.file("inst")));
    TWizardStepList steps;
    Steps(steps, {"PID_START", "PID_INSTALL", "PID_COMPLETE", "PID_FAILURE"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_FAILURE");
    EXPECT_TRUE(w->Finished);
    EXPECT_EQ(w->LabelTask->Caption.std(), "ファイルのコピーに失敗しました。");
    // The page names the step that failed and its path.
    EXPECT_EQ(w->LabelFailureReason->Caption.std(),
              "失敗した処理: ファイルのコピーに失敗しました。\r\n対象: " + dir_.file("inst") + "/a.txt");
    SaveFormShot(w, "InstallWizard_Failure");
    w->Close();
    delete w;
    // A failed install starts nothing and keeps all four distribution files.
    EXPECT_TRUE(started_.empty());  // nothing removed, nothing started
    for (const char* f : {"Launch.exe", "Setup.gz", "Setup.exe", "gzip.dll"}) EXPECT_TRUE(Exists(setup_ + "/" + f)) << f;
}

// A program-menu folder that cannot be made (a file stands where one of
// its parents would go) fails the install on the failure page, naming the
// shortcut; one whose parents are all missing is made with them.
TEST_F(InstallWizardTest, TheProgramMenuIsMadeWithItsParentsOrTheFailureNamesIt) {
    // The blocked case has a file at blocked, so blocked/share/applications cannot be made. The
    // fresh case has every level missing.
    Write(setup_ + "/a.src", "a");
    Write(dir_.file("blocked"), "a file");
    for (const std::string& menu : {dir_.file("blocked/share/applications"), dir_.file("fresh/share/applications")}) {
        SCOPED_TRACE(menu);
        winfs::SetSpecialFolder(CSIDL_PROGRAMS, menu);
        // The folder and copy lists add on loading.
        task_.CreateFolderTaskList->Clear();
        task_.CopyFileTaskList->Clear();
        WriteLists(R"({"folder": "<PROGRAMS_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"})");
        directory_.SetInstallDir(AnsiString(dir_.file("inst")));
        TWizardStepList steps;
        Steps(steps, {"PID_START", "PID_INSTALL", "PID_COMPLETE", "PID_FAILURE"});
        TInstallWizard* w = NewWizard();
        w->WizardProcedure(&steps);
        w->ButtonNext->Click();
        RunEngine(w);
        if (menu == dir_.file("blocked/share/applications")) {
            EXPECT_EQ(Page(w), "PID_FAILURE");
            EXPECT_EQ(w->LabelFailureReason->Caption.std(),
                      "失敗した処理: プログラムフォルダへのアイコンの登録に失敗しました。\r\n対象: " + menu +
                          "/Corvane.desktop");
            SaveFormShot(w, "InstallWizard_FailureMenu");
        } else {
            // Only membership of the three created menu levels is checked, not their places in the
            // record.
            EXPECT_EQ(Page(w), "PID_COMPLETE");
            EXPECT_TRUE(Exists(menu + "/Corvane.desktop"));
            // The folders made for it are recorded, deepest first.
            const std::vector<std::string> listed = RecordedPaths();
            for (const std::string& f : {dir_.file("fresh/share/applications/"), dir_.file("fresh/share/"),
                                         dir_.file("fresh/")})
                EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end()) << f;
        }
        w->Close();
        delete w;
        // Clears the dialogs so the next menu starts with none recorded.
        Dialogs().Clear();
    }
}

// Without a failure page, the wizard stays on the install page, marks itself finished and reports
// the step and path in a message box.
TEST_F(InstallWizardTest, AFailureWithoutItsPageIsToldAndTheWizardOnlyCloses) {
    WriteLists("");
    directory_.SetInstallDir(AnsiString(dir_.file("inst")));
    TWizardStepList steps;
    Steps(steps, {"PID_START", "PID_INSTALL", "PID_COMPLETE"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_INSTALL");
    EXPECT_TRUE(w->Finished);
    ASSERT_FALSE(Dialogs().Shown().empty());
    EXPECT_EQ(Dialogs().Last().text.std(),
              "インストールを中断しました。\r\nファイルのコピーに失敗しました。\r\n" + dir_.file("inst") + "/a.txt");
    w->Close();
    delete w;
    // The distribution survives here too.
    EXPECT_TRUE(Exists(setup_ + "/Launch.exe"));
}

// Uses the full default page list. IDNO keeps the wizard visible and IDYES closes it; either way,
// nothing is started or removed.
TEST_F(InstallWizardTest, CancellingAsksAndKeepsTheDistribution) {
    WriteLists("");
    TInstallWizardStepList steps;
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    Dialogs().Answer(IDNO);
    w->Close();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "インストールウィザードを中断しようとしています。宜しいですか？");
    EXPECT_EQ(Dialogs().Last().caption.std(), "確認");
    EXPECT_TRUE(w->Visible);
    Dialogs().Answer(IDYES);
    w->Close();
    EXPECT_FALSE(w->Visible);
    delete w;
    EXPECT_TRUE(started_.empty());
    for (const char* f : {"Launch.exe", "Setup.gz", "Setup.exe", "gzip.dll"}) EXPECT_TRUE(Exists(setup_ + "/" + f)) << f;
}

// Next on the user page keeps the page, so the test jumps past it with GoToStep. The only shortcut
// goes to the program menu, and the icon page is passed over.
TEST_F(InstallWizardTest, TheUserPageCannotBePassedAndTheIconPageIsSkippedWithoutShortcuts) {
    Write(setup_ + "/a.src", "a");
    WriteLists(R"({"folder": "<PROGRAMS_DIR>Corvane", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"})");
    directory_.SetInstallDir(AnsiString(dir_.file("inst")));
    TWizardStepList steps;
    Steps(steps, {"PID_USER", "PID_START", "PID_INSTALL", "PID_ICON", "PID_COMPLETE"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    EXPECT_EQ(Page(w), "PID_USER");
    w->GoToStep(steps.FindStep("PID_START"));
    w->ButtonNext->Click();
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_COMPLETE");
    // Offer-start clear: no check box, nothing started.
    EXPECT_FALSE(w->cbExecute->Visible);
    w->Close();
    delete w;
    for (const Started& s : started_) EXPECT_NE(s.file, dir_.file("inst") + "/a.txt");
}

// Closing the restart page with its box ticked makes one restart call, with flags 2, and one
// privilege call, both through the hooks.
TEST_F(InstallWizardTest, TheRestartPageHandsTheRestartRequestOver) {
    Write(setup_ + "/a.src", "a");
    WriteLists("");
    directory_.SetInstallDir(AnsiString(dir_.file("inst")));
    std::vector<UINT> restarts;
    int privileges = 0;
    TExitWin::Hook = [&](UINT flags) { restarts.push_back(flags); };
    TAccessToken::Hook = [&] { ++privileges; };
    TWizardStepList steps;
    Steps(steps, {"PID_START", "PID_INSTALL", "PID_REBOOT"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    w->ButtonNext->Click();
    RunEngine(w);
    EXPECT_EQ(Page(w), "PID_REBOOT");
    EXPECT_TRUE(w->cbReboot->Checked);
    SaveFormShot(w, "InstallWizard_Reboot");
    w->Close();
    delete w;
    EXPECT_EQ(restarts, std::vector<UINT>{2});
    EXPECT_EQ(privileges, 1);
}

// The folder button's dialog opens in the folder the page proposes, or,
// while that does not exist yet (the install makes it), in the nearest
// folder above it that does; the chosen folder goes into the field.
TEST_F(InstallWizardTest, TheFolderButtonOpensInTheProposedFolderOrItsNearestParent) {
    // Cancelled pickers must leave the field as typed. Each case records where the picker opened.
    WriteLists("");
    TWizardStepList steps;
    Steps(steps, {"PID_PATH", "PID_START"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    EXPECT_EQ(w->edPath->Text.std(), dir_.file("pf") + "/Corvane/");
    winfs::MakeFolder(dir_.file("chosen"));
    struct Case {
        // pf is not made, so for pf/Corvane/ the nearest existing folder is dir_ itself.
        // desk/a/b/c falls back to desk/. An existing menu opens as itself, and a slash is added
        // when the path lacks one.
        std::string typed, start;
    } cases[] = {
        {dir_.file("pf") + "/Corvane/", dir_.path() + "/"},
        {dir_.file("desk") + "/a/b/c", dir_.file("desk") + "/"},
        {dir_.file("menu") + "/", dir_.file("menu") + "/"},
        {dir_.file("menu"), dir_.file("menu") + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Dialogs().Clear();
        w->edPath->Text = AnsiString(c.typed);
        Dialogs().CancelFolder();
        w->ButtonRef->Click();  // cancelled: the text stays
        EXPECT_EQ(w->edPath->Text.std(), c.typed);
        ASSERT_EQ(Dialogs().FolderPickers().size(), 1u);
        EXPECT_EQ(Dialogs().FolderPickers()[0].title.std(), "インストールフォルダの選択");
        EXPECT_EQ(Dialogs().FolderPickers()[0].startFolder.std(), c.start);
    }
    // A picker that is answered writes the chosen folder into the field.
    Dialogs().AnswerFolder(AnsiString(dir_.file("chosen") + "/"));
    w->ButtonRef->Click();
    EXPECT_EQ(w->edPath->Text.std(), dir_.file("chosen") + "/");
    // The wizard is not finished, so closing asks. IDYES lets it close.
    Dialogs().Answer(IDYES);
    w->Close();
    delete w;
}

// The same with the real dialog, opened by a click through the window
// system: it shows the nearest existing folder above the proposed one,
// not the folder Setup was started in.
TEST_F(InstallWizardTest, TheRealFolderDialogOpensAboveTheProposedFolder) {
    // pf is made here, so it is the nearest existing folder above pf/Corvane/.
    WriteLists("");
    TWizardStepList steps;
    Steps(steps, {"PID_PATH", "PID_START"});
    TInstallWizard* w = NewWizard();
    w->WizardProcedure(&steps);
    winfs::MakeFolder(dir_.file("pf"));
    ASSERT_EQ(w->edPath->Text.std(), dir_.file("pf") + "/Corvane/");
    QtDialogHost host;
    SetDialogHost(&host);
    // Restores the scripted host even if an ASSERT below leaves the test early. The explicit call
    // further down restores it sooner, before Close asks its question.
    struct Back {
        ~Back() { SetDialogHost(&Dialogs()); }
    } back;
    QString shown;
    UserScript user(15000);
    // Clicks the folder button once the wizard is visible, then reads the modal QFileDialog's
    // folder and closes it with Escape. The whole script has 15 s.
    user.Then("参照", [&] { return static_cast<bool>(w->Visible); }, [&] { UserClick(w->ButtonRef); })
        .Then("the folder dialog, closed with Escape",
              [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  shown = dialog->directory().absolutePath();
                  UserKeyTo(dialog->windowHandle(), Qt::Key_Escape);
              });
    user.Start();
    ASSERT_TRUE(WaitFor([&] { return user.Done() && !QApplication::activeModalWidget(); }, 20000)) << user.Failed();
    // Compares against the native form of pf. Escape cancels, so the field keeps its text.
    EXPECT_EQ(shown.toStdString(), winfs::NativePath(dir_.file("pf")));
    EXPECT_EQ(w->edPath->Text.std(), dir_.file("pf") + "/Corvane/");
    SetDialogHost(&Dialogs());
    Dialogs().Answer(IDYES);
    w->Close();
    delete w;
}

// Paints a 640×480 frame and checks pixels on the grabbed image.
TEST(BackGroundTest, GradientFromWhiteToBlueWithTheProductName) {
    TBackGround* b = new TBackGround(Application, "Corvane");
    b->SetBounds(0, 0, 640, 480);
    b->Paint(640, 480);
    SaveFormShot(b, "BackGround");
    const QImage picture = b->Widget()->grab().toImage();
    delete b;
    ASSERT_EQ(picture.size(), QSize(640, 480));
    // White at the top, blue at the bottom, ever bluer on the way down the
    // left edge (no letters there).
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 255, 255));
    const QColor bottom = picture.pixelColor(0, 479);
    EXPECT_LE(bottom.red(), 5);
    EXPECT_LE(bottom.green(), 5);
    EXPECT_EQ(bottom.blue(), 255);
    // Down the left edge, every 8th row keeps blue at 255 and red equal to green, while red
    // strictly falls, starting below 256.
    int red = 256;
    for (int y = 0; y < 480; y += 8) {
        const QColor c = picture.pixelColor(0, y);
        EXPECT_EQ(c.blue(), 255) << y;
        EXPECT_EQ(c.red(), c.green()) << y;
        EXPECT_LT(c.red(), red) << y;
        red = c.red();
    }
    // The product name: white letters on the gradient, a fifth of the way
    // down, in the middle; none on the same rows near the edges.
    auto white = [&](int x0, int x1) {
        int n = 0;
        for (int y = 480 / 5; y < 480 / 5 + 80; ++y)
            for (int x = x0; x < x1; ++x) n += picture.pixelColor(x, y) == QColor(255, 255, 255);
        return n;
    };
    // More than 200 white pixels sit in the middle, and none within 40 px of either edge.
    EXPECT_GT(white(160, 480), 200);
    EXPECT_EQ(white(0, 40), 0);
    EXPECT_EQ(white(600, 640), 0);
}

// Show sizes the form to the screen, and OnClose turns the default caHide into caFree.
TEST(BackGroundTest, ShownItFillsTheScreenAndClosedItGoes) {
    TBackGround* b = new TBackGround(Application, "Corvane");
    b->Show();
    EXPECT_EQ(b->Width, Screen->Width);
    EXPECT_EQ(b->Height, Screen->Height);
    TCloseAction action = caHide;
    b->OnClose(b, action);
    EXPECT_EQ(action, caFree);
    delete b;
}

}  // namespace
