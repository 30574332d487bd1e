// TWizard: the base form of every step-by-step dialog (the CSV import,
// the member import and export, the install and uninstall wizards).
//
// A concrete wizard derives from TWizard and puts one TPageControl
// directly on the form, with one TTabSheet per step, named by the step's
// Id. WizardProcedure hides the tabs, moves the page control into
// PanelMain and drives the pages with Back, Next and Cancel, a title line
// and a guide line, in the order of a TWizardStepList:
//
//     StepList->AddStep("ID_FILENAME", "ファイルの選択", "...", "", "次へ(&N)");
//     StepList->AddStep("ID_SETFIELD", "...", "...", "前へ(&P)", "実行(&E)");
//     SetOnClose([this] { ... });     // the owner frees the form here
//     Start();
//
// The subclass checks a page before leaving it and picks the next one in
// GetNextStep, and learns of pages shown in OnStepFirstShown and
// OnStepShownAgain. Back walks the path actually taken.
#pragma once
#include <functional>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"
#include "WizardStepList.h"

class TControlValues;

class TWizard : public TForm {
public:
    explicit TWizard(TComponent* AOwner);
    ~TWizard() override;
    AnsiString ClassName() const override { return "TWizard"; }

    void SetOnClose(std::function<void()> Callback) { OnWizardClose = std::move(Callback); }
    // WizardProcedure on the wizard's own StepList.
    bool Start();
    // Prepares the form and shows the first step of the list. False on
    // an empty list or a form without a page control (each reported), and
    // for a modeless wizard; a modal one returns Finished once it closed.
    bool WizardProcedure(TWizardStepList* List);
    // The page whose Name is Id, or NULL (reported).
    TTabSheet* GetPage(const AnsiString& Id);
    void ShowStep(WizardStep* Step);
    void SetTitle(const AnsiString& Text);
    void SetGuide(const AnsiString& Text);
    // An empty caption hides its button.
    void SetButtonCaptions(const AnsiString& BackText, const AnsiString& NextText);
    void SetBackEnabled(bool Enabled);
    void SetNextEnabled(bool Enabled);
    void GoBack();
    void GoNext();
    void GoToStep(WizardStep* Step);
    // A combo box directly on a page, or in a panel directly on a page,
    // has its list dropped down.
    bool IsComboDroppedDown();
    // Finished set, Back and Next hidden, Cancel reads "完了" (or "中止").
    void ShowFinishButtons();
    void ShowFailureButtons();

    // Operations of the concrete wizard (the bases do nothing).
    // Once, before the stored control values are applied and the first
    // step is shown.
    virtual void OnStart();
    virtual void OnStepFirstShown(WizardStep* Step);
    virtual void OnStepShownAgain(WizardStep* Step);
    // Next on the step: the step to go to, or NULL to stay (after the
    // subclass's own message). Never the list's sentinel. Base: NULL.
    virtual WizardStep* GetNextStep(WizardStep* Step);
    // From FormClose, when Finished is set.
    virtual void OnFinished(WizardStep* Step);

    void ButtonBackClick(TObject* Sender);
    void ButtonNextClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // OnFinished when Finished, then the owner's callback. The form is not
    // freed here.
    void FormClose(TObject* Sender, TCloseAction& Action);

    TPanel* PanelTop;
    TLabel* LabelWizardTitle;
    TLabel* LabelWizardGuide;
    TPanel* PanelMain;
    TPanel* PanelBottom;
    TPanel* PanelButtons;
    TButton* ButtonBack;
    TButton* ButtonNext;
    TButton* ButtonCancel;

    bool WizardResult = false;
    TPageControl* PageControl = nullptr;
    std::function<void()> OnWizardClose;
    TWizardStepList* StepList;
    bool Modal = false;
    bool Finished = false;
    TControlValues* ControlValues;
    WizardStep* CurrentStep = nullptr;
    TWizardStepList* ActiveStepList = nullptr;
};
