// The list view of the class library: TListView with its items
// (TListItems, TListItem) and columns (TListColumns, TListColumn), over a
// QTreeView with a model of our own.
//
// The items live here, in display order; the view asks the model for
// texts and icons (SmallImages, LargeImages in the large-icon style), so
// a change to an image list shows at once. The report style shows a
// header of the columns; the other styles show the captions only (the
// large-icon style with the large images). Selection and the focused item
// are the view's own.
//
// Events, as the class library fires them:
// - OnChange(ctText) when an item's caption changes, (ctImage) when its
//   image index changes, (ctState) when it gets or loses the selection or
//   the focus; sub-items and Data fire nothing, neither do new items.
//   OnSelectItem follows a selection change. Both fire for changes made
//   by the program too, but not while items are deleted.
// - OnDeletion before an item goes (not while the list view itself is
//   destroyed).
// - OnColumnClick for a click on a column header (with ColumnClick).
// - OnCompare for AlphaSort and CustomSort without a procedure.
// - In-place renaming: EditCaption, or a click on the selected item's
//   caption, asks OnEditing; the edit ends with Enter or the loss of the
//   focus (OnEdited may change the text, which becomes the caption) or is
//   cancelled with Esc. ReadOnly forbids it.
// - OnCustomDrawItem / OnCustomDrawSubItem as each row / cell is painted
//   (DefaultDraw false leaves it blank); with OwnerDraw, OnDrawItem
//   instead of the default drawing of a row in the report style.
// - Dragging: see DragDrop.h; a drag starts only on an item.
// Keys and mouse are those of every control (Controls.h).
#pragma once
#include <functional>
#include <vector>

#include "DragDrop.h"
// TSortType is shared with the tree view.
#include "TreeViews.h"

class QTreeView;
class TImageList;
class TListView;
class TListItems;
class TListColumns;

namespace vclqt {
class ListViewModel;
class ListViewWidget;
class ListViewDelegate;
class ListViewEditor;
}  // namespace vclqt

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };
enum TItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating };
typedef Set<TItemState, isNone, isActivating> TItemStates;
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TCustomDrawStateItem {
    cdsSelected,
    cdsGrayed,
    cdsDisabled,
    cdsChecked,
    cdsFocused,
    cdsDefault,
    cdsHot,
    cdsMarked,
    cdsIndeterminate
};
typedef Set<TCustomDrawStateItem, cdsSelected, cdsIndeterminate> TCustomDrawState;
enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault };
typedef Set<TOwnerDrawStateItem, odSelected, odDefault> TOwnerDrawState;

class TListItem;
class TListColumn;

typedef std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)> TLVChangeEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, bool Selected)> TLVSelectItemEvent;
typedef std::function<void(TObject* Sender, TListColumn* Column)> TLVColumnClickEvent;
typedef std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>
    TLVCompareEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)> TLVEditingEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, AnsiString& S)> TLVEditedEvent;
typedef std::function<void(TObject* Sender, TListItem* Item)> TLVDeletedEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>
    TLVCustomDrawItemEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState State,
                           bool& DefaultDraw)>
    TLVCustomDrawSubItemEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, TRect Rect, TOwnerDrawState State)>
    TLVDrawItemEvent;
// A sort procedure for CustomSort: <0, 0 or >0 as Item1 goes before,
// with or after Item2.
typedef std::function<int(TListItem* Item1, TListItem* Item2, int Data)> TLVCompare;

class TListColumn : public TPersistent {
public:
    AnsiString ClassName() const override { return "TListColumn"; }

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    // The width in pixels. Setting -1 fits the column to its contents
    // (and header) as they are now; -2 to its header text.
    int GetWidth() const;
    void SetWidth(const int& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);
    // The image of SmallImages shown in the header, -1 for none.
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v);
    int GetIndex() const;

    Property<TListColumn, AnsiString, &TListColumn::GetCaption, &TListColumn::SetCaption> Caption{this};
    Property<TListColumn, int, &TListColumn::GetWidth, &TListColumn::SetWidth> Width{this};
    Property<TListColumn, TAlignment, &TListColumn::GetAlignment, &TListColumn::SetAlignment> Alignment{this};
    Property<TListColumn, int, &TListColumn::GetImageIndex, &TListColumn::SetImageIndex> ImageIndex{this};
    ReadOnlyProperty<TListColumn, int, &TListColumn::GetIndex> Index{this};

