#include "UninstallExecute.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AssociateExtensionList.h"
#include "ExitProcessList.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "InstallationInformation.h"
#include "ProgramStart.h"
#include "ShellApi.h"
#include "SysUtils.h"
#include "TWUninstallFileList.h"
#include "TaskOptions.h"
#include "UninstallRegistry.h"
#include "UninstallTask.h"
#include "UninstallWizardForm.h"

std::function<void(int ms)> TUninstallExecute::Sleep = [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
};

namespace {

// Starts the program with its parameters split as the shell's "open"
// splits them, in the folder given, and waits for it to end; false when it
// could not be started.
bool RunAndWait(const AnsiString& program, const AnsiString& parameters, const AnsiString& folder) {
    std::vector<std::string> args;
    for (const std::string& a : SplitParameters(parameters.std())) args.push_back(winfs::NativePath(a));
    return winproc::RunProgramAndWait(winfs::NativePath(program.std()), args, winfs::NativePath(folder.std()));
}

}  // namespace

TUninstallExecute::TUninstallExecute(bool CreateSuspended, TUninstallTask* Task, const AnsiString& ProductName)
    : TThread(true),
      ExitProcessList(new TExitProcessList(Task ? Task->Folder : AnsiString())),
      AssociateExtensionList(new TAssociateExtensionList),
      task_(Task),
      productName_(ProductName) {
    if (task_) {
        ExitProcessList->LoadFromFile(task_->Folder + task_->GetIDFileName(27));
        AssociateExtensionList->LoadFromFile(task_->Folder + task_->GetIDFileName(9));
    }
    ExitProcessList->Sleep = [](int ms) { Sleep(ms); };
    if (!CreateSuspended) Resume();
}

TUninstallExecute::~TUninstallExecute() = default;

void TUninstallExecute::SetEvents(TUninstallNotify Done, TUninstallWizard* DoneWizard, TUninstallNotify Failed,
                                  TUninstallWizard* FailedWizard) {
    done_ = Done;
    doneWizard_ = DoneWizard;
    failed_ = Failed;
    failedWizard_ = FailedWizard;
}

void TUninstallExecute::Execute() {
    Synchronize([this] { PrepareUninstall(); });
    Synchronize([this] { UninstallProcedure(); });
}

void TUninstallExecute::notify(TUninstallNotify method, TUninstallWizard* wizard) {
    if (method && wizard) (wizard->*method)();
}

void TUninstallExecute::setTask(const AnsiString& task, const AnsiString& status) {
    if (doneWizard_) doneWizard_->SetTask(task, status);
}

void TUninstallExecute::stepIt() {
    if (doneWizard_) doneWizard_->StepIt();
}

int TUninstallExecute::CountSteps() const {
    int n = 0;
    if (UninstallOptions.RunUninstallProgram) n += 2;
    if (UninstallOptions.ClosePrograms && ExitProcessList->GetCount() > 0) n += 1;
    if (task_) n += task_->UninstallFileList->GetCount();
    if (AssociateExtensionList->GetCount() > 0) n += 1;
    return n;
}

void TUninstallExecute::PrepareUninstall() {
    setTask("アンインストールの準備しています。", "");
    if (doneWizard_) doneWizard_->SetStepCount(CountSteps());
}

void TUninstallExecute::UninstallProcedure() {
    if (UninstallOptions.RunUninstallProgram) {
        setTask("アンインストールアクションを実行しています...", "");
        RunUninstallAction();
        stepIt();
    }
    if (UninstallOptions.ClosePrograms && ExitProcessList->GetCount() > 0) {
        setTask("すでに実行しているプログラムのプロセスを終了させています...", "");
        ExitProcessList->CloseAll();
        stepIt();
    }
    DeleteFiles();
    if (AssociateExtensionList->GetCount() > 0) {
        setTask("ファイルの関連づけを削除しています...", "");
        UnassociateFiles();
        stepIt();
    }
    TUninstallRegistry().DeleteEntry(productName_);
    InstallationInformation::Delete(productName_, CompanyName);
    RemoveMenuEntry();
    setTask("一時ファイルを削除しています...", "");
    if (task_) task_->DeleteTempFiles();
    // Always the done notification: the steps above report no failure
    // (see SetEvents), and the record's action list (identifier 28) is
    // not run.
    notify(done_, doneWizard_);
}

