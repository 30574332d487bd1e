// TCommonDlg: the base form of the small modal dialogs.
//
// The base builds its frame: PanelBase (client) that receives the
// dialog's content panel, and the white PanelBottom (bottom, 41 high)
// whose right-aligned PanelBottomRight holds the buttons. A derived
// dialog builds, in its constructor, one TPanel of its own with the form
// as Parent (its content), then calls InitDialog(), which moves that
// panel into PanelBase and makes the OK and Cancel buttons; then it
// changes what it needs (EnterKeyOK, CreateButtons...) and calls
// DoCreate():
//
//     TMyDialog::TMyDialog(TComponent* AOwner) : TCommonDlg(AOwner) {
//         PanelMain = NewPanel(this, this, "PanelMain");
//         PanelMain->SetBounds(0, 0, 455, 282);
//         ...controls on PanelMain...
//         InitDialog();
//         DoCreate();
//     }
//
// It overrides OKClick (check and take the input; true closes the dialog
// with IsOK set) and ShowData (fill the controls when the dialog shows).
// Its execute operation sets the caption and data, calls ShowModal and
// reads IsOK afterwards.
//
// Keys (the form sees them first): Enter accepts as OK does (EnterKeyOK),
// Esc closes (EscKeyClose); neither while a combo box or date picker of
// the content has its list dropped down, while a memo or rich edit of the
// content has the focus, or when IsAllowShortcut says no.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

// The bottom buttons, a bit set for CreateButtons; they are placed left to
// right in this order.
typedef int TCommonDlgButtons;
constexpr TCommonDlgButtons cdbOK = 0x01;      // "OK(&O)": accepts
constexpr TCommonDlgButtons cdbCancel = 0x02;  // "キャンセル": closes
constexpr TCommonDlgButtons cdbYes = 0x04;     // "はい(&Y)": accepts
constexpr TCommonDlgButtons cdbNo = 0x08;      // "いいえ(&N)": closes
constexpr TCommonDlgButtons cdbClose = 0x10;   // "閉じる(&C)": closes
constexpr TCommonDlgButtons cdbAdd = 0x20;     // "追加(&A)": accepts
constexpr TCommonDlgButtons cdbHelp = 0x40;    // "ヘルプ(&H)": HelpClick

class TCommonDlg : public TForm {
public:
    // The frame only (caption "CommonDlg", client 455 x 323, dialog
    // border, centred on its owner form); see InitDialog.
    explicit TCommonDlg(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCommonDlg"; }

    // Deletes PanelBottomRight with its buttons, makes a new empty one and
    // adds the buttons of the flags (each 75 wide, 4 apart, from left 4,
    // top 8); the panel is as wide as the buttons need (162 for OK and
    // Cancel). The Button* fields not asked for become nullptr.
    void CreateButtons(TCommonDlgButtons flags);

    // Called by an accepting button or Enter: true accepts (IsOK is set
    // and the dialog closes); false keeps the dialog open. The base asks
    // for an override (a message) and returns false.
    virtual bool OKClick();
    // Fills the controls when the dialog shows. The base asks for an
    // override (a message).
    virtual void ShowData();
    // Right after ShowData; the base does nothing.
    virtual void AfterShowData();
    // The Help button; the base does nothing.
    virtual void HelpClick();
    // Asked before Enter or Esc is handled; the base allows (true).
    virtual bool IsAllowShortcut();

    // OnShow: clears IsOK, focuses the first input control (AutoFocus),
    // then ShowData and AfterShowData.
    void FormShow(TObject* Sender);
    // OnKeyDown: Enter and Esc as described above.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    TPanel* PanelBase;
    TPanel* PanelBottom;
    int ButtonLeft = 4;
    int ButtonWidth = 75;
    int ButtonSpace = 4;
    TPanel* PanelBottomRight = nullptr;
    TPanel* ContentPanel = nullptr;
    bool AutoFocus = true;
    bool IsOK = false;
    bool EnterKeyOK = true;
    bool EscKeyClose = true;
    TButton* ButtonOK = nullptr;
    TButton* ButtonCancel = nullptr;
    TButton* ButtonYes = nullptr;
    TButton* ButtonNo = nullptr;
    TButton* ButtonClose = nullptr;
    TButton* ButtonAdd = nullptr;
    TButton* ButtonHelp = nullptr;

protected:
    // The rest of the construction, once the derived dialog has built its
    // content panel: sets AutoFocus, clears IsOK, takes the content panel
    // (the first TPanel child of the form other than the frame's panels;
    // a message when there is none), sets EnterKeyOK and EscKeyClose and
    // makes the OK and Cancel buttons. Runs once.
    void InitDialog();
    // The accepting action: OKClick, and on true IsOK and Close.
    void Accept();

private:
    void findContentPanel();
    void focusFirstInput();
    bool listDroppedDown(const TWinControl* parent) const;
    bool initialised_ = false;
};
