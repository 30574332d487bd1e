// TInstallWizard: the window of an install. Its pages come from the install
// page list; it asks for the licence agreement and the install folder,
// starts the install engine on its install page, offers desktop and
// start-up shortcuts, and at the end may start the installed program or
// ask for a restart.
//
//     TInstallWizardStepList steps;   // the container's page list loaded over it
//     TInstallWizard* w = new TInstallWizard(Application, &task, &uninstall, &folders, &soft, &licence);
//     w->SetOnClose([&] { ... });
//     w->WizardProcedure(&steps);
//
// The distribution the install runs from (its launcher and packed Setup)
// stays until an install has succeeded, so a cancelled or failed install
// can be started again from it.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "InstallExecute.h"
#include "StdCtrls.h"
#include "WizardForm.h"

class TInstallTask;
class TLicenseData;
class TSoftInfoValueList;
class TTWDirectory;
class TUninstallTask;

class TInstallWizard : public TWizard, public TInstallProgress {
public:
    // None of the objects is owned; they outlive the wizard.
    TInstallWizard(TComponent* AOwner, TInstallTask* Task, TUninstallTask* Uninstall, TTWDirectory* Directory,
                   TSoftInfoValueList* SoftInfo, TLicenseData* License);
    AnsiString ClassName() const override { return "TInstallWizard"; }

    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void rbAgreeClick(TObject* Sender);
    void rbDisagreeClick(TObject* Sender);
    void ButtonRefClick(TObject* Sender);
    void TimerInstallExecuteTimer(TObject* Sender);

    void SetTask(const AnsiString& Task, const AnsiString& Status) override;
    void SetStepCount(int Count) override;
    void StepIt() override;
    void OnInstallDone();
    void OnInstallFailed();

    void OnStepFirstShown(WizardStep* Step) override;
    WizardStep* GetNextStep(WizardStep* Step) override;
    void OnFinished(WizardStep* Step) override;

    AnsiString ProductName;
    // True while the engine works on this form (the window stays open).
    bool Running = false;
    bool InstallFailed = false;
    // The longest path the install would write (and record, in fields of
    // 255 bytes) with the install folder set to Folder.
    int LongestInstalledPath(const AnsiString& Folder) const;
    // Tests set the engine's pause (the default lets the queue run).
    std::function<void(int ms)> EnginePause;
    // Asked before the install changes anything (its [インストール]
    // button, and again before the engine starts): false when the install
    // may not go on, which the hook has said in a box. None: no check.
    std::function<bool()> TakeLock;

    TTabSheet* PID_WELCOME;
    TLabel* Label1;
    TPanel* PanelInstallImage;
    TPanel* Image1;
    TPanel* PanelWelcome;
    TMemo* MemoWelcome;
    TTabSheet* PID_LICENSE;
    TRichEdit* reLicense;
    TPanel* PanelRadios;
    TRadioButton* rbAgree;
    TRadioButton* rbDisagree;
    TTabSheet* PID_USER;
    TRadioButton* rbAllUser;
    TRadioButton* RadioButton1;
    TTabSheet* PID_PATH;
    TEdit* edPath;
    TButton* ButtonRef;
    TTabSheet* PID_START;
    TLabel* LabelInstall;
    TLabel* LabelInstall2;
    TTabSheet* PID_INSTALL;
    TPanel* PanelInstall;
    TLabel* LabelTask;
    TLabel* LabelStatus;
    TProgressBar* ProgressBar;
    TTabSheet* PID_ICON;
    TCheckBox* cbDesktop;
    TCheckBox* cbStartup;
    TTabSheet* PID_REBOOT;
    TLabel* LabelReboot;
    TCheckBox* cbReboot;
    TTabSheet* PID_COMPLETE;
    TCheckBox* cbExecute;
    TTabSheet* PID_FAILURE;
    TLabel* LabelFailure;
    // Under it: the step that failed and its path.
    TLabel* LabelFailureReason;
    TTimer* TimerInstallExecute;

private:
    TInstallTask* task_;
    TUninstallTask* uninstall_;
    TTWDirectory* directory_;
    TSoftInfoValueList* softInfo_;
    TLicenseData* license_;
};
