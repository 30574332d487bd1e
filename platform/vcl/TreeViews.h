// The tree view: TTreeView with its nodes (TTreeNodes, TTreeNode), over a
// QTreeWidget.
//
// Nodes belong to the tree's Items and live until they are deleted (with
// their subtree) or the tree goes. "Tree order" is pre-order: a parent
// before its children, children in display order; AbsoluteIndex and
// Items->Item[i] count in it. A node keeps its own Text (the bytes given),
// images, Data and expanded state; Expanded may be true for a node without
// children.
//
// Events follow the class library:
// - OnChanging (may refuse) and OnChange fire when the selection moves, by
//   the user or by setting Selected. With ChangeDelay > 0, OnChange waits
//   that many milliseconds on a timer and fires once, with the node then
//   selected, for a burst of changes. When the selected node is deleted,
//   the next sibling, else the parent, else the previous sibling is
//   selected (and announced); moving and sorting nodes announce nothing.
// - OnEditing (may refuse) before the in-place editor opens (EditText, or
//   a click on the selected node unless ReadOnly); OnEdited(Node, S) when
//   it closes with Enter or by losing the focus, after which the node's
//   Text is S; Esc and EndEdit(true) close it without OnEdited. The keys
//   typed in the editor go through the tree's OnKeyDown/OnKeyPress first
//   (a swallowed key does not reach the editor; Enter and Esc always end
//   the edit).
// - OnExpanding/OnCollapsing (may refuse), then OnExpanded/OnCollapsed,
//   for the user's clicks and for Expand/Collapse/Expanded alike.
// - Dragging: see DragDrop.h; a drag starts only on a node, and the press
//   selects the node first.
#pragma once
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "DragDrop.h"

class QTreeWidgetItem;
class QLineEdit;
class TTreeView;
class TTreeNodes;
class TImageList;
class TTimer;
namespace vcltree {
class TreeWidget;
class EditDelegate;
class NodeItem;
}

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum TSortType { stNone, stData, stText, stBoth };

class TTreeNode;
typedef std::function<void(TObject* Sender, TTreeNode* Node)> TTVChangedEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)> TTVChangingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)> TTVEditingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, AnsiString& S)> TTVEditedEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)> TTVExpandingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)> TTVCollapsingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node)> TTVExpandedEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>
    TTVCompareEvent;

class TTreeNode : public TPersistent {
public:
    AnsiString ClassName() const override { return "TTreeNode"; }

