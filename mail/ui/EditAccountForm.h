// TEditAccount: the account editor, the dialog for one sending account
// (name and sender, SMTP server and its authentication, POP before SMTP,
// ports, the pause between mails, and whether the passwords may go over a
// connection without TLS). It works on the accounts lent by
// the account manager; the manager saves them.
//
// Both password fields are masked.
#pragma once
#include "AccountSetFile.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TEditAccount : public TForm {
public:
    TEditAccount(TComponent* AOwner, TAccountSetFile* AAccounts);
    ~TEditAccount() override;
    AnsiString ClassName() const override { return "TEditAccount"; }

    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // A new account: its identifier, or "" when cancelled.
    AnsiString ExecuteNew();
    // The account ID changed as the user says; true when accepted.
    bool ExecuteEdit(const AnsiString& ID);

    void ClearControls();
    void LoadAccount(const AnsiString& ID);
    AccountParams CollectParams();
    void UpdateAuthControls();
    void UpdatePopControls();
    static AnsiString FormatInterval(double seconds);

    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);
    void CBAuthorizationClick(TObject* Sender);
    void CBPopBeforeSmtpClick(TObject* Sender);
    void EDSMTPPortKeyPress(TObject* Sender, char& Key);
    void EDIntervalKeyPress(TObject* Sender, char& Key);

    TPageControl* PageControl;
    TTabSheet* TabSheetBasic;
    TLabel* Label1;
    TEdit* EDName;
    TLabel* Label3;
    TGroupBox* GroupBox1;
    TLabel* Label2;
    TEdit* EDFromName;
    TLabel* Label4;
    TEdit* EDMail;
    TLabel* Label11;
    TEdit* EDReplyTo;
    TTabSheet* TabSheetSMTP;
    TLabel* Label5;
    TEdit* EDSMTP;
    TGroupBox* GroupBox2;
    TCheckBox* CBAuthorization;
    TLabel* Label6;
    TEdit* EDUserID;
    TLabel* Label12;
    TEdit* EDPassword;
    TTabSheet* TabSheetPOP;
    TGroupBox* GroupBox3;
    TCheckBox* CBPopBeforeSmtp;
    TLabel* Label7;
    TEdit* EDPOP;
    TLabel* Label8;
    TEdit* EDPOPUserID;
    TLabel* Label9;
    TEdit* EDPOPPass;
    TTabSheet* TabSheetDetails;
    TGroupBox* GroupBoxPort;
    TLabel* LabelSMTP;
    TEdit* EDSMTPPort;
    TLabel* LabelPOP;
    TEdit* EDPOPPort;
    TGroupBox* GroupBoxInterval;
    TEdit* EDInterval;
    TLabel* Label10;
    TGroupBox* GroupBoxSecurity;
    TCheckBox* CBPlainTextLogin;  // the passwords may go without TLS
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TButton* ButtonHelp;

    bool Accepted = false;
    TAccountSetFile* Accounts;
    AnsiString AuthorizationText;
    AnsiString PopBeforeSmtpText;

private:
    // The port and interval texts as numbers the account file holds
    // (ports 1 to 65535, an interval that fits its milliseconds); false,
    // after a message on the details page, otherwise.
    bool CheckNumbers();
};
