// The distribution script on this build: the folder it makes holds the
// launcher, gzip.dll, the packed Setup and the data archive, and Setup
// started there unpacks every program file and loads the task container
// with the lists that install the program.
#include <gtest/gtest.h>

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
    const std::string command = std::string("BUILD_DIR='") + CORVANE_BUILD_DIR + "' bash '" + CORVANE_SOURCE_DIR +
                                "/scripts/make-dist.sh' '" + dist + "' > '" + dir.file("log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.file("log"));

    std::vector<std::string> names, files;
    winfs::ListFolder(dist, names);
    for (const std::string& n : names)
        if (n != "." && n != "..") files.push_back(n);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Install.gzl", "Launch.exe", "Setup.gz", "gzip.dll"}));

    // The packed Setup is the build's Setup, as the launcher unpacks it.
    TGZipLibrary gzip;
    ASSERT_TRUE(gzip.Load(dist)) << gzip.Error();
    ASSERT_TRUE(gzip.Decompress(dist + "/Setup.gz", dist + "/Setup.exe"));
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

    // Every file of the program folder, flattened, plus the container.
    std::vector<std::string> program;
    const std::string bin = std::string(CORVANE_BUILD_DIR) + "/bin";
    for (const char* sub : {"", "Data/", "Help/", "System/"}) {
        std::vector<std::string> v;
        winfs::ListFolder(bin + "/" + sub, v);
        for (const std::string& n : v) {
            struct stat st;
            if (::stat((bin + "/" + sub + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                program.push_back(std::string(sub) + n);
        }
    }
    EXPECT_EQ(main->UnpackedFiles->Count, static_cast<int>(program.size()) + 1);
    // Unpacked into Setup's own folder beside it.
    const std::string unpack = main->UnpackFolder.std();
    EXPECT_EQ(unpack.compare(0, dist.size() + 17, dist + "/Setup.unpack.tmp"), 0) << unpack;
    struct stat st;
    ASSERT_EQ(::stat((unpack + "Corvane").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);
    EXPECT_TRUE(ReadFile(unpack + "Help_index.lnd") == ReadFile(bin + "/Help/index.lnd"));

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

}  // namespace