private:
    friend class TListColumns;
    explicit TListColumn(TListColumns* owner) : owner_(owner) {}
    TListColumns* owner_;
    AnsiString caption_;
    TAlignment alignment_ = taLeftJustify;
    int imageIndex_ = -1;
};

class TListColumns : public TPersistent {
public:
    ~TListColumns() override;
    AnsiString ClassName() const override { return "TListColumns"; }

    // A new column at the end, 50 wide.
    TListColumn* Add();
    void Delete(int Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

    int GetCount() const { return static_cast<int>(columns_.size()); }
    // EListError outside 0..Count-1.
    TListColumn* GetItem(int Index) const;
    TListView* GetOwner() const { return view_; }

    ReadOnlyProperty<TListColumns, int, &TListColumns::GetCount> Count{this};
    IndexedProperty<TListColumns, TListColumn*, int, &TListColumns::GetItem> Items{this};
    TListColumn* operator[](int Index) const { return GetItem(Index); }

private:
    friend class TListView;
    friend class TListColumn;
    friend class vclqt::ListViewModel;
    explicit TListColumns(TListView* view) : view_(view) {}
    TListView* view_;
    std::vector<TListColumn*> columns_;
};

class TListItem : public TPersistent {
public:
    ~TListItem() override;
    AnsiString ClassName() const override { return "TListItem"; }

    // Removes the item from the list and deletes it.
    void Delete();
    // Starts the in-place renaming of the caption (false when ReadOnly or
    // OnEditing refuses).
    bool EditCaption();
    void CancelEdit();
    // Scrolls the list so that the item shows (PartialOK: in part).
    void MakeVisible(bool PartialOK);
    // Paints the item again.
    void Update();
    // The item's rectangle in the list view's coordinates.
    TRect DisplayRect(TDisplayCode Code) const;

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v);
    int GetStateIndex() const { return stateIndex_; }
    void SetStateIndex(const int& v) { stateIndex_ = v; }
    void* GetData() const { return data_; }
    void SetData(void* const& v);
    bool GetSelected() const;
    void SetSelected(const bool& v);
    bool GetFocused() const;
    void SetFocused(const bool& v);
    // The position in the list, from 0.
    int GetIndex() const;
    TListItems* GetOwner() const { return owner_; }
    TListView* GetListView() const;

    Property<TListItem, AnsiString, &TListItem::GetCaption, &TListItem::SetCaption> Caption{this};
    Property<TListItem, int, &TListItem::GetImageIndex, &TListItem::SetImageIndex> ImageIndex{this};
    Property<TListItem, int, &TListItem::GetStateIndex, &TListItem::SetStateIndex> StateIndex{this};
    Property<TListItem, void*, &TListItem::GetData, &TListItem::SetData> Data{this};
    Property<TListItem, bool, &TListItem::GetSelected, &TListItem::SetSelected> Selected{this};
    Property<TListItem, bool, &TListItem::GetFocused, &TListItem::SetFocused> Focused{this};
    ReadOnlyProperty<TListItem, int, &TListItem::GetIndex> Index{this};
    ReadOnlyProperty<TListItem, TListItems*, &TListItem::GetOwner> Owner{this};
    ReadOnlyProperty<TListItem, TListView*, &TListItem::GetListView> ListView{this};

    // The texts of the columns after the first.
    TStrings* const SubItems;

private:
    friend class TListItems;
    friend class TListView;
    friend class TSubItems;
    explicit TListItem(TListItems* owner);
    void subItemsChanged();
    TListItems* owner_;
    AnsiString caption_;
    int imageIndex_ = -1;
    int stateIndex_ = -1;
    void* data_ = nullptr;
    mutable int indexHint_ = 0;
};

