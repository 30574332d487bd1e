// TSelTemplate: the picker with which the mail editor chooses a template
// to insert. It shows the template manager's list and viewer in its own
// window.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TMailTemplate;

class TSelTemplate : public TForm {
public:
    TSelTemplate(TComponent* AOwner, const AnsiString& AIndexPath, const AnsiString& ABodyPath);
    ~TSelTemplate() override;
    AnsiString ClassName() const override { return "TSelTemplate"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);

    // Shows the picker modally; true with the chosen template's body in
    // Text when accepted.
    bool Execute(AnsiString& Text);

    TPanel* PanelTop;
    TLabel* Label1;
    TPanel* PanelMain;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;

    AnsiString IndexPath;
    AnsiString BodyPath;
    bool Accepted = false;
    TMailTemplate* Template = nullptr;
};
