/*
 * Keyboard shortcuts are packed with the key code in the low byte and the modifier flags scShift,
 * scCtrl and scAlt above it, and they are converted to and from text through one key-name lookup.
 * Each TMenuItem owns a QAction whose state updateAction rewrites after every setter, and, once it
 * has children, a QMenu that rebuild refills from the child actions on each change. A TMenu holds
 * a parentless root item; when that root rebuilds, it calls the menu's MenuChanged, which
 * TMainMenu uses to refill its QMenuBar. Shortcuts are found by a depth-first search from the
 * root, and popups open the root's own QMenu.
 */
#include "Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <utility>

#include "Forms.h"
#include "WidgetSupport.h"

using namespace vclqt;

// ---- Shortcuts ----

TShortCut ShortCut(WORD Key, TShiftState Shift) {
    // A key code wider than a byte cannot share the word with the modifier bits, so 0 (no
    // shortcut) is returned; for example 'S' with ssCtrl gives 'S' | scCtrl.
    if (Key & 0xFF00) return 0;
    TShortCut s = Key;
    if (Shift.Contains(ssShift)) s |= scShift;
    if (Shift.Contains(ssCtrl)) s |= scCtrl;
    if (Shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
    // Only the low byte is the key; any other bits besides the three modifier flags are dropped.
    Key = ShortCut & 0xFF;
    Shift.Clear();
    if (ShortCut & scShift) Shift << ssShift;
    if (ShortCut & scCtrl) Shift << ssCtrl;
    if (ShortCut & scAlt) Shift << ssAlt;
}

namespace {

struct KeyName {
    WORD key;
    const char* name;
};

// Names for the keys that are neither letters, digits nor function keys; the same table serves
// both ShortCutToText and TextToShortCut.
const KeyName keyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},    {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Example: VK_F1 + 9 gives "F10"; a key with no name gives an empty string, which callers treat as
// unknown.
AnsiString keyName(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + AnsiString(key - VK_F1 + 1);
    for (const KeyName& k : keyNames)
        if (k.key == key) return k.name;
    return AnsiString();
}

}  // namespace

// A shortcut whose key has no name yields an empty text even when modifiers are set; the modifiers
// are always written in the order Shift, Ctrl, Alt.
AnsiString ShortCutToText(TShortCut ShortCut) {
    AnsiString name = keyName(ShortCut & 0xFF);
    if (name.IsEmpty()) return AnsiString();
    AnsiString r;
    if (ShortCut & scShift) r += "Shift+";
    if (ShortCut & scCtrl) r += "Ctrl+";
    if (ShortCut & scAlt) r += "Alt+";
    return r + name;
}

// The modifier prefixes are matched case-insensitively, in any order and any number of times.
// SubString is 1-based, so 7 skips the six characters of "Shift+". For example, "ctrl+Shift+Del"
// leaves "Del" with scCtrl | scShift.
TShortCut TextToShortCut(const AnsiString& Text) {
    AnsiString rest = Text;
    TShortCut mods = 0;
    for (;;) {
        AnsiString up = rest.UpperCase();
        if (up.Pos("SHIFT+") == 1) {
            mods |= scShift;
            rest = rest.SubString(7, rest.Length());
        } else if (up.Pos("CTRL+") == 1) {
            mods |= scCtrl;
            rest = rest.SubString(6, rest.Length());
        } else if (up.Pos("ALT+") == 1) {
            mods |= scAlt;
            rest = rest.SubString(5, rest.Length());
        } else {
            break;
        }
    }
    if (rest.IsEmpty()) return 0;
    // This is a reverse lookup: every byte-sized key is named and compared without case, and the
    // first match wins. Unknown text gives 0.
    for (WORD k = 1; k < 0x100; ++k) {
        AnsiString n = keyName(k);
        if (!n.IsEmpty() && n.AnsiCompareIC(rest) == 0) return static_cast<TShortCut>(k | mods);
    }
    return 0;
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction) {
    // Click, through autoCheck, alone decides the checked state, so Qt's own toggle is undone
    // first.
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Qt flips a checkable action by itself; the item decides.
        action_->setChecked(checked_);
        ReportExceptions([this] { Click(); });
    });
    updateAction();
}

