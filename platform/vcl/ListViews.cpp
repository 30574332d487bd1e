/*
 * Backs a class-library style list view with a Qt tree view. ListViewModel presents the items
 * vector as a flat table, with captions in column 0 and sub-items after them. ListViewWidget and
 * ListViewDelegate send painting and editing back to the list view's events, and ListViewEditor is
 * the in-place caption editor. TListItems and TListColumns own their objects and bracket each
 * change with the model's begin/end calls, so Qt's row and column counts match the vectors.
 * Selection and focus live only in Qt's selection model; the list view's signal handlers turn row
 * changes into OnChange and OnSelectItem, and these stay silent while quiet_ is raised.
 */
#include "ListViews.h"

#include <QAbstractTableModel>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "ImgList.h"
#include "SysUtils.h"
#include "WidgetSupport.h"

using namespace vclqt;

namespace vclqt {

// The items of a list view as a table: column 0 the captions, column n
// the (n-1)-th sub-items. There is always at least one column.
class ListViewModel : public QAbstractTableModel {
public:
    // lv is a back pointer that the list view's destructor sets to null, so Qt's later calls into
    // the model get empty answers.
    ListViewModel(TListView* view, QObject* parent) : QAbstractTableModel(parent), lv(view) {}
    TListView* lv;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent would be a child level, which this flat table never has, so the tree view
        // shows no expansion.
        return parent.isValid() || !lv ? 0 : lv->Items->GetCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        // The caption column always exists; for example, 0 or 1 defined columns both give 1 model
        // column, and 3 give 3.
        return std::max(1, lv ? lv->Columns->GetCount() : 1);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!lv || !index.isValid() || index.row() >= lv->Items->GetCount()) return QVariant();
        // The row was bounds-checked above, so the vector is read directly.
        const TListItem* item = lv->Items->items_[index.row()];
        int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (col == 0) return ToQString(item->GetCaption());
            // Column n shows sub-item n-1; an item with fewer sub-items shows empty text, for
            // example column 3 of an item with 2 sub-items.
            if (col - 1 < item->SubItems->GetCount()) return ToQString(item->SubItems->Get(col - 1));
            return QString();
        case Qt::DecorationRole: {
            if (col != 0 || item->GetImageIndex() < 0) return QVariant();
            // The icon style takes the large image list and every other style the small one; an
            // index past the list's end shows no icon.
            TImageList* images = lv->viewStyle_ == vsIcon ? lv->largeImages_ : lv->smallImages_;
            if (!images || item->GetImageIndex() >= images->GetCount()) return QVariant();
            return images->Icon(item->GetImageIndex());
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(col));
        default: return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // A section past the defined columns, such as the lone caption column of a list with no
        // columns, has no header data.
        if (!lv || orientation != Qt::Horizontal || section >= lv->Columns->GetCount()) return QVariant();
        const TListColumn* column = lv->Columns->columns_[section];
        switch (role) {
        case Qt::DisplayRole: return ToQString(column->GetCaption());
        case Qt::DecorationRole: {
            // Header icons come from the small image list in every style.
            TImageList* images = lv->smallImages_;
            if (column->GetImageIndex() < 0 || !images || column->GetImageIndex() >= images->GetCount()) return QVariant();
            return images->Icon(column->GetImageIndex());
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(section));
        default: return QVariant();
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // Only the caption column can be edited, and only while the list is not read-only.
        if (index.column() == 0 && lv && !lv->readOnly_) f |= Qt::ItemIsEditable;
        return f;
    }

    // The first column keeps to the left, as in the class library.
    Qt::Alignment alignmentOf(int col) const {
        // Column 0 and any column past the defined ones stay left aligned; a column 0 set to
        // taRightJustify still shows its text on the left.
        if (col == 0 || col >= lv->Columns->GetCount()) return Qt::AlignLeft | Qt::AlignVCenter;
        switch (lv->Columns->columns_[col]->GetAlignment()) {
        case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
        case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
        }
    }

    // The change spans all columns so that the sub-items repaint along with the caption.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }
    void allChanged() {
        // With no rows there is no valid range to report.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // Each wrapper covers one row or column; the caller changes the vector between begin and end
    // so that Qt sees the counts before and after.
    void beginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginInsertColumn(int col) { beginInsertColumns(QModelIndex(), col, col); }
    void endInsertColumn() { endInsertColumns(); }
    void beginRemoveColumn(int col) { beginRemoveColumns(QModelIndex(), col, col); }
    void endRemoveColumn() { endRemoveColumns(); }
    void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

    // Puts the items into a new order; selection and focus stay with
    // their items.
    void reorder(std::vector<TListItem*>& items, std::vector<TListItem*>& order) {
        // items is the live vector and order holds the same pointers in their new order; after the
        // swap, order holds the old order.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::unordered_map<const TListItem*, int> rowOf;
        // Maps each item to its new row for the lookups below.
        for (int i = 0; i < static_cast<int>(order.size()); ++i) rowOf[order[i]] = i;
        QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex& i : from) {
            // Each persistent index (selection, current row) follows its item; for example, when
            // A,B,C is sorted to C,A,B, an index on row 0 (A) moves to row 1. Rows past the vector
            // become invalid.
            if (i.row() < static_cast<int>(items.size())) to << index(rowOf[items[i.row()]], i.column());
            else to << QModelIndex();
        }
        // The vector and the persistent indexes both change between the two layout signals, so
        // views re-read the rows only after everything is in place.
        items.swap(order);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    void relayout() {
        // An empty layout change makes the view re-query row sizes and icons without moving any
        // index; the style changes use it.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
};

// The in-place editor of a caption: Enter or the loss of the focus
// accepts, Esc cancels.
class ListViewEditor : public QLineEdit {
public:
    ListViewEditor(TListView* view, QWidget* parent) : QLineEdit(parent), lv(view) {}
    TListView* lv;
    // Set once the edit ends, so that a second finish, such as the focus-out that follows Enter,
    // does nothing.
    bool closing = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The key is consumed so that the tree view never sees the Enter.
            finish(true);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            finish(false);
            return;
        }
        // Keys for which AltTypesNothing holds are dropped without being typed.
        if (AltTypesNothing(e)) return;
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // Losing the focus to a popup, such as the line edit's context menu, keeps the editor
        // open; any other loss of focus accepts the text.
        if (e->reason() != Qt::PopupFocusReason) finish(true);
    }

private:
    void finish(bool accept) {
        if (closing || !lv) return;
        // The view pointer is copied into the lambda; endEdit marks the editor closing and
        // schedules its deletion.
        TListView* view = lv;
        TListView::Guard([view, accept] { view->endEdit(accept); });
    }
};

