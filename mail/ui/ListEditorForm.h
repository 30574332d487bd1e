// TListEditor: edits a plain list of texts: add, edit, delete, reorder,
// select all, and paste lines from the clipboard. The item name ("メール
// アドレス"...) goes into the captions and messages.
//
//     TListEditor* ed = new TListEditor(this, nullptr, "キーワード", lines, false);
//     ed->ShowModal();
//     if (ed->IsOK) ed->GetList(lines);
//     delete ed;
//
// With a host panel the editor is not shown: its PanelMain goes into the
// host, whose window supplies OK and Cancel. Derived editors say what an
// item may be (CheckItem) and how items are asked for (InputItem,
// InputItems).
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TListBoxEx;

class TListEditor : public TForm {
public:
    TListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName, TStrings* AList,
                bool AMultiAdd);
    ~TListEditor() override;
    AnsiString ClassName() const override { return "TListEditor"; }

    // Asks for several items at once into List; true when accepted. The
    // base adds nothing.
    virtual bool InputItems(TStrings* List);
    // Asks for one item (the input dialog); true when accepted.
    virtual bool InputItem(AnsiString& Text);
    // Whether an item may be added (with a message when ShowMessages).
    // The base takes every item.
    virtual bool CheckItem(const AnsiString& Text, bool ShowMessages);

    // Replaces List's lines with the list box's lines.
    void GetList(TStrings* List);
    // The clipboard's lines that could be added: those CheckItem takes
    // (silently) and the list does not hold yet, from the first 4096
    // bytes of its text.
    void GetClipboardLines(TStrings* Lines);
    // Enables the four selection buttons as the list's selection allows.
    void UpdateButtons();

    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void PanelMainLeftResize(TObject* Sender);
    void ListBoxClick(TObject* Sender);
    void ListBoxKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonAddClick(TObject* Sender);
    void ButtonEditClick(TObject* Sender);
    void ButtonDeleteClick(TObject* Sender);
    void ButtonUpClick(TObject* Sender);
    void ButtonDownClick(TObject* Sender);
    void ButtonAllClick(TObject* Sender);
    void ButtonPasteClick(TObject* Sender);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void TimerClipTimer(TObject* Sender);

    TPanel* PanelMain;
    TPanel* PanelMainLeft;
    TLabel* Label;
    TListBox* ListBox;
    TPanel* PanelMainRight;
    TButton* ButtonAdd;
    TButton* ButtonEdit;
    TButton* ButtonDelete;
    TButton* ButtonUp;
    TButton* ButtonDown;
    TButton* ButtonAll;
    TButton* ButtonPaste;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TTimer* TimerClip;

    AnsiString ItemName;
    bool MultiAdd = false;
    TListBoxEx* ListBoxEx = nullptr;
    bool IsOK = false;

protected:
    // For derived editors: everything but DoCreate, which the derived
    // constructor calls once its own handlers are in place.
    TListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName, TStrings* AList,
                bool AMultiAdd, bool ACallCreate);

private:
    void build(TWinControl* AHost, TStrings* AList);
    void appendLines(TStrings* Lines);
    // Moves the selected lines one place (Step -1 up, 1 down).
    void moveSelected(int Step);
};
