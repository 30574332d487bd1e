// The window that optimises text stores: a status line, a progress bar
// and a cancel button. Showing it starts the optimiser (TAdjustTextDB);
// closing it asks the optimiser to stop after the store in hand; when the
// optimiser is done, the close timer closes the window.
#pragma once
#include "FormsUI.h"

class TAdjustTextDB;
class TButton;
class TLabel;
class TPanel;
class TProgressBar;
class TTimer;

class TAdjustTextDBForm : public TForm {
public:
    // PathList: the base paths of the stores, kept by the caller.
    TAdjustTextDBForm(TComponent* Owner, TStrings* PathList);
    ~TAdjustTextDBForm() override;
    AnsiString ClassName() const override { return "TAdjustTextDBForm"; }

    TLabel* Label;
    TButton* ButtonCancel;
    TPanel* Panel1;
    TProgressBar* ProgressBar;
    TTimer* TimerClose;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonCancelClick(TObject* Sender);
    void TimerCloseTimer(TObject* Sender);

    // Whether the optimiser has not ended yet.
    bool IsOptimizing() const { return Thread != nullptr; }

private:
    TStrings* PathList;
    TAdjustTextDB* Thread = nullptr;
};
