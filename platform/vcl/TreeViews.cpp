/*
 * Puts a Qt tree widget behind the class library's tree view. TTreeNodes keeps the node structure
 * in its own vectors (roots_ and each node's children_), and each TTreeNode has a NodeItem in the
 * view that points back to it, so every structural change updates both sides in step. User actions
 * come in through the TreeWidget overrides, the EditDelegate and the view's signals. Selection
 * asks OnChanging and then reports OnChange, which changeTimer_ can delay. Expansion keeps the
 * node's expanded_ as the master copy and uses programmatic_ to ignore the view's own echoes. The
 * quiet_ counter stops OnChange while nodes are moved, sorted or removed, and the absolute
 * pre-order list is rebuilt lazily by ensureOrder after invalidate.
 */
#include "TreeViews.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "ExtCtrls.h"
#include "ImgList.h"
#include "WidgetSupport.h"

using namespace vclqt;

namespace vcltree {

// Every item is made editable, so the Qt flags never block an edit; whether an edit may open is
// decided in TreeWidget::edit.
class NodeItem : public QTreeWidgetItem {
public:
    explicit NodeItem(TTreeNode* n) : node(n) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
    TTreeNode* node;
};

// The static_cast relies on every item in this view being a NodeItem, which insertNode ensures; a
// null item gives a null node.
TTreeNode* NodeOf(QTreeWidgetItem* item) { return item ? static_cast<NodeItem*>(item)->node : nullptr; }

// owner_ is cleared by Forget in the tree's destructor, and from then on both overrides behave
// like the plain QTreeWidget.
class TreeWidget : public QTreeWidget {
public:
    explicit TreeWidget(TTreeView* owner) : owner_(owner) {}
    void Forget() { owner_ = nullptr; }
    // closeEditor is protected in Qt; finishEdit uses this to close the editor at once, and NoHint
    // keeps Qt from moving on to another item.
    void CloseEditorNow(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }
    QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
    // The editor opens only when the tree allows it (OnEditing). A click
    // on the selected node asks later, when its delayed edit comes.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // SelectedClicked never counts as opening here: the base class only schedules its delayed
        // edit, which comes back later as AllEditTriggers and is asked about then.
        bool opens = trigger == AllEditTriggers || (trigger != SelectedClicked && (editTriggers() & trigger));
        // Triggers that are not enabled, invalid indexes and an editor that is already open are
        // all left to Qt unchanged.
        if (!owner_ || !opens || !index.isValid() || state() == EditingState)
            return QTreeWidget::edit(index, trigger, event);
        if (owner_->readOnly_) return false;
        TTreeNode* node = NodeOf(itemFromIndex(index));
        // approved_ is set by EditText, which has already asked OnEditing, so the handler is not
        // asked a second time.
        if (!node || (!owner_->approved_ && !owner_->beginEdit(node))) return false;
        // createEditor runs inside the base edit call, and pendingEdit_ tells it which node was
        // approved; it is cleared again right after.
        owner_->pendingEdit_ = node;
        bool result = QTreeWidget::edit(index, trigger, event);
        owner_->pendingEdit_ = nullptr;
        return result;
    }
    // The user's selection changes ask OnChanging first.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
        // A click on the blank part of the tree keeps the selected node.
        if (owner_ && !index.isValid() && event &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
             event->type() == QEvent::MouseMove))
            return QItemSelectionModel::NoUpdate;
        // Changes made while quiet_ is raised, and commands that only deselect or move the current
        // item, pass without asking OnChanging.
        if (!owner_ || owner_->quiet_ || !index.isValid() || !(flags & QItemSelectionModel::Select)) return flags;
        TTreeNode* node = NodeOf(itemFromIndex(index));
        // Clicking the node that is already selected does not ask again.
        if (!node || node == owner_->GetSelected()) return flags;
        // The rest of a refused click is refused without asking again.
        bool sameGesture = event && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove);
        // One press asks once: if OnChanging refused the press, the release or mouse moves over
        // the same index are refused silently and raise no further OnChanging calls.
        if (sameGesture && refused_ == index) return QItemSelectionModel::NoUpdate;
        if (!owner_->CanChange(node)) {
            refused_ = index;
            return QItemSelectionModel::NoUpdate;
        }
        // An allowed change forgets the earlier refusal, so a later click on that node asks again.
        refused_ = QPersistentModelIndex();
        return flags;
    }

private:
    TTreeView* owner_;
    // A persistent index becomes invalid if its row is removed, so a stale refusal matches no
    // later index; it is mutable because selectionCommand is const.
    mutable QPersistentModelIndex refused_;
};

// Supplies a QLineEdit for in-place editing and reports its life to the owning tree; view_ is used
// to map indexes to items.
class EditDelegate : public QStyledItemDelegate {
public:
    EditDelegate(TTreeView* owner, TreeWidget* view) : QStyledItemDelegate(view), owner_(owner), view_(view) {}
    void Forget() { owner_ = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        (void)option;
        auto* editor = new QLineEdit(parent);
        if (owner_) {
            // When the edit was approved through TreeWidget::edit the node comes from
            // pendingEdit_; otherwise it is looked up from the index.
            TTreeNode* node = owner_->pendingEdit_ ? owner_->pendingEdit_ : NodeOf(view_->ItemOf(index));
            owner_->editorCreated(editor, node);
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        TTreeNode* node = NodeOf(view_->ItemOf(index));
        // Without a node the editor starts empty; all text is selected, so typing replaces the old
        // caption.
        edit->setText(node ? ToQString(node->GetText()) : QString());
        edit->selectAll();
    }
    // The view commits on its own (the current node moved): the edit ends
    // with the text; the view closes the editor afterwards.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        (void)model;
        (void)index;
        // Only the editor the tree is still tracking is committed. finishEdit clears editor_
        // before it closes the editor, so an edit that it ends itself is not committed twice here.
        if (owner_ && editor == owner_->editor_) owner_->finishEdit(false, false);
    }

