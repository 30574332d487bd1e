// TMiniAbout: the help viewer's version dialog: the program's icon, name,
// version and comments from its version block, and the maker's mail and
// web addresses as links.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TMiniAbout : public TForm {
public:
    explicit TMiniAbout(TComponent* AOwner);
    AnsiString ClassName() const override { return "TMiniAbout"; }

    // The icon and the labels (from the version block of ProgramFile).
    void FormCreate(TObject* Sender);
    void LabelURLClick(TObject* Sender);
    void LabelEMailClick(TObject* Sender);
    void LabelURLMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void LabelEMailMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void PanelAboutMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // Enter or Esc closes the dialog.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonCloseClick(TObject* Sender);
    // Spaces the lines by their real heights and grows the panel and the
    // dialog to hold every text whole.
    void FitTexts();

    // The program file whose version block is shown (the running program
    // unless set before the form is created).
    static AnsiString ProgramFile;

    TPanel* PanelAboutBase;
    TPanel* PanelAbout;
    TLabel* ImageIcon;
    TLabel* LabelMaker;
    TLabel* LabelSoftName;
    TLabel* LabelEMail;
    TLabel* LabelURL;
    TLabel* LabelVersion;
    TLabel* LabelVersionNum;
    TLabel* LabelOS;
    TButton* ButtonClose;
};
