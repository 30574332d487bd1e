/*
 * Builds a modal picker window around a TMailTemplate. The constructor lays out the panels and the
 * OK and Cancel buttons. FormCreate then creates the template form and moves its main panel into
 * this window's PanelMain, and FormDestroy moves that panel back before deleting the template
 * form. OK, from the button or Return, sets Accepted and closes; Cancel and Escape close without
 * it. Execute reads the selected body only when Accepted is set.
 */
#include "SelTemplateForm.h"

#include "DialogButtons.h"
#include "Forms.h"
#include "MailTemplateForm.h"
#include "UnitLVMTemplate.h"
#include "VirtualKeys.h"

TSelTemplate::TSelTemplate(TComponent* AOwner, const AnsiString& AIndexPath, const AnsiString& ABodyPath)
    : TForm(AOwner), IndexPath(AIndexPath), BodyPath(ABodyPath) {
    Name = "SelTemplate";
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 600;
    ClientHeight = 380;

    PanelTop = NewAlignedPanel(this, this, "PanelTop", alTop, 32);
    Label1 = NewLabel(this, PanelTop, "Label1", "挿入したいテンプレートを選択して、[OK]ボタンを押してください。", 8, 9);
    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 40);
    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {412, 506, 8, 88, 25, false});
    ButtonOK->Anchors = TAnchors() << akTop << akRight;
    ButtonCancel->Anchors = TAnchors() << akTop << akRight;
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // The handlers are attached first, so the FormCreate run that DoCreate triggers here builds
    // Template before any show.
    DoCreate();
}

TSelTemplate::~TSelTemplate() { BeforeDestruction(); }

void TSelTemplate::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "テンプレートの選択";
    Template = new TMailTemplate(this, IndexPath, BodyPath);
    Template->PanelMain->Parent = PanelMain;
}

void TSelTemplate::FormDestroy(TObject* Sender) {
    (void)Sender;
    if (!Template) return;
    // The borrowed panel goes back under Template before the delete, so it is torn down with its
    // own form and not left as a child of PanelMain.
    Template->PanelMain->Parent = Template;
    delete Template;
    Template = nullptr;
}

void TSelTemplate::FormShow(TObject* Sender) {
    // Cleared on every show, so a reused instance reports only the current run.
    Accepted = false;
    Template->FormShow(Sender);
}

void TSelTemplate::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        // Zeroing Key consumes the Return, so it goes no further once OK has closed the form.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

void TSelTemplate::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    Accepted = true;
    Close();
}

void TSelTemplate::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

bool TSelTemplate::Execute(AnsiString& Text) {
    ShowModal();
    // Cancel, Escape or closing the window leave Accepted false and Text untouched.
    if (!Accepted) return false;
    Text = Template->GetSelectedBody();
    return true;
}