    // The tree takes the editor's keys and focus itself (its filter is
    // installed earlier and would otherwise come second).
    bool eventFilter(QObject* object, QEvent* event) override {
        // Returning false passes the editor's events on to the tree's own WidgetEvent, which
        // handles Return, Escape and focus loss instead of the delegate's default commit and
        // close.
        if (owner_ && object == owner_->editor_) return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TTreeView* owner_;
    TreeWidget* view_;
};

}  // namespace vcltree

using vcltree::NodeItem;
using vcltree::NodeOf;

// ---- TTreeNode ----

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

TTreeNode::~TTreeNode() = default;

TTreeView* TTreeNode::GetTreeView() const { return owner_->tree_; }

// Removes and frees this node and its subtree through the owning list; the object is gone when the
// call returns.
void TTreeNode::Delete() { owner_->removeNode(this); }

// removeNode erases each child from children_, so the loop ends; taking from the back avoids
// shifting the rest of the vector.
void TTreeNode::DeleteChildren() {
    while (!children_.empty()) owner_->removeNode(children_.back());
}

// In a tree that keeps itself sorted, a new caption can move the node, so its siblings are sorted
// again (not their subtrees) while quiet_ holds back OnChange, and the selection and current item
// are restored.
void TTreeNode::SetText(const AnsiString& v) {
    text_ = v;
    item_->setText(0, ToQString(v));
    TTreeView* t = GetTreeView();
    if (t->keepsSorted()) {
        TTreeNode* sel = t->GetSelected();
        QTreeWidgetItem* cur = t->view_->currentItem();
        ++t->quiet_;
        t->sortChildren(parent_, false);
        t->restoreSelection(sel, NodeOf(cur));
        --t->quiet_;
        // The absolute order may have changed with the sort, so the cached order is rebuilt on its
        // next use.
        owner_->invalidate();
    }
}

// A selected item shows selectedIndex_ and any other item shows imageIndex_; a negative index or
// no image list gives no icon. selectionChanged calls this for the old and the new node, so the
// icon follows the selection.
void TTreeNode::applyIcon() {
    TImageList* images = GetTreeView()->images_;
    if (!images) {
        item_->setIcon(0, QIcon());
        return;
    }
    int index = item_->isSelected() ? selectedIndex_ : imageIndex_;
    item_->setIcon(0, index >= 0 ? images->Icon(index) : QIcon());
}

void TTreeNode::SetImageIndex(const int& v) {
    imageIndex_ = v;
    applyIcon();
}

void TTreeNode::SetSelectedIndex(const int& v) {
    selectedIndex_ = v;
    applyIcon();
}

// Goes through expandNode, so OnExpanding or OnCollapsing can refuse the change.
void TTreeNode::SetExpanded(const bool& v) { GetTreeView()->expandNode(this, v); }

// The children are copied because the expand handlers may add or delete nodes; children already
// deleted are skipped by the Contains check.
void TTreeNode::Expand(bool Recurse) {
    GetTreeView()->expandNode(this, true);
    if (Recurse)
        for (TTreeNode* c : std::vector<TTreeNode*>(children_))
            if (owner_->Contains(c)) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
    GetTreeView()->expandNode(this, false);
    if (Recurse)
        for (TTreeNode* c : std::vector<TTreeNode*>(children_))
            if (owner_->Contains(c)) c->Collapse(true);
}

bool TTreeNode::GetSelected() const { return item_->isSelected(); }

// Selecting goes through the tree and can be refused by OnChanging; deselecting clears the
// selection only when this node holds it.
void TTreeNode::SetSelected(const bool& v) {
    TTreeView* t = GetTreeView();
    if (v) {
        t->SetSelected(this);
    } else if (GetSelected()) {
        t->SetSelected(nullptr);
    }
}

bool TTreeNode::GetFocused() const { return GetTreeView()->view_->currentItem() == item_; }

// Focus here means being the view's current item; NoUpdate moves it without touching the
// selection.
void TTreeNode::SetFocused(const bool& v) {
    QTreeWidget* view = GetTreeView()->view_;
    if (v) {
        view->setCurrentItem(item_, 0, QItemSelectionModel::NoUpdate);
    } else if (GetFocused()) {
        view->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    }
}

// A node can report children it does not have yet when HasChildren was set, for example to show a
// button before its children are loaded.
bool TTreeNode::GetHasChildren() const { return hasChildren_ || !children_.empty(); }

