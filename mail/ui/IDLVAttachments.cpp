/*
 * Keeps the mail editor's attachment rows. Each row's identifier is a running number, "," and the
 * file's path, and GetFiles, EnterID and the icon loader get the path back through SplitItemID.
 * SetAttachments and AddFiles add rows through appendRow, then report the row count and start an
 * icon loader. Each loader stays in loaders_ until it reports done, and the destructor cancels any
 * that are still waiting. ConfirmDelete and DeleteID return true without doing anything, and the
 * change and rename hooks do nothing.
 */
#include "IDLVAttachments.h"

#include "AddFileIcon.h"
#include "Extension.h"
#include "FileProperty.h"
#include "ShellApi.h"
#include "StrEdit.h"
#include "SysUtils.h"

TIDLVAttachments::TIDLVAttachments(TListView* AListView, const AnsiString& AItemName,
                                   TCountChangeEvent AOnCountChange)
    : TIDListView(AListView, AItemName) {
    SmallExtensions = new TStringList();
    LargeExtensions = new TStringList();
    SubItems = new TStringList();
    Extension = new TExtension();
    StrEdit = new TStrEdit();
    OnCountChange = std::move(AOnCountChange);
    notifyCount();
}

TIDLVAttachments::~TIDLVAttachments() {
    // A loader still waiting for the main thread must not reach into this
    // list's image and extension lists once they are gone.
    for (TAddFileIcon* loader : loaders_) loader->Cancel();
    loaders_.clear();
    delete StrEdit;
    delete Extension;
    delete SubItems;
    delete LargeExtensions;
    delete SmallExtensions;
}

void TIDLVAttachments::notifyCount() {
    // Without a list view the count reported is 0.
    if (OnCountChange) OnCountChange(ListView ? ListView->Items->Count : 0);
}

void TIDLVAttachments::appendRow(const AnsiString& Path) {
    TFileProperty property;
    // For C:\a\report.pdf the caption is report.pdf followed by the size text in parentheses; the
    // full path goes only into the identifier.
    const AnsiString caption = ExtractFileName(Path) + "(" + property.GetFileSizeText(Path) + ")";
    // The identifier is, for example, "3,C:\a\report.pdf". Number is raised after each row, so
    // rows continue from whatever Number holds.
    AddItem(IntToStr(Number) + "," + Path, -1, caption, SubItems);
    ++Number;
}

void TIDLVAttachments::SetAttachments(TStrings* Paths) {
    // Number is reset even when there is no list view, so rows added later count from 0.
    Number = 0;
    if (!ListView) return;
    ListView->Items->BeginUpdate();
    // EndUpdate must still pair with BeginUpdate if adding a row throws, so the exception is
    // rethrown after ending the update. The count notice and the icon update are then skipped.
    try {
        ListView->Items->Clear();
        for (int i = 0; i < Paths->Count; ++i) appendRow(Paths->Strings[i]);
    } catch (...) {
        ListView->Items->EndUpdate();
        throw;
    }
    ListView->Items->EndUpdate();
    notifyCount();
    // One loader is started for the whole list, not one per row.
    UpdateItemIcons();
}

void TIDLVAttachments::AddFiles(const AnsiString& Path) {
    if (!ListView) return;
    // Number is not reset here, so a row added later continues the numbering that SetAttachments
    // began.
    appendRow(Path);
    notifyCount();
    UpdateItemIcons();
}

void TIDLVAttachments::GetFiles(TStrings* List) {
    List->Clear();
    if (!ListView) return;
    for (int i = 0; i < ListView->Items->Count; ++i) {
        int number = 0;
        AnsiString path;
        // The row number is not needed here; only the path is collected.
        SplitItemID(GetItemID(ListView->Items->Item[i]), number, path);
        List->Add(path);
    }
}

void TIDLVAttachments::SplitItemID(const AnsiString& ID, int& Number, AnsiString& Path) {
    // Pos from position 1 finds the first comma, and everything after it is the path. So
    // "2,C:\x,y.txt" gives 2 and "C:\x,y.txt".
    const int comma = StrEdit->Pos(ID, ",", 1);
    if (comma == 0) {
        // With no comma, the whole identifier is read as the number (-1 if it is not numeric) and
        // the path is empty.
        Number = StrToIntDef(ID, -1);
        Path = "";
        return;
    }
    Number = StrToIntDef(ID.SubString(1, comma - 1), -1);
    // ID.Length() - comma characters from comma + 1 reach exactly to the end of the identifier.
    Path = ID.SubString(comma + 1, ID.Length() - comma);
}

void TIDLVAttachments::ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) {
    TIDListView::ListViewChange(Sender, Item, Change);
    // The base handling runs first, then the count is reported for every item change.
    notifyCount();
}

bool TIDLVAttachments::ConfirmDelete(bool Complete) {
    (void)Complete;
    return true;
}

void TIDLVAttachments::UpdateItemIcons() {
    if (!ListView) return;
    // The type is that of the file in the row's identifier: the caption's
    // name may itself hold "(", and the size text after it always does.
    TAddFileIcon* loader = new TAddFileIcon(
        false, ListView, SmallImages, LargeImages, SmallExtensions, LargeExtensions,
        [this](TListItem* item, AnsiString& ext) {
            int number = 0;
            AnsiString path;
            SplitItemID(GetItemID(item), number, path);
            ext = Extension->GetExtension(ExtractFileName(path));
        },
        nullptr);
    // The loader runs only once the main thread is back in its loop.
    loaders_.insert(loader);
    // Removing the loader from the set when it is done means the destructor cancels only loaders
    // that have not run yet.
    loader->OnDone = [this, loader] { loaders_.erase(loader); };
}

void TIDLVAttachments::ChangeID(const AnsiString& ID) { (void)ID; }

void TIDLVAttachments::RenameID(const AnsiString& ID, const AnsiString& NewCaption) {
    (void)ID;
    (void)NewCaption;
}

void TIDLVAttachments::RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) {
    (void)ID;
    (void)SubItemIndex;
    (void)Text;
}

void TIDLVAttachments::EnterID(const AnsiString& ID) {
    int number = 0;
    AnsiString path;
    SplitItemID(ID, number, path);
    // An identifier without a path opens nothing.
    if (path.IsEmpty()) return;
    ShellExecute(0, "open", path.c_str(), nullptr, path.c_str(), SW_SHOWNORMAL);
}

bool TIDLVAttachments::DeleteID(const AnsiString& ID, bool Complete) {
    (void)ID;
    (void)Complete;
    return true;
}