// Disconnecting first keeps triggered from firing during teardown. Each child's destructor removes
// itself from items_ through its parent_, so the loop ends. The QMenu goes before the action that
// refers to it.
TMenuItem::~TMenuItem() {
    Destroying();
    QObject::disconnect(action_, nullptr, nullptr, nullptr);
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) delete items_.back();
    delete menu_;
    delete action_;
}

void TMenuItem::updateAction() {
    action_->setSeparator(IsLine());
    // A separator has no text: Qt would draw a separator's text (the "-")
    // as a section title beside the line.
    QString text = IsLine() ? QString() : ToQString(caption_);
    // Qt shows the text after a tab as the menu's shortcut column.
    if (shortCut_ && !IsLine()) text += '\t' + ToQString(ShortCutToText(shortCut_));
    action_->setText(text);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    // An action is checkable only while it can show a check mark, so plain items draw no check
    // box.
    action_->setCheckable(checked_ || radioItem_ || autoCheck_);
    action_->setChecked(checked_);
    QFont f = action_->font();
    f.setBold(default_);
    action_->setFont(f);
}

// The QMenu is created lazily, on the first child or the first popup.
QMenu* TMenuItem::SubMenu() {
    if (!menu_) {
        menu_ = new QMenu;
        action_->setMenu(menu_);
        // An item fires OnClick when its items drop down, so that its
        // handler can bring them up to date first.
        QObject::connect(menu_, &QMenu::aboutToShow, action_, [this] {
            // The root item has no parent, so opening a popup or menu bar root fires no Click.
            if (parent_) ReportExceptions([this] { Click(); });
        });
        rebuild();
    }
    return menu_;
}

// Only the root item has owningMenu_, so only changes to top-level items reach MenuChanged.
void TMenuItem::rebuild() {
    if (menu_) {
        menu_->clear();
        for (TMenuItem* i : items_) menu_->addAction(i->action_);
    }
    if (owningMenu_) owningMenu_->MenuChanged();
}

void TMenuItem::changed() { rebuild(); }

// Walks up to the root, the only item that knows its TMenu.
TMenu* TMenuItem::GetMenu() const {
    const TMenuItem* i = this;
    while (i->parent_) i = i->parent_;
    return i->owningMenu_;
}

TMenuItem* TMenuItem::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return items_[index];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

// A null Item is ignored, and an Index equal to Count appends. An item that is already in another
// menu throws instead of being moved.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->parent_) throw EInvalidOperation("Menu inserted twice");
    if (Index < 0 || Index > GetCount()) throw EListError("List index out of bounds (" + AnsiString(Index) + ")");
    items_.insert(items_.begin() + Index, Item);
    Item->parent_ = this;
    SubMenu();
    changed();
}

