// TLVMDocMain: the main window's mail list. It shows one folder at a time;
// Enter opens the selected mail in the mail editor (the row keeps its
// editing mark until the editor closes), a new selection is shown in the
// main window's viewer, Delete moves mails to the trash and Shift+Delete
// (or Delete in the trash) deletes them for good after asking.
#pragma once
#include <functional>

#include "UnitLVMDocs.h"

class TLVMDocMain : public TLVMDocuments {
public:
    TLVMDocMain(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TLVMDocMain"; }

    // Fills the list with the folder's mails in file order, sorted by the
    // current sort mode; selects the record's row (-1: the last row).
    // The number of mails.
    int ShowFolder(const AnsiString& FolderID, int RecordID);
    // Shift held, or the folder shown is the trash.
    bool IsFinalDelete(bool Shift);

    void EnterID(const AnsiString& ID) override;
    void ChangeID(const AnsiString& ID) override;
    bool ConfirmDelete(bool Complete) override;
    bool DeleteID(const AnsiString& ID, bool Complete) override;

    // The folder the list shows (the one selected in the main window).
    AnsiString ShownFolderID;
    // The main window's viewer: told the selected row's folder and record.
    std::function<void(const AnsiString& FolderID, int RecordID)> OnShowMail;
};
