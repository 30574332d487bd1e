/*
 * Gives the mail lists their shared machinery: item identifiers of the form folder,record, a
 * folder table opened around each fill, and SetMail, which turns one table record into a row.
 * EditMail hands a mail to DocManager's editor and leaves the row's editing mark until the
 * editor's close callback removes it. alive_ lets that callback tell whether the list still
 * exists. Callers use OpenFolder, then SetMail per record, then CloseFolder.
 */
#include "UnitLVMDocs.h"

#include "DocManagerForm.h"
#include "SysUtils.h"
#include "UnitQDB.h"

TLVMDocuments::TLVMDocuments(TListView* AListView, const AnsiString& AItemName) : TIDListView(AListView, AItemName) {
    TrackEditing = true;
}

// The flag goes false first, so a close callback that still gets hold of it leaves this list
// alone.
TLVMDocuments::~TLVMDocuments() {
    *alive_ = false;
    CloseFolder();
}

void TLVMDocuments::EditMail(const AnsiString& ID) {
    AnsiString folder;
    int record = -1;
    // An identifier that does not split, or an empty GlobalID, counts as a mail that is gone.
    if (!SplitItemID(ID, folder, record) || DocManager->GetMailField(folder, record, "GlobalID").IsEmpty()) {
        RemoveEditingID(ID);
        return;
    }
    // An editor may outlive the list (a search window closed first): its
    // close then finds no list to tell.
    std::weak_ptr<bool> alive = alive_;
    DocManager->EditMail(folder, record, [this, alive](const AnsiString& ItemID) {
        auto a = alive.lock();
        if (a && *a) RemoveEditingID(ItemID);
    });
}

bool TLVMDocuments::IsAllowEnter(TListItem* Item) {
    const AnsiString id = GetItemID(Item);
    // A row still marked as editing never opens a second editor.
    if (IsEditingID(id)) {
        AnsiString folder;
        int record = -1;
        if (SplitItemID(id, folder, record)) MailEditorLink()->ShowOpenEditor(folder, record);
        return false;
    }
    return TIDListView::IsAllowEnter(Item);
}

void TLVMDocuments::OpenFolder(const AnsiString& FolderID) {
    CloseFolder();
    Folder = new TQuickDB(DocManager->GetFolderFileName(FolderID), DocManager->FieldList);
}

void TLVMDocuments::CloseFolder() {
    delete Folder;
    Folder = nullptr;
}

AnsiString TLVMDocuments::MakeItemID(const AnsiString& FolderID, int RecordID) {
    return FolderID + "," + IntToStr(RecordID);
}

bool TLVMDocuments::SplitItemID(const AnsiString& ItemID, AnsiString& FolderID, int& RecordID) {
    // Pos is 1-based and returns 0 when there is no comma. Example "F1,12": comma is 3, folder is
    // "F1", record is "12" from position 4 with length 2. The split is at the first comma, so the
    // folder part is taken to contain none.
    const int comma = ItemID.Pos(",");
    if (comma == 0) return false;
    FolderID = ItemID.SubString(1, comma - 1);
    RecordID = StrToIntDef(ItemID.SubString(comma + 1, ItemID.Length() - comma), -1);
    return RecordID >= 0;
}

namespace {

// The value of a declared field in a row read with GetRecord ("" when the
// field is not declared).
AnsiString fieldOf(TStrings* Row, const AnsiString& Name) {
    TStrings* fields = DocManager->FieldList;
    // FieldList entry i names column i of the row, either as the bare name or as the name followed
    // by a comma and more; the loop stops at the shorter of the two lists.
    for (int i = 0; i < fields->Count && i < Row->Count; ++i) {
        const AnsiString def = fields->Strings[i];
        const int comma = def.Pos(",");
        if ((comma ? def.SubString(1, comma - 1) : def) == Name) return Row->Strings[i];
    }
    return AnsiString();
}

}  // namespace

void TLVMDocuments::SetMail(const AnsiString& FolderID, int RecordID, const AnsiString& ExtraText, int Mode) {
    if (!Folder) return;
    const AnsiString id = MakeItemID(FolderID, RecordID);
    if (Mode == 1 && !GetIDItem(id)) return;
    if (!Folder->IsExistID(RecordID)) return;
    TStringList row;
    Folder->GetRecord(RecordID, &row);
    if (row.Count == 0) return;
    const AnsiString image = fieldOf(&row, "ImageIndex");
    // Example: "3" gives 3; "12" or "x" gives 0.
    const int imageIndex = image.Length() == 1 ? StrToIntDef(image, 0) : 0;
    TStringList sub;
    sub.Add(fieldOf(&row, "DispTo"));
    sub.Add(fieldOf(&row, "SendTime"));
    sub.Add(fieldOf(&row, "DispSubject"));
    sub.Add(fieldOf(&row, "TimeStamp"));
    // Only a given extra text adds a fifth sub-item.
    if (!ExtraText.IsEmpty()) sub.Add(ExtraText);
    const AnsiString from = fieldOf(&row, "DispFrom");
    if (Mode == 0) AddItem(id, imageIndex, from, &sub);
    else UpdateItem(id, imageIndex, from, &sub);
}

bool TLVMDocuments::GetSelectedMail(AnsiString& FolderID, int& RecordID) {
    const AnsiString id = GetSelectedID();
    if (id.IsEmpty()) return false;
    return SplitItemID(id, FolderID, RecordID);
}