// The item is detached but not freed; the caller now owns it.
void TMenuItem::Delete(int Index) {
    TMenuItem* item = GetItem(Index);
    items_.erase(items_.begin() + Index);
    item->parent_ = nullptr;
    changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

// Each child's destructor removes it from items_, which shrinks the vector.
void TMenuItem::Clear() {
    while (!items_.empty()) delete items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Captions are compared without their accelerator markers and without case; the first match wins.
TMenuItem* TMenuItem::Find(const AnsiString& ACaption) const {
    QString want = StripAccelerator(ToQString(ACaption));
    for (TMenuItem* i : items_)
        if (StripAccelerator(ToQString(i->caption_)).compare(want, Qt::CaseInsensitive) == 0) return i;
    return nullptr;
}

int TMenuItem::GetMenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

// The item is taken out first, then the position is clamped: with 3 siblings left, v = 10 goes to
// 3 (the end) and v = -1 goes to 0.
void TMenuItem::SetMenuIndex(const int& v) {
    if (!parent_) return;
    TMenuItem* p = parent_;
    auto& list = p->items_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    int i = std::min(std::max(v, 0), static_cast<int>(list.size()));
    list.insert(list.begin() + i, this);
    p->changed();
}

// The toggle comes before OnClick, so the handler sees the new checked state.
void TMenuItem::Click() {
    if (!enabled_) return;
    if (autoCheck_) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

// A disabled item hides its whole subtree. A key of 0 and the parentless root never match.
TMenuItem* TMenuItem::FindShortCut(TShortCut sc) {
    if (!enabled_) return nullptr;
    if (shortCut_ == sc && sc != 0 && parent_) return this;
    for (TMenuItem* i : items_)
        if (TMenuItem* hit = i->FindShortCut(sc)) return hit;
    return nullptr;
}

void TMenuItem::SetCaption(const AnsiString& v) {
    caption_ = v;
    updateAction();
}

void TMenuItem::SetEnabled(const bool& v) {
    enabled_ = v;
    updateAction();
}

void TMenuItem::SetVisible(const bool& v) {
    visible_ = v;
    updateAction();
}

void TMenuItem::SetChecked(const bool& v) {
    checked_ = v;
    // Other radio items of the same parent and GroupIndex are unchecked through their fields, so
    // their own SetChecked logic does not run again.
    if (v && radioItem_ && parent_) {
        for (TMenuItem* i : parent_->items_)
            if (i != this && i->radioItem_ && i->groupIndex_ == groupIndex_ && i->checked_) {
                i->checked_ = false;
                i->updateAction();
            }
    }
    updateAction();
}

void TMenuItem::SetRadioItem(const bool& v) {
    radioItem_ = v;
    updateAction();
}

void TMenuItem::SetShortCut(const TShortCut& v) {
    shortCut_ = v;
    updateAction();
}

void TMenuItem::SetDefault(const bool& v) {
    default_ = v;
    updateAction();
}

// The item has no owner or parent; hCtx is ignored.
TMenuItem* NewItem(const AnsiString& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   TNotifyEvent AOnClick, WORD hCtx, const AnsiString& AName) {
    (void)hCtx;
    auto* item = new TMenuItem(nullptr);
    item->Name = AName;
    item->Caption = ACaption;
    item->ShortCut = AShortCut;
    item->Checked = AChecked;
    item->Enabled = AEnabled;
    item->OnClick = AOnClick;
    return item;
}

TMenuItem* NewLine() {
    auto* item = new TMenuItem(nullptr);
    item->Caption = "-";
    return item;
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) { Items->owningMenu_ = this; }

// Clearing the link stops the root item's later rebuilds from calling into this destroyed menu.
TMenu::~TMenu() {
    Destroying();
    Items->owningMenu_ = nullptr;
}

// Returns true only when an enabled item with this shortcut exists, after running its Click.
bool TMenu::IsShortCut(TShortCut sc) {
    TMenuItem* item = Items->FindShortCut(sc);
    if (!item) return false;
    item->Click();
    return true;
}

void TMainMenu::AttachMenuBar(QMenuBar* bar) {
    bar_ = bar;
    MenuChanged();
}

// The bar holds only the top-level actions; deeper levels come through each action's QMenu.
void TMainMenu::MenuChanged() {
    if (!bar_) return;
    bar_->clear();
    for (int i = 0; i < Items->GetCount(); ++i) bar_->addAction(Items->GetItem(i)->Action());
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

// The free notification lets Notification clear popupComponent_ when that component is destroyed.
void TPopupMenu::SetPopupComponent(TComponent* const& v) {
    if (v == popupComponent_) return;
    if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = v;
    if (v) v->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::Popup(int X, int Y) {
    // OnPopup runs before the menu is built or shown, so its handler can change the items first.
    if (OnPopup) OnPopup(this);
    Items->SubMenu()->popup(QPoint(X, Y));
}

// Parent must not be null, since Add is called on it unchecked.
TMenuItem* NewMenuItem(TComponent* Owner, TMenuItem* Parent, const AnsiString& Name, const AnsiString& Caption,
                       TNotifyEvent OnClick) {
    TMenuItem* item = new TMenuItem(Owner);
    item->Name = Name;
    item->Caption = Caption;
    item->OnClick = std::move(OnClick);
    Parent->Add(item);
    return item;
}
