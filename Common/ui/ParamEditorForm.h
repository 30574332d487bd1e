// TParamEditor: the dialog that shows parameters, name and value pairs,
// in a two-column list and edits them one at a time in TEditParam.
//
// Parameters come and go as lines "name,value": a line is split at its
// first ",", so the value may hold "," itself; a line without one gives a
// row without a value, which comes back as "name,".
//
//     TParamEditor* dlg = new TParamEditor(this, nullptr, "タグの編集", "タグ", "項目", "タグ", lines,
//                                          false, true, 0);
//     dlg->ShowModal();
//     if (dlg->IsOK) dlg->GetParams(lines);
//     delete dlg;
//
// With a host window the dialog is not shown: its PanelMain goes into the
// host. Mode 1 makes a viewer: no OK button, Cancel reads "閉じる(&C)".
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"

class TLVParamEditor;

class TParamEditor : public TForm {
public:
    TParamEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& ATitle, const AnsiString& AKindName,
                 const AnsiString& ANameCaption, const AnsiString& AValueCaption, TStrings* AParams,
                 bool AEditable, bool AShowHelp, int AMode);
    ~TParamEditor() override;
    AnsiString ClassName() const override { return "TParamEditor"; }

    // Fills the list from parameter lines and selects the first row.
    void SetParams(TStrings* Lines);
    // Clears Lines and writes one parameter line per row, in list order.
    void GetParams(TStrings* Lines);
    // The edit dialog for the selected row.
    void EditSelectedParam();

    // Enables or disables the six list buttons.
    virtual void EnableButtons(bool Enable);
    // The Help button; the base asks for an override.
    virtual void HelpClick();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Enter accepts while OK is shown and is swallowed anyway; Esc closes.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormShow(TObject* Sender);
    void PanelMainLeftResize(TObject* Sender);
    void ListViewResize(TObject* Sender);
    void ButtonAddClick(TObject* Sender);
    void ButtonEditClick(TObject* Sender);
    void ButtonDeleteClick(TObject* Sender);
    void ButtonUpClick(TObject* Sender);
    void ButtonDownClick(TObject* Sender);
    void ButtonSelAllClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);
    void ButtonOKClick(TObject* Sender);

    TPanel* PanelMain;
    TPanel* PanelMainLeft;
    TLabel* Label;
    TListView* ListView;
    TPanel* PanelMainRight;
    TButton* ButtonAdd;
    TButton* ButtonEdit;
    TButton* ButtonDelete;
    TButton* ButtonUp;
    TButton* ButtonDown;
    TButton* ButtonSelAll;
    TPanel* PanelBottom;
    TPanel* PanelCancel;
    TPanel* PanelHelp;
    TPanel* PanelOK;
    TButton* ButtonCancel;
    TButton* ButtonHelp;
    TButton* ButtonOK;
    TPopupMenu* PMListView;
    TMenuItem* MAdd;
    TMenuItem* MEdit;
    TMenuItem* MDelete;
    TMenuItem* MUp;
    TMenuItem* MDown;
    TMenuItem* MSelAll;

    AnsiString KindName;
    bool Editable = false;
    AnsiString NameCaption;
    AnsiString ValueCaption;
    TLVParamEditor* ListController = nullptr;
    bool IsOK = false;

private:
    void applyEditable();
};
