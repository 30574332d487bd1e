// TRichEditEx: a form that is never shown; it lends its rich edit to a
// host window and gives it the usual edit commands.
//
// The host creates it in its own create handler with itself as owner,
// the parent control the rich edit fills (client-aligned) and, when the
// host has one, its edit menu. The six commands (undo, cut, copy, paste,
// delete, select all) are appended to that edit menu (with Ctrl+Z, X, C,
// V, D, A) and placed in the rich edit's context menu; both call the
// virtual operations Undo...SelectAll, so a subclass that overrides them
// changes both menus. Opening the edit menu runs UpdateEditMenu. The rich
// edit goes back to this form when the form is deleted.
#pragma once
#include "ComCtrls.h"
#include "FormsUI.h"
#include "Menus.h"

class TRichEditEx : public TForm {
public:
    TRichEditEx(TComponent* AOwner, TWinControl* AParent, TMenuItem* AEditMenu, bool ReadOnly);
    ~TRichEditEx() override;
    AnsiString ClassName() const override { return "TRichEditEx"; }

    // The commands (both menus call these).
    virtual void Undo();
    virtual void Cut();
    virtual void Copy();
    virtual void Paste();
    // Replaces the selection with nothing.
    virtual void Delete();
    virtual void SelectAll();
    // After RichEdit got / lost the focus; the base does nothing.
    void DoEnter() override;
    void DoExit() override;
    // The edit menu opens: the selection commands are enabled when text is
    // selected (EnableSelectionMenu).
    virtual void UpdateEditMenu(TObject* Sender);

    // Replaces the whole text; Modified becomes false. (Both hide the
    // form's own caption accessors; Caption still reads the form's caption.)
    void SetText(const AnsiString& text);
    // The whole text.
    AnsiString GetText();
    // Replaces the selection (inserts at the caret when nothing is selected).
    void SetSelText(const AnsiString& text);
    void ClearModified() { Modified = false; }
    bool IsModified() const { return Modified; }
    // Enables or disables cut, copy and delete of the edit menu (nothing
    // without an edit menu).
    void EnableSelectionMenu(bool flag);
    // The rich edit's font size; the change does not count as an edit.
    void SetFontSize(int size);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void RichEditChange(TObject* Sender);
    void RichEditEnter(TObject* Sender);
    void RichEditExit(TObject* Sender);
    void RichEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void RichEditKeyPress(TObject* Sender, char& Key);
    void RichEditSelectionChange(TObject* Sender);
    // Cut, copy and delete of the context menu follow the selection.
    void PopupMenuPopup(TObject* Sender);

    TRichEdit* RichEdit;
    TPopupMenu* PopupMenu;

    bool Modified = false;
    TMenuItem* EditMenu = nullptr;
    TMenuItem* MenuUndo = nullptr;
    TMenuItem* MenuCut = nullptr;
    TMenuItem* MenuCopy = nullptr;
    TMenuItem* MenuPaste = nullptr;
    TMenuItem* MenuDelete = nullptr;
    TMenuItem* MenuSelectAll = nullptr;
    TMenuItem* PopupUndo = nullptr;
    TMenuItem* PopupCut = nullptr;
    TMenuItem* PopupCopy = nullptr;
    TMenuItem* PopupPaste = nullptr;
    TMenuItem* PopupDelete = nullptr;
    TMenuItem* PopupSelectAll = nullptr;
    bool Focused = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Appends the six commands (with separators) to a menu item; the
    // fields are set as each item is made.
    void addCommands(TMenuItem* parent, TMenuItem* TRichEditEx::*const fields[6], const char* prefix,
                     bool shortcuts);
};
