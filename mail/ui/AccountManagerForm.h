// TAccountManager: the account manager, the window that lists the sending
// accounts, marks the default one and adds, edits, deletes, imports and
// exports accounts. It lives from program start to program end and owns
// the accounts held in memory (the data folder's "AccountList.dat"); the
// rest of the program asks it about accounts.
//
// Every change reaches the file at once: a new, edited, deleted or
// imported account is saved when it is made (and the accounts once more
// when the window is destroyed). A file that is there but cannot be read
// is reported; the manager then adds nothing and never writes the file.
#pragma once
#include "AccountSetFile.h"
#include "ComCtrls.h"
#include "FormsUI.h"
#include "ImgList.h"
#include "ListViews.h"
#include "StdCtrls.h"

class TLVMAccount;

class TAccountManager : public TForm {
public:
    explicit TAccountManager(TComponent* AOwner);
    ~TAccountManager() override;
    AnsiString ClassName() const override { return "TAccountManager"; }

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // The file holds at least one account.
    bool HasAccounts();
    // An account of that identifier exists.
    bool AccountExists(const AnsiString& ID);
    // Every account identifier in file order (the list is cleared first).
    void GetAccountIDs(TStrings* IDs);
    // The account names into the combo box and their identifiers into IDs,
    // in file order; selects the account ID (the first when it is not
    // there).
    void GetAccountNames(TComboBox* Combo, TStrings* IDs, const AnsiString& ID);

    // Shows the accounts again and selects the account ID (none for "").
    void Refresh(const AnsiString& ID);
    // Makes the first account the default when the default one is gone;
    // no account: no default.
    void CheckDefaultAccount();
    void UpdateButtons();
    AnsiString GetSelectedID();
    // The account editor for a new account, which is saved at once; its
    // identifier, or "" when cancelled.
    AnsiString NewAccount();
    void EditSelectedAccount();
    bool DeleteAccount(const AnsiString& ID);
    void ImportAccount();
    void ExportAccount();
    // Writes the accounts to AccountsPath; false, after a message, when
    // they could not be written (or the file could not be read at start:
    // it is then left alone).
    bool SaveAccounts();

    void ButtonAddClick(TObject* Sender);
    void ButtonEditClick(TObject* Sender);
    void ButtonDelClick(TObject* Sender);
    void ButtonDefClick(TObject* Sender);
    void ButtonImpClick(TObject* Sender);
    void ButtonExpClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);

    TListView* LVAccounts;
    TButton* ButtonAdd;
    TButton* ButtonEdit;
    TButton* ButtonDel;
    TLabel* LabelA;
    TButton* ButtonImp;
    TButton* ButtonExp;
    TButton* ButtonDef;
    TImageList* ILAccounts;
    TButton* ButtonClose;
    TButton* ButtonHelp;

    TLVMAccount* Viewer = nullptr;
    AnsiString AccountsPath;
    TAccountSetFile* Accounts = nullptr;
    // False when AccountsPath is there but could not be read.
    bool Readable = true;
};

// The program's account manager (made at start-up), else nullptr.
extern TAccountManager* AccountManager;
