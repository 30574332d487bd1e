/*
 * Builds the parameter dialog in code and runs it. The constructor lays out a bottom strip with OK
 * and Cancel, and a page control with two tab pages whose tabs are hidden: one page holds name and
 * value edits, the other a lone value edit, and Editable picks which page is active. DoCreate at
 * the end fires OnCreate, which resets IsOK. FormShow focuses the edit the user types in first.
 * ButtonOKClick, which Enter also reaches through FormKeyDown, copies the active page's edits into
 * ParamName and ParamValue and sets IsOK. Cancel and Esc close with IsOK left false.
 */
#include "EditParamForm.h"

#include "DialogButtons.h"
#include "Forms.h"

TEditParam::TEditParam(TComponent* AOwner, const AnsiString& ATitle, const AnsiString& ANameCaption,
                       const AnsiString& AValueCaption, const AnsiString& AName, const AnsiString& AValue,
                       bool AEditable)
    : TForm(AOwner) {
    BorderStyle = bsDialog;
    KeyPreview = true;
    Position = poOwnerFormCenter;
    ClientWidth = 400;
    ClientHeight = 150;
    // The handlers are attached before DoCreate at the end, so FormCreate runs once the controls
    // exist.
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    PanelBottom->BevelOuter = bvRaised;
    PanelBottom->Color = clWhite;
    // OK sits at x 232 and Cancel at 316, both 8 down and 75 wide. By the struct's defaults they
    // are 25 high, and OK is the Default button.
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {232, 316, 8, 75});
    ButtonOK->OnClick = [this](TObject* Sender) { ButtonOKClick(Sender); };
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);
    PanelMain->BevelOuter = bvRaised;
    PanelMain->Color = clWhite;

    PageControl1 = new TPageControl(this);
    PageControl1->Name = "PageControl1";
    PageControl1->Style = tsFlatButtons;
    PageControl1->Align = alClient;
    PageControl1->Parent = PanelMain;

    TabSheet1 = NewTabSheet(this, PageControl1, "TabSheet1", "");

    LabelName = NewLabel(this, TabSheet1, "LabelName", "", 12, 20);

    EDParamName = NewEdit(this, TabSheet1, "EDParamName", 100, 16, 280);

    LabelValue = NewLabel(this, TabSheet1, "LabelValue", "", 12, 56);

    EDParamValue = NewEdit(this, TabSheet1, "EDParamValue", 100, 52, 280);

    TabSheet2 = NewTabSheet(this, PageControl1, "TabSheet2", "");

    EDParamValue2 = NewEdit(this, TabSheet2, "EDParamValue2", 12, 34, 368);

    Caption = ATitle;
    Editable = AEditable;
    ParamName = AName;
    ParamValue = AValue;
    LabelName->Caption = ANameCaption;
    LabelValue->Caption = AValueCaption;
    EDParamName->Text = AName;
    EDParamValue->Text = AValue;
    // Both value edits start with AValue. ButtonOKClick reads back only the one on the active
    // page.
    EDParamValue2->Text = AValue;
    // With both tabs hidden, the flat page control shows only the active page and gives the user
    // no way to switch.
    TabSheet1->TabVisible = false;
    TabSheet2->TabVisible = false;
    // Editable shows TabSheet1 (name and value). Otherwise TabSheet2 shows the value alone.
    PageControl1->ActivePage = Editable ? TabSheet1 : TabSheet2;
    DoCreate();
}

// OnDestroy uses this form's members: fire it while they still exist.
TEditParam::~TEditParam() { BeforeDestruction(); }

void TEditParam::FormCreate(TObject* Sender) {
    (void)Sender;
    IsOK = false;
}

void TEditParam::FormDestroy(TObject* Sender) { (void)Sender; }

void TEditParam::FormShow(TObject* Sender) {
    (void)Sender;
    TEdit* edit = Editable ? EDParamName : EDParamValue2;
    if (edit->CanFocus()) edit->SetFocus();
}

void TEditParam::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // Only the editable form needs a name. An empty name keeps the dialog open with IsOK still
    // false.
    if (Editable && EDParamName->Text.IsEmpty()) {
        Application->MessageBox("パラメータが指定されていません。", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Editable) {
        ParamName = EDParamName->Text;
        ParamValue = EDParamValue->Text;
    } else {
        ParamValue = EDParamValue2->Text;
    }
    IsOK = true;
    Close();
}

void TEditParam::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TEditParam::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == VK_RETURN) {
        ButtonOKClick(this);
        // Clearing Key keeps the Enter that was just handled from reaching any control as well.
        Key = 0;
    } else {
        CloseOnEscape(this, Key);
    }
}
