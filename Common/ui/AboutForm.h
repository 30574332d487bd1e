// TAbout: the mail program's version dialog: product name, version and
// comments from the program's version block, a fixed notice, and a link
// to the maker's home page.
#pragma once
#include "FormsUI.h"
#include "StdCtrls.h"

class TAbout : public TForm {
public:
    explicit TAbout(TComponent* AOwner);
    AnsiString ClassName() const override { return "TAbout"; }

    // Fills the dialog from the program file and shows it modally.
    void Execute(const AnsiString& ProgramFile);

    // The program's icon into Image1.
    void DrawIcon();
    // The labels from the program file's version block and the notice;
    // then the file "Ver_Info" of the program's folder is deleted.
    void FillLabels(const AnsiString& ProgramFile);

    void ButtonOKClick(TObject* Sender);
    // Enter or Esc closes the dialog (the key is swallowed).
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // The link turns blue under the mouse and black again off it.
    void LabelHomeMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void LabelHomeClick(TObject* Sender);

    TLabel* Image1;
    TLabel* LabelSoftName;
    TLabel* LabelVersion;
    TLabel* LabelOS;
    TLabel* LabelNotice;
    TMemo* MemoNotice;
    TLabel* LabelHBKHome;
    TLabel* LabelURL;
    TLabel* LabelHome;
    TButton* ButtonOK;
};
