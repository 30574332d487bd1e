// TEditParam: the small dialog that edits one parameter. Editable shows
// the name and the value (a name must be given); otherwise only the
// value, on a page of its own. After ShowModal: IsOK, ParamName and
// ParamValue.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TEditParam : public TForm {
public:
    TEditParam(TComponent* AOwner, const AnsiString& ATitle, const AnsiString& ANameCaption,
               const AnsiString& AValueCaption, const AnsiString& AName, const AnsiString& AValue, bool AEditable);
    ~TEditParam() override;
    AnsiString ClassName() const override { return "TEditParam"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Enter = ButtonOKClick, Esc closes; both keys are swallowed.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // The focus on the name (editable) or on the lone value.
    void FormShow(TObject* Sender);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);

    TPanel* PanelMain;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TLabel* LabelName;
    TLabel* LabelValue;
    TEdit* EDParamName;
    TEdit* EDParamValue;
    TTabSheet* TabSheet2;
    TEdit* EDParamValue2;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;

    bool Editable = false;
    bool IsOK = false;
    AnsiString ParamName;
    AnsiString ParamValue;
};