// Custom drawing: asks the events before the default painting of a row
// (its first cell) and of each cell.
class ListViewDelegate : public QStyledItemDelegate {
public:
    ListViewDelegate(TListView* view, QObject* parent) : QStyledItemDelegate(parent), lv(view) {}
    TListView* lv;
    // The OnCustomDrawItem answer for the row painted last, so that the item event runs once per
    // row and the row's other cells reuse the answer.
    int lastRow = -1;
    bool lastRowDefault = true;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // paint is const, but the row cache must be updated.
        auto* self = const_cast<ListViewDelegate*>(this);
        if (!lv || index.row() >= lv->Items->GetCount()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TListItem* item = lv->Items->items_[index.row()];
        TCustomDrawState state;
        if (option.state & QStyle::State_Selected) state << cdsSelected;
        if (option.state & QStyle::State_HasFocus) state << cdsFocused;
        if (!(option.state & QStyle::State_Enabled)) state << cdsDisabled;
        if (option.state & QStyle::State_MouseOver) state << cdsHot;
        bool draw = true;
        TListView* view = lv;
        // Painting (row 4, col 0), (4, 1), (4, 2) asks OnCustomDrawItem once and the sub-item
        // event once per cell; when the row's answer is false, no cell of that row is painted.
        if (index.column() == 0 || self->lastRow != index.row()) {
            self->lastRow = index.row();
            bool rowDefault = true;
            if (view->OnCustomDrawItem)
                TListView::Guard([&] { view->OnCustomDrawItem(view, item, state, rowDefault); });
            self->lastRowDefault = rowDefault;
        }
        draw = self->lastRowDefault;
        // The sub-item event is asked only in report style, and only when the row's answer was to
        // draw the defaults.
        if (draw && view->OnCustomDrawSubItem && view->viewStyle_ == vsReport)
            TListView::Guard([&] { view->OnCustomDrawSubItem(view, item, index.column(), state, draw); });
        if (draw) QStyledItemDelegate::paint(painter, option, index);
    }
};

// The view: in-place editing through the list view, owner drawing and
// grid lines.
class ListViewWidget : public QTreeView {
public:
    TListView* lv = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QTreeView::keyPressEvent(event);
        // A move key in a list with nothing selected selects the row with
        // the focus, also where the focus cannot move (Home on the first
        // row, Down on the last), as the class library's list view does.
        // Ctrl moves the focus alone.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: break;
        default: return;
        }
        if (event->modifiers() & Qt::ControlModifier) return;
        QItemSelectionModel* sm = selectionModel();
        const QModelIndex current = currentIndex();
        // Nothing is done when a selection already exists, when there is no current row, or when
        // selection is off.
        if (!sm || !current.isValid() || sm->hasSelection() || selectionMode() == NoSelection) return;
        // Rows selects the whole row, matching the SelectRows behavior that the constructor sets.
        sm->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // A click on the selected item arms Qt's timer; when it runs out
        // (no double click came) the edit begins here.
        if (trigger != AllEditTriggers || event) return QTreeView::edit(index, trigger, event);
        if (!lv || !index.isValid() || index.row() >= lv->Items->GetCount()) return false;
        TListView* view = lv;
        TListItem* item = lv->Items->items_[index.row()];
        bool started = false;
        // The list view's own editor is used in place of Qt's delegate editor; false tells Qt that
        // no edit began, for example when OnEditing refused or the list is read-only.
        TListView::Guard([&] { started = view->beginEdit(item); });
        return started;
    }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Owner drawing takes effect only in report style with OnDrawItem set; the handler paints
        // the whole row, and Qt's painting and the grid lines are skipped.
        if (lv && lv->ownerDraw_ && lv->OnDrawItem && lv->viewStyle_ == vsReport &&
            index.row() < lv->Items->GetCount()) {
            TListView* view = lv;
            TListItem* item = lv->Items->items_[index.row()];
            // option.rect is in viewport coordinates; mapping it to the widget's coordinates makes
            // it match GetItemAt and DisplayRect.
            QPoint tl = viewport()->mapTo(const_cast<ListViewWidget*>(this), option.rect.topLeft());
            TRect r(tl.x(), tl.y(), tl.x() + option.rect.width(), tl.y() + option.rect.height());
            TOwnerDrawState state;
            // The row's selection is checked on column 0, the cell the rest of the code selects
            // and tests.
            if (selectionModel()->isSelected(model()->index(index.row(), 0))) state << odSelected;
            if (currentIndex().row() == index.row()) state << odFocused;
            TListView::Guard([&] { view->OnDrawItem(view, item, r, state); });
            return;
        }
        QTreeView::drawRow(painter, option, index);
        // Grid lines are drawn after the row: one line under it and one at the right edge of each
        // column.
        if (lv && lv->gridLines_ && lv->viewStyle_ == vsReport) {
            painter->save();
            painter->setPen(palette().color(QPalette::Midlight));
            const QRect& r = option.rect;
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            for (int c = 0; c < header()->count(); ++c) {
                // x is the last pixel of column c, so the line lies inside that column.
                int x = columnViewportPosition(c) + columnWidth(c) - 1;
                painter->drawLine(x, r.top(), x, r.bottom());
            }
            painter->restore();
        }
    }
};

}  // namespace vclqt