void TTreeNode::SetHasChildren(const bool& v) {
    hasChildren_ = v;
    item_->setChildIndicatorPolicy(v ? QTreeWidgetItem::ShowIndicator
                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// This is the node's position in the pre-order of the whole tree. With roots A(B, C) and D, the
// values are A 0, B 1, C 2, D 3.
int TTreeNode::GetAbsoluteIndex() const {
    owner_->ensureOrder();
    return absoluteIndex_;
}

// Does a linear search in its sibling vector and gives -1 if the node is not found there.
int TTreeNode::GetIndex() const {
    const std::vector<TTreeNode*>& sib = parent_ ? parent_->children_ : owner_->roots_;
    auto it = std::find(sib.begin(), sib.end(), this);
    return it == sib.end() ? -1 : static_cast<int>(it - sib.begin());
}

// A root node is at level 0 and its children at level 1.
int TTreeNode::GetLevel() const {
    int level = 0;
    for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

int TTreeNode::GetCount() const { return static_cast<int>(children_.size()); }

TTreeNode* TTreeNode::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return children_[index];
}

TTreeNode* TTreeNode::getFirstChild() const { return children_.empty() ? nullptr : children_.front(); }

TTreeNode* TTreeNode::GetLastChild() const { return children_.empty() ? nullptr : children_.back(); }

// GetIndex makes each sibling step linear in the number of siblings.
TTreeNode* TTreeNode::getNextSibling() const {
    const std::vector<TTreeNode*>& sib = parent_ ? parent_->children_ : owner_->roots_;
    int i = GetIndex();
    return i >= 0 && i + 1 < static_cast<int>(sib.size()) ? sib[i + 1] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    const std::vector<TTreeNode*>& sib = parent_ ? parent_->children_ : owner_->roots_;
    int i = GetIndex();
    return i > 0 ? sib[i - 1] : nullptr;
}

// Gives the pre-order successor: the first child, otherwise the next sibling of the nearest node
// on the path up that has one. With A(B, C) and D, C is followed by D, and D by null.
TTreeNode* TTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front();
    for (const TTreeNode* n = this; n; n = n->parent_)
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

// Gives the pre-order predecessor: the deepest last descendant of the previous sibling, or the
// parent when there is no previous sibling. With A(B, C) and D, D is preceded by C and B by A.
TTreeNode* TTreeNode::GetPrev() const {
    TTreeNode* s = getPrevSibling();
    if (!s) return parent_;
    while (!s->children_.empty()) s = s->children_.back();
    return s;
}

// Works like GetNext but does not step into the children of a collapsed node; whether this node is
// itself visible is not checked.
TTreeNode* TTreeNode::GetNextVisible() const {
    if (expanded_ && !children_.empty()) return children_.front();
    for (const TTreeNode* n = this; n; n = n->parent_)
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

// Checks strict ancestors only: a node is not its own parent, and null gives false.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
    if (!Value) return false;
    for (TTreeNode* p = parent_; p; p = p->parent_)
        if (p == Value) return true;
    return false;
}

// Visible means that every ancestor is expanded; scrolling plays no part.
bool TTreeNode::GetIsVisible() const {
    for (TTreeNode* p = parent_; p; p = p->parent_)
        if (!p->expanded_) return false;
    return true;
}

// Ancestors are expanded from the root downward. If a handler refuses one of them, the node stays
// hidden, but the view is still scrolled to it.
void TTreeNode::MakeVisible() {
    std::vector<TTreeNode*> parents;
    for (TTreeNode* p = parent_; p; p = p->parent_) parents.push_back(p);
    TTreeView* t = GetTreeView();
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) t->expandNode(*it, true);
    t->view_->scrollToItem(item_);
}

// Asking again for the node already being edited gives true. Another open edit is committed first,
// and because its OnEdited handler may delete this node, the node is checked again after.
bool TTreeNode::EditText() {
    TTreeView* t = GetTreeView();
    if (t->editor_) {
        if (t->editNode_ == this) return true;
        t->finishEdit(false, true);
        if (!owner_->Contains(this)) return false;
    }
    // beginEdit asks OnEditing here; approved_ lets the edit that editItem starts pass
    // TreeWidget::edit without asking a second time.
    if (t->readOnly_ || !t->beginEdit(this)) return false;
    t->approved_ = true;
    t->view_->editItem(item_, 0);
    t->approved_ = false;
    // True only when an editor has actually opened for this node.
    return t->editor_ != nullptr && t->editNode_ == this;
}

void TTreeNode::EndEdit(bool Cancel) {
    TTreeView* t = GetTreeView();
    if (t->editor_ && t->editNode_ == this) t->finishEdit(Cancel, true);
}

// Gives an empty rect for an item with no place on screen or one under a collapsed ancestor. With
// TextOnly the width is the text width plus 6, plus the icon width plus 4 when there is an icon,
// capped at the row width: 50 px of text with a 16 px icon gives 76. Otherwise the rect spans the
// whole viewport width. The result is in the view widget's coordinates, the same ones GetNodeAt
// takes.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
    TTreeView* t = GetTreeView();
    QTreeWidget* view = t->view_;
    QRect r = view->visualItemRect(item_);
    if (r.isEmpty() || !GetIsVisible()) return TRect();
    QWidget* vp = view->viewport();
    if (TextOnly) {
        int w = view->fontMetrics().horizontalAdvance(item_->text(0)) + 6;
        if (!item_->icon(0).isNull()) w += view->iconSize().width() + 4;
        r.setWidth(std::min(w, r.width()));
    } else {
        r.setLeft(0);
        r.setRight(vp->width() - 1);
    }
    QPoint tl = vp->mapTo(view, r.topLeft());
    return TRect(tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height());
}

