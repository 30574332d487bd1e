#include "UnitTextDBAdjustF.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "Thread.h"
#include "UnitTextDBAdjust.h"

TAdjustTextDBForm::TAdjustTextDBForm(TComponent* Owner, TStrings* PathList) : TForm(Owner), PathList(PathList) {
    Name = "AdjustTextDBForm";
    Caption = "データベースの最適化";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 352;
    ClientHeight = 104;
    KeyPreview = true;

    // Sized to its text (the progress texts that replace it later too).
    Label = NewLabel(this, this, "Label", "Label", 16, 12);

    Panel1 = NewPanel(this, this, "Panel1");
    Panel1->SetBounds(16, 36, 320, 24);

    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->Parent = Panel1;
    ProgressBar->Align = alClient;

    ButtonCancel = NewButton(this, this, "ButtonCancel", "キャンセル", 132, 70, 88);
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    TimerClose = new TTimer(this);
    TimerClose->Name = "TimerClose";
    TimerClose->Enabled = false;
    TimerClose->Interval = 100;
    TimerClose->OnTimer = [this](TObject* Sender) { TimerCloseTimer(Sender); };

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    DoCreate();
}

TAdjustTextDBForm::~TAdjustTextDBForm() {
    // The optimiser works on this window's controls: it is told to stop and
    // allowed to end (on this, the main thread) before they go.
    if (Thread) Thread->Terminate();
    while (Thread) CheckSynchronize(10);
    BeforeDestruction();
}

void TAdjustTextDBForm::FormCreate(TObject*) {}

void TAdjustTextDBForm::FormDestroy(TObject*) {}

void TAdjustTextDBForm::FormShow(TObject*) {
    if (Thread) return;
    Thread = new TAdjustTextDB(PathList, ProgressBar, Label, TimerClose);
    // The optimiser cannot end before this handler returns: its work waits
    // for the main thread.
    Thread->OnTerminate = [this](TObject*) { Thread = nullptr; };
}

void TAdjustTextDBForm::FormClose(TObject*, TCloseAction&) {
    if (Thread) Thread->Terminate();
}

void TAdjustTextDBForm::FormKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key == 27) {
        ButtonCancelClick(Sender);
        Key = 0;
    }
}

void TAdjustTextDBForm::ButtonCancelClick(TObject*) {
    // The optimiser runs inside this window's event loop, which can only
    // take the close once the optimiser has handed control back: the stop
    // request goes out at once, so that it stops after the store in hand.
    if (Thread) Thread->Terminate();
    Close();
}

void TAdjustTextDBForm::TimerCloseTimer(TObject*) { Close(); }