namespace {

// Sub-items: every change repaints the item.
class TSubItemStrings : public TStrings {
public:
    explicit TSubItemStrings(TListItem* item) : item_(item) {}
    AnsiString ClassName() const override { return "TSubItems"; }
    // TListItem's constructor sets this callback to repaint the item's row.
    void SetNotify(std::function<void()> notify) { notify_ = std::move(notify); }

protected:
    void Changed() override {
        // Runs the callback, when one is set, each time TStrings reports a change.
        if (notify_) notify_();
    }

private:
    TListItem* item_;
    std::function<void()> notify_;
};

}  // namespace

// ---- TListColumn ----

void TListColumn::SetCaption(const AnsiString& v) {
    caption_ = v;
    // The caption shows only in the header, so only the header repaints.
    owner_->view_->model_->headerChanged();
}

// The width lives in Qt's header, so a read after a resize by the user returns the current width.
int TListColumn::GetWidth() const { return owner_->view_->view_->header()->sectionSize(GetIndex()); }

void TListColumn::SetWidth(const int& v) {
    QTreeView* view = owner_->view_->view_;
    int index = GetIndex();
    // -1 fits the column to its cells, -2 fits it to the header's size hint, and any other
    // negative value becomes 0; for example, SetWidth(-5) gives a width of 0.
    if (v == -1) {
        view->resizeColumnToContents(index);
    } else if (v == -2) {
        view->header()->resizeSection(index, view->header()->sectionSizeHint(index));
    } else {
        view->header()->resizeSection(index, std::max(0, v));
    }
}

void TListColumn::SetAlignment(const TAlignment& v) {
    alignment_ = v;
    owner_->view_->model_->headerChanged();
    // Alignment also sets how every cell of the column is drawn, so all rows repaint.
    owner_->view_->model_->allChanged();
}

void TListColumn::SetImageIndex(const int& v) {
    if (v == imageIndex_) return;
    imageIndex_ = v;
    owner_->view_->model_->headerChanged();
}

int TListColumn::GetIndex() const {
    const auto& c = owner_->columns_;
    // Linear search; a column missing from the list yields the column count.
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

// ---- TListColumns ----

TListColumns::~TListColumns() {
    // The collection owns its columns.
    for (TListColumn* c : columns_) delete c;
}

TListColumn* TListColumns::Add() {
    ListViewModel* model = view_->model_;
    int index = GetCount();
    auto* column = new TListColumn(this);
    // The model always keeps at least one column, so the first column added takes over that
    // implicit one; adding to 0 columns leaves 1 model column, and adding to 1 gives 2.
    bool grows = index >= 1;
    if (grows) model->beginInsertColumn(index);
    columns_.push_back(column);
    if (grows) model->endInsertColumn();
    model->headerChanged();
    // A new section starts 50 wide; applyStyle then hides it outside report style.
    view_->view_->header()->resizeSection(index, 50);
    view_->applyStyle();
    return column;
}

void TListColumns::Delete(int Index) {
    TListColumn* column = GetItem(Index);
    ListViewModel* model = view_->model_;
    int last = GetCount() - 1;
    // The columns of the model show captions and sub-items by position;
    // the last one goes and the headers move up.
    std::vector<int> widths;
    // The widths of the surviving columns are kept in order and reapplied by position, so each
    // column keeps its width after shifting left; deleting column 1 of widths 80,60,40 leaves
    // 80,40.
    for (int i = 0; i <= last; ++i)
        if (i != Index) widths.push_back(view_->view_->header()->sectionSize(i));
    // Removing the only column leaves the implicit caption column, so no model column is removed.
    bool shrinks = last >= 1;
    if (shrinks) model->beginRemoveColumn(last);
    columns_.erase(columns_.begin() + Index);
    if (shrinks) model->endRemoveColumn();
    delete column;
    model->headerChanged();
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) view_->view_->header()->resizeSection(i, widths[i]);
}

void TListColumns::Clear() {
    BeginUpdate();
    while (!columns_.empty()) Delete(GetCount() - 1);
    EndUpdate();
}

// Column batches share the items' update counter, which turns the view's painting off and on.
void TListColumns::BeginUpdate() { view_->Items->BeginUpdate(); }

void TListColumns::EndUpdate() { view_->Items->EndUpdate(); }

TListColumn* TListColumns::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(Index) + ")");
    return columns_[Index];
}

// ---- TListItem ----

TListItem::TListItem(TListItems* owner) : SubItems(new TSubItemStrings(this)), owner_(owner) {
    // A change to the sub-items repaints the item's row.
    static_cast<TSubItemStrings*>(SubItems)->SetNotify([this] { subItemsChanged(); });
}

