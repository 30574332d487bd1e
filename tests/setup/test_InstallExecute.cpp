// The install engine on real files in a sandbox: the special folders, the
// Windows folder and the registry store in a temporary folder, Setup's
// folder holding the unpacked product files, the lists and gzip.dll.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InstallExecute.h"
#include "InstallTask.h"
#include "Registry.h"
#include "SetupDataSupport.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "StringListEx.h"
#include "TWDirectory.h"
#include "TWUninstallFileList.h"
#include "TaskOptions.h"
#include "TaskRecordList.h"
#include "TestSupport.h"
#include "UninstallRegistry.h"
#include "UninstallTask.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return winfs::Stat(path, st);
}

std::string Read(const std::string& path) {
    std::string data;
    winfs::ReadWholeFile(path, data);
    return data;
}

struct Recorder : TInstallProgress {
    void SetTask(const AnsiString& task, const AnsiString& status) override {
        tasks.push_back(task.std());
        statuses.push_back(status.std());
    }
    void SetStepCount(int n) override { count = n; }
    void StepIt() override { ++steps; }
    std::vector<std::string> tasks, statuses;
    int count = -1;
    int steps = 0;
};

class InstallExecuteTest : public ::testing::Test {
protected:
    InstallExecuteTest() {
        // The store's folder is there already (a fresh home, where the
        // install makes it, is the round trip's).
        env_.Set("CORVANE_REGISTRY_DIR", dir_.file("registry"));
        winfs::MakeFolder(dir_.file("registry"));
        winfs::SetWindowsFolder(dir_.file("win"));
        winfs::MakeFolder(dir_.file("win"));
        winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
        winfs::SetSpecialFolder(CSIDL_PROGRAMS, dir_.file("menu"));
        winfs::MakeFolder(dir_.file("menu"));
        winfs::MakeFolder(setup_);
        savedExe_ = Application->ExeName;
        Application->ExeName = AnsiString(setup_ + "/Setup.exe");
        WriteFile(setup_ + "/Setup.exe", "the setup program");
        std::string gzip;
        EXPECT_TRUE(winfs::ReadWholeFile(std::string(CORVANE_INSTALL_GZIP_DIR) + "/gzip.dll", gzip));
        WriteFile(setup_ + "/gzip.dll", gzip);
        directory_.SetInstallDir(AnsiString(install_));
        savedInstall_ = InstallOptions;
        savedUninstall_ = UninstallOptions;
        InstallOptions = TInstallOptions{};
        UninstallOptions = TUninstallOptions{};
        taskrecord::SetText(InstallOptions.Program, sizeof InstallOptions.Program, "<INSTALL_DIR>a.txt");
        Dialogs().Clear();
    }
    ~InstallExecuteTest() override {
        Application->ExeName = savedExe_;
        InstallOptions = savedInstall_;
        UninstallOptions = savedUninstall_;
        winfs::ResetFolders();
    }
    void WriteFile(const std::string& path, const std::string& data) {
        ASSERT_TRUE(winfs::WriteWholeFile(path, data)) << path;
    }
    // The lists of a product "Corvane" of "Maker": the install folder with
    // a subfolder, three files, a program-menu shortcut; extra lists
    // (JSON list entries) added.
    void WriteLists(const std::string& copies, const std::string& extra = "", TInstallTask* task = nullptr) {
        if (!task) task = &task_;
        const std::string json = R"({"lists": [
          {"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [
            {"id": 1, "value": "Maker"}, {"id": 7, "value": "Corvane"}, {"id": 8, "value": "1.2"}]},
          {"file": "atCreateFolderTasks.tmp", "kind": "folders", "records": [
            {"id": 100, "folder": "<INSTALL_DIR>"}, {"id": 5, "folder": "<INSTALL_DIR>Sub"},
            {"id": 2, "folder": "<PROGRAMS_DIR>"}]},
          {"file": "atCopyFileTasks.tmp", "kind": "copy", "records": [)" +
                                 copies + R"(]},
          {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [
            {"folder": "<PROGRAMS_DIR>Corvane", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"}]})" +
                                 extra + "]}";
        std::string errors;
        ASSERT_EQ(RunSetupData(json, setup_, &errors), 0) << errors;
        task->SoftInfoValueList = &soft_;
        task->LoadLists();
    }
    std::unique_ptr<TInstallExecute> Engine(TInstallTask* task = nullptr, TUninstallTask* uninstall = nullptr) {
        auto engine = std::make_unique<TInstallExecute>(task ? task : &task_, uninstall ? uninstall : &uninstall_,
                                                        &directory_, &soft_, &progress_);
        engine->Pause = [](int) {};
        engine->SetEvents([this] { ++done_; }, [this] { ++failed_; });
        return engine;
    }
    // An install with the extra list fails at the step of the task text.
    void ExpectStopsAt(const std::string& extra, const char* task) {
        WriteFile(setup_ + "/a.src", "a");
        WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})", extra);
        auto engine = Engine();
        EXPECT_FALSE(engine->InstallProcedure());
        EXPECT_EQ(done_, 0);
        EXPECT_EQ(failed_, 1);
        EXPECT_EQ(engine->FailedTask.std(), task);
        // The shortcuts come after the registry: never made, never listed.
        // The uninstall's menu entry is there for what was written.
        EXPECT_FALSE(Exists(dir_.file("menu") + "/Corvane/Corvane.desktop"));
        EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{install_ + "/a.txt", MenuEntry(), Pf(), Menu(),
                                                             install_ + "/Sub/", install_ + "/"}));
    }
    // The uninstall's program-menu entry, its folder (the program's menu
    // folder) and the program-files folder the install made.
    std::string MenuEntry() const { return dir_.file("menu") + "/Corvane/Corvane のアンインストール.desktop"; }
    std::string Menu() const { return dir_.file("menu") + "/Corvane/"; }
    std::string Pf() const { return dir_.file("pf") + "/"; }
    std::string Info() const { return dir_.file("pf") + "/Tarrow/Installation Information/Corvane/"; }
    // The paths of the uninstall record written into the information folder.
    std::vector<std::string> RecordedPaths() {
        TempDir out;
        TUninstallTask read(AnsiString(out.path()));
        EXPECT_TRUE(read.LoadFromFile(AnsiString(Info() + "Setup.utk")));
        std::vector<std::string> paths;
        for (TUninstallFile* r = read.UninstallFileList->Head; r != read.UninstallFileList->Tail; r = r->Next)
            paths.push_back(r->Path);
        return paths;
    }

    TempDir dir_;
    std::string setup_ = dir_.file("setup");
    std::string install_ = dir_.file("inst");
    TTWDirectory directory_;
    TSoftInfoValueList soft_;
    TInstallTask task_{AnsiString(setup_), &directory_};
    TUninstallTask uninstall_{AnsiString(setup_)};
    Recorder progress_;
    int done_ = 0, failed_ = 0;
    AnsiString savedExe_;
    TInstallOptions savedInstall_;
    TUninstallOptions savedUninstall_;
    ScopedEnv env_;
};

