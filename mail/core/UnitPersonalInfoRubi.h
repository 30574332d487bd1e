// TEditRubi: the small dialog that edits the two readings of a member's
// name. The readings typed here are taken as they are.
//
//     TEditRubi* dialog = new TEditRubi(this, seiRubi, meiRubi);
//     dialog->ShowModal();
//     if (dialog->Accepted) { seiRubi = dialog->SeiRubi; meiRubi = dialog->MeiRubi; }
//     delete dialog;
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TEditRubi : public TForm {
public:
    TEditRubi(TComponent* AOwner, const AnsiString& ASeiRubi, const AnsiString& AMeiRubi);
    ~TEditRubi() override;
    AnsiString ClassName() const override { return "TEditRubi"; }

    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);

    TLabel* LabelSei;
    TLabel* LabelMei;
    TEdit* EDSeiRubi;
    TEdit* EDMeiRubi;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;

    bool Accepted = false;
    AnsiString SeiRubi;
    AnsiString MeiRubi;
};