TListItem::~TListItem() { delete SubItems; }

TListView* TListItem::GetListView() const { return owner_->view_; }

int TListItem::GetIndex() const {
    const auto& items = owner_->items_;
    // The cached index is checked before use, because inserts, deletes and sorts move items; on a
    // miss a linear search refreshes the cache, and the result is -1 once the item is out of the
    // list.
    if (indexHint_ >= 0 && indexHint_ < static_cast<int>(items.size()) && items[indexHint_] == this) return indexHint_;
    auto it = std::find(items.begin(), items.end(), this);
    indexHint_ = it == items.end() ? -1 : static_cast<int>(it - items.begin());
    return indexHint_;
}

void TListItem::Delete() {
    int index = GetIndex();
    // An item that is no longer in the list does nothing.
    if (index >= 0) owner_->Delete(index);
}

bool TListItem::EditCaption() { return owner_->view_->beginEdit(this); }

void TListItem::CancelEdit() {
    // The edit is cancelled only when this item is the one being edited.
    if (owner_->view_->editing_ == this) owner_->view_->endEdit(false);
}

void TListItem::MakeVisible(bool PartialOK) {
    (void)PartialOK;
    int row = GetIndex();
    if (row < 0) return;
    QTreeView* view = owner_->view_->view_;
    // EnsureVisible scrolls only as far as needed to bring the row's caption cell into view.
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TListItem::Update() {
    int row = GetIndex();
    if (row >= 0) owner_->view_->model_->rowChanged(row);
}

TRect TListItem::DisplayRect(TDisplayCode Code) const {
    int row = GetIndex();
    QTreeView* view = owner_->view_->view_;
    if (row < 0) return TRect();
    // The starting rectangle is the caption cell, which other codes such as drLabel return
    // unchanged.
    QRect r = view->visualRect(view->model()->index(row, 0));
    if (Code == drBounds || Code == drSelectBounds) {
        int last = view->model()->columnCount() - 1;
        // The whole-row codes unite the caption cell with the last model column's cell, so the
        // result spans every column.
        r = r.united(view->visualRect(view->model()->index(row, last)));
    } else if (Code == drIcon) {
        // drIcon keeps the left part, as wide as the icon plus 4 but no wider than the cell;
        // 16-pixel icons in a 120-wide cell give 20.
        r.setWidth(std::min(r.width(), view->iconSize().width() + 4));
    }
    // The rectangle is mapped from the viewport to the widget's coordinates, the ones GetItemAt
    // takes.
    QPoint tl = view->viewport()->mapTo(view, r.topLeft());
    return TRect(tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height());
}

void TListItem::SetCaption(const AnsiString& v) {
    if (v == caption_) return;
    caption_ = v;
    // itemChanged repaints the row, fires OnChange and may resort the list.
    owner_->view_->itemChanged(this, ctText);
}

void TListItem::SetImageIndex(const int& v) {
    if (v == imageIndex_) return;
    imageIndex_ = v;
    owner_->view_->itemChanged(this, ctImage);
}

void TListItem::SetData(void* const& v) {
    data_ = v;
    TListView* lv = owner_->view_;
    // When the sort type involves data, a new data value resorts the list at once.
    if (lv->sortType_ == stData || lv->sortType_ == stBoth) lv->AlphaSort();
}

void TListItem::subItemsChanged() {
    int row = GetIndex();
    if (row >= 0) owner_->view_->model_->rowChanged(row);
}

bool TListItem::GetSelected() const {
    int row = GetIndex();
    TListView* lv = owner_->view_;
    // Selection is tested on the row's column 0 cell.
    return row >= 0 && lv->view_->selectionModel()->isSelected(lv->model_->index(row, 0));
}

void TListItem::SetSelected(const bool& v) {
    int row = GetIndex();
    if (row < 0) return;
    TListView* lv = owner_->view_;
    QItemSelectionModel* sm = lv->view_->selectionModel();
    QModelIndex index = lv->model_->index(row, 0);
    if (!v) {
        sm->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    } else if (lv->multiSelect_) {
        sm->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else {
        sm->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

bool TListItem::GetFocused() const {
    int row = GetIndex();
    QModelIndex current = owner_->view_->view_->currentIndex();
    return row >= 0 && current.isValid() && current.row() == row;
}

void TListItem::SetFocused(const bool& v) {
    int row = GetIndex();
    if (row < 0) return;
    TListView* lv = owner_->view_;
    QItemSelectionModel* sm = lv->view_->selectionModel();
    if (v) {
        // NoUpdate moves the current row without changing the selection.
        sm->setCurrentIndex(lv->model_->index(row, 0), QItemSelectionModel::NoUpdate);
    } else if (GetFocused()) {
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

// ---- TListItems ----

TListItems::~TListItems() {
    // The collection owns its items.
    for (TListItem* item : items_) delete item;
}

TListItem* TListItems::Add() { return Insert(GetCount()); }

TListItem* TListItems::Insert(int Index) {
    // Index may equal the count, which appends.
    if (Index < 0 || Index > GetCount()) throw EListError("List index out of bounds (" + AnsiString(Index) + ")");
    auto* item = new TListItem(this);
    view_->model_->beginInsert(Index);
    items_.insert(items_.begin() + Index, item);
    // Setting the hint lets the new item's GetIndex answer without a search.
    item->indexHint_ = Index;
    view_->model_->endInsert();
    return item;
}

void TListItems::Delete(int Index) {
    // Called only for its bounds check, which throws EListError.
    GetItem(Index);
    remove(Index, true);
}

void TListItems::remove(int index, bool notify) {
    TListItem* item = items_[index];
    // OnDeletion fires while the item is still in the list.
    if (notify && view_->OnDeletion) view_->OnDeletion(view_, item);
    // The handler may have changed the list.
    index = item->GetIndex();
    if (index < 0) return;
    // An open edit on this item closes without accepting.
    if (view_->editing_ == item) view_->endEdit(false);
    // quiet_ keeps the selection changes Qt reports during the removal from firing OnChange or
    // OnSelectItem.
    ++view_->quiet_;
    view_->model_->beginRemove(index);
    items_.erase(items_.begin() + index);
    view_->model_->endRemove();
    --view_->quiet_;
    // The item is deleted only after the model has let go of its row.
    delete item;
}

void TListItems::Clear() {
    if (view_->editing_) view_->endEdit(false);
    if (view_->OnDeletion) {
        // A copy is walked because handlers may change the list; items that a handler has already
        // removed are skipped.
        std::vector<TListItem*> copy = items_;
        for (TListItem* item : copy)
            if (item->GetIndex() >= 0) view_->OnDeletion(view_, item);
    }
    ++view_->quiet_;
    // A single reset replaces per-row removals; the items are deleted after the model has
    // forgotten them.
    view_->model_->beginReset();
    std::vector<TListItem*> gone;
    gone.swap(items_);
    view_->model_->endReset();
    --view_->quiet_;
    for (TListItem* item : gone) delete item;
}

void TListItems::BeginUpdate() {
    // Only the outermost Begin/End pair toggles painting: Begin, Begin, End leaves painting off,
    // and an EndUpdate at count 0 does nothing.
    if (updateCount_++ == 0) view_->view_->setUpdatesEnabled(false);
}

void TListItems::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) view_->view_->setUpdatesEnabled(true);
}

int TListItems::IndexOf(const TListItem* Item) const {
    // Linear search that does not use the items' cached indexes.
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TListItem* TListItems::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(Index) + ")");
    return items_[Index];
}

// ---- TListView ----

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner, new ListViewWidget),
      TDragControl(this),
      Columns(new TListColumns(this)),
      Items(new TListItems(this)) {
    // widget_ is the ListViewWidget given to the base constructor.
    view_ = static_cast<ListViewWidget*>(widget_);
    view_->lv = this;
    // The model and delegate take the view as parent, so Qt deletes them with it.
    model_ = new ListViewModel(this, view_);
    view_->setModel(model_);
    delegate_ = new ListViewDelegate(this, view_);
    view_->setItemDelegate(delegate_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on an already-selected row starts an edit through the widget's edit override once
    // the double-click delay ends.
    view_->setEditTriggers(QAbstractItemView::SelectedClicked);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setDragEnabled(false);
    view_->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setDefaultSectionSize(50);
    // A minimum of 0 lets SetWidth(0) shrink a column completely.
    header->setMinimumSectionSize(0);
    AttachWidget(view_->viewport());
    color_ = clWindow;
    SetBounds(0, 0, 121, 97);
    ApplyColor();
    applyStyle();
    // Sets single selection as the starting mode.
    SetMultiSelect(false);

    QItemSelectionModel* sm = view_->selectionModel();
    QObject::connect(sm, &QItemSelectionModel::selectionChanged, view_,
                     [this](const QItemSelection& selected, const QItemSelection& deselected) {
                         // quiet_ is raised during removal, clearing, sorting and teardown;
                         // destroying_ covers the rest of destruction.
                         if (quiet_ || destroying_) return;
                         // The ranges are flattened to sorted unique rows; ranges covering rows
                         // 2-3 and 3-5 give 2,3,4,5.
                         auto rows = [](const QItemSelection& s) {
                             std::set<int> r;
                             for (const QItemSelectionRange& range : s)
                                 for (int i = range.top(); i <= range.bottom(); ++i) r.insert(i);
                             return std::vector<int>(r.begin(), r.end());
                         };
                         std::vector<int> on = rows(selected), off = rows(deselected);
                         Guard([&] { selectionChanged(off, on); });
                     });
    QObject::connect(sm, &QItemSelectionModel::currentChanged, view_,
                     [this](const QModelIndex& current, const QModelIndex& previous) {
                         if (quiet_ || destroying_) return;
                         int now = current.isValid() ? current.row() : -1;
                         int before = previous.isValid() ? previous.row() : -1;
                         // Only a change of row counts; moving the current cell within a row fires
                         // nothing.
                         if (now == before) return;
                         Guard([&] { currentChanged(before, now); });
                     });
    QObject::connect(header, &QHeaderView::sectionClicked, view_, [this](int section) {
        // Clicks are ignored while ColumnClick is off, and on a section that has no defined
        // column.
        if (destroying_ || !columnClick_ || section < 0 || section >= Columns->GetCount()) return;
        Guard([&] {
            if (OnColumnClick) OnColumnClick(this, Columns->GetItem(section));
        });
    });
}

TListView::~TListView() {
    // Set first, so that signals arriving during teardown do nothing.
    destroying_ = true;
    DisconnectWidget();
    // Drops the lambdas that capture this.
    QObject::disconnect(view_->selectionModel(), nullptr, view_, nullptr);
    QObject::disconnect(view_->header(), nullptr, view_, nullptr);
    if (editor_) {
        // With closing set and lv null, the focus-out caused by deleting the editor does nothing.
        editor_->closing = true;
        editor_->lv = nullptr;
        delete editor_;
        editor_ = nullptr;
    }
    editing_ = nullptr;
    if (smallImages_) {
        smallImages_->UnregisterChanges(smallListener_);
        smallImages_->RemoveFreeNotification(this);
    }
    if (largeImages_) {
        largeImages_->UnregisterChanges(largeListener_);
        largeImages_->RemoveFreeNotification(this);
    }
    // The items are dropped through a reset, without OnDeletion, while quiet_ mutes the selection
    // signals.
    ++quiet_;
    model_->beginReset();
    std::vector<TListItem*> gone;
    gone.swap(Items->items_);
    model_->endReset();
    for (TListItem* item : gone) delete item;
    // The model, delegate and widget lose their back pointers, so any Qt call that still reaches
    // them gets default results.
    model_->lv = nullptr;
    delegate_->lv = nullptr;
    view_->lv = nullptr;
    delete Items;
    delete Columns;
}

void TListView::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Only removal matters; a freed image list is forgotten and the view is refreshed unless it is
    // itself being destroyed.
    if (Operation != opRemove) return;
    bool changed = false;
    if (AComponent == smallImages_) {
        smallImages_ = nullptr;
        changed = true;
    }
    if (AComponent == largeImages_) {
        largeImages_ = nullptr;
        changed = true;
    }
    if (changed && !destroying_) imagesChanged();
}

void TListView::ApplyColor() { applyPalette(); }

bool TListView::WidgetEvent(QObject* watched, QEvent* event) {
    if (DragEvent(watched, event)) return true;
    return TWinControl::WidgetEvent(watched, event);
}

bool TListView::DragStartsAt(int X, int Y) const {
    QPoint p = view_->viewport()->mapFrom(view_, QPoint(X, Y));
    return view_->viewport()->rect().contains(p) && view_->indexAt(p).isValid();
}

void TListView::applyPalette() {
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, ToQColor(GetColor()));
    QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    QColor highlightText = pal.color(QPalette::Active, QPalette::HighlightedText);
    // With HideSelection, the inactive highlight takes the base and text colors, so the selection
    // vanishes when the focus leaves; otherwise the inactive colors copy the active highlight.
    if (hideSelection_) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    } else {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, highlightText);
    }
    view_->setPalette(pal);
}