const char* const kCopies = R"(
    {"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2},
    {"folder_id": 5, "source": "b.src", "destination": "b.txt", "overwrite": 0},
    {"folder_id": 5, "source": "c.src", "destination": "c.txt", "overwrite": 1},
    {"folder_id": 77, "source": "d.src", "destination": "d.txt", "overwrite": 2})";

TEST(StringListExTest, SortDescendingPutsAFolderAfterEveryPathBelowIt) {
    TStringListEx list;
    for (const char* s : {"/app/", "/app/sub/", "/b/", "/app/sub/x/", "/app/Sub/", "/ap/"}) list.Add(s);
    list.SortDescending();
    EXPECT_EQ(list.Text.std(), "/b/\r\n/app/sub/x/\r\n/app/sub/\r\n/app/Sub/\r\n/app/\r\n/ap/\r\n");
}

TEST_F(InstallExecuteTest, InstallsTheProductAndRecordsOnlyWhatItWrote) {
    for (const char* f : {"a.src", "b.src", "c.src", "d.src"}) WriteFile(setup_ + "/" + f, std::string("new ") + f);
    // The user's own files and folder are there before the install.
    winfs::MakeFolder(install_);
    winfs::MakeFolder(install_ + "/Sub");
    WriteFile(install_ + "/Sub/b.txt", "the user's b");
    WriteFile(install_ + "/mine.txt", "the user's file");
    WriteLists(kCopies);
    auto engine = Engine();
    // 1 + three folders + four files + the program-menu shortcut.
    EXPECT_EQ(engine->CountSteps(), 9);
    engine->PrepareInstall();
    EXPECT_TRUE(engine->InstallProcedure());

    EXPECT_EQ(done_, 1);
    EXPECT_EQ(failed_, 0);
    EXPECT_EQ(progress_.count, 9);
    // The file of no folder is counted but never reached.
    EXPECT_EQ(progress_.steps, 8);
    EXPECT_EQ(progress_.tasks.back(), "すべてのタスクが完了しました。");
    EXPECT_EQ(Read(install_ + "/a.txt"), "new a.src");
    EXPECT_EQ(Read(install_ + "/Sub/b.txt"), "the user's b");  // rule 0 keeps it
    EXPECT_EQ(Read(install_ + "/Sub/c.txt"), "new c.src");
    EXPECT_FALSE(Exists(install_ + "/d.txt"));
    EXPECT_FALSE(Exists(install_ + "/Sub/d.txt"));
    EXPECT_TRUE(Exists(dir_.file("menu") + "/Corvane/Corvane.desktop"));

    // What the removal needs.
    EXPECT_TRUE(Exists(Info() + "Setup.gz"));
    EXPECT_TRUE(Exists(Info() + "Setup.exe"));
    EXPECT_NE(Read(Info() + "Setup.exe"), "the setup program");  // the launcher
    EXPECT_EQ(Read(Info() + "gzip.dll"), Read(setup_ + "/gzip.dll"));
    EXPECT_TRUE(Exists(dir_.file("win") + "/unwinder.exe"));
    EXPECT_FALSE(Exists(setup_ + "/atCopyFileTasks.tmp"));
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{install_ + "/a.txt", install_ + "/Sub/c.txt",
                                                         dir_.file("menu") + "/Corvane/Corvane.desktop", MenuEntry(),
                                                         Pf(), Menu()}));
    // The uninstall's menu entry beside the program's own runs the
    // installed launcher with the record.
    const std::string entry = Read(MenuEntry());
    EXPECT_NE(entry.find(u8"Name=Corvane のアンインストール\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"" + Info() + "Setup.exe\" \"-u" + Info() + "Setup.utk\"\n"), std::string::npos)
        << entry;

    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey("\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane", false));
    EXPECT_EQ(reg.ReadString("UninstallString").std(),
              "\"" + Info() + "Setup.exe\" -u\"" + Info() + "Setup.utk\"");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Maker\\Install\\Corvane", false));
    EXPECT_EQ(reg.ReadString("Version").std(), "1.2");
    EXPECT_EQ(reg.ReadString("").std(), install_ + "/a.txt");
}

