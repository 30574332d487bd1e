/*
 * Builds the reading dialog in code: two edits capped at the member fields' reading widths, labels
 * whose accelerators focus them, and an OK/Cancel panel. Return and Escape pressed anywhere on the
 * form act as the two buttons. Only OK copies the edits into SeiRubi and MeiRubi and sets
 * Accepted; FormShow clears Accepted each time the dialog is shown.
 */
#include "UnitPersonalInfoRubi.h"

#include "DialogButtons.h"
#include "MemberFields.h"

TEditRubi::TEditRubi(TComponent* AOwner, const AnsiString& ASeiRubi, const AnsiString& AMeiRubi) : TForm(AOwner) {
    BorderStyle = bsDialog;
    Position = poOwnerFormCenter;
    // KeyPreview lets FormKeyDown see Return and Escape before the focused edit does.
    KeyPreview = true;
    ClientWidth = 300;
    ClientHeight = 128;
    Caption = "フリガナの編集";
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    EDSeiRubi = NewEdit(this, this, "EDSeiRubi", 80, 16, 200);
    EDSeiRubi->MaxLength = TMemberFields::Field(TMemberFields::SeiRubi).Width;
    EDMeiRubi = NewEdit(this, this, "EDMeiRubi", 80, 48, 200);
    EDMeiRubi->MaxLength = TMemberFields::Field(TMemberFields::MeiRubi).Width;
    LabelSei = NewLabel(this, this, "LabelSei", "姓(&S)", 20, 20);
    LabelSei->FocusControl = EDSeiRubi;
    LabelMei = NewLabel(this, this, "LabelMei", "名(&M)", 20, 52);
    LabelMei->FocusControl = EDMeiRubi;

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {114, 206, 9, 84, 23});
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

    EDSeiRubi->Text = ASeiRubi;
    EDMeiRubi->Text = AMeiRubi;
    DoCreate();
}

TEditRubi::~TEditRubi() { BeforeDestruction(); }

void TEditRubi::FormShow(TObject* Sender) {
    (void)Sender;
    Accepted = false;
    if (EDSeiRubi->CanFocus()) EDSeiRubi->SetFocus();
}

void TEditRubi::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == VK_RETURN) {
        // Zeroing Key consumes it, so the focused control does not also handle it.
        Key = 0;
        ButtonOKClick(this);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        ButtonCancelClick(this);
    }
}

void TEditRubi::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    Accepted = true;
    SeiRubi = EDSeiRubi->Text;
    MeiRubi = EDMeiRubi->Text;
    // Setting ModalResult ends ShowModal with mrOk, after the results are stored.
    ModalResult = mrOk;
}

void TEditRubi::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    ModalResult = mrCancel;
}
