#include "UnitLVMDocSearch.h"

#include "DocManagerForm.h"

TLVMDocSearch::TLVMDocSearch(TListView* AListView, const AnsiString& AItemName)
    : TLVMDocuments(AListView, AItemName) {}

void TLVMDocSearch::EnterID(const AnsiString& ID) { EditMail(ID); }

void TLVMDocSearch::ChangeID(const AnsiString& ID) { (void)ID; }

bool TLVMDocSearch::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    AnsiString folder;
    int record = -1;
    if (!SplitItemID(ID, folder, record)) return false;
    // The row goes only when the mail did: a mail that could not be moved
    // stays listed where it still is.
    return DocManager->MoveMail(record, folder, DocManager->TrashID) != -1;
}