TEST_F(InstallExecuteTest, NewFoldersAreRecordedDeepestFirst) {
    WriteFile(setup_ + "/a.src", "a");
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})");
    auto engine = Engine();
    EXPECT_TRUE(engine->InstallProcedure());
    EXPECT_EQ(RecordedPaths(),
              (std::vector<std::string>{install_ + "/a.txt", dir_.file("menu") + "/Corvane/Corvane.desktop",
                                        MenuEntry(), Pf(), Menu(), install_ + "/Sub/", install_ + "/"}));
}

// Every level the install makes is its own: an install folder whose
// parents are missing lists them too (deepest first), a folder that was
// there is never listed.
TEST_F(InstallExecuteTest, MissingParentsOfANewFolderAreListedWithIt) {
    WriteFile(setup_ + "/a.src", "a");
    winfs::MakeFolder(dir_.file("pf"));
    const std::string deep = dir_.file("apps") + "/tools/Corvane";
    directory_.SetInstallDir(AnsiString(deep));
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})");
    ASSERT_TRUE(Engine()->InstallProcedure());
    EXPECT_EQ(RecordedPaths(),
              (std::vector<std::string>{deep + "/a.txt", dir_.file("menu") + "/Corvane/Corvane.desktop", MenuEntry(),
                                        Menu(), deep + "/Sub/", deep + "/", dir_.file("apps") + "/tools/",
                                        dir_.file("apps") + "/"}));
}

