/*
 * Builds the modal dialog that picks the target of one column. The list's first entry stands for
 * no target, and entry k+1 stands for target name k. The constructor fills the list and preselects
 * Current. Showing the dialog clears Accepted. OK, by button or Enter, stores ItemIndex - 1 in
 * Selected, sets Accepted and closes. Cancel and Esc close with Accepted left false, so the caller
 * reads Selected only when Accepted is true.
 */
#include "CSVImport2Form.h"

#include "DialogButtons.h"
TCSVImport2::TCSVImport2(TComponent* AOwner, int Current, TStrings* TargetNames) : TForm(AOwner) {
    Caption = "フィールドの選択";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    Color = static_cast<TColor>(RGB(255, 255, 221));
    Font->Name = "ＭＳ Ｐゴシック";
    Font->Height = -12;
    Font->Charset = SHIFTJIS_CHARSET;
    ClientWidth = 323;
    ClientHeight = 117;

    Label1 = NewLabel(this, this, "Label1", "割り当てたいフィールドを選択してください。", 16, 16);

    CBFields = new TComboBox(this);
    CBFields->Name = "CBFields";
    CBFields->Style = csDropDownList;
    CBFields->SetBounds(16, 40, 291, 20);
    CBFields->Parent = this;

    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, this, {152, 232, 80, 75});
    ButtonOK->OnClick = [this](TObject* Sender) { ButtonOKClick(Sender); };
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    Selected = -1;
    CBFields->Items->Add("(割り当てない)");
    // A null TargetNames gives a list holding only the no-target entry.
    int count = TargetNames ? TargetNames->Count : 0;
    for (int i = 0; i < count; ++i) CBFields->Items->Add(TargetNames->Strings[i]);
    // The index is shifted by one for the leading entry: Current 2 selects entry 3, while -1 or an
    // index past the names falls back to entry 0, no target.
    CBFields->ItemIndex = Current >= 0 && Current < count ? Current + 1 : 0;
    DoCreate();
}

void TCSVImport2::FormShow(TObject* Sender) {
    (void)Sender;
    // Cleared on each show, so closing by Cancel, Esc or the title bar reports no choice.
    Accepted = false;
}

void TCSVImport2::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // Entry 0 maps back to -1 and entry 3 to target 2.
    Selected = CBFields->ItemIndex - 1;
    Accepted = true;
    Close();
}

void TCSVImport2::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TCSVImport2::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    // While the drop-down is open, Enter and Esc belong to the list, so Enter picks an item
    // instead of confirming the dialog.
    if (CBFields->DroppedDown) return;
    if (Key == VK_RETURN) {
        // Zeroed so the key is not handled again after OK has closed the form.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}
