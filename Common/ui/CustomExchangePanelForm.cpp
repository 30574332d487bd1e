/*
 * Lends a panel of this hidden form to a host window. Exchange moves the host control into this
 * form and puts the panel, filling it, into the host parent; Restore moves the host control back
 * and hides the panel, and Exchanged records which state holds. The public constructor builds
 * through the protected one, then finds the panel and runs DoCreate. On destroy, Restore runs and
 * the panel comes home.
 */
#include "CustomExchangePanelForm.h"

#include "InfoBox.h"
#include "SysUtils.h"

namespace {

// A form's name, made unique among its owner's components (a window may
// hold two of these forms, as the class library names a second instance).
void NameForm(TForm* form, const AnsiString& name) {
    TComponent* owner = form->Owner;
    AnsiString unique = name;
    // Appends _1, _2 and so on until the owner has no component of that name; with no owner the
    // name is used as given. For example, with CustomExchangePanel and CustomExchangePanel_1
    // taken, the form gets CustomExchangePanel_2.
    for (int n = 1; owner && owner->FindComponent(unique); ++n) unique = name + "_" + IntToStr(n);
    form->Name = unique;
}

}  // namespace

TCustomExchangePanel::TCustomExchangePanel(TComponent* AOwner, TControl* AHostControl, TWinControl* AHostParent)
    : TCustomExchangePanel(AOwner, AHostControl, AHostParent, "CustomExchangePanel") {
    FindPanel();
    DoCreate();
}

TCustomExchangePanel::TCustomExchangePanel(TComponent* AOwner, TControl* AHostControl, TWinControl* AHostParent,
                                           const AnsiString& FormName)
    : TForm(AOwner), HostParent(AHostParent), HostControl(AHostControl), Panel(nullptr), Exchanged(false) {
    NameForm(this, FormName);
    ClientWidth = 320;
    ClientHeight = 240;
    Label1 = NewLabel(this, this, "Label1", "このフォームに載せたパネルが、交換対象になります。", 8, 8);
    // Removal notices let Notification drop these pointers when the host parent or host control is
    // freed first; the destructor unregisters them.
    if (HostParent) HostParent->FreeNotification(this);
    if (HostControl) HostControl->FreeNotification(this);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
}

TCustomExchangePanel::~TCustomExchangePanel() {
    BeforeDestruction();
    if (HostParent) HostParent->RemoveFreeNotification(this);
    if (HostControl) HostControl->RemoveFreeNotification(this);
}

void TCustomExchangePanel::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == HostParent) HostParent = nullptr;
    if (AComponent == HostControl) HostControl = nullptr;
    if (AComponent == Panel) Panel = nullptr;
}

void TCustomExchangePanel::FindPanel() {
    Panel = nullptr;
    for (int i = 0; i < ControlCount; ++i) {
        TControl* control = Controls[i];
        // Only the exact class name matches, so a TPanel subclass is skipped; every match is set
        // to fill the form, and the last one found becomes Panel.
        if (control->ClassName() == "TPanel") {
            control->Align = alClient;
            Panel = static_cast<TPanel*>(control);
        }
    }
    if (!Panel) InfoBox("TExchangePanel パネルが見つかりません。");
}

void TCustomExchangePanel::Exchange() {
    // Without a panel or a host parent nothing moves and Exchanged keeps its value.
    if (!Panel || !HostParent) return;
    if (HostControl) HostControl->Parent = this;
    Panel->Parent = HostParent;
    Panel->Align = alClient;
    Panel->Parent = HostParent;
    Panel->Visible = true;
    Exchanged = true;
}

void TCustomExchangePanel::Restore() {
    if (HostControl && HostParent) HostControl->Parent = HostParent;
    if (Panel) Panel->Visible = false;
    Exchanged = false;
}

void TCustomExchangePanel::TakePanelBack() {
    if (Exchanged) Restore();
    if (Panel && Panel->Parent != this) Panel->Parent = this;
}

void TCustomExchangePanel::FormCreate(TObject* Sender) { (void)Sender; }

void TCustomExchangePanel::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Key;
    (void)Shift;
}

void TCustomExchangePanel::FormDestroy(TObject* Sender) {
    (void)Sender;
    Restore();
    if (Panel && Panel->Parent != this) Panel->Parent = this;
}