TEST_F(InstallExecuteTest, AReinstallKeepsListingWhatTheEarlierInstallWrote) {
    for (const char* f : {"a.src", "b.src", "c.src"}) WriteFile(setup_ + "/" + f, std::string("new ") + f);
    WriteLists(kCopies);
    ASSERT_TRUE(Engine()->InstallProcedure());
    WriteFile(install_ + "/mine.txt", "the user's file");

    // The same product again: its folders and the file it keeps are there.
    TInstallTask task{AnsiString(setup_), &directory_};
    TUninstallTask uninstall{AnsiString(setup_)};
    for (const char* f : {"a.src", "b.src", "c.src"}) WriteFile(setup_ + "/" + f, std::string("new ") + f);
    WriteLists(kCopies, "", &task);
    ASSERT_TRUE(Engine(&task, &uninstall)->InstallProcedure());
    EXPECT_EQ(done_, 2);
    EXPECT_EQ(RecordedPaths(),
              (std::vector<std::string>{install_ + "/a.txt", install_ + "/Sub/c.txt",
                                        dir_.file("menu") + "/Corvane/Corvane.desktop", MenuEntry(),
                                        install_ + "/Sub/b.txt", Pf(), Menu(), install_ + "/Sub/", install_ + "/"}));
}

TEST_F(InstallExecuteTest, AFailedCopyStopsTheInstallAndLeavesARemovableState) {
    WriteFile(setup_ + "/a.src", "a");  // b.src is missing
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2},
                  {"folder_id": 5, "source": "b.src", "destination": "b.txt", "overwrite": 2},
                  {"folder_id": 5, "source": "a.src", "destination": "later.txt", "overwrite": 2})");
    auto engine = Engine();
    EXPECT_FALSE(engine->InstallProcedure());
    EXPECT_EQ(done_, 0);
    EXPECT_EQ(failed_, 1);
    EXPECT_EQ(engine->FailedTask.std(), "ファイルのコピーに失敗しました。");
    EXPECT_EQ(engine->FailedStatus.std(), install_ + "/Sub/b.txt");
    EXPECT_EQ(progress_.tasks.back(), "ファイルのコピーに失敗しました。");
    EXPECT_FALSE(Exists(install_ + "/Sub/later.txt"));
    EXPECT_FALSE(Exists(dir_.file("menu") + "/Corvane/Corvane.desktop"));
    // The uninstall can remove what was written, and the menu has the way
    // to it.
    EXPECT_TRUE(Exists(MenuEntry()));
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{install_ + "/a.txt", MenuEntry(), Pf(), Menu(),
                                                         install_ + "/Sub/", install_ + "/"}));
    EXPECT_TRUE(Exists(Info() + "Setup.exe"));
    EXPECT_TRUE(Exists(dir_.file("win") + "/unwinder.exe"));
}

