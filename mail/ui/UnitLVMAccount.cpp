/*
 * Passes the account list's events to the account manager form. A selection change updates its
 * buttons, and opening an item runs the base handling and then edits the manager's selected
 * account. The manager's DeleteAccount decides each deletion, and a deletion run that removed any
 * item ends with one manager Refresh. In-place caption edits are dropped.
 */
#include "UnitLVMAccount.h"

#include "AccountManagerForm.h"

TLVMAccount::TLVMAccount(TListView* AListView, TAccountManager* AManager)
    : TIDListViewer(AListView, "アカウント"), manager_(AManager) {}

void TLVMAccount::ChangeID(const AnsiString& ID) {
    (void)ID;
    manager_->UpdateButtons();
}

void TLVMAccount::EnterID(const AnsiString& ID) {
    TIDListViewer::EnterID(ID);
    manager_->EditSelectedAccount();
}

void TLVMAccount::RenameID(const AnsiString& ID, const AnsiString& NewCaption) {
    (void)ID;
    (void)NewCaption;
}

void TLVMAccount::RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) {
    (void)ID;
    (void)SubItemIndex;
    (void)Text;
}

bool TLVMAccount::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    return manager_->DeleteAccount(ID);
}

void TLVMAccount::DeletedIDs(TStrings* IDs) {
    if (IDs->Count > 0) manager_->Refresh("");
}
