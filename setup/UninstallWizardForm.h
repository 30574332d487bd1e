// TUninstallWizard: the uninstall mode of Setup. A start page, a progress
// page whose first showing starts the uninstall engine, a failure page and
// a completion page; when it closes finished, the remover is started for
// the product's information folder and for Setup's temporary copy.
//
//     TUninstallWizardStepList steps;
//     TUninstallWizard* w = new TUninstallWizard(Application, &task, product, recordPath);
//     w->SetOnClose([&] { ... });
//     w->WizardProcedure(&steps);
#pragma once
#include <functional>
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "WizardForm.h"

class TUninstallTask;

class TUninstallWizard : public TWizard {
public:
    // Task: the loaded uninstall record; ProductName: version value 7;
    // RecordPath: the record's path as Setup's command line gave it.
    TUninstallWizard(TComponent* AOwner, TUninstallTask* Task, const AnsiString& ProductName,
                     const AnsiString& RecordPath);
    AnsiString ClassName() const override { return "TUninstallWizard"; }

    void FormCreate(TObject* Sender);

    void SetTask(const AnsiString& Task, const AnsiString& Status);
    void SetStepCount(int Count);
    void StepIt();
    // The engine's notifications.
    void UninstallSucceed();
    void UninstallFailed();

    void OnStepFirstShown(WizardStep* Step) override;
    WizardStep* GetNextStep(WizardStep* Step) override;
    void OnFinished(WizardStep* Step) override;

    // True from the start of the engine to its notification; the window
    // does not close meanwhile (the engine works on this form).
    bool Running = false;
    // Asked before the uninstall changes anything (its [実行] button):
    // false when it may not go on, which the hook has said in a box.
    // None: no check.
    std::function<bool()> TakeLock;
    // Hands the lock taken through TakeLock on to the programs started
    // while on (the remover of the information folder holds the product
    // until it has removed it), or not. None: nothing to hand on.
    std::function<void(bool)> HandOnLock;
    // The name of that lock (Shift_JIS), for the remover to let go of.
    AnsiString LockName;

    TTabSheet* PID_START;
    TLabel* LabelUninstall;
    TTabSheet* PID_UNINSTALL;
    TPanel* PanelInstall;
    TLabel* LabelTask;
    TLabel* LabelStatus;
    TProgressBar* ProgressBar;
    TTabSheet* PID_FAILURE;
    TTabSheet* PID_COMPLETE;
    TLabel* LabelClose;

    AnsiString ProductName;
    // Version value 1: the install information key is deleted with it.
    AnsiString CompanyName;
    AnsiString RecordPath;
    TUninstallTask* UninstallTask;

private:
    void showEnd(const char* id, bool failed, const char* error);
};