bool TUninstallExecute::RunUninstallAction() {
    if (!UninstallOptions.RunUninstallProgram) return false;
    const AnsiString program = AnsiString(UninstallOptions.UninstallProgram);
    if (program.IsEmpty()) return false;
    if (!RunAndWait(program, AnsiString(UninstallOptions.Parameters), ExtractFilePath(program))) return false;
    Sleep(ProgramWait);
    return true;
}

namespace {

AnsiString withoutTrailingSlash(AnsiString path) {
    if (path.Length() > 1 && path[path.Length()] == '/') path.SetLength(path.Length() - 1);
    return path;
}

}  // namespace

bool TUninstallExecute::ThroughLink(const AnsiString& Path) const {
    if (!task_) return false;
    // A folder the install made was a real folder: one that is a link now
    // leads somewhere else (the user's own folder), and nothing is
    // removed through it.
    TTWUninstallFileList* list = task_->UninstallFileList.get();
    const std::string path = withoutTrailingSlash(Path).std();
    for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) {
        const std::string folder = r->Path;
        if (folder.size() < 2 || folder.back() != '/') continue;
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) continue;
        winfs::FileStatus st;
        if (winfs::LinkStatusOf(withoutTrailingSlash(AnsiString(folder)).std(), st) && st.isLink) return true;
    }
    return false;
}

bool TUninstallExecute::IsMenuEntryPath(const AnsiString& Path) const {
    const AnsiString entry = productName_ + " のアンインストール.desktop";
    const AnsiString path = withoutTrailingSlash(Path);
    if (path == entry || path.Length() <= entry.Length()) return false;
    return path.SubString(path.Length() - entry.Length(), entry.Length() + 1) == "/" + entry;
}

void TUninstallExecute::removePath(const AnsiString& listed) {
    const AnsiString path = withoutTrailingSlash(listed);
    winfs::FileStatus st;
    // Only absolute paths name what the install wrote; a relative one
    // would depend on the folder Setup happens to run in.
    if (path.IsEmpty() || path[1] != '/' || path == "/" || !winfs::LinkStatusOf(path.std(), st)) return;
    if (ThroughLink(path)) {
        setTask("リンクを経由するため削除しません。", path);
        return;
    }
    // A folder the install made that is a link now was put there by the
    // user (their folder moved and linked back): it is not the install's.
    if (st.isLink && !listed.IsEmpty() && listed[listed.Length()] == '/') {
        setTask("フォルダがリンクに置き換えられているため削除しません。", path);
        return;
    }
    if (st.isFolder) {
        setTask("ディレクトリを削除しています。", path);
        winfs::RemoveFolder(path.std());
    } else {
        setTask("ファイルを削除しています。", path);
        winfs::RemoveFile(path.std());
    }
}

void TUninstallExecute::DeleteFiles() {
    if (!task_) return;
    TTWUninstallFileList* list = task_->UninstallFileList.get();
    if (list->GetCount() > 0) setTask("ファイルを削除しています。", "");
    // The program menu's uninstall entry, and the listed folders that
    // hold it, go last of all (RemoveMenuEntry): until the uninstall is
    // over it stays the user's way to run it again.
    menuEntry_.clear();
    for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next)
        if (IsMenuEntryPath(r->Path)) menuEntry_.push_back(AnsiString(r->Path));
    for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) {
        const AnsiString listed = r->Path;
        bool later = false;
        for (const AnsiString& entry : menuEntry_) {
            if (listed == entry) later = true;
            else if (!listed.IsEmpty() && listed[listed.Length()] == '/' && entry.Pos(listed) == 1) {
                later = true;
                menuEntryFolders_.push_back(listed);
            }
        }
        if (!later) removePath(listed);
        stepIt();
    }
}

void TUninstallExecute::RemoveMenuEntry() {
    for (const AnsiString& path : menuEntry_) removePath(path);
    // Listed deepest first already.
    for (const AnsiString& path : menuEntryFolders_) removePath(path);
    menuEntry_.clear();
    menuEntryFolders_.clear();
}

void TUninstallExecute::UnassociateFiles() {
    for (TAssociateExtension* r = AssociateExtensionList->Head; r != AssociateExtensionList->Tail; r = r->Next)
        AssociateExtensionList->Unassociate(r);
}