TEST_F(InstallExecuteTest, AFailedRegistryWriteStopsTheInstall) {
    ExpectStopsAt(R"(, {"file": "atWriteRegi.tmp", "kind": "text", "lines": ["[NOROOT\\Key]", "\"a\"=\"b\""]})",
                  "レジストリへの書き込みに失敗しました。");
}

TEST_F(InstallExecuteTest, AFailedRegistryDeleteStopsTheInstall) {
    ExpectStopsAt(R"(, {"file": "atDeleteRegi.tmp", "kind": "text", "lines": ["[HKEY_CURRENT_USER]"]})",
                  "レジストリの削除に失敗しました。");
}

TEST_F(InstallExecuteTest, AFileTypeThatCannotBeRegisteredStopsTheInstall) {
    ExpectStopsAt(R"(, {"file": "atAssoExt.tmp", "kind": "associations", "records": [{"type": "Corvane.Script"}]})",
                  "ファイルの関連づけに失敗しました。");
}

TEST_F(InstallExecuteTest, AProgramMenuShortcutThatCannotBeMadeStopsTheInstall) {
    WriteFile(setup_ + "/a.src", "a");
    WriteFile(dir_.file("menu") + "/Corvane", "a file where the shortcut folder goes");
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})");
    auto engine = Engine();
    EXPECT_FALSE(engine->InstallProcedure());
    EXPECT_EQ(done_, 0);
    EXPECT_EQ(failed_, 1);
    EXPECT_EQ(engine->FailedTask.std(), "プログラムフォルダへのアイコンの登録に失敗しました。");
    EXPECT_EQ(engine->FailedStatus.std(), dir_.file("menu") + "/Corvane/Corvane.desktop");
    EXPECT_EQ(Read(dir_.file("menu") + "/Corvane"), "a file where the shortcut folder goes");
    // The user's file is not listed as a folder of the product, nor the
    // shortcuts that could not be written in it.
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{install_ + "/a.txt", Pf(), install_ + "/Sub/", install_ + "/"}));
}

TEST_F(InstallExecuteTest, AFolderThatCannotBeMadeStopsTheInstall) {
    WriteFile(setup_ + "/a.src", "a");
    WriteFile(install_, "a file where the folder goes");
    WriteLists(R"({"folder_id": 5, "source": "a.src", "destination": "a.txt", "overwrite": 2})");
    auto engine = Engine();
    EXPECT_FALSE(engine->InstallProcedure());
    EXPECT_EQ(failed_, 1);
    EXPECT_EQ(engine->FailedTask.std(), "フォルダの作成に失敗しました。");
    EXPECT_EQ(Read(install_), "a file where the folder goes");
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{MenuEntry(), Pf(), Menu()}));
}

// A shortcut the install did not write (its target is not there) is not
// listed: a file of the user's at its place stays after an uninstall. A
// product without program-menu shortcuts gets its uninstall entry in the
// program-menu folder itself (a system folder, never listed).
TEST_F(InstallExecuteTest, OnlyShortcutsTheInstallWroteAreListed) {
    WriteFile(setup_ + "/a.src", "a");
    winfs::MakeFolder(dir_.file("pf"));
    winfs::MakeFolder(dir_.file("desk"));
    winfs::SetSpecialFolder(CSIDL_DESKTOP, dir_.file("desk"));
    WriteFile(dir_.file("desk") + "/Corvane.desktop", "the user's own");
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})",
               R"(, {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [
                   {"folder": "<DESKTOP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>a.txt"},
                   {"folder": "<PROGRAMS_DIR>", "name": "Gone.desktop", "target": "<INSTALL_DIR>missing"}]})");
    ASSERT_TRUE(Engine()->InstallProcedure());
    EXPECT_FALSE(Exists(dir_.file("menu") + "/Gone.desktop"));
    const std::string entry = dir_.file("menu") + "/Corvane のアンインストール.desktop";
    EXPECT_TRUE(Exists(entry));
    EXPECT_EQ(RecordedPaths(), (std::vector<std::string>{install_ + "/a.txt", entry, install_ + "/Sub/", install_ + "/"}));
    EXPECT_EQ(Read(dir_.file("desk") + "/Corvane.desktop"), "the user's own");
}

