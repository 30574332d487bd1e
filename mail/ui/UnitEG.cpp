/*
 * Runs the dialog that names a group and links it to an account. The constructor builds the
 * controls and hooks every event. FormCreate and FormDestroy own the AccountIDs list, FormShow
 * resets IsOK and loads the starting name and account, and FillAccounts rebuilds the combo from
 * the account manager when there is one, else from the data folder's account file. OK writes the
 * checked name and the chosen identifier into GroupName and AccountID and sets IsOK before
 * closing, so the caller reads those three fields after the dialog closes. AccountIDs and the
 * combo items stay matched index for index.
 */
#include "UnitEG.h"

#include "AccountManagerForm.h"
#include "AccountSetFile.h"
#include "DialogButtons.h"
#include "FileHandle.h"
#include "Forms.h"
#include "InputStrQueryForm.h"
#include "MainHelp.h"
#include "MainPaths.h"
#include "SysUtils.h"
#include "VirtualKeys.h"

namespace {

// The accounts of the data folder in file order: identifiers and names.
void ReadAccountNames(TStrings* IDs, TStrings* Names) {
    // Both lists are cleared first, so every early return below leaves them empty and of equal
    // length.
    IDs->Clear();
    Names->Clear();
    // With no paths object there is no data folder to read, so the result is no accounts.
    if (!MainPaths) return;
    const AnsiString path = MainPaths->DataPath + "AccountList.dat";
    winfs::FileStatus st;
    // A missing account file is not an error here; it simply means no accounts.
    if (!winfs::StatusOf(path.std(), st)) return;
    TAccountSetFile accounts;
    // A file that fails to load is handled the same way, leaving both lists empty.
    try {
        accounts.LoadFromFile(path);
    } catch (const Exception&) {
        return;
    }
    TStringList ids;
    // Each section name is an account identifier and its Name key is the shown name; adding them
    // in pairs keeps IDs[i] and Names[i] the same account.
    accounts.GetSectionNames(&ids);
    for (int i = 0; i < ids.Count; ++i) {
        IDs->Add(ids.Strings[i]);
        Names->Add(accounts.GetValue(ids.Strings[i], "Name"));
    }
}

}  // namespace

TEditGroup::TEditGroup(TComponent* AOwner, bool AEditMode, const AnsiString& AGroupName, const AnsiString& AAccountID)
    : TForm(AOwner), EditMode(AEditMode), GroupName(AGroupName), AccountID(AAccountID) {
    Name = "EditGroup";
    Caption = "グループの新規作成";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 329;
    ClientHeight = 153;

    Label1 = NewLabel(this, this, "Label1", "グループ名(&N)", 8, 12);
    EDGroupName = NewEdit(this, this, "EDGroupName", 8, 30, 313);
    Label1->FocusControl = EDGroupName;

    Label2 = NewLabel(this, this, "Label2", "関連づけるアカウント(&A)", 8, 62);
    CBAccount = new TComboBox(this);
    CBAccount->Name = "CBAccount";
    // A drop-down list takes no typed text, so the choice is always one of the items FillAccounts
    // put in, or none.
    CBAccount->Style = csDropDownList;
    CBAccount->SetBounds(8, 80, 233, 21);
    CBAccount->Parent = this;
    Label2->FocusControl = CBAccount;
    ButtonEdit = NewButton(this, this, "ButtonEdit", "編集(&E)", 246, 78, 75);
    ButtonEdit->OnClick = [this](TObject* s) { ButtonEditClick(s); };

    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, this, {88, 167, 120, 75});
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    ButtonHelp = NewButton(this, this, "ButtonHelp", "ヘルプ(&H)", 246, 120, 75);
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // DoCreate comes last so the handlers assigned above are in place when it runs.
    DoCreate();
}

TEditGroup::~TEditGroup() { BeforeDestruction(); }

void TEditGroup::FormCreate(TObject* Sender) {
    (void)Sender;
    AccountIDs = new TStringList;
}

void TEditGroup::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete AccountIDs;
    AccountIDs = nullptr;
}

void TEditGroup::FormShow(TObject* Sender) {
    (void)Sender;
    // Cleared on every show, so a dialog shown again reports no OK unless OK is pressed again.
    IsOK = false;
    if (EditMode) {
        Caption = "グループの編集";
        EDGroupName->Text = GroupName;
        FillAccounts(AccountID);
    } else {
        Caption = "グループの新規作成";
        EDGroupName->Text = "";
        FillAccounts("");
    }
    EDGroupName->SetFocus();
}

void TEditGroup::FillAccounts(const AnsiString& SelectID) {
    TStringList names;
    if (AccountManager) {
        // The accounts as the program's account manager holds them.
        AccountManager->GetAccountIDs(AccountIDs);
        for (int i = 0; i < AccountIDs->Count; ++i)
            names.Add(AccountManager->Accounts->GetValue(AccountIDs->Strings[i], "Name"));
    } else {
        ReadAccountNames(AccountIDs, &names);
    }
    // Inserting at 0 in both lists keeps combo item i and AccountIDs entry i the same account;
    // entry 0 is the empty identifier for no account.
    AccountIDs->Insert(0, "");
    names.Insert(0, "関連づけない");
    CBAccount->Items->Assign(&names);
    // Example with AccountIDs "", "A1", "A2": SelectID "A2" gives 2. An identifier not in the list
    // gives -1, and an empty one is -1 at once; both select item 0, no account.
    const int index = SelectID.IsEmpty() ? -1 : AccountIDs->IndexOf(SelectID);
    CBAccount->ItemIndex = index < 0 ? 0 : index;
}

void TEditGroup::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // Example: "a,b" becomes "ab"; ",," becomes empty and is refused below.
    const AnsiString name = StringReplace(EDGroupName->Text, ",", "", rfReplaceAll);
    // A name of commas or blanks only would leave a group without a name.
    if (name.IsEmpty() || TInputStrQuery::IsSpacesOnly(name)) {
        Application->MessageBox("グループ名が入力されていません", "グループ名を入力してください",
                                MB_OK | MB_ICONINFORMATION);
        return;
    }
    IsOK = true;
    GroupName = name;
    // ItemIndex -1, meaning no item chosen, falls outside the range and gives the empty
    // identifier, the same as no account.
    const int index = CBAccount->ItemIndex;
    AccountID = index >= 0 && index < AccountIDs->Count ? AnsiString(AccountIDs->Strings[index]) : AnsiString();
    // The results stay in IsOK, GroupName and AccountID for whoever opened the dialog.
    Close();
}

void TEditGroup::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TEditGroup::ButtonEditClick(TObject* Sender) {
    (void)Sender;
    // Accounts added, renamed or deleted there are offered at once; the
    // selection goes back to the account the dialog was opened with.
    // (Already on the screen it cannot be shown modally a second time.)
    if (AccountManager && !AccountManager->Visible) AccountManager->ShowModal();
    FillAccounts(AccountID);
}

void TEditGroup::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    ShowMainHelp("sc_creategroup.htm");
}

void TEditGroup::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    // While the list is dropped down the keys are left to it, so Enter or Escape acts on the list
    // and not on the dialog.
    if (CBAccount->DroppedDown) return;
    if (Key == VK_RETURN) {
        // Zeroing the key consumes it, so the focused control does not also act on Enter.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        // Every other key is handed to CloseOnEscape; IsOK stays false unless OK ran first.
        CloseOnEscape(this, Key);
    }
}