class TListItems : public TPersistent {
public:
    ~TListItems() override;
    AnsiString ClassName() const override { return "TListItems"; }

    // A new item at the end / at Index (EListError outside 0..Count).
    TListItem* Add();
    TListItem* Insert(int Index);
    // Removes and deletes the item at Index (OnDeletion first).
    void Delete(int Index);
    void Clear();
    // Between them the list is not painted; they nest.
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem* Item) const;

    int GetCount() const { return static_cast<int>(items_.size()); }
    // EListError outside 0..Count-1.
    TListItem* GetItem(int Index) const;
    TListView* GetOwner() const { return view_; }

    ReadOnlyProperty<TListItems, int, &TListItems::GetCount> Count{this};
    IndexedProperty<TListItems, TListItem*, int, &TListItems::GetItem> Item{this};
    TListItem* operator[](int Index) const { return GetItem(Index); }

private:
    friend class TListItem;
    friend class TListView;
    friend class vclqt::ListViewModel;
    friend class vclqt::ListViewDelegate;
    friend class vclqt::ListViewWidget;
    explicit TListItems(TListView* view) : view_(view) {}
    void remove(int index, bool notify);
    TListView* view_;
    std::vector<TListItem*> items_;
    int updateCount_ = 0;
};

class TListView : public TWinControl, public TDragControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;
    AnsiString ClassName() const override { return "TListView"; }

    // The item at a point of the control (its coordinates), or nullptr.
    TListItem* GetItemAt(int X, int Y) const;
    // The next item after StartItem (from the first item when nullptr)
    // that has all of States; sdAbove searches backwards.
    TListItem* GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States) const;
    // Sorts with OnCompare (Data 0), or by caption without one.
    bool AlphaSort();
    // Sorts with SortProc, or with OnCompare (Data = lParam) when SortProc
    // is empty, or by caption without either. A failing comparison leaves
    // the order as it was.
    bool CustomSort(TLVCompare SortProc, int lParam);
    void SelectAll();
    void ClearSelection();
    // Scrolls by DX, DY pixels.
    void Scroll(int DX, int DY);
    bool IsEditing() const;
    // The Qt view (for tests).
    QTreeView* View() const;

    TViewStyle GetViewStyle() const { return viewStyle_; }
    void SetViewStyle(const TViewStyle& v);
    // The first selected item (by index), or nullptr; setting selects the
    // item (others stay selected), nullptr clears the selection.
    TListItem* GetSelected() const;
    void SetSelected(TListItem* const& v);
    TListItem* GetItemFocused() const;
    void SetItemFocused(TListItem* const& v);
    int GetSelCount() const;
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(const bool& v);
    bool GetRowSelect() const { return rowSelect_; }
    void SetRowSelect(const bool& v) { rowSelect_ = v; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(const bool& v);
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(const bool& v);
    bool GetShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(const bool& v);
    bool GetColumnClick() const { return columnClick_; }
    void SetColumnClick(const bool& v);
    bool GetGridLines() const { return gridLines_; }
    void SetGridLines(const bool& v);
    bool GetOwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(const bool& v);
    // Lists here always hold their items (no virtual lists).
    bool GetOwnerData() const { return false; }
    TImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TImageList* const& v);
    TImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TImageList* const& v);
    TDragMode GetDragMode() const { return dragMode_; }
    void SetDragMode(const TDragMode& v) { dragMode_ = v; }
    TSortType GetSortType() const { return sortType_; }
    // A type other than stNone sorts at once, and again when a caption
    // (stText, stBoth) or Data (stData, stBoth) changes.
    void SetSortType(const TSortType& v);
    TListItem* GetTopItem() const;
    int GetVisibleRowCount() const;

    Property<TListView, TViewStyle, &TListView::GetViewStyle, &TListView::SetViewStyle> ViewStyle{this};
    Property<TListView, TListItem*, &TListView::GetSelected, &TListView::SetSelected> Selected{this};
    Property<TListView, TListItem*, &TListView::GetItemFocused, &TListView::SetItemFocused> ItemFocused{this};
    ReadOnlyProperty<TListView, int, &TListView::GetSelCount> SelCount{this};
    Property<TListView, bool, &TListView::GetMultiSelect, &TListView::SetMultiSelect> MultiSelect{this};
    Property<TListView, bool, &TListView::GetRowSelect, &TListView::SetRowSelect> RowSelect{this};
    Property<TListView, bool, &TListView::GetReadOnly, &TListView::SetReadOnly> ReadOnly{this};
    Property<TListView, bool, &TListView::GetHideSelection, &TListView::SetHideSelection> HideSelection{this};
    Property<TListView, bool, &TListView::GetShowColumnHeaders, &TListView::SetShowColumnHeaders>
        ShowColumnHeaders{this};
    Property<TListView, bool, &TListView::GetColumnClick, &TListView::SetColumnClick> ColumnClick{this};
    Property<TListView, bool, &TListView::GetGridLines, &TListView::SetGridLines> GridLines{this};
    Property<TListView, bool, &TListView::GetOwnerDraw, &TListView::SetOwnerDraw> OwnerDraw{this};
    ReadOnlyProperty<TListView, bool, &TListView::GetOwnerData> OwnerData{this};
    Property<TListView, TImageList*, &TListView::GetSmallImages, &TListView::SetSmallImages> SmallImages{this};
    Property<TListView, TImageList*, &TListView::GetLargeImages, &TListView::SetLargeImages> LargeImages{this};
    Property<TListView, TDragMode, &TListView::GetDragMode, &TListView::SetDragMode> DragMode{this};
    Property<TListView, TSortType, &TListView::GetSortType, &TListView::SetSortType> SortType{this};
    ReadOnlyProperty<TListView, TListItem*, &TListView::GetTopItem> TopItem{this};
    ReadOnlyProperty<TListView, int, &TListView::GetVisibleRowCount> VisibleRowCount{this};

    TListColumns* const Columns;
    TListItems* const Items;

    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    TLVDeletedEvent OnDeletion;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TLVDrawItemEvent OnDrawItem;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ApplyColor() override;
    bool ClicksFromMouse() const override { return true; }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    bool DragStartsAt(int X, int Y) const override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TListColumns;
    friend class vclqt::ListViewModel;
    friend class vclqt::ListViewWidget;
    friend class vclqt::ListViewDelegate;
    friend class vclqt::ListViewEditor;
    void itemChanged(TListItem* item, TItemChange change);
    void selectionChanged(const std::vector<int>& deselected, const std::vector<int>& selected);
    void currentChanged(int oldRow, int newRow);
    bool beginEdit(TListItem* item);
    void endEdit(bool accept);
    void sortBy(const std::function<int(TListItem*, TListItem*)>& compare);
    void applyStyle();
    void applyPalette();
    void imagesChanged();
    int defaultCompare(TListItem* a, TListItem* b, int data);
    std::vector<int> selectedRows() const;
    vclqt::ListViewWidget* view_;
    vclqt::ListViewModel* model_;
    vclqt::ListViewDelegate* delegate_;
    vclqt::ListViewEditor* editor_ = nullptr;
    TListItem* editing_ = nullptr;
    TViewStyle viewStyle_ = vsIcon;
    bool multiSelect_ = false;
    bool rowSelect_ = false;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool showColumnHeaders_ = true;
    bool columnClick_ = true;
    bool gridLines_ = false;
    bool ownerDraw_ = false;
    TSortType sortType_ = stNone;
    TImageList* smallImages_ = nullptr;
    TImageList* largeImages_ = nullptr;
    int smallListener_ = 0;
    int largeListener_ = 0;
    int quiet_ = 0;  // while items are deleted or sorted: no events
    bool destroying_ = false;
};

// A list view in report style made in code: whole rows selected, captions
// the user cannot rename unless readOnly is false. The first fills its
// parent (alClient); the second is placed at the given bounds.
TListView* NewReportList(TComponent* owner, TWinControl* parent, const AnsiString& name, bool readOnly = true);
TListView* NewReportList(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width,
                         int height);