TEST_F(InstallExecuteTest, TheCloseStepRunsOnlyWhenAskedAndTheListHoldsPrograms) {
    WriteFile(setup_ + "/a.src", "a");
    WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})",
               R"(, {"file": "atInsallExitProcessList.tmp", "kind": "close", "records": [{"caption": "Corvane - "}]})");
    for (int close : {0, 1}) {
        SCOPED_TRACE(close);
        InstallOptions.ClosePrograms = static_cast<std::uint8_t>(close);
        auto engine = Engine();
        std::vector<int> paused;
        engine->Pause = [&](int ms) { paused.push_back(ms); };
        // 1 + two folders (the program-menu one too) + a file + the shortcut (+ the close step).
        EXPECT_EQ(engine->CountSteps(), 6 + close);
        if (close) {
            ASSERT_TRUE(engine->InstallProcedure());
            EXPECT_EQ(progress_.tasks.front(), "プログラムのプロセスがすでに実行されているかを検出しています...");
            EXPECT_EQ(paused.front(), 3000);
        }
    }
}

TEST_F(InstallExecuteTest, IsFileNotOlderComparesTheLastWriteTimes) {
    WriteFile(dir_.file("old"), "o");
    WriteFile(dir_.file("new"), "n");
    ASSERT_TRUE(winfs::SetModificationTime(dir_.file("old"), 1000000));
    ASSERT_TRUE(winfs::SetModificationTime(dir_.file("new"), 2000000));
    EXPECT_TRUE(IsFileNotOlder(AnsiString(dir_.file("new")), AnsiString(dir_.file("old"))));
    EXPECT_FALSE(IsFileNotOlder(AnsiString(dir_.file("old")), AnsiString(dir_.file("new"))));
    EXPECT_TRUE(IsFileNotOlder(AnsiString(dir_.file("old")), AnsiString(dir_.file("old"))));
    EXPECT_TRUE(Dialogs().Shown().empty());
    // A file that cannot be opened is told, and the product's file wins.
    EXPECT_TRUE(IsFileNotOlder(AnsiString(dir_.file("missing")), AnsiString(dir_.file("old"))));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), "ファイルが開けません");
}

