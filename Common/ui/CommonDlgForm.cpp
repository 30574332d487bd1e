/*
 * Builds the shared frame of the modal dialogs and drives their life cycle. The constructor makes
 * the panels and hooks OnShow and OnKeyDown. InitDialog adopts the derived dialog's content panel
 * and adds the default buttons. Each button's click goes through a table of member pointers to
 * Accept, Close or HelpClick, and Accept asks the virtual OKClick before setting IsOK and closing.
 * FormShow resets IsOK, focuses the first input and calls ShowData, while FormKeyDown turns Enter
 * and Esc into Accept and Close unless an open list, a focused memo or IsAllowShortcut blocks
 * them. InitDialog must run after the content panel exists as a direct child of the form.
 */
#include "CommonDlgForm.h"

#include <vector>

#include "ComCtrls.h"
#include "DateTimePicker.h"
#include "DialogButtons.h"
#include "Forms.h"
#include "WinControlList.h"

TCommonDlg::TCommonDlg(TComponent* AOwner) : TForm(AOwner) {
    Caption = "CommonDlg";
    BorderStyle = bsDialog;
    Position = poOwnerFormCenter;
    KeyPreview = true;
    Font->Name = "ＭＳ Ｐゴシック";
    Font->Height = -12;
    Font->Charset = SHIFTJIS_CHARSET;
    ClientWidth = 455;
    ClientHeight = 323;

    PanelBase = NewAlignedPanel(this, this, "PanelBase", alClient);
    PanelBase->BevelOuter = bvRaised;

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    PanelBottom->BevelOuter = bvRaised;
    PanelBottom->Color = clWhite;

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
}

void TCommonDlg::InitDialog() {
    // A second call would rebuild the OK and Cancel buttons and reset EnterKeyOK and EscKeyClose,
    // undoing what the derived dialog changed after its first call.
    if (initialised_) return;
    initialised_ = true;
    AutoFocus = true;
    IsOK = false;
    findContentPanel();
    EnterKeyOK = true;
    EscKeyClose = true;
    CreateButtons(cdbOK | cdbCancel);
}

void TCommonDlg::findContentPanel() {
    for (int i = 0; i < ControlCount; ++i) {
        TControl* c = Controls[i];
        AnsiString name = c->Name;
        // The frame's own panels are skipped by name, and only direct children of the form count,
        // so the content panel needs the form as Parent and a name other than these three.
        if (c->ClassName() != "TPanel" || name == "PanelBottom" || name == "PanelBase" || name == "PanelBottomRight" ||
            c->GetParent() != this)
            continue;
        ContentPanel = static_cast<TPanel*>(c);
        ContentPanel->Align = alClient;
        ContentPanel->Parent = PanelBase;
        return;
    }
    // Reached only when no panel qualifies; ContentPanel then stays nullptr, which turns off both
    // the auto focus in FormShow and the Enter and Esc handling.
    Application->MessageBox(
        "TCommonDlg 内部エラー Panelが見つかりません。\nFormが動的に生成されていない可能性もあります。", "",
        MB_OK | MB_ICONINFORMATION);
}

void TCommonDlg::CreateButtons(TCommonDlgButtons flags) {
    ButtonLeft = 4;
    ButtonWidth = 75;
    ButtonSpace = 4;
    // Rebuilding from scratch lets a later call replace the OK and Cancel set made by InitDialog;
    // the fields are cleared so that a kind not asked for this time is nullptr.
    delete PanelBottomRight;
    PanelBottomRight = nullptr;
    ButtonOK = ButtonCancel = ButtonYes = ButtonNo = ButtonClose = ButtonAdd = ButtonHelp = nullptr;

    PanelBottomRight = NewAlignedPanel(this, PanelBottom, "PanelBottomRight", alRight);
    PanelBottomRight->BevelOuter = bvRaised;
    PanelBottomRight->Color = clWhite;

    // One row per button kind: its flag bit, the pointer to the field that receives the button,
    // and the member function its click calls.
    struct Kind {
        TCommonDlgButtons bit;
        const char* name;
        const char* caption;
        TButton* TCommonDlg::*field;
        void (TCommonDlg::*action)();
    };
    static const Kind kinds[] = {
        {cdbOK, "ButtonOK", "OK(&O)", &TCommonDlg::ButtonOK, &TCommonDlg::Accept},
        {cdbCancel, "ButtonCancel", "キャンセル", &TCommonDlg::ButtonCancel, &TCommonDlg::Close},
        {cdbYes, "ButtonYes", "はい(&Y)", &TCommonDlg::ButtonYes, &TCommonDlg::Accept},
        {cdbNo, "ButtonNo", "いいえ(&N)", &TCommonDlg::ButtonNo, &TCommonDlg::Close},
        {cdbClose, "ButtonClose", "閉じる(&C)", &TCommonDlg::ButtonClose, &TCommonDlg::Close},
        {cdbAdd, "ButtonAdd", "追加(&A)", &TCommonDlg::ButtonAdd, &TCommonDlg::Accept},
        {cdbHelp, "ButtonHelp", "ヘルプ(&H)", &TCommonDlg::ButtonHelp, &TCommonDlg::HelpClick},
    };
    // Rows run in table order, so the bits choose which buttons appear but not their order.
    // Example: cdbOK|cdbCancel puts OK at left 4 and Cancel at 83, and ButtonLeft ends at 162.
    for (const Kind& k : kinds) {
        if (!(flags & k.bit)) continue;
        TButton* b = NewButton(this, PanelBottomRight, k.name, k.caption, ButtonLeft, 8, ButtonWidth);
        auto action = k.action;
        // Calling through a pointer to a virtual member such as HelpClick still reaches the
        // derived override.
        b->OnClick = [this, action](TObject*) { (this->*action)(); };
        this->*k.field = b;
        ButtonLeft += ButtonWidth + ButtonSpace;
        PanelBottomRight->Width = ButtonLeft;
    }
}

