// TCSVImport2: picks the target field of one CSV column. The list holds
// "(割り当てない)" and the target names; OK gives Selected (-1 for
// "(割り当てない)") and sets Accepted.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TCSVImport2 : public TForm {
public:
    // Current: the column's target now (-1: none), selected in the list.
    TCSVImport2(TComponent* AOwner, int Current, TStrings* TargetNames);
    AnsiString ClassName() const override { return "TCSVImport2"; }

    void FormShow(TObject* Sender);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    // With the list closed: Enter = OK, Esc closes.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    TLabel* Label1;
    TComboBox* CBFields;
    TButton* ButtonOK;
    TButton* ButtonCancel;

    int Selected = -1;
    bool Accepted = false;
};
