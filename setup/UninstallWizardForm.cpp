#include "UninstallWizardForm.h"

#include <vector>

#include "FileHandle.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TWUninstallFileList.h"
#include "TWDirectory.h"
#include "UninstallExe.h"
#include "UninstallExecute.h"
#include "UninstallTask.h"

namespace {

// A wizard page: its caption is its name (the tabs are not shown).
TTabSheet* NewPage(TUninstallWizard* form, TPageControl* pages, const char* name) {
    return NewTabSheet(form, pages, name, name);
}

}  // namespace

TUninstallWizard::TUninstallWizard(TComponent* AOwner, TUninstallTask* Task, const AnsiString& ProductName_,
                                   const AnsiString& RecordPath_)
    : TWizard(AOwner), ProductName(ProductName_), RecordPath(RecordPath_), UninstallTask(Task) {
    Name = "UninstallWizard";
    Color = clWhite;

    TPageControl* pages = new TPageControl(this);
    pages->Name = "PageControl";
    pages->SetBounds(0, 0, 492, 280);
    pages->Parent = this;

    PID_START = NewPage(this, pages, "PID_START");
    LabelUninstall = NewLabel(this, PID_START, "LabelUninstall", "実行したい場合は、[実行]ボタンを押してください。", 24, 24);

    PID_UNINSTALL = NewPage(this, pages, "PID_UNINSTALL");
    PanelInstall = NewPanel(this, PID_UNINSTALL, "PanelInstall");
    PanelInstall->BevelOuter = bvRaised;
    PanelInstall->SetBounds(24, 24, 436, 97);
    LabelTask = NewLabel(this, PanelInstall, "LabelTask", "", 16, 16);
    LabelStatus = NewLabel(this, PanelInstall, "LabelStatus", "", 16, 36);
    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->Step = 1;
    ProgressBar->SetBounds(16, 60, 404, 17);
    ProgressBar->Parent = PanelInstall;

    PID_FAILURE = NewPage(this, pages, "PID_FAILURE");

    PID_COMPLETE = NewPage(this, pages, "PID_COMPLETE");
    LabelClose = NewLabel(this, PID_COMPLETE, "LabelClose", "[完了]ボタンを押すことにより終了します。", 24, 24);

    OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = !Running; };
    FormCreate(this);
}

void TUninstallWizard::FormCreate(TObject* Sender) {
    (void)Sender;
    Width = 500;
    Height = 400;
    Caption = ProductName + " のアンインストール";
}

void TUninstallWizard::SetTask(const AnsiString& Task, const AnsiString& Status) {
    LabelTask->Caption = Task;
    LabelStatus->Caption = Status;
    Application->ProcessMessages();
}

void TUninstallWizard::SetStepCount(int Count) { ProgressBar->Max = Count; }

void TUninstallWizard::StepIt() {
    ProgressBar->StepIt();
    Application->ProcessMessages();
}

void TUninstallWizard::showEnd(const char* id, bool failed, const char* error) {
    Running = false;
    ButtonCancel->Enabled = true;
    WizardStep* step = ActiveStepList ? ActiveStepList->FindStep(id) : nullptr;
    if (!step) {
        Application->MessageBox(error, "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (failed)
        ShowFailureButtons();
    else
        ShowFinishButtons();
    GoToStep(step);
}

void TUninstallWizard::UninstallSucceed() {
    showEnd("PID_COMPLETE", false, "TUninstallWizard::UninstallSucceed 内部エラー　ページが見つかりません");
}

void TUninstallWizard::UninstallFailed() {
    showEnd("PID_FAILURE", true, "TUninstallWizard::UninstallFailed 内部エラー　ページが見つかりません");
}

void TUninstallWizard::OnStepFirstShown(WizardStep* Step) {
    if (!Step || AnsiString(Step->Id) != "PID_UNINSTALL") return;
    // A page list without the start page: the lock is still taken before
    // the first change.
    if (TakeLock && !TakeLock()) {
        // A record no longer an installed product's has closed the wizard.
        if (Visible) UninstallFailed();
        return;
    }
    TUninstallExecute* engine = new TUninstallExecute(true, UninstallTask, ProductName);
    engine->CompanyName = CompanyName;
    engine->SetEvents(&TUninstallWizard::UninstallSucceed, this, &TUninstallWizard::UninstallFailed, this);
    engine->FreeOnTerminate = true;
    Running = true;
    ButtonCancel->Enabled = false;
    engine->Start();
}

WizardStep* TUninstallWizard::GetNextStep(WizardStep* Step) {
    if (!Step) return nullptr;
    const AnsiString id = Step->Id;
    // [実行]: nothing is removed while another Setup changes the product;
    // the page stays for another try.
    if (id == "PID_START" && TakeLock && !TakeLock()) return nullptr;
    if (id == "PID_START" || id == "PID_UNINSTALL" || id == "PID_FAILURE" || id == "PID_COMPLETE") {
        WizardStep* next = Step->Next;
        if (ActiveStepList && ActiveStepList->IsEnd(next)) return nullptr;
        return next;
    }
    return nullptr;
}

void TUninstallWizard::OnFinished(WizardStep* Step) {
    (void)Step;
    TUninstallExe remover;
    TTWDirectory folders;
    // The program-files folder is the install's when the record lists it
    // (the install made it); it can only go once the program root has.
    bool programFilesMade = false;
    const AnsiString programFiles = ExtractFilePath(ExcludeTrailingPathDelimiter(folders.GetProgramRoot()));
    // The folders the install made that are still there (holding the
    // information root or the remover): the remover takes them once empty.
    std::vector<AnsiString> emptied;
    if (UninstallTask) {
        TTWUninstallFileList* list = UninstallTask->UninstallFileList.get();
        for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) {
            const AnsiString path = r->Path;
            if (!programFiles.IsEmpty() && path == programFiles) programFilesMade = true;
            winfs::FileStatus st;
            if (path.Length() > 1 && path[path.Length()] == '/' && path.Pos("\"") == 0 &&
                winfs::LinkStatusOf(ExcludeTrailingPathDelimiter(path).std(), st) && st.isFolder)
                emptied.push_back(path);
        }
    }
    // The remover of the information folder holds the product with Setup,
    // and on after Setup has ended until that folder is gone: an install
    // meanwhile is refused as during the uninstall.
    if (HandOnLock) HandOnLock(true);
    remover.RemoveRecordFolder(RecordPath, folders, programFilesMade, emptied, HandOnLock ? LockName : AnsiString());
    if (HandOnLock) HandOnLock(false);
    remover.RemoveSetupFiles();
}
