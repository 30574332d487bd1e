// TLVMDocuments: the mail list of one folder. A row stands for one row of
// the folder's index table: its identifier is folder + "," + record in
// decimal, its caption DispFrom, its sub-items DispTo, SendTime,
// DispSubject, TimeStamp (and an extra text when one is given), its image
// the row's ImageIndex when that is one character, else 0. Mails open in
// an editor keep an editing mark until the editor closes.
//
// TLVMDocMain (the main window) and TLVMDocSearch (the mail search) decide
// what opening, selecting and deleting a row does.
#pragma once
#include <memory>

#include "IDListView.h"
#include "MailEditorLink.h"

class TQuickDB;

class TLVMDocuments : public TIDListView {
public:
    TLVMDocuments(TListView* AListView, const AnsiString& AItemName);
    ~TLVMDocuments() override;
    AnsiString ClassName() const override { return "TLVMDocuments"; }

    // Opens the folder's index table (closing one still open).
    void OpenFolder(const AnsiString& FolderID);
    void CloseFolder();
    // Mode 0 appends the record's row; mode 1 rewrites the row of the same
    // identifier (nothing when the table has no such record or the list no
    // such row). Needs an open table.
    void SetMail(const AnsiString& FolderID, int RecordID, const AnsiString& ExtraText, int Mode);
    // False when no row is selected.
    bool GetSelectedMail(AnsiString& FolderID, int& RecordID);

    static AnsiString MakeItemID(const AnsiString& FolderID, int RecordID);
    // False when the identifier has no comma or no number after it.
    static bool SplitItemID(const AnsiString& ItemID, AnsiString& FolderID, int& RecordID);

    TQuickDB* Folder = nullptr;

    // A row whose mail is open in an editor is not opened again: that
    // editor comes to the front.
    bool IsAllowEnter(TListItem* Item) override;

protected:
    // Opens the row's mail in the mail editor; the row keeps its editing
    // mark until the editor closes. A row whose mail is gone opens nothing
    // and loses its mark at once.
    void EditMail(const AnsiString& ID);

private:
    // Whether this list still exists, for editors that close after it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
