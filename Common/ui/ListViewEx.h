// TListViewEx: the controller of a report list view. It takes over the
// list view's events and turns them into virtual operations, carries the
// commands of every list (open with Enter or a double click, new caption
// with F2, delete with Delete or Shift+Delete, select all with Ctrl+A),
// sorts by a column, builds the columns from a one-line column text and
// keeps each list's sort column and column widths in the registry under a
// name its owner chooses:
//
//     Controller = new TMyList(ListView, "メール");
//     Controller->SetColumns("件名,200|日時,120");
//     Controller->LoadColumnsWidth("KXMain");
//     Controller->LoadSortMode("KXMain", 1);
//     ...
//     Controller->SaveColumnsWidth("KXMain");   // when the owner closes
//     Controller->SaveSortMode("KXMain");
//     delete Controller;
//
// Operations a subclass must provide show, in their base version, the
// message "TListViewEx::<operation> この関数を継承する必要があります。".
#pragma once
#include "ImgList.h"
#include "ListViews.h"

class TControlWatch;

class TListViewEx : public TObject {
public:
    TListViewEx(TListView* AListView, const AnsiString& AItemName);
    // Detaches the list view's events first: no event reaches a
    // controller that is being destroyed. A list view deleted first leaves
    // ListView nullptr, and the controller then touches it no more.
    ~TListViewEx() override;
    AnsiString ClassName() const override { return "TListViewEx"; }

    static constexpr int WidthCount = 30;

    bool Busy = false;
    int SortImage = -1;
    AnsiString SortModeKey;
    AnsiString ColumnsKey;
    int Widths[WidthCount] = {};
    bool Locked = false;
    bool SortEnabled = true;
    AnsiString ItemName;
    TListView* ListView;
    TImageList* SmallImages;
    TImageList* LargeImages;
    int SortMode = -1;

    // The operations, in slot order.
    virtual void ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change);
    // Byte order of the texts of the column (0: captions, n: the (n-1)-th
    // sub-items; a missing sub-item counts as ""): -1, 0 or 1.
    virtual void ListViewCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, int Column, int& Compare);
    virtual void ListViewCustomDrawItem(TObject* Sender, TListItem* Item, TCustomDrawState State,
                                        bool& DefaultDraw);
    virtual void ListViewCustomDrawSubItem(TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState State,
                                           bool& DefaultDraw);
    virtual void ListViewDrawItem(TObject* Sender, TListItem* Item, TRect Rect, TOwnerDrawState State);
    virtual AnsiString GetItemCaption(TListItem* Item);
    virtual void SetItemCaption(TListItem* Item, const AnsiString& Text);
    virtual bool IsAllowEnter(TListItem* Item);
    virtual void EnterItem(TListItem* Item);
    virtual bool IsAllowRename(TListItem* Item);
    virtual bool IsAllowItemCaption(const AnsiString& Text);
    virtual void RenameItem(TListItem* Item, const AnsiString& Text);
    virtual void RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text);
    virtual bool IsAllowDelete(TListItem* Item);
    // Asks "選択された<ItemName>を(完全に)削除します。宜しいですか？".
    virtual bool ConfirmDelete(bool Complete);
    virtual void DeleteItem(TListItem* Item, bool Complete);
    virtual void DeletedItems();
    virtual void UpdateItemIcons();
    // Appends every image of the list to SmallImages.
    virtual void AddIcons(TImageList* Images);

    // Replaces the columns: "caption,width|caption,width..."; a width that
    // is not all digits fits the column to its contents.
    void SetColumns(const AnsiString& ColumnText);
    // The stored sort mode of the list name (Default when none), sorted by
    // when SortEnabled.
    int LoadSortMode(const AnsiString& Name, int Default);
    void SaveSortMode(const AnsiString& Name);
    void LoadColumnsWidth(const AnsiString& Name);
    void SaveColumnsWidth(const AnsiString& Name);
    // Sorts by the column and moves the sort mark to it.
    void SetSortMode(int Column);
    void SetColumnSortImage(int Image);
    // Selects, focuses and shows the item at Index (-1: the first item).
    void SelectIndex(int Index);
    void SelectAll();
    void EnterSelectedItem();
    // The new-caption dialog for the selected item.
    void RenameSelectedItem();
    void DeleteSelectedItems(bool Complete);

    // The list view's events.
    void ListViewChangeEvent(TObject* Sender, TListItem* Item, TItemChange Change);
    void ListViewColumnClick(TObject* Sender, TListColumn* Column);
    void ListViewDblClick(TObject* Sender);
    void ListViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ListViewEditing(TObject* Sender, TListItem* Item, bool& AllowEdit);
    void ListViewSelectItem(TObject* Sender, TListItem* Item, bool Selected);

protected:
    // The information box of an operation the subclass must provide.
    void MustOverride(const char* Operation);

private:
    void applySortImage();
    TControlWatch* watch_;
};
