// TIDListView: the list controller whose items carry string identifiers
// (each item's Data points to an ItemData). It turns the item hooks of
// TListViewEx into identifier hooks, remembers which identifiers are open
// in an editor (neither opened twice nor deleted while open; owners call
// RemoveEditingID when an editor closes) and hands the identifiers a
// deletion run removed to DeletedIDs once per run.
//
// The ItemData records of AddItem belong to the controller: they go with
// their items, and the rest when the controller goes (their items' Data
// is then cleared).
#pragma once
#include <unordered_set>

#include "ItemData.h"
#include "ListViewEx.h"

class TIDListView : public TListViewEx {
public:
    TIDListView(TListView* AListView, const AnsiString& AItemName);
    ~TIDListView() override;
    AnsiString ClassName() const override { return "TIDListView"; }

    TStringList* DeletedIDList;
    TStringList* EditingIDList;
    bool TrackEditing = false;

    // The identifier operations, in slot order after those of TListViewEx.
    virtual void ChangeID(const AnsiString& ID);
    virtual bool IsAllowEnterID(const AnsiString& ID);
    // Takes the identifier out of EditingIDList (with TrackEditing); a
    // subclass that opens an editor keeps it there until the editor closes.
    virtual void EnterID(const AnsiString& ID);
    virtual bool IsAllowRenameID(const AnsiString& ID);
    virtual void RenameID(const AnsiString& ID, const AnsiString& NewCaption);
    virtual void RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text);
    virtual bool IsAllowDeleteID(const AnsiString& ID);
    // Deletes the stored object; true when it did. The base deletes nothing.
    virtual bool DeleteID(const AnsiString& ID, bool Complete);
    virtual void DeletedIDs(TStrings* IDs);

    void ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) override;
    bool IsAllowEnter(TListItem* Item) override;
    void EnterItem(TListItem* Item) override;
    bool IsAllowRename(TListItem* Item) override;
    bool IsAllowItemCaption(const AnsiString& Text) override;
    void RenameItem(TListItem* Item, const AnsiString& Text) override;
    void RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text) override;
    bool IsAllowDelete(TListItem* Item) override;
    void DeleteItem(TListItem* Item, bool Complete) override;
    void DeletedItems() override;

    // Appends an item with the identifier, caption, image and sub-items
    // (none for nullptr).
    TListItem* AddItem(const AnsiString& ID, int ImageIndex, const AnsiString& Caption, TStrings* SubItems);
    // The same with image index -1.
    TListItem* AddItem(const AnsiString& ID, const AnsiString& Caption, TStrings* SubItems);
    // Sets caption, image and all sub-items of the identifier's item.
    void UpdateItem(const AnsiString& ID, int ImageIndex, const AnsiString& Caption, TStrings* SubItems);
    AnsiString GetItemID(TListItem* Item) const;
    TListItem* GetIDItem(const AnsiString& ID) const;
    AnsiString GetSelectedID() const;
    int GetSelectedIndex() const;
    // The non-empty identifiers of the selected items, in list order.
    void GetSelectedIDs(TStrings* IDs) const;
    // Focuses and selects the identifier's item (others stay selected) and
    // shows it.
    void SelectID(const AnsiString& ID);
    void AddEditingID(const AnsiString& ID);
    // Every occurrence.
    void RemoveEditingID(const AnsiString& ID);
    void ClearEditingIDs();
    bool IsEditingID(const AnsiString& ID) const;
    bool IsSelectedEditing() const;

private:
    void releaseData(TListItem* item);
    std::unordered_set<ItemData*> data_;
};