void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
    bool childMode = Mode == naAddChild || Mode == naAddChildFirst;
    // Moving a node into itself, or under one of its own descendants, would make a cycle, so the
    // call does nothing. naAdd or naAddFirst with the node itself as Destination moves it within
    // its own siblings.
    if (Destination == this && (childMode || Mode == naInsert)) return;
    if (Destination && Destination->HasAsParent(this)) return;
    TTreeView* t = GetTreeView();
    if (t->editor_) t->finishEdit(true, true);
    // The child modes attach under Destination and the other modes beside it; a null Destination
    // means the root level.
    TTreeNode* newParent = childMode ? Destination : (Destination ? Destination->parent_ : nullptr);
    TTreeNode* sel = t->GetSelected();
    TTreeNode* cur = NodeOf(t->view_->currentItem());
    ++t->quiet_;
    // Out of the old place...
    std::vector<TTreeNode*>& oldSib = owner_->siblingsOf(parent_);
    // The node leaves its old sibling list before the new index is computed, so the index never
    // counts the node itself. With siblings [A, this, B] and naInsert before B, the list becomes
    // [A, B], the index is 1, and the result is [A, this, B].
    oldSib.erase(std::find(oldSib.begin(), oldSib.end(), this));
    QTreeWidgetItem* oldParentItem = parent_ ? parent_->item_ : t->view_->invisibleRootItem();
    oldParentItem->takeChild(oldParentItem->indexOfChild(item_));
    // ...into the new one.
    parent_ = newParent;
    std::vector<TTreeNode*>& sib = owner_->siblingsOf(newParent);
    int index = static_cast<int>(sib.size());
    // naAdd keeps the end of the list, and naInsert places the node before Destination.
    if (Mode == naAddFirst || Mode == naAddChildFirst) {
        index = 0;
    } else if (Mode == naInsert && Destination) {
        index = static_cast<int>(std::find(sib.begin(), sib.end(), Destination) - sib.begin());
    }
    sib.insert(sib.begin() + index, this);
    QTreeWidgetItem* newParentItem = newParent ? newParent->item_ : t->view_->invisibleRootItem();
    newParentItem->insertChild(index, item_);
    // The new parent and the moved subtree get their view expansion set from expanded_ again after
    // the item has been taken out and put back.
    if (newParent) t->applyExpandedOne(newParent);
    t->applyExpanded(this);
    t->restoreSelection(sel, cur);
    --t->quiet_;
    owner_->invalidate();
}

// ---- TTreeNodes ----

TTreeNodes::TTreeNodes(TTreeView* tree) : tree_(tree) {}

TTreeNodes::~TTreeNodes() {
    // The nodes are freed without OnDeletion.
    for (TTreeNode* n : roots_) destroySubtree(n, false);
}

// Works in post-order: children are freed before their parent and OnDeletion sees each node before
// it is deleted. Only TTreeNode objects are freed here; the callers deal with the Qt items.
// lastSelected_ is cleared so that selectionChanged never touches a freed node.
void TTreeNodes::destroySubtree(TTreeNode* node, bool notify) {
    for (TTreeNode* c : node->children_) destroySubtree(c, notify);
    node->children_.clear();
    if (notify && tree_->OnDeletion) tree_->OnDeletion(tree_, node);
    live_.erase(node);
    if (tree_->lastSelected_ == node) tree_->lastSelected_ = nullptr;
    delete node;
}

TTreeNode* TTreeNodes::insertNode(TTreeNode* parent, int index, const AnsiString& S, void* data) {
    auto* node = new TTreeNode(this);
    node->text_ = S;
    node->data_ = data;
    node->parent_ = parent;
    std::vector<TTreeNode*>& sib = siblingsOf(parent);
    // An index of -1 or past the end appends the node.
    if (index < 0 || index > static_cast<int>(sib.size())) index = static_cast<int>(sib.size());
    // In a sorted tree the given index is ignored: upper_bound puts the node after any equal
    // siblings. With siblings "a" and "c", a new "b" goes to index 1.
    if (tree_->keepsSorted()) {
        auto it = std::upper_bound(sib.begin(), sib.end(), node,
                                   [this](TTreeNode* a, TTreeNode* b) { return tree_->compareNodes(a, b) < 0; });
        index = static_cast<int>(it - sib.begin());
    }
    sib.insert(sib.begin() + index, node);
    node->item_ = new NodeItem(node);
    node->item_->setText(0, ToQString(S));
    // live_ records each existing node, and this is what lets Contains tell whether a pointer
    // still refers to one.
    live_.insert(node);
    QTreeWidgetItem* parentItem = parent ? parent->item_ : tree_->view_->invisibleRootItem();
    parentItem->insertChild(index, node->item_);
    node->applyIcon();
    // The parent's expanded_ is applied again in the view now that it has a child.
    if (parent) tree_->applyExpandedOne(parent);
    invalidate();
    return node;
}