void TListView::applyStyle() {
    bool report = viewStyle_ == vsReport;
    // The header shows only in report style with ShowColumnHeaders on.
    view_->header()->setVisible(report && showColumnHeaders_);
    // Outside report style the single visible caption column stretches to the full width.
    view_->header()->setStretchLastSection(!report);
    int columns = model_->columnCount();
    // The sub-item columns are hidden outside report style.
    for (int c = 1; c < columns; ++c) view_->setColumnHidden(c, !report);
    TImageList* images = viewStyle_ == vsIcon ? largeImages_ : smallImages_;
    // The icon size is the image list's height; without a list it is 32 in icon style and 16
    // otherwise.
    int size = images ? images->GetHeight() : (viewStyle_ == vsIcon ? 32 : 16);
    view_->setIconSize(QSize(size, size));
    model_->relayout();
}

void TListView::imagesChanged() {
    applyStyle();
    model_->headerChanged();
    view_->viewport()->update();
}

void TListView::itemChanged(TListItem* item, TItemChange change) {
    int row = item->GetIndex();
    if (row < 0) return;
    model_->rowChanged(row);
    // The row repaints even while quiet, but the events do not fire then.
    if (quiet_ || destroying_) return;
    if (OnChange) Guard([&] { OnChange(this, item, change); });
    // A text change resorts when the sort type involves text; the index is checked again because
    // OnChange may have removed the item.
    if (change == ctText && (sortType_ == stText || sortType_ == stBoth) && item->GetIndex() >= 0) AlphaSort();
}

