// TDropWindow: the window onto which the user drops returned mails
// (bounces, "eml" files) from the desktop; the failed addresses found in
// them are added to the dead-mail manager's list.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TFileDrop;

class TDropWindow : public TForm {
public:
    // AListBox: the manager's list box, which receives the addresses.
    TDropWindow(TComponent* AOwner, TListBox* AListBox);
    ~TDropWindow() override;
    AnsiString ClassName() const override { return "TDropWindow"; }

    // The dropped files, in the order the desktop gave them: each "eml"
    // file (any letter case) is analysed and its failed addresses are
    // appended to the list box as they are; any other file is refused with
    // a message. The status bar reports what was added.
    virtual void WMDropFiles(TStrings* Files);
    // Whether a dropped file is a mail that can be analysed: a readable
    // text file (no NUL byte) that starts with a header field. When not,
    // Reason holds the message (after the file's path) and the result is
    // false.
    static bool IsMailFile(const AnsiString& FileName, AnsiString& Reason);

    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonHelpClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);

    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TPanel* PanelBottom;
    TButton* ButtonHelp;
    TButton* ButtonClose;
    TStatusBar* StatusBar;
    TFileDrop* FileDrop;

    TListBox* ListBox;

private:
    // The bounce formats of the program's resource "DEADMAIL" into Lines
    // (a message when it cannot be read).
    void readFormats(TStrings* Lines);
};
