// TLVMAccount: the account list of the account manager. Each item's ID is
// an account identifier; opening an item edits the account, deleting it
// deletes the account. Captions are not edited in place.
#pragma once
#include "IDListViewer.h"

class TAccountManager;

class TLVMAccount : public TIDListViewer {
public:
    TLVMAccount(TListView* AListView, TAccountManager* AManager);
    AnsiString ClassName() const override { return "TLVMAccount"; }

    void ChangeID(const AnsiString& ID) override;
    void EnterID(const AnsiString& ID) override;
    void RenameID(const AnsiString& ID, const AnsiString& NewCaption) override;
    void RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) override;
    bool DeleteID(const AnsiString& ID, bool Complete) override;
    // After a deletion run of the list: the list is shown again from the
    // accounts (the items could not be rebuilt while the run walked them).
    void DeletedIDs(TStrings* IDs) override;

private:
    TAccountManager* manager_;
};