void TListView::selectionChanged(const std::vector<int>& deselected, const std::vector<int>& selected) {
    // Rows are turned into item pointers before any handler runs, because handlers may insert or
    // delete rows and shift the row numbers.
    std::vector<std::pair<TListItem*, bool>> changes;
    for (int r : deselected)
        if (r < Items->GetCount()) changes.emplace_back(Items->items_[r], false);
    for (int r : selected)
        if (r < Items->GetCount()) changes.emplace_back(Items->items_[r], true);
    // Deselections are reported before selections; each gets OnChange with ctState and then
    // OnSelectItem.
    for (auto& c : changes) {
        if (c.first->GetIndex() < 0) continue;  // deleted by a handler
        if (OnChange) OnChange(this, c.first, ctState);
        if (c.first->GetIndex() < 0) continue;
        if (OnSelectItem) OnSelectItem(this, c.first, c.second);
    }
}

void TListView::currentChanged(int oldRow, int newRow) {
    // Both rows are resolved to items before any handler runs; a change of focus fires OnChange
    // only, never OnSelectItem.
    TListItem* before = oldRow >= 0 && oldRow < Items->GetCount() ? Items->items_[oldRow] : nullptr;
    TListItem* now = newRow >= 0 && newRow < Items->GetCount() ? Items->items_[newRow] : nullptr;
    if (!OnChange) return;
    if (before) OnChange(this, before, ctState);
    if (now && now->GetIndex() >= 0) OnChange(this, now, ctState);
}

