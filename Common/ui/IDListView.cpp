/*
 * Wraps a list view so that each item carries a string identifier in an ItemData record owned by
 * this object, and turns the list's item hooks into identifier hooks for subclasses. AddItem
 * registers each record in data_, the list's OnDeletion frees it when its item goes, and the
 * destructor frees the rest. EditingIDList blocks entering or deleting an item whose identifier is
 * open in an editor. DeleteItem collects removed identifiers in DeletedIDList until DeletedItems
 * passes them to DeletedIDs and empties the list.
 */
#include "IDListView.h"

#include "Forms.h"

TIDListView::TIDListView(TListView* AListView, const AnsiString& AItemName)
    : TListViewEx(AListView, AItemName), DeletedIDList(new TStringList), EditingIDList(new TStringList) {
    ListView->HideSelection = false;
    ListView->RowSelect = true;
    // Case-sensitive, so identifiers that differ only in letter case count as distinct in both
    // lists.
    DeletedIDList->CaseSensitive = true;
    EditingIDList->CaseSensitive = true;
    // Any removal of an item by the list view (Delete, Clear) frees its record here, so data_
    // never holds a record whose item is gone.
    ListView->OnDeletion = [this](TObject*, TListItem* item) { releaseData(item); };
}

TIDListView::~TIDListView() {
    // A list view that went first took its items with it.
    if (ListView) {
        // Unhooked first, so that items deleted after this object has gone do not call releaseData
        // on it.
        ListView->OnDeletion = nullptr;
        TListItems* items = ListView->Items;
        for (int i = 0; i < items->Count; ++i) {
            TListItem* item = items->Item[i];
            // Only Data pointing to this object's own records is cleared, so no item is left
            // pointing at a record deleted just below.
            if (data_.count(static_cast<ItemData*>(item->Data.Get()))) item->Data = nullptr;
        }
    }
    for (ItemData* d : data_) delete d;
    delete DeletedIDList;
    delete EditingIDList;
}

void TIDListView::releaseData(TListItem* item) {
    auto* d = static_cast<ItemData*>(item->Data.Get());
    auto it = data_.find(d);
    // Data not made by AddItem (or already released) is left alone.
    if (it == data_.end()) return;
    // Erased from the set and cleared on the item before deletion, so neither still refers to the
    // freed record.
    data_.erase(it);
    item->Data = nullptr;
    delete d;
}

// ---- Identifier operations ----

void TIDListView::ChangeID(const AnsiString& ID) { (void)ID; }

bool TIDListView::IsAllowEnterID(const AnsiString& ID) {
    (void)ID;
    return true;
}

void TIDListView::EnterID(const AnsiString& ID) {
    if (TrackEditing) RemoveEditingID(ID);
}

bool TIDListView::IsAllowRenameID(const AnsiString& ID) {
    (void)ID;
    return false;
}

void TIDListView::RenameID(const AnsiString& ID, const AnsiString& NewCaption) {
    (void)ID;
    (void)NewCaption;
}

void TIDListView::RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) {
    (void)ID;
    (void)SubItemIndex;
    (void)Text;
}

bool TIDListView::IsAllowDeleteID(const AnsiString& ID) {
    (void)ID;
    return true;
}

bool TIDListView::DeleteID(const AnsiString& ID, bool Complete) {
    (void)ID;
    (void)Complete;
    return false;
}

void TIDListView::DeletedIDs(TStrings* IDs) { (void)IDs; }

// ---- The item operations in terms of identifiers ----

void TIDListView::ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) {
    (void)Sender;
    (void)Change;
    try {
        // Any exception from the hook is swallowed; an item without an identifier does not reach
        // ChangeID.
        AnsiString id = GetItemID(Item);
        if (!id.IsEmpty()) ChangeID(id);
    } catch (...) {
    }
}

bool TIDListView::IsAllowEnter(TListItem* Item) {
    AnsiString id = GetItemID(Item);
    // An identifier already open in an editor is refused, so the same item is never entered twice
    // while TrackEditing records it.
    if (IsEditingID(id)) return false;
    return IsAllowEnterID(id);
}

void TIDListView::EnterItem(TListItem* Item) {
    AnsiString id = GetItemID(Item);
    // Added before EnterID runs; the base EnterID removes it again, so only a subclass that keeps
    // it leaves it marked as editing.
    if (TrackEditing) AddEditingID(id);
    EnterID(id);
}

bool TIDListView::IsAllowRename(TListItem* Item) { return IsAllowRenameID(GetItemID(Item)); }

bool TIDListView::IsAllowItemCaption(const AnsiString& Text) {
    (void)Text;
    return true;
}

void TIDListView::RenameItem(TListItem* Item, const AnsiString& Text) { RenameID(GetItemID(Item), Text); }

void TIDListView::RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text) {
    RenameSubItemID(GetItemID(Item), SubItemIndex, Text);
}