// The disk fills up at a write of the install: from the nth write to a
// file whose name on disk holds `name` (Shift_JIS) on, every write fails
// with ENOSPC.
class DiskFillsAt {
public:
    DiskFillsAt(const std::string& cp932Name, int nth) : name_(winfs::NativePath(cp932Name)), nth_(nth) {
        current_ = this;
        winfs::SetWriteFault(&Fault);
    }
    ~DiskFillsAt() {
        winfs::SetWriteFault(nullptr);
        current_ = nullptr;
    }
    bool Full() const { return full_; }
    std::vector<std::string> written;

private:
    // The file layer's fault: the file written is found by its descriptor.
    static int Fault(int fd, off_t, size_t len) {
        if (len == 0 || !current_) return 0;
        char target[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        return current_->write(std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
    }
    int write(const std::string& path) {
        written.push_back(path);
        if (!full_ && path.find(name_) != std::string::npos && ++seen_ == nth_) full_ = true;
        return full_ ? ENOSPC : 0;
    }
    static DiskFillsAt* current_;
    const std::string name_;
    const int nth_;
    bool full_ = false;
    int seen_ = 0;
};

DiskFillsAt* DiskFillsAt::current_ = nullptr;

// An install whose disk fills up at a step of its tail (what the removal
// needs, then the install information) stops saying that room is short,
// and leaves no program-menu entry that claims the product without its
// uninstall: either the entries went again, or every part the uninstall
// needs is there. Over an earlier install, whose entries stay, the
// earlier uninstall stays whole.
TEST_F(InstallExecuteTest, AnInstallStoppedByAFullDiskLeavesNoMenuEntryWithoutItsUninstall) {
    const struct {
        const char* step;
        const char* name;
        int nth;
        // The install's menu entries stay (the uninstall whole).
        bool menuStays;
    } cases[] = {
        {"the copy of Setup", "Setup.exe", 1, false},
        {"the launcher in its place", "Setup.exe", 2, false},
        {"gzip.dll", "Corvane/gzip.dll", 1, false},
        {"the uninstall's menu entry", "のアンインストール.desktop", 1, false},
        {"the remover", "unwinder.exe", 1, false},
        {"the record", "Setup.utk", 2, false},
        // The Uninstall entry's key, its name and its command, then the
        // install information.
        {"the Uninstall entry", "/registry/", 1, false},
        {"the Uninstall entry's command", "/registry/", 3, false},
        {"the install information", "/registry/", 4, true},
    };
    const std::string program = dir_.file("menu") + "/Corvane/Corvane.desktop";
    for (const bool reinstall : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(reinstall ? "over an earlier install" : "a first install");
        // Each step on a fresh sandbox.
        winfs::RemoveTree(dir_.file("menu"));
        winfs::MakeFolder(dir_.file("menu"));
        winfs::RemoveTree(dir_.file("pf"));
        winfs::RemoveTree(dir_.file("win"));
        winfs::MakeFolder(dir_.file("win"));
        winfs::RemoveTree(dir_.file("registry"));
        winfs::MakeFolder(dir_.file("registry"));
        winfs::RemoveTree(install_);
        WriteFile(setup_ + "/a.src", "a");
        TInstallTask task{AnsiString(setup_), &directory_};
        TUninstallTask record{AnsiString(setup_)};
        WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})", "", &task);
        if (reinstall) {
            TInstallTask first{AnsiString(setup_), &directory_};
            TUninstallTask firstRecord{AnsiString(setup_)};
            WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})", "",
                       &first);
            ASSERT_TRUE(Engine(&first, &firstRecord)->InstallProcedure());
            WriteLists(R"({"folder_id": 100, "source": "a.src", "destination": "a.txt", "overwrite": 2})", "",
                       &task);
        }
        failed_ = done_ = 0;
        auto engine = Engine(&task, &record);
        bool full = false;
        std::vector<std::string> written;
        {
            DiskFillsAt disk(c.name, c.nth);
            EXPECT_FALSE(engine->InstallProcedure());
            full = disk.Full();
            written = disk.written;
        }
        ASSERT_TRUE(full) << ::testing::PrintToString(written);
        EXPECT_EQ(failed_, 1);
        EXPECT_EQ(engine->FailedTask.std(),
                  "ディスクの空き容量が足りないため、インストールを中止しました。"
                  "空き容量を増やしてから、もう一度インストールしてください。");
        const bool uninstall = Exists(MenuEntry()) && Exists(Info() + "Setup.exe") && Exists(Info() + "Setup.gz") &&
                               Exists(Info() + "gzip.dll") && Exists(Info() + "Setup.utk") &&
                               Exists(dir_.file("win") + "/unwinder.exe") &&
                               TUninstallRegistry().EntryExists("Corvane");
        if (c.menuStays || reinstall) {
            EXPECT_TRUE(Exists(program));
            EXPECT_TRUE(Exists(MenuEntry()));
            EXPECT_TRUE(uninstall);
        } else {
            // Nothing in the program menu claims the product.
            EXPECT_FALSE(Exists(program));
            EXPECT_FALSE(Exists(MenuEntry()));
            EXPECT_FALSE(Exists(Menu()));
        }
    }
}

}  // namespace
