// The distribution script on this build: the folder it makes holds the
// launcher, gzip.dll, the packed Setup and the data archive, and Setup
// started there unpacks every program file and loads the task container
// with the lists that install the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "DialogHost.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GZipLibrary.h"
#include "InstallTask.h"
#include "InstallWizardForm.h"
#include "SetupDataSupport.h"
#include "SetupMainForm.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "TestSupport.h"
#include "Thread.h"
#include "WizardStepList.h"
#include "sysio.h"

using setup::TMain;

namespace {

TEST(SetupStartDist, DistributionInstallsFromItsOwnFolder) {
    TempDir dir;
    const std::string dist = dir.file("dist");
    // The copy holds what the script made, and Setup.exe unpacked.
    ASSERT_EQ(CopyDistribution(dist), "");
    std::vector<std::string> names, files;
    winfs::ListFolder(dist, names);
    for (const std::string& n : names)
        if (n != "." && n != "..") files.push_back(n);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Install.gzl", "Launch.exe", "Setup.exe", "Setup.gz", "gzip.dll"}));

    // The packed Setup is the build's Setup, as the launcher unpacks it.
    EXPECT_TRUE(ReadFile(dist + "/Setup.exe") == ReadFile(std::string(CORVANE_BUILD_DIR) + "/setup/Setup.exe"));

    // Setup started in the folder: the archive is unpacked and the task
    // container loaded; then the hand-over to the install wizard.
    ScriptedDialogHost host;
    SetDialogHost(&host);
    winfs::MakeFolder(dir.file("temp"));
    winfs::SetTempFolder(dir.file("temp"));
    const AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(dist + "/Setup.exe");
    _SetCommandLineArgs({dist + "/Setup.exe"});
    TMain* main = new TMain(nullptr);
    main->TimerDelay->Fire();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto shown = [&] { return main->InstallWizard && main->InstallWizard->Visible; };
    while (!main->Ended && !shown() && std::chrono::steady_clock::now() < give_up) CheckSynchronize(10);
    for (int i = 0; i < 5; ++i) CheckSynchronize(10);
    ASSERT_TRUE(shown());
    EXPECT_EQ(host.Count(), 0u);
    EXPECT_EQ(std::string(main->InstallWizard->Caption.c_str()), "Corvane のインストール");

    // Every file of the program, flattened, plus the container.
    const std::map<std::string, std::string> sources = DistributionFiles(CORVANE_BUILD_DIR);
    std::vector<std::string> program;
    for (const auto& f : sources) program.push_back(f.first);
    ASSERT_TRUE(sources.count("Corvane"));
    EXPECT_EQ(main->UnpackedFiles->Count, static_cast<int>(program.size()) + 1);
    // Unpacked into Setup's own folder beside it.
    const std::string unpack = main->UnpackFolder.std();
    EXPECT_EQ(unpack.compare(0, dist.size() + 17, dist + "/Setup.unpack.tmp"), 0) << unpack;
    struct stat st;
    ASSERT_EQ(::stat((unpack + "Corvane").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);
    EXPECT_TRUE(ReadFile(unpack + "Help_index.lnd") == ReadFile(sources.at("Help/index.lnd")));

    // The lists: a copy for every file into its folder, the folders, the
    // shortcuts, the product's values and the pages.
    const TInstallTask* task = main->InstallTask;
    ASSERT_EQ(task->CopyFileTaskList->GetCount(), static_cast<int>(program.size()));
    std::vector<std::string> folders;
    for (int i = 0; i < task->CreateFolderTaskList->GetCount(); ++i)
        folders.push_back(task->CreateFolderTaskList->GetItem(i)->Folder);
    EXPECT_EQ(folders, (std::vector<std::string>{"<INSTALL_DIR>", "<INSTALL_DIR>Data", "<INSTALL_DIR>Help",
                                                 "<INSTALL_DIR>System"}));
    bool helpCopied = false;
    for (int i = 0; i < task->CopyFileTaskList->GetCount(); ++i) {
        const TCopyFileTask* c = task->CopyFileTaskList->GetItem(i);
        if (std::string(c->Source) == "Help_index.lnd") {
            helpCopied = true;
            EXPECT_EQ(std::string(c->Destination), "index.lnd");
            EXPECT_NE(c->FolderID, 100);
        }
        if (std::string(c->Source) == "Corvane") {
            EXPECT_EQ(c->FolderID, 100);
        }
    }
    EXPECT_TRUE(helpCopied);
    EXPECT_EQ(task->CreateShortcutTaskList->GetCount(), 2);
    EXPECT_EQ(main->SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID), "Corvane");
    EXPECT_NE(main->InstallWizardStepList->FindStep("PID_INSTALL"), nullptr);
    EXPECT_NE(main->InstallWizardStepList->FindStep("PID_FAILURE"), nullptr);

    // The lists of the container lie in the unpack folder while the
    // wizard runs.
    auto listsIn = [&](const std::string& folder) {
        std::vector<std::string> names, found;
        winfs::ListFolder(folder, names);
        for (const std::string& n : names)
            if (n.size() > 6 && n.compare(0, 2, "at") == 0 && n.compare(n.size() - 4, 4, ".tmp") == 0)
                found.push_back(n);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(listsIn(unpack), (std::vector<std::string>{"atCopyFileTasks.tmp", "atCreateFolderTasks.tmp",
                                                       "atShorcutTasks.tmp", "atSoftInfo.tmp", "atWizStepList.tmp"}));

    // The user leaves before installing (and confirms).
    host.Answer(IDYES);
    main->InstallWizard->Close();
    EXPECT_TRUE(main->Ended);
    delete main;
    // The unpacked files go with Setup; the distribution stays whole.
    EXPECT_NE(::stat(unpack.c_str(), &st), 0);
    EXPECT_EQ(::stat((dist + "/Install.gzl").c_str(), &st), 0);
    EXPECT_EQ(::stat((dist + "/Launch.exe").c_str(), &st), 0);
    // Nor is any list of the cancelled install left there.
    EXPECT_EQ(listsIn(dist), std::vector<std::string>{});

    SetDialogHost(nullptr);
    Application->ExeName = savedExe;
    _SetCommandLineArgs({});
    winfs::ResetFolders();
}


// The names of an archive's entries, in order.
std::vector<std::string> EntryNames(const std::string& archive) {
    const std::string bytes = ReadFile(archive);
    std::vector<std::string> names;
    for (size_t at = 12; at + 72 <= bytes.size();) {
        names.push_back(std::string(bytes.c_str() + at));
        uint32_t size = 0;
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(bytes[at + 68 + i]);
        at += 72 + size;
    }
    return names;
}

// A build whose program was run from its folder and killed: an opened
// mail's attachment in System/Temp, a command line handed over, a data
// file beside the defaults. The distribution takes the program's own
// files and none of these.
TEST(SetupStartDist, TheDistributionTakesOnlyTheProgramsOwnFiles) {
    TempDir dir;
    const std::string build = dir.file("build");
    namespace fs = std::filesystem;
    for (const char* f : {"setup/Setup.exe", "setup/gzip.dll", "tools/Launch.exe", "authoring/gzlwrite",
                          "bin/Corvane", "bin/Help.EXE", "bin/Tallyrec.dll", "bin/Gaugeon.dll"}) {
        fs::create_directories(fs::path(build + "/" + f).parent_path());
        fs::create_symlink(std::string(CORVANE_BUILD_DIR) + "/" + f, build + "/" + f);
    }
    for (const char* f : {"bin/System/Temp/QWERTYUI/資料.pdf", "bin/KX.cl", "bin/Data/Mails/1.eml",
                          "bin/Help/notes.txt"}) {
        fs::create_directories(fs::path(build + "/" + f).parent_path());
        WriteFile(build + "/" + f, "left by a run");
    }
    const std::map<std::string, std::string> files = DistributionFiles(build);
    std::vector<std::string> expected;
    for (const auto& f : DistributionFiles(CORVANE_BUILD_DIR)) {
        EXPECT_TRUE(files.count(f.first)) << f.first;
        std::string flat = f.first;
        std::replace(flat.begin(), flat.end(), '/', '_');
        expected.push_back(flat);
    }
    EXPECT_EQ(files.size(), expected.size());
    const std::string command = "BUILD_DIR='" + build + "' bash '" + CORVANE_SOURCE_DIR +
                                "/scripts/make-dist.sh' '" + dir.file("dist") + "' > '" + dir.file("log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.file("log"));
    std::vector<std::string> names = EntryNames(dir.file("dist/Install.gzl"));
    std::sort(names.begin(), names.end());
    expected.push_back("Setup.itk");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