void TCommonDlg::Accept() {
    if (OKClick()) {
        IsOK = true;
        Close();
    }
}

// Because the base returns false, an accepting button only shows this message until a derived
// dialog overrides OKClick.
bool TCommonDlg::OKClick() {
    AnsiString text = "ClassName=" + ClassName() +
                      " : 派生先のクラスで、\nbool __fastcall OKClick(void);\nをオーバーライドしてください。";
    Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
    return false;
}

void TCommonDlg::ShowData() {
    AnsiString text = "ClassName=" + ClassName() +
                      " : 派生先のクラスで、\nbool __fastcall ShowData(void);\nをオーバーライドしてください。";
    Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
}

void TCommonDlg::AfterShowData() {}

void TCommonDlg::HelpClick() {}

bool TCommonDlg::IsAllowShortcut() { return true; }

void TCommonDlg::FormShow(TObject* Sender) {
    (void)Sender;
    // IsOK is cleared at every show, so a dialog shown again does not report the previous
    // acceptance.
    IsOK = false;
    // Focus is set before ShowData, so ShowData can still move it.
    if (ContentPanel && AutoFocus) focusFirstInput();
    ShowData();
    AfterShowData();
}

void TCommonDlg::focusFirstInput() {
    TWinControlList finder;
    std::vector<TControl*> candidates;
    // With a page control in the content, the search covers its active page through
    // FlattenChildrenOf; otherwise it covers the whole content panel.
    if (auto* pages = dynamic_cast<TPageControl*>(finder.FindChildByClass(ContentPanel, "TPageControl")))
        finder.FlattenChildrenOf(pages, pages->ActivePage, candidates);
    else
        finder.Flatten(ContentPanel, candidates);
    for (TControl* c : candidates) {
        AnsiString cls = c->ClassName();
        if (cls == "TLabel" || cls == "TImage") continue;
        auto* w = dynamic_cast<TWinControl*>(c);
        // Only a control with TabOrder 0 that can take focus qualifies; since TabOrder is per
        // parent, the first such control in flattened order wins.
        if (!w || w->TabOrder != 0 || !w->CanFocus()) continue;
        // SetFocus can still throw; the warning is shown and the search moves on to the next
        // candidate.
        try {
            w->SetFocus();
            return;
        } catch (const Exception&) {
            Application->MessageBox("TCommonDlg::FormShow TabOrderの設定に失敗しました。", "警告",
                                    MB_OK | MB_ICONEXCLAMATION);
        }
    }
}

// Recurses through nested window controls; combo boxes and date pickers end the descent, so their
// own children are not searched.
bool TCommonDlg::listDroppedDown(const TWinControl* parent) const {
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        if (auto* combo = dynamic_cast<TComboBox*>(c)) {
            if (combo->DroppedDown) return true;
        } else if (auto* picker = dynamic_cast<TDateTimePicker*>(c)) {
            if (picker->DroppedDown) return true;
        } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (listDroppedDown(w)) return true;
        }
    }
    return false;
}

void TCommonDlg::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (!ContentPanel) return;
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    // An open list uses Enter and Esc itself to pick or cancel, so the dialog must not accept or
    // close under it.
    if (listDroppedDown(ContentPanel)) return;
    TWinControl* focused = FocusedControl();
    // Enter in a memo of the content makes a new line; a focused memo outside the content does not
    // block the keys.
    if (dynamic_cast<TCustomMemo*>(focused) && ContentPanel->ContainsControl(focused)) return;
    if (!IsAllowShortcut()) return;
    if (Key == VK_RETURN && EnterKeyOK) {
        // Zeroing Key keeps the focused control from handling the key as well once the form has.
        Key = 0;
        Accept();
    } else if (Key == VK_ESCAPE && EscKeyClose) {
        Key = 0;
        Close();
    }
}
