/*
 * Fills the list from one folder's table and routes the list's events. ShowFolder opens the table,
 * appends every record with SetMail mode 0 in a single update, closes the table, re-sorts and
 * selects. ChangeID passes the selected row to OnShowMail. A delete asks first only when
 * IsFinalDelete holds, then either removes the mail through DocManager or moves it to the trash
 * folder.
 */
#include "UnitLVMDocMain.h"

#include "DocManagerForm.h"
#include "Forms.h"
#include "SysUtils.h"
#include "UnitQDB.h"

TLVMDocMain::TLVMDocMain(TListView* AListView, const AnsiString& AItemName) : TLVMDocuments(AListView, AItemName) {}

int TLVMDocMain::ShowFolder(const AnsiString& FolderID, int RecordID) {
    ShownFolderID = FolderID;
    ListView->Items->Clear();
    // The editing marks stay: the editors still open tell the list when
    // they close.
    OpenFolder(FolderID);
    TStringList ids;
    Folder->GetIDList(&ids);
    ListView->Items->BeginUpdate();
    for (int i = 0; i < ids.Count; ++i) SetMail(FolderID, StrToIntDef(ids.Strings[i], -1), "", 0);
    ListView->Items->EndUpdate();
    // SetMail reads from the open table, so the table closes only after the last row.
    CloseFolder();
    // Rows were appended in file order, so the sort is applied afterwards.
    if (SortEnabled && SortMode >= 0) SetSortMode(SortMode);
    const int count = ListView->Items->Count;
    if (count > 0) {
        if (RecordID >= 0) {
            // A record not in the list leaves the selection unchanged.
            if (GetIDItem(MakeItemID(FolderID, RecordID))) SelectID(MakeItemID(FolderID, RecordID));
        } else {
            // With no record asked for, the last row in sorted order is selected.
            SelectIndex(count - 1);
        }
    }
    return count;
}

bool TLVMDocMain::IsFinalDelete(bool Shift) { return Shift || ShownFolderID == "S_TRASH"; }

void TLVMDocMain::EnterID(const AnsiString& ID) { EditMail(ID); }

void TLVMDocMain::ChangeID(const AnsiString& ID) {
    AnsiString folder;
    int record = -1;
    if (!SplitItemID(ID, folder, record)) return;
    if (OnShowMail) OnShowMail(folder, record);
}

bool TLVMDocMain::ConfirmDelete(bool Complete) {
    if (!IsFinalDelete(Complete)) return true;
    return Application->MessageBox("選択されたメールを完全に削除します。\n宜しいですか？", "",
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool TLVMDocMain::DeleteID(const AnsiString& ID, bool Complete) {
    AnsiString folder;
    int record = -1;
    if (!SplitItemID(ID, folder, record)) return false;
    TStringList records;
    records.Add(IntToStr(record));
    // DocManager takes a list of records; here it holds one.
    if (IsFinalDelete(Complete)) return DocManager->DeleteMails(folder, &records);
    return DocManager->MoveMails(&records, folder, DocManager->TrashID);
}