bool TIDListView::IsAllowDelete(TListItem* Item) {
    // Looks at every selected item, not only Item: deleting is refused while any selected item is
    // open in an editor.
    if (IsSelectedEditing()) {
        AnsiString text = "選択されている" + ItemName + "を編集中のため、削除できません";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return IsAllowDeleteID(GetItemID(Item));
}

void TIDListView::DeleteItem(TListItem* Item, bool Complete) {
    AnsiString id = GetItemID(Item);
    // The identifier is read before Delete, because deleting the item frees its record through
    // OnDeletion.
    if (DeleteID(id, Complete)) {
        DeletedIDList->Add(id);
        Item->Delete();
    }
}

void TIDListView::DeletedItems() {
    DeletedIDs(DeletedIDList);
    // Emptied after the hook, so each deletion run reports only its own identifiers.
    DeletedIDList->Clear();
}

// ---- Items and identifiers ----

TListItem* TIDListView::AddItem(const AnsiString& ID, int ImageIndex, const AnsiString& Caption, TStrings* SubItems) {
    TListItem* item = ListView->Items->Add();
    auto* d = new ItemData{ID};
    // Registered before it goes into Data, so OnDeletion and the destructor both recognise it.
    data_.insert(d);
    item->Data = d;
    item->Caption = Caption;
    item->ImageIndex = ImageIndex;
    if (SubItems)
        for (int i = 0; i < SubItems->Count; ++i) item->SubItems->Add(SubItems->Strings[i]);
    return item;
}

TListItem* TIDListView::AddItem(const AnsiString& ID, const AnsiString& Caption, TStrings* SubItems) {
    return AddItem(ID, -1, Caption, SubItems);
}

void TIDListView::UpdateItem(const AnsiString& ID, int ImageIndex, const AnsiString& Caption, TStrings* SubItems) {
    TListItem* item = GetIDItem(ID);
    // An identifier with no item changes nothing.
    if (!item) return;
    item->Caption = Caption;
    item->ImageIndex = ImageIndex;
    // The sub-items are cleared and refilled between BeginUpdate and EndUpdate, so the list
    // redraws once.
    item->SubItems->BeginUpdate();
    item->SubItems->Clear();
    if (SubItems)
        for (int i = 0; i < SubItems->Count; ++i) item->SubItems->Add(SubItems->Strings[i]);
    item->SubItems->EndUpdate();
}

AnsiString TIDListView::GetItemID(TListItem* Item) const {
    if (!Item || !Item->Data) return AnsiString();
    return static_cast<ItemData*>(Item->Data.Get())->ID;
}

TListItem* TIDListView::GetIDItem(const AnsiString& ID) const {
    TListItems* items = ListView->Items;
    // Linear search: the first item with a matching identifier, or nullptr.
    for (int i = 0; i < items->Count; ++i)
        if (GetItemID(items->Item[i]) == ID) return items->Item[i];
    return nullptr;
}

AnsiString TIDListView::GetSelectedID() const { return GetItemID(ListView->Selected); }

int TIDListView::GetSelectedIndex() const {
    TListItem* item = ListView->Selected;
    return item ? item->Index : -1;
}

void TIDListView::GetSelectedIDs(TStrings* IDs) const {
    IDs->Clear();
    TListItems* items = ListView->Items;
    for (int i = 0; i < items->Count; ++i) {
        TListItem* item = items->Item[i];
        if (!item->Selected) continue;
        AnsiString id = GetItemID(item);
        if (!id.IsEmpty()) IDs->Add(id);
    }
}

void TIDListView::SelectID(const AnsiString& ID) {
    try {
        // An empty identifier or an empty list selects nothing; exceptions below are swallowed
        // too.
        if (ListView->Items->Count == 0 || ID.IsEmpty()) return;
        TListItem* item = GetIDItem(ID);
        if (!item) return;
        item->Focused = true;
        item->Selected = true;
        if (TListItem* selected = ListView->Selected) selected->MakeVisible(false);
    } catch (...) {
    }
}

void TIDListView::AddEditingID(const AnsiString& ID) {
    // Empty identifiers are never recorded, so IsEditingID("") is false unless a caller adds one
    // directly.
    if (!ID.IsEmpty()) EditingIDList->Add(ID);
}

void TIDListView::RemoveEditingID(const AnsiString& ID) {
    // Walks backwards so that deleting an entry does not shift entries not yet checked; duplicates
    // are all removed.
    for (int i = EditingIDList->Count - 1; i >= 0; --i)
        if (EditingIDList->Strings[i] == ID) EditingIDList->Delete(i);
}

void TIDListView::ClearEditingIDs() {
    try {
        EditingIDList->Clear();
    } catch (...) {
    }
}

bool TIDListView::IsEditingID(const AnsiString& ID) const {
    for (int i = 0; i < EditingIDList->Count; ++i)
        if (EditingIDList->Strings[i] == ID) return true;
    return false;
}

bool TIDListView::IsSelectedEditing() const {
    TListItems* items = ListView->Items;
    for (int i = 0; i < items->Count; ++i) {
        TListItem* item = items->Item[i];
        if (item->Selected && IsEditingID(GetItemID(item))) return true;
    }
    return false;
}