    // Deletes the node with its subtree.
    void Delete();
    void DeleteChildren();
    // Expands / collapses (with the whole subtree when Recurse).
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    // Opens the in-place editor on the node; false when refused.
    bool EditText();
    // Closes the in-place editor of this node (Cancel: without OnEdited).
    void EndEdit(bool Cancel);
    // Expands the parents and scrolls the node into view.
    void MakeVisible();
    // Moves the node with its subtree (nothing when Destination lies in
    // the subtree): naAdd / naAddFirst as the last / first sibling of
    // Destination (top level when Destination is nullptr), naAddChild /
    // naAddChildFirst as its last / first child, naInsert before it.
    void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);
    // Whether Value is the parent, grandparent... of this node.
    bool HasAsParent(TTreeNode* Value) const;
    // The node's rectangle in the tree's client coordinates (the row, or
    // the text only); empty when the node is not shown.
    TRect DisplayRect(bool TextOnly) const;

    TTreeNode* getFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // The next / previous node in tree order.
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    TTreeNode* GetNextVisible() const;

    AnsiString GetText() const { return text_; }
    void SetText(const AnsiString& v);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v);
    int GetSelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(const int& v);
    int GetStateIndex() const { return stateIndex_; }
    void SetStateIndex(const int& v) { stateIndex_ = v; }
    bool GetExpanded() const { return expanded_; }
    void SetExpanded(const bool& v);
    void* GetData() const { return data_; }
    void SetData(void* const& v) { data_ = v; }
    bool GetSelected() const;
    void SetSelected(const bool& v);
    bool GetFocused() const;
    void SetFocused(const bool& v);
    bool GetHasChildren() const;
    void SetHasChildren(const bool& v);
    int GetAbsoluteIndex() const;
    int GetIndex() const;
    int GetLevel() const;
    TTreeNode* GetParent() const { return parent_; }
    int GetCount() const;
    TTreeNode* GetItem(int index) const;
    // Every parent expanded (the node is in the shown part of the tree).
    bool GetIsVisible() const;
    TTreeNodes* GetOwner() const { return owner_; }
    TTreeView* GetTreeView() const;

    Property<TTreeNode, AnsiString, &TTreeNode::GetText, &TTreeNode::SetText> Text{this};
    Property<TTreeNode, int, &TTreeNode::GetImageIndex, &TTreeNode::SetImageIndex> ImageIndex{this};
    Property<TTreeNode, int, &TTreeNode::GetSelectedIndex, &TTreeNode::SetSelectedIndex> SelectedIndex{this};
    Property<TTreeNode, int, &TTreeNode::GetStateIndex, &TTreeNode::SetStateIndex> StateIndex{this};
    Property<TTreeNode, bool, &TTreeNode::GetExpanded, &TTreeNode::SetExpanded> Expanded{this};
    Property<TTreeNode, void*, &TTreeNode::GetData, &TTreeNode::SetData> Data{this};
    Property<TTreeNode, bool, &TTreeNode::GetSelected, &TTreeNode::SetSelected> Selected{this};
    Property<TTreeNode, bool, &TTreeNode::GetFocused, &TTreeNode::SetFocused> Focused{this};
    Property<TTreeNode, bool, &TTreeNode::GetHasChildren, &TTreeNode::SetHasChildren> HasChildren{this};
    ReadOnlyProperty<TTreeNode, int, &TTreeNode::GetAbsoluteIndex> AbsoluteIndex{this};
    ReadOnlyProperty<TTreeNode, int, &TTreeNode::GetIndex> Index{this};
    ReadOnlyProperty<TTreeNode, int, &TTreeNode::GetLevel> Level{this};
    ReadOnlyProperty<TTreeNode, TTreeNode*, &TTreeNode::GetParent> Parent{this};
    ReadOnlyProperty<TTreeNode, int, &TTreeNode::GetCount> Count{this};
    IndexedProperty<TTreeNode, TTreeNode*, int, &TTreeNode::GetItem> Item{this};
    ReadOnlyProperty<TTreeNode, bool, &TTreeNode::GetIsVisible> IsVisible{this};
    ReadOnlyProperty<TTreeNode, TTreeNodes*, &TTreeNode::GetOwner> Owner{this};
    ReadOnlyProperty<TTreeNode, TTreeView*, &TTreeNode::GetTreeView> TreeView{this};

private:
    friend class TTreeNodes;
    friend class TTreeView;
    friend class vcltree::NodeItem;
    explicit TTreeNode(TTreeNodes* owner);
    ~TTreeNode() override;
    void applyIcon();
    TTreeNodes* owner_;
    vcltree::NodeItem* item_ = nullptr;
    TTreeNode* parent_ = nullptr;
    std::vector<TTreeNode*> children_;
    AnsiString text_;
    int imageIndex_ = 0;
    int selectedIndex_ = 0;
    int stateIndex_ = -1;
    bool expanded_ = false;
    bool hasChildren_ = false;
    void* data_ = nullptr;
    mutable int absoluteIndex_ = -1;
};

class TTreeNodes : public TPersistent {
public:
    AnsiString ClassName() const override { return "TTreeNodes"; }

