// TEnvironment: the options dialog ("オプション"). Seven pages with
// button-style tabs: the data folder, connection, sending, confirmation,
// window, member and sound options. OK stores the options into the
// settings module (TDM); they reach Envi.set when the module saves them.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TSetFilePath;

// Makes the mail program's data-folder panel on the data folder and docks
// it into host; the options dialog deletes it when it goes. Start-up sets
// this once the data-folder form exists; while it is null the data-folder
// page shows its texts over an empty host panel.
typedef TForm* (*TDataFolderPanelFactory)(TComponent* Owner, const AnsiString& DataPath, TWinControl* Host);
extern TDataFolderPanelFactory CreateDataFolderPanel;

class TEnvironment : public TForm {
public:
    explicit TEnvironment(TComponent* AOwner);
    ~TEnvironment() override;
    AnsiString ClassName() const override { return "TEnvironment"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Clears IsOK and sets every box from its option.
    void FormShow(TObject* Sender);
    // Enter = OK, Esc closes (both swallowed).
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Checks the line length (a number of at least 2, "80" when empty),
    // stores, closes. A bad line length keeps the dialog open.
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void CBAutoParaClick(TObject* Sender);
    // Only the digits 0 to 9 are typed.
    void EDLineCharCountKeyPress(TObject* Sender, char& Key);

    TPageControl* PageControl;
    TTabSheet* TabSheetDataDir;
    TLabel* LabelDataDir;
    TLabel* LabelMove1;
    TLabel* LabelMove2;
    TPanel* PanelDataDir;
    TTabSheet* TabSheetConnect;
    TCheckBox* CBEndHangup;
    TCheckBox* CBAutoConnect;
    TTabSheet* TabSheetSend;
    TCheckBox* CBSendOnce;
    TCheckBox* CBAutoKana;
    TCheckBox* CBSendPastTimeMail;
    TCheckBox* CBIgnoreCaseTag;
    TCheckBox* CBAutoPara;
    TEdit* EDLineCharCount;
    TLabel* LabelLineCharCount;
    TTabSheet* TabSheetConfirm;
    TCheckBox* CBEndQuery;
    TCheckBox* CBAlertBlankMail;
    TTabSheet* TabSheetWindow;
    TCheckBox* CBHideMainWin;
    TCheckBox* CBOpenSendPost;
    TCheckBox* CBSplash;
    TTabSheet* TabSheetMember;
    TCheckBox* CBRubiZen;
    TTabSheet* TabSheetSound;
    TPanel* PanelStartSound;
    TPanel* PanelPauseSound;
    TPanel* PanelEndSound;
    TButton* ButtonOK;
    TButton* ButtonCancel;

    // The data-folder panel's form (null without a factory).
    TForm* DataDir = nullptr;
    TSetFilePath* StartSound = nullptr;
    TSetFilePath* PauseSound = nullptr;
    TSetFilePath* EndSound = nullptr;
    // Set by OK.
    bool IsOK = false;

private:
    // The line length typed, or 0 (after a message) when it is refused.
    int CheckedLineCharCount();
    void Store(int lineCharCount);
    void SwitchSplash(bool on);
};