bool TListView::beginEdit(TListItem* item) {
    if (readOnly_ || destroying_ || !item || item->GetIndex() < 0) return false;
    // An edit already running is cancelled before the new one starts.
    if (editing_) endEdit(false);
    bool allow = true;
    if (OnEditing) OnEditing(this, item, allow);
    // OnEditing may have moved or removed the item, so its row is looked up again.
    int row = item->GetIndex();
    if (!allow || row < 0) return false;
    QModelIndex index = model_->index(row, 0);
    view_->scrollTo(index);
    QRect r = view_->visualRect(index);
    // The editor starts to the right of the icon; a cell 200 wide at x=0 with 16-pixel icons gives
    // an editor from x=20 that is 180 wide.
    int iconWidth = item->imageIndex_ >= 0 && view_->iconSize().width() > 0 ? view_->iconSize().width() + 4 : 0;
    r.setLeft(r.left() + iconWidth);
    // Narrow cells still get an editor at least 60 wide.
    if (r.width() < 60) r.setWidth(60);
    // The editor is a child of the viewport, so visualRect's coordinates place it directly.
    editor_ = new ListViewEditor(this, view_->viewport());
    editor_->setFont(view_->font());
    editor_->setText(ToQString(item->caption_));
    editor_->setGeometry(r);
    editor_->selectAll();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    editing_ = item;
    return true;
}

void TListView::endEdit(bool accept) {
    ListViewEditor* editor = editor_;
    TListItem* item = editing_;
    // Re-entry is ignored, for example a focus-out arriving while the editor is being hidden.
    if (!editor || editor->closing) return;
    editor->closing = true;
    // The state is cleared before anything else runs, so a handler that starts a new edit sees no
    // open one.
    editor_ = nullptr;
    editing_ = nullptr;
    AnsiString text = FromQString(editor->text());
    bool hadFocus = editor->hasFocus();
    editor->hide();
    // deleteLater is used because endEdit can run from inside the editor's own key or focus
    // handler.
    editor->deleteLater();
    // The focus returns to the list only when the editor held it.
    if (hadFocus && !destroying_) view_->setFocus(Qt::OtherFocusReason);
    if (!accept || !item || item->GetIndex() < 0) return;
    if (OnEdited) OnEdited(this, item, text);
    // The caption is set through SetCaption, so OnChange and text sorting follow; the item is
    // checked again because OnEdited may have removed it.
    if (item->GetIndex() >= 0) item->SetCaption(text);
}

bool TListView::IsEditing() const { return editing_ != nullptr; }

QTreeView* TListView::View() const { return view_; }

int TListView::defaultCompare(TListItem* a, TListItem* b, int data) {
    if (OnCompare) {
        int result = 0;
        // The sign of result orders the pair, and 0 stays when the handler leaves it alone.
        OnCompare(this, a, b, data, result);
        return result;
    }
    return AnsiCompareStr(a->caption_, b->caption_);
}

void TListView::sortBy(const std::function<int(TListItem*, TListItem*)>& compare) {
    if (Items->GetCount() < 2) return;
    // Sorted on a copy: a comparison that throws leaves the list whole.
    std::vector<TListItem*> order = Items->items_;
    // stable_sort keeps items that compare equal in their current order.
    std::stable_sort(order.begin(), order.end(), [&](TListItem* a, TListItem* b) { return compare(a, b) < 0; });
    // An open edit is cancelled before rows move under the editor.
    if (editing_) endEdit(false);
    // quiet_ keeps the selection signals of the layout change from firing events.
    ++quiet_;
    model_->reorder(Items->items_, order);
    --quiet_;
}

bool TListView::AlphaSort() {
    sortBy([this](TListItem* a, TListItem* b) { return defaultCompare(a, b, 0); });
    // Always reports success.
    return true;
}

bool TListView::CustomSort(TLVCompare SortProc, int lParam) {
    if (SortProc)
        sortBy([&](TListItem* a, TListItem* b) { return SortProc(a, b, lParam); });
    else
        sortBy([this, lParam](TListItem* a, TListItem* b) { return defaultCompare(a, b, lParam); });
    return true;
}

TListItem* TListView::GetItemAt(int X, int Y) const {
    // X and Y are widget coordinates; points outside the viewport, such as on the header, find no
    // item.
    QPoint p = view_->viewport()->mapFrom(view_, QPoint(X, Y));
    if (!view_->viewport()->rect().contains(p)) return nullptr;
    QModelIndex index = view_->indexAt(p);
    if (!index.isValid() || index.row() >= Items->GetCount()) return nullptr;
    // Without RowSelect only the caption's column counts in the report.
    if (viewStyle_ == vsReport && !rowSelect_ && index.column() != 0) return nullptr;
    return Items->items_[index.row()];
}

TListItem* TListView::GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States) const {
    int count = Items->GetCount();
    int step = Direction == sdAbove ? -1 : 1;
    // Without a start item the search begins just outside the list; with sdAbove and 5 items it
    // starts at 5, so row 4 is checked first. The start item itself is never returned.
    int i = StartItem ? StartItem->GetIndex() : (step > 0 ? -1 : count);
    // A start item that is no longer in the list finds nothing.
    if (StartItem && i < 0) return nullptr;
    for (i += step; i >= 0 && i < count; i += step) {
        TListItem* item = Items->items_[i];
        if (States.Contains(isSelected) && !item->GetSelected()) continue;
        if (States.Contains(isFocused) && !item->GetFocused()) continue;
        // The cut, drop-highlighted and activating states never match any item here.
        if (States.Contains(isCut) || States.Contains(isDropHilited) || States.Contains(isActivating)) continue;
        return item;
    }
    return nullptr;
}

void TListView::SelectAll() {
    if (Items->GetCount() == 0) return;
    if (multiSelect_) view_->selectAll();
    else Items->items_.back()->SetSelected(true);
}

void TListView::ClearSelection() { view_->clearSelection(); }

