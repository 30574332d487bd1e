// TDeadManager: the dead-mail manager, the window in which the user keeps
// the dead-address list (the data folder's "DMList.lst"): addresses known
// to be undeliverable, which the send engine skips. Addresses are typed,
// pasted, or found in returned mails dropped onto the drop window.
//
// The list is read when the manager is created and written back when it
// is destroyed, only when it changed. A list file that cannot be read is
// reported; the manager then shows nothing, allows no change and never
// writes the file.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TMailListEditor;

class TDeadManager : public TForm {
public:
    explicit TDeadManager(TComponent* AOwner);
    ~TDeadManager() override;
    AnsiString ClassName() const override { return "TDeadManager"; }

    // Reads DMList.lst into List (a missing file is an empty list); false
    // with the reason in Error when the file cannot be read, List then
    // untouched.
    bool LoadList(TStrings* List, AnsiString& Error);
    // Writes the editor's addresses to DMList.lst (written aside and
    // renamed in) when they differ from the list read; true when the file
    // holds them. False, with a message, when the file cannot be written;
    // false, without writing, when the list could not be read.
    bool SaveList();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void PanelDropResize(TObject* Sender);
    void ButtonDropWinClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);

    TPanel* PanelList;
    TPanel* PanelDrop;
    TButton* ButtonDropWin;
    TPanel* PanelBottom;
    TButton* ButtonHelp;
    TButton* ButtonClose;
    TStatusBar* StatusBar;

    AnsiString FileName;
    TStringList* List = nullptr;
    TMailListEditor* Editor = nullptr;
    // The list was read (false: the file could not be read, nothing may
    // be written).
    bool Loaded = false;

private:
    // The lines as read or last written.
    TStringList* saved_ = nullptr;
};
