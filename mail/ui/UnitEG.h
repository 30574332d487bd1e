// TEditGroup: the group editor, the small dialog for a group's name and
// the account linked to it ("関連づけない": none). A new group starts with
// an empty name and no account; an edited one with its own.
//
// OK takes the name with every "," removed; a name that is empty then, or
// blanks only, is refused with a message and the dialog stays.
#pragma once
#include "FormsUI.h"
#include "StdCtrls.h"

class TEditGroup : public TForm {
public:
    TEditGroup(TComponent* AOwner, bool AEditMode, const AnsiString& AGroupName, const AnsiString& AAccountID);
    ~TEditGroup() override;
    AnsiString ClassName() const override { return "TEditGroup"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonEditClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);
    // Fills the account combo ("関連づけない" first) and selects the
    // account of that identifier, "関連づけない" when there is none such.
    void FillAccounts(const AnsiString& SelectID);

    TLabel* Label1;
    TEdit* EDGroupName;
    TLabel* Label2;
    TComboBox* CBAccount;
    TButton* ButtonEdit;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TButton* ButtonHelp;

    // One account identifier per combo item ("" for none).
    TStringList* AccountIDs = nullptr;
    bool IsOK = false;
    bool EditMode;
    AnsiString GroupName;
    AnsiString AccountID;
};