void TListView::Scroll(int DX, int DY) {
    // The offsets are in pixels, since both scroll modes are per pixel.
    if (DX) view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->value() + DX);
    if (DY) view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value() + DY);
}

void TListView::SetViewStyle(const TViewStyle& v) {
    if (v == viewStyle_) return;
    viewStyle_ = v;
    applyStyle();
}

// The selected rows, in order: the rows of the selection's ranges that
// hold the first column (a column added later is not in old ranges).
std::vector<int> TListView::selectedRows() const {
    std::set<int> rows;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection())
        if (range.left() == 0)
            for (int r = range.top(); r <= range.bottom(); ++r) rows.insert(r);
    return std::vector<int>(rows.begin(), rows.end());
}

TListItem* TListView::GetSelected() const {
    std::vector<int> rows = selectedRows();
    // Returns the lowest selected row.
    return !rows.empty() && rows[0] < Items->GetCount() ? Items->items_[rows[0]] : nullptr;
}

void TListView::SetSelected(TListItem* const& v) {
    if (v) v->SetSelected(true);
    else ClearSelection();
}

TListItem* TListView::GetItemFocused() const {
    QModelIndex current = view_->currentIndex();
    return current.isValid() && current.row() < Items->GetCount() ? Items->items_[current.row()] : nullptr;
}

void TListView::SetItemFocused(TListItem* const& v) {
    if (v) {
        v->SetFocused(true);
    } else {
        // Clears the current row without touching the selection.
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

// Counts whole rows, not selected cells.
int TListView::GetSelCount() const { return static_cast<int>(selectedRows().size()); }

void TListView::SetMultiSelect(const bool& v) {
    multiSelect_ = v;
    view_->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::SetReadOnly(const bool& v) {
    readOnly_ = v;
    if (v && editing_) endEdit(false);
}

void TListView::SetHideSelection(const bool& v) {
    hideSelection_ = v;
    applyPalette();
}

void TListView::SetShowColumnHeaders(const bool& v) {
    showColumnHeaders_ = v;
    applyStyle();
}

void TListView::SetColumnClick(const bool& v) {
    columnClick_ = v;
    // Qt's header also stops reacting to clicks while ColumnClick is off.
    view_->header()->setSectionsClickable(v);
}

void TListView::SetGridLines(const bool& v) {
    gridLines_ = v;
    view_->viewport()->update();
}

void TListView::SetOwnerDraw(const bool& v) {
    ownerDraw_ = v;
    view_->viewport()->update();
}

void TListView::SetSmallImages(TImageList* const& v) {
    if (v == smallImages_) return;
    // The old list is unregistered first, so its changes and freeing no longer reach this view.
    if (smallImages_) {
        smallImages_->UnregisterChanges(smallListener_);
        smallImages_->RemoveFreeNotification(this);
    }
    smallImages_ = v;
    if (v) {
        v->FreeNotification(this);
        // Changes to the new list refresh icon sizes, headers and cells.
        smallListener_ = v->RegisterChanges([this] { imagesChanged(); });
    }
    // Runs even when v is null, so the icons disappear at once.
    imagesChanged();
}

void TListView::SetLargeImages(TImageList* const& v) {
    if (v == largeImages_) return;
    if (largeImages_) {
        largeImages_->UnregisterChanges(largeListener_);
        largeImages_->RemoveFreeNotification(this);
    }
    largeImages_ = v;
    if (v) {
        v->FreeNotification(this);
        largeListener_ = v->RegisterChanges([this] { imagesChanged(); });
    }
    imagesChanged();
}

void TListView::SetSortType(const TSortType& v) {
    sortType_ = v;
    // Setting stNone leaves the current order as it is.
    if (v != stNone) AlphaSort();
}

TListItem* TListView::GetTopItem() const {
    // The row under the viewport's top-left corner.
    QModelIndex index = view_->indexAt(QPoint(1, 1));
    return index.isValid() && index.row() < Items->GetCount() ? Items->items_[index.row()] : nullptr;
}

int TListView::GetVisibleRowCount() const {
    int rowHeight = Items->GetCount() > 0 ? view_->sizeHintForRow(0) : 0;
    // The row height is row 0's size hint, or the font height plus 4 when there are no rows; only
    // whole rows count, so a viewport 97 high with 20-pixel rows gives 4.
    if (rowHeight <= 0) rowHeight = view_->fontMetrics().height() + 4;
    return view_->viewport()->height() / rowHeight;
}

namespace {

// Without bounds the list fills its parent; with them it stands there.
TListView* newReportList(TComponent* owner, TWinControl* parent, const AnsiString& name, bool readOnly,
                         const TRect* bounds) {
    auto* list = new TListView(owner);
    list->Name = name;
    // A report list with whole-row selection; the parent is set last, after the style, bounds and
    // alignment.
    list->ViewStyle = vsReport;
    list->RowSelect = true;
    list->ReadOnly = readOnly;
    // Without bounds the list aligns to its parent's client area.
    if (bounds) list->SetBounds(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
    else list->Align = alClient;
    list->Parent = parent;
    return list;
}

}  // namespace

TListView* NewReportList(TComponent* owner, TWinControl* parent, const AnsiString& name, bool readOnly) {
    return newReportList(owner, parent, name, readOnly, nullptr);
}

TListView* NewReportList(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width,
                         int height) {
    // TRect takes right and bottom edges, so the width and height are added to left and top.
    const TRect bounds(left, top, left + width, top + height);
    // The positioned variant is always read-only.
    return newReportList(owner, parent, name, true, &bounds);
}