    // A new node as the last / first sibling of Sibling (top level when
    // Sibling is nullptr).
    TTreeNode* Add(TTreeNode* Sibling, const AnsiString& S);
    TTreeNode* AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Sibling, const AnsiString& S);
    // A new node as the last / first child of Parent (top level when
    // Parent is nullptr).
    TTreeNode* AddChild(TTreeNode* Parent, const AnsiString& S);
    TTreeNode* AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Parent, const AnsiString& S);
    // A new node before Sibling (the last top-level node when nullptr).
    TTreeNode* Insert(TTreeNode* Sibling, const AnsiString& S);
    void Delete(TTreeNode* Node);
    void Clear();
    TTreeNode* GetFirstNode() const;
    // Changes between BeginUpdate and EndUpdate are not drawn.
    void BeginUpdate();
    void EndUpdate();
    // Whether the node is one of this tree's (not deleted).
    bool Contains(const TTreeNode* Node) const { return live_.count(Node) != 0; }

    int GetCount() const;
    // The node at a tree-order position (EListError outside 0..Count-1).
    TTreeNode* GetNodeFromIndex(int index) const;
    TTreeView* GetOwner() const { return tree_; }

    ReadOnlyProperty<TTreeNodes, int, &TTreeNodes::GetCount> Count{this};
    IndexedProperty<TTreeNodes, TTreeNode*, int, &TTreeNodes::GetNodeFromIndex> Item{this};
    ReadOnlyProperty<TTreeNodes, TTreeView*, &TTreeNodes::GetOwner> Owner{this};
    TTreeNode* operator[](int index) const { return GetNodeFromIndex(index); }

private:
    friend class TTreeNode;
    friend class TTreeView;
    explicit TTreeNodes(TTreeView* tree);
    ~TTreeNodes() override;
    // A new node under parent (nullptr: top level) at index (-1: last).
    TTreeNode* insertNode(TTreeNode* parent, int index, const AnsiString& S, void* data);
    void removeNode(TTreeNode* node);
    void destroySubtree(TTreeNode* node, bool notify);
    void ensureOrder() const;
    void invalidate() { orderDirty_ = true; }
    std::vector<TTreeNode*>& siblingsOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
    TTreeView* tree_;
    std::vector<TTreeNode*> roots_;
    std::unordered_set<const TTreeNode*> live_;
    mutable std::vector<TTreeNode*> order_;
    mutable bool orderDirty_ = true;
    int updateCount_ = 0;
};