// Adds at the end of Sibling's list; a null Sibling means the root level.
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const AnsiString& S) {
    return insertNode(Sibling ? Sibling->parent_ : nullptr, -1, S, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
    return insertNode(Sibling ? Sibling->parent_ : nullptr, -1, S, Ptr);
}

// Adds at the front of Sibling's list unless the tree keeps itself sorted.
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const AnsiString& S) {
    return insertNode(Sibling ? Sibling->parent_ : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const AnsiString& S) { return insertNode(Parent, -1, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr) {
    return insertNode(Parent, -1, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const AnsiString& S) {
    return insertNode(Parent, 0, S, nullptr);
}

// Inserts before Sibling, or appends at the root level when Sibling is null.
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const AnsiString& S) {
    if (!Sibling) return insertNode(nullptr, -1, S, nullptr);
    return insertNode(Sibling->parent_, Sibling->GetIndex(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
    if (Node) removeNode(Node);
}

void TTreeNodes::removeNode(TTreeNode* node) {
    TTreeView* t = tree_;
    // An edit on the removed node or inside its subtree is cancelled first.
    if (t->editor_ && (t->editNode_ == node || (t->editNode_ && t->editNode_->HasAsParent(node))))
        t->finishEdit(true, true);
    TTreeNode* sel = t->GetSelected();
    TTreeNode* next = nullptr;
    // When the selection is inside the removed subtree, the next selection is the next sibling,
    // else the parent, else the previous sibling. A delayed OnChange still pending for the old
    // selection is stopped.
    bool selectionGoes = sel && (sel == node || sel->HasAsParent(node));
    if (selectionGoes) {
        next = node->getNextSibling();
        if (!next) next = node->parent_;
        if (!next) next = node->getPrevSibling();
        t->changeTimer_->Enabled = false;
    }
    TTreeNode* cur = NodeOf(t->view_->currentItem());
    bool currentGoes = cur && (cur == node || cur->HasAsParent(node));
    ++t->quiet_;
    // The view would move the selection on its own; the tree does.
    if (selectionGoes) {
        // The selection or current index is cleared before the rows go, so the view does not
        // choose a replacement of its own.
        t->view_->selectionModel()->clear();
    } else if (currentGoes) {
        t->view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    std::vector<TTreeNode*>& sib = siblingsOf(node->parent_);
    sib.erase(std::find(sib.begin(), sib.end(), node));
    QTreeWidgetItem* parentItem = node->parent_ ? node->parent_->item_ : t->view_->invisibleRootItem();
    QTreeWidgetItem* item = parentItem->takeChild(parentItem->indexOfChild(node->item_));
    invalidate();
    // The nodes are freed (raising OnDeletion) before their item, which takes its child items with
    // it.
    destroySubtree(node, true);
    delete item;
    // Under quiet_ this only brings lastSelected_ and the icons up to date, without OnChange.
    t->selectionChanged();
    --t->quiet_;
    // An OnDeletion handler may have deleted next; selecting it here does not ask OnChanging but
    // does report OnChange.
    if (next && Contains(next)) t->selectNode(next);
}

void TTreeNodes::Clear() {
    TTreeView* t = tree_;
    if (t->editor_) t->finishEdit(true, true);
    t->changeTimer_->Enabled = false;
    ++t->quiet_;
    std::vector<TTreeNode*> roots;
    // roots_ is emptied before any OnDeletion runs, so handlers see an empty list.
    roots.swap(roots_);
    invalidate();
    for (TTreeNode* n : roots) destroySubtree(n, true);
    // The nodes are freed first and their Qt items afterwards by clearing the view; quiet_ keeps
    // the resulting selection change from raising OnChange.
    t->view_->clear();
    t->lastSelected_ = nullptr;
    --t->quiet_;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }

void TTreeNodes::BeginUpdate() {
    // Calls may be nested; only the outermost BeginUpdate and EndUpdate pair switch the view's
    // repainting, and an EndUpdate without a matching BeginUpdate is ignored.
    if (updateCount_++ == 0) tree_->view_->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) tree_->view_->setUpdatesEnabled(true);
}

// Rebuilds the pre-order list with an explicit stack, only when orderDirty_ is set. Children are
// pushed in reverse so that the first child is popped first, and each node's absoluteIndex_ is set
// as it is listed.
void TTreeNodes::ensureOrder() const {
    if (!orderDirty_) return;
    order_.clear();
    std::vector<TTreeNode*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        n->absoluteIndex_ = static_cast<int>(order_.size());
        order_.push_back(n);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
    orderDirty_ = false;
}

// Counts every node in the tree, not only the roots.
int TTreeNodes::GetCount() const {
    ensureOrder();
    return static_cast<int>(order_.size());
}

TTreeNode* TTreeNodes::GetNodeFromIndex(int index) const {
    ensureOrder();
    if (index < 0 || index >= static_cast<int>(order_.size()))
        throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return order_[index];
}

// ---- TTreeView ----

TTreeView::TTreeView(TComponent* AOwner)
    : TWinControl(AOwner, new vcltree::TreeWidget(this)), TDragControl(this),
      view_(static_cast<vcltree::TreeWidget*>(widget_)), items_(new TTreeNodes(this)),
      changeTimer_(new TTimer(nullptr)) {
    // Made once every member is set: the view hears of its new child.
    delegate_ = new vcltree::EditDelegate(this, view_);
    // Routes the viewport's events through WidgetEvent, where dragging and right clicks are
    // handled.
    AttachWidget(view_->viewport());
    view_->setColumnCount(1);
    view_->setHeaderHidden(true);
    view_->header()->setStretchLastSection(true);
    view_->setUniformRowHeights(true);
    view_->setAnimated(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only a click on the node that is already selected opens the editor.
    view_->setEditTriggers(QAbstractItemView::SelectedClicked);
    view_->setItemDelegate(delegate_);
    view_->setIconSize(QSize(16, 16));
    // The timer stays off until selectionChanged starts it for a delayed OnChange.
    changeTimer_->Enabled = false;
    changeTimer_->OnTimer = [this](TObject*) { changeTimerFired(); };
    color_ = clWindow;
    SetBounds(0, 0, 121, 97);
    ApplyColor();
    applyPalette();
    // The view is the connections' context, so they end when the view is destroyed.
    QObject::connect(view_, &QTreeWidget::itemSelectionChanged, view_, [this] { Guard([this] { selectionChanged(); }); });
    QObject::connect(view_, &QTreeWidget::itemExpanded, view_,
                     [this](QTreeWidgetItem* item) { Guard([this, item] { userExpanded(item, true); }); });
    QObject::connect(view_, &QTreeWidget::itemCollapsed, view_,
                     [this](QTreeWidgetItem* item) { Guard([this, item] { userExpanded(item, false); }); });
}

TTreeView::~TTreeView() {
    // The widget overrides and the delegate are detached, and editor_ is cleared, before members
    // go, so late Qt calls do not reach this object.
    DisconnectWidget();
    view_->Forget();
    delegate_->Forget();
    editor_ = nullptr;
    changeTimer_.reset();
    if (images_) {
        images_->UnregisterChanges(imagesListener_);
        images_->RemoveFreeNotification(this);
    }
    // No OnDeletion handler is called for nodes freed during destruction.
    OnDeletion = nullptr;
    delete items_;
    items_ = nullptr;
}

void TTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // When the image list is freed, its pointer and listener are dropped and every icon is
    // cleared.
    if (Operation == opRemove && AComponent == images_) {
        images_ = nullptr;
        imagesListener_ = 0;
        refreshIcons();
    }
}

void TTreeView::ApplyColor() {
    SetBaseColor(view_, GetColor());
    applyPalette();
}

// When HideSelection is off, the inactive highlight uses the active colours, so the selection
// looks the same after the tree loses focus; when it is on, the standard inactive colours are
// used.
void TTreeView::applyPalette() {
    QPalette pal = view_->palette();
    QPalette standard = QPalette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        QColor active = standard.color(QPalette::Active, role);
        pal.setColor(QPalette::Inactive, role, hideSelection_ ? standard.color(QPalette::Inactive, role) : active);
    }
    view_->setPalette(pal);
}

bool TTreeView::WantsKey(WORD Key, TShiftState Shift) const {
    (void)Shift;
    // While an edit is open, Return, Escape and Tab belong to the tree and not to the form.
    return editor_ && (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB);
}

bool TTreeView::DragStartsAt(int X, int Y) const { return !editor_ && GetNodeAt(X, Y) != nullptr; }

bool TTreeView::WidgetEvent(QObject* watched, QEvent* event) {
    // Set during releaseViewPress so that the synthetic release goes straight to the view.
    if (passThrough_) return false;
    if (editor_ && watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            int k = ke->key();
            // OnKeyDown sees the key first; then Escape cancels the edit and Return or Enter
            // commits it, and the event stops here.
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                WORD key = VirtualKeyOf(ke);
                DoKeyDown(key, ShiftOf(ke->modifiers()));
                finishEdit(k == Qt::Key_Escape, true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Losing focus commits the edit unless a popup such as the editor's own context menu
            // took the focus.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) finishEdit(false, true);
            return false;
        }
        return TWinControl::WidgetEvent(watched, event);
    }
    if (watched != editor_) {
        bool wasDragging = Dragging();
        if (DragEvent(watched, event)) {
            // Once a drag has taken over a press, the view still believes the button is down, so
            // it is sent a release.
            if (event->type() == QEvent::MouseButtonRelease && wasDragging) releaseViewPress();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && watched == view_->viewport()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            QPoint p = me->position().toPoint();
            // When RightClickSelect is set, a right click first selects the node under the
            // pointer, which can be refused by OnChanging. The event is then used up so the view
            // does not handle the press itself.
            if (rightClickSelect_) {
                if (QTreeWidgetItem* item = view_->itemAt(p)) SetSelected(NodeOf(item));
            }
            TWinControl::WidgetEvent(watched, event);
            return true;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

// Lets the view finish the press that a drag took over, away from any node.
void TTreeView::releaseViewPress() {
    // The release lands at (-1, -1), away from any item, so the view ends the press without
    // selecting or editing.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    passThrough_ = true;
    QCoreApplication::sendEvent(view_->viewport(), &release);
    passThrough_ = false;
}

// X and Y are in the view widget's coordinates; a point on the frame, outside the viewport, gives
// null.
TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
    QPoint p = view_->viewport()->mapFrom(view_, QPoint(X, Y));
    if (!view_->viewport()->rect().contains(p)) return nullptr;
    return NodeOf(view_->itemAt(p));
}

bool TTreeView::IsEditing() const { return editor_ != nullptr; }

// ---- Selection ----

TTreeNode* TTreeView::GetSelected() const {
    QList<QTreeWidgetItem*> sel = view_->selectedItems();
    return sel.isEmpty() ? nullptr : NodeOf(sel.first());
}

// Selecting the current selection does nothing. A refusal from OnChanging leaves everything as it
// was, and null is accepted without asking.
void TTreeView::SetSelected(TTreeNode* const& v) {
    if (v == GetSelected()) return;
    if (v && !CanChange(v)) return;
    selectNode(v);
}

// Does not ask OnChanging. ClearAndSelect also makes the node current; null clears the selection
// but leaves the current item.
void TTreeView::selectNode(TTreeNode* node) {
    if (node) {
        view_->setCurrentItem(node->item_, 0, QItemSelectionModel::ClearAndSelect);
    } else {
        view_->clearSelection();
    }
}

void TTreeView::restoreSelection(TTreeNode* selected, TTreeNode* current) {
    // Restoring shows nothing new: no scrolling, no parent expanded.
    bool autoScroll = view_->hasAutoScroll();
    view_->setAutoScroll(false);
    // The saved selection wins. Without it, only the current item is restored, without selecting
    // it, and nodes deleted in between are skipped.
    if (selected && items_->Contains(selected)) {
        view_->setCurrentItem(selected->item_, 0, QItemSelectionModel::ClearAndSelect);
    } else if (current && items_->Contains(current)) {
        view_->setCurrentItem(current->item_, 0, QItemSelectionModel::NoUpdate);
    }
    view_->setAutoScroll(autoScroll);
    // Brings lastSelected_ and the icons up to date; the callers hold quiet_, so no OnChange
    // results.
    selectionChanged();
}

void TTreeView::selectionChanged() {
    TTreeNode* now = GetSelected();
    // lastSelected_ makes repeated signals for the same node report nothing.
    if (now == lastSelected_) return;
    TTreeNode* old = lastSelected_;
    lastSelected_ = now;
    if (old && items_->Contains(old)) old->applyIcon();
    if (now) now->applyIcon();
    if (quiet_) return;
    // With a ChangeDelay each selection change restarts the timer, so a burst of changes gives one
    // OnChange for the final node: with 200 ms, three arrow keys within 200 ms raise it once.
    if (changeDelay_ > 0) {
        changeTimer_->Enabled = false;
        changeTimer_->Interval = static_cast<unsigned>(changeDelay_);
        changeTimer_->Enabled = true;
    } else {
        Change(now);
    }
}

void TTreeView::changeTimerFired() {
    changeTimer_->Enabled = false;
    Change(GetSelected());
}

void TTreeView::Change(TTreeNode* Node) {
    if (OnChange) OnChange(this, Node);
}

bool TTreeView::CanChange(TTreeNode* Node) {
    bool allow = true;
    if (OnChanging) OnChanging(this, Node, allow);
    return allow;
}

// The item at (1, 1) of the viewport is the top visible row; null when the tree is empty.
TTreeNode* TTreeView::GetTopItem() const { return NodeOf(view_->itemAt(QPoint(1, 1))); }

void TTreeView::SetTopItem(TTreeNode* const& v) {
    if (v) view_->scrollToItem(v->item_, QAbstractItemView::PositionAtTop);
}

// ---- Expansion ----

bool TTreeView::CanExpand(TTreeNode* Node) {
    bool allow = true;
    if (OnExpanding) OnExpanding(this, Node, allow);
    return allow;
}

bool TTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, allow);
    return allow;
}

// Gives true when nothing needs to change and false when a handler refuses. The Contains check
// catches a node deleted by the handler, and programmatic_ keeps userExpanded from handling the
// view's echo.
bool TTreeView::expandNode(TTreeNode* node, bool expand) {
    if (node->expanded_ == expand) return true;
    if (!(expand ? CanExpand(node) : CanCollapse(node))) return false;
    if (!items_->Contains(node)) return false;
    node->expanded_ = expand;
    ++programmatic_;
    node->item_->setExpanded(expand);
    --programmatic_;
    if (expand) {
        if (OnExpanded) OnExpanded(this, node);
    } else {
        if (OnCollapsed) OnCollapsed(this, node);
    }
    return true;
}

// Sets the view from expanded_ only, without asking or reporting anything.
void TTreeView::applyExpandedOne(TTreeNode* node) {
    if (node->item_->isExpanded() == node->expanded_) return;
    ++programmatic_;
    node->item_->setExpanded(node->expanded_);
    --programmatic_;
}

void TTreeView::applyExpanded(TTreeNode* node) {
    ++programmatic_;
    std::vector<TTreeNode*> stack{node};
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        if (n->item_->isExpanded() != n->expanded_) n->item_->setExpanded(n->expanded_);
        stack.insert(stack.end(), n->children_.begin(), n->children_.end());
    }
    --programmatic_;
}

// The view has already changed when this runs, so a refusal sets the item back. A node whose
// expanded_ already matches raises no events.
void TTreeView::userExpanded(QTreeWidgetItem* item, bool expanded) {
    if (programmatic_) return;
    TTreeNode* node = NodeOf(item);
    if (!node || node->expanded_ == expanded) return;
    if (!(expanded ? CanExpand(node) : CanCollapse(node))) {
        ++programmatic_;
        item->setExpanded(!expanded);
        --programmatic_;
        return;
    }
    node->expanded_ = expanded;
    if (expanded) {
        if (OnExpanded) OnExpanded(this, node);
    } else {
        if (OnCollapsed) OnCollapsed(this, node);
    }
}

void TTreeView::FullExpand() {
    // GetCount rebuilds the order when it is out of date, so children added by an OnExpanding
    // handler come later in the pre-order and are reached in the same loop.
    for (int i = 0; i < items_->GetCount(); ++i) items_->GetNodeFromIndex(i)->Expand(false);
}

void TTreeView::FullCollapse() {
    for (int i = 0; i < items_->GetCount(); ++i) items_->GetNodeFromIndex(i)->Collapse(false);
}

// ---- In-place editing ----

bool TTreeView::beginEdit(TTreeNode* node) {
    bool allow = true;
    if (OnEditing) OnEditing(this, node, allow);
    // The handler may delete the node or make the tree read-only, so both are checked again after
    // it.
    return allow && items_->Contains(node) && !readOnly_;
}

void TTreeView::editorCreated(QLineEdit* editor, TTreeNode* node) {
    editor_ = editor;
    editNode_ = node;
    AttachWidget(editor);
    // If the view destroys the editor without finishEdit, the tree stops tracking it; a newer
    // editor is left alone.
    QObject::connect(editor, &QObject::destroyed, view_, [this, editor] {
        if (editor_ == editor) {
            editor_ = nullptr;
            editNode_ = nullptr;
        }
    });
}

void TTreeView::finishEdit(bool cancel, bool closeEditor) {
    // finishing_ guards against re-entry, for example from the focus loss caused by closing the
    // editor.
    if (!editor_ || finishing_) return;
    finishing_ = true;
    QLineEdit* editor = editor_;
    TTreeNode* node = editNode_;
    // The text is read before the editor closes, and editor_ is cleared so setModelData does not
    // commit a second time.
    AnsiString S = FromQString(editor->text());
    editor_ = nullptr;
    editNode_ = nullptr;
    if (closeEditor) view_->CloseEditorNow(editor);
    // Cancelling, or a node already deleted, skips OnEdited and leaves the caption unchanged.
    if (!cancel && node && items_->Contains(node)) {
        Guard([&] {
            if (OnEdited) OnEdited(this, node, S);
        });
        // OnEdited may delete the node; otherwise the caption becomes S as it stands after the
        // handler.
        if (items_->Contains(node)) node->SetText(S);
    }
    finishing_ = false;
}

// ---- Sorting ----

int TTreeView::compareNodes(TTreeNode* a, TTreeNode* b) {
    // OnCompare's result decides the order; without a handler the captions are compared
    // case-insensitively.
    if (OnCompare) {
        int result = 0;
        OnCompare(this, a, b, 0, result);
        return result;
    }
    return a->text_.AnsiCompareIC(b->text_);
}

void TTreeView::sortChildren(TTreeNode* parent, bool recurse) {
    std::vector<TTreeNode*>& sib = items_->siblingsOf(parent);
    std::vector<TTreeNode*> sorted = sib;
    // A stable sort keeps equal nodes in their current order.
    std::stable_sort(sorted.begin(), sorted.end(), [this](TTreeNode* a, TTreeNode* b) { return compareNodes(a, b) < 0; });
    // The view's items are rebuilt only when the order really changed, and the moved subtrees get
    // their expansion applied again.
    if (sorted != sib) {
        QTreeWidgetItem* parentItem = parent ? parent->item_ : view_->invisibleRootItem();
        parentItem->takeChildren();
        sib = sorted;
        QList<QTreeWidgetItem*> list;
        for (TTreeNode* n : sorted) list.append(n->item_);
        parentItem->addChildren(list);
        for (TTreeNode* n : sorted) applyExpanded(n);
    }
    if (recurse)
        for (TTreeNode* n : sib) sortChildren(n, true);
}

void TTreeView::AlphaSort(bool ARecurse) {
    // An open edit is cancelled, the whole tree is sorted under quiet_, and the selection is
    // restored; the absolute order is rebuilt on its next use.
    if (editor_) finishEdit(true, true);
    TTreeNode* sel = GetSelected();
    TTreeNode* cur = NodeOf(view_->currentItem());
    ++quiet_;
    sortChildren(nullptr, ARecurse);
    restoreSelection(sel, cur);
    --quiet_;
    items_->invalidate();
}

void TTreeView::SetSortType(const TSortType& v) {
    sortType_ = v;
    // When the new sort type keeps the tree sorted, the whole tree is sorted at once.
    if (keepsSorted()) AlphaSort(true);
}

// ---- Look ----

void TTreeView::SetImages(TImageList* const& v) {
    if (v == images_) return;
    // The old list's change listener and free notice are dropped before the new list registers
    // both.
    if (images_) {
        images_->UnregisterChanges(imagesListener_);
        images_->RemoveFreeNotification(this);
    }
    images_ = v;
    imagesListener_ = 0;
    if (images_) {
        images_->FreeNotification(this);
        imagesListener_ = images_->RegisterChanges([this] { refreshIcons(); });
    }
    refreshIcons();
}

void TTreeView::refreshIcons() {
    // items_ is null once the tree's destructor has run, so a late call does nothing.
    if (!items_) return;
    for (int i = 0; i < items_->GetCount(); ++i) items_->GetNodeFromIndex(i)->applyIcon();
}

void TTreeView::SetReadOnly(const bool& v) {
    readOnly_ = v;
    // Turning on read-only cancels an edit that is open.
    if (v && editor_) finishEdit(true, true);
    view_->setEditTriggers(v ? QAbstractItemView::NoEditTriggers : QAbstractItemView::SelectedClicked);
}

void TTreeView::SetHideSelection(const bool& v) {
    hideSelection_ = v;
    applyPalette();
}

void TTreeView::SetShowRoot(const bool& v) {
    showRoot_ = v;
    // Root lines and buttons appear only when both ShowRoot and ShowButtons are set.
    view_->setRootIsDecorated(v && showButtons_);
}

void TTreeView::SetShowButtons(const bool& v) {
    showButtons_ = v;
    view_->setItemsExpandable(true);
    view_->setRootIsDecorated(showRoot_ && v);
}
