/*
 * Builds in code a panel holding a check box, a path edit, a browse button and an open dialog,
 * then moves the panel onto HostPanel, where it fills the host's client area. FreeNotification
 * makes the form hear of the host's removal, so Notification can pull the panel back onto the form
 * first. FormDestroy does the same when the form goes. The constructor runs CBFlagClick and
 * PanelBaseResize once, so the enabled state and widths match the initial values before any event
 * fires.
 */
#include "UnitSetFilePath.h"

TSetFilePath::TSetFilePath(TComponent* AOwner, TWinControl* HostPanel, bool Checked, const AnsiString& FlagCaption,
                           const AnsiString& Path, const AnsiString& Filter, const AnsiString& DefaultExt)
    : TForm(AOwner) {
    Caption = "SetFilePath";
    ClientWidth = 420;
    ClientHeight = 64;

    PanelBase = NewPanel(this, this, "PanelBase");
    PanelBase->SetBounds(0, 0, 420, 64);

    CBFlag = NewCheckBox(this, PanelBase, "CBFlag", "", 8, 8, 400);

    EDPath = NewEdit(this, PanelBase, "EDPath", 24, 32, 297);

    ButtonRef = NewButton(this, PanelBase, "ButtonRef", "参照", 333, 30, 75);

    OpenDialog = new TOpenDialog(this);
    OpenDialog->Name = "OpenDialog";

    CBFlag->OnClick = [this](TObject* Sender) { CBFlagClick(Sender); };
    ButtonRef->OnClick = [this](TObject* Sender) { ButtonRefClick(Sender); };
    PanelBase->OnResize = [this](TObject* Sender) { PanelBaseResize(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

    CBFlag->Caption = FlagCaption;
    CBFlag->Checked = Checked;
    EDPath->Text = Path;
    OpenDialog->Filter = Filter;
    OpenDialog->DefaultExt = DefaultExt;
    // With a null HostPanel the panel stays on the form itself.
    if (HostPanel) {
        HostPanel->FreeNotification(this);
        PanelBase->Parent = HostPanel;
    }
    PanelBase->Align = alClient;
    CBFlagClick(CBFlag);
    PanelBaseResize(PanelBase);
    DoCreate();
}

TSetFilePath::~TSetFilePath() { BeforeDestruction(); }

void TSetFilePath::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The host goes first: take the panel back before it takes it along.
    if (PanelBase && AComponent != PanelBase && PanelBase->Parent == AComponent) PanelBase->Parent = this;
    // Clearing the pointer makes PanelBaseResize and FormDestroy skip a panel that has been freed.
    if (AComponent == PanelBase) PanelBase = nullptr;
}

void TSetFilePath::FormDestroy(TObject* Sender) {
    (void)Sender;
    if (PanelBase) PanelBase->Parent = this;
}

void TSetFilePath::CBFlagClick(TObject* Sender) {
    (void)Sender;
    bool on = CBFlag->Checked;
    EDPath->Enabled = on;
    // A path that does not count looks it, as the account editor's fields do.
    EDPath->Color = on ? clWindow : clBtnFace;
    ButtonRef->Enabled = on;
}

void TSetFilePath::ButtonRefClick(TObject* Sender) {
    (void)Sender;
    OpenDialog->Title = "ファイル名を入力して[開く]ボタンを押してください";
    // A cancelled dialog or an empty name leaves EDPath unchanged.
    OpenDialog->FileName = "";
    if (OpenDialog->Execute() && !OpenDialog->FileName.IsEmpty()) EDPath->Text = OpenDialog->FileName;
}

void TSetFilePath::PanelBaseResize(TObject* Sender) {
    (void)Sender;
    if (!PanelBase) return;
    // With a client width of 420 and a button 75 wide: Left = 420 - 75 - 12 = 333, and the edit
    // width = 333 - 12 - 24 = 297, the values the constructor uses.
    ButtonRef->Left = PanelBase->ClientWidth - ButtonRef->Width - 12;
    EDPath->Width = ButtonRef->Left - 12 - EDPath->Left;
}