class TTreeView : public TWinControl, public TDragControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    AnsiString ClassName() const override { return "TTreeView"; }

    // The node at a point of the client area, or nullptr.
    TTreeNode* GetNodeAt(int X, int Y) const;
    // Sorts the nodes by Text (OnCompare when assigned), each level (all
    // levels with ARecurse).
    void AlphaSort(bool ARecurse = true);
    bool IsEditing() const;
    void FullExpand();
    void FullCollapse();

    TTreeNode* GetSelected() const;
    void SetSelected(TTreeNode* const& v);
    TTreeNode* GetTopItem() const;
    void SetTopItem(TTreeNode* const& v);
    TImageList* GetImages() const { return images_; }
    void SetImages(TImageList* const& v);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(const bool& v);
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(const bool& v);
    bool GetRightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(const bool& v) { rightClickSelect_ = v; }
    TDragMode GetDragMode() const { return dragMode_; }
    void SetDragMode(const TDragMode& v) { dragMode_ = v; }
    int GetChangeDelay() const { return changeDelay_; }
    void SetChangeDelay(const int& v) { changeDelay_ = v < 0 ? 0 : v; }
    TSortType GetSortType() const { return sortType_; }
    // stText / stBoth sorts now and keeps the levels sorted as nodes are
    // added and renamed.
    void SetSortType(const TSortType& v);
    bool GetShowRoot() const { return showRoot_; }
    void SetShowRoot(const bool& v);
    bool GetShowLines() const { return showLines_; }
    void SetShowLines(const bool& v) { showLines_ = v; }
    bool GetShowButtons() const { return showButtons_; }
    void SetShowButtons(const bool& v);
    TTreeNodes* GetItems() const { return items_; }

    Property<TTreeView, TTreeNode*, &TTreeView::GetSelected, &TTreeView::SetSelected> Selected{this};
    Property<TTreeView, TTreeNode*, &TTreeView::GetTopItem, &TTreeView::SetTopItem> TopItem{this};
    Property<TTreeView, TImageList*, &TTreeView::GetImages, &TTreeView::SetImages> Images{this};
    Property<TTreeView, bool, &TTreeView::GetReadOnly, &TTreeView::SetReadOnly> ReadOnly{this};
    Property<TTreeView, bool, &TTreeView::GetHideSelection, &TTreeView::SetHideSelection> HideSelection{this};
    Property<TTreeView, bool, &TTreeView::GetRightClickSelect, &TTreeView::SetRightClickSelect> RightClickSelect{this};
    Property<TTreeView, TDragMode, &TTreeView::GetDragMode, &TTreeView::SetDragMode> DragMode{this};
    Property<TTreeView, int, &TTreeView::GetChangeDelay, &TTreeView::SetChangeDelay> ChangeDelay{this};
    Property<TTreeView, TSortType, &TTreeView::GetSortType, &TTreeView::SetSortType> SortType{this};
    Property<TTreeView, bool, &TTreeView::GetShowRoot, &TTreeView::SetShowRoot> ShowRoot{this};
    Property<TTreeView, bool, &TTreeView::GetShowLines, &TTreeView::SetShowLines> ShowLines{this};
    Property<TTreeView, bool, &TTreeView::GetShowButtons, &TTreeView::SetShowButtons> ShowButtons{this};
    ReadOnlyProperty<TTreeView, TTreeNodes*, &TTreeView::GetItems> Items{this};

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVCompareEvent OnCompare;

    // The in-place editor while one is open (for tests), else nullptr.
    QLineEdit* InplaceEditor() const { return editor_; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    bool WantsKey(WORD Key, TShiftState Shift) const override;
    bool ClicksFromMouse() const override { return false; }
    void ApplyColor() override;
    bool DragStartsAt(int X, int Y) const override;
    virtual void Change(TTreeNode* Node);
    virtual bool CanChange(TTreeNode* Node);
    virtual bool CanExpand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    friend class vcltree::TreeWidget;
    friend class vcltree::EditDelegate;
    // Selection bookkeeping.
    void selectionChanged();
    void changeTimerFired();
    void selectNode(TTreeNode* node);
    // Expansion with the events; false when refused.
    bool expandNode(TTreeNode* node, bool expand);
    void applyExpanded(TTreeNode* node);  // the subtree
    void applyExpandedOne(TTreeNode* node);
    void userExpanded(QTreeWidgetItem* item, bool expanded);
    // In-place editing.
    bool beginEdit(TTreeNode* node);
    void editorCreated(QLineEdit* editor, TTreeNode* node);
    void finishEdit(bool cancel, bool closeEditor);
    // Sorting.
    int compareNodes(TTreeNode* a, TTreeNode* b);
    void sortChildren(TTreeNode* parent, bool recurse);
    bool keepsSorted() const { return sortType_ == stText || sortType_ == stBoth; }
    // Re-selects node after a structural change, without events.
    void restoreSelection(TTreeNode* selected, TTreeNode* current);
    void applyPalette();
    void refreshIcons();
    void releaseViewPress();

    vcltree::TreeWidget* view_;
    vcltree::EditDelegate* delegate_ = nullptr;
    TTreeNodes* items_;
    std::unique_ptr<TTimer> changeTimer_;
    TImageList* images_ = nullptr;
    int imagesListener_ = 0;
    TTreeNode* lastSelected_ = nullptr;
    QLineEdit* editor_ = nullptr;
    TTreeNode* editNode_ = nullptr;
    TTreeNode* pendingEdit_ = nullptr;
    bool finishing_ = false;
    bool approved_ = false;     // OnEditing already allowed the edit
    bool passThrough_ = false;  // events the tree sends its own view
    int quiet_ = 0;          // selection changes announce nothing
    int programmatic_ = 0;   // expansion changes made by the tree itself
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool rightClickSelect_ = false;
    bool showRoot_ = true;
    bool showLines_ = true;
    bool showButtons_ = true;
    int changeDelay_ = 0;
    TSortType sortType_ = stNone;
};
