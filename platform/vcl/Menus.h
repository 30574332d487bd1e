// Menus: items in a tree, a main menu shown as the form's menu bar, popup
// menus. A caption "-" makes a separator; "&" marks the accelerator.
// Shortcuts are handled by the key path of the controls (the popup menus
// of the focused control and its parents, then the form's main menu), so
// they work the class library's way whether or not a menu is open. An
// item with items fires OnClick when they drop down (before they show).
#pragma once
#include <vector>

#include "Controls.h"

class QAction;
class QMenu;
class QMenuBar;
class TMenu;

typedef WORD TShortCut;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+N", "Shift+Del", "F1"...; TextToShortCut ignores letter case and
// gives 0 for a text it does not know.
AnsiString ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(const AnsiString& Text);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Deletes the item's own items too.
    ~TMenuItem() override;
    AnsiString ClassName() const override { return "TMenuItem"; }

    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out without deleting it.
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    // Deletes every item.
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // The item of that caption ("&" ignored, letter case ignored), or nullptr.
    TMenuItem* Find(const AnsiString& ACaption) const;
    // Fires OnClick when the item is enabled.
    virtual void Click();
    bool IsLine() const { return caption_ == "-"; }
    // The enabled item with the shortcut, in this item or below.
    TMenuItem* FindShortCut(TShortCut ShortCut);

    int GetCount() const { return static_cast<int>(items_.size()); }
    TMenuItem* GetItem(int index) const;
    TMenuItem* GetParent() const { return parent_; }
    int GetMenuIndex() const;
    void SetMenuIndex(const int& v);
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& v);
    bool GetVisible() const { return visible_; }
    void SetVisible(const bool& v);
    bool GetChecked() const { return checked_; }
    void SetChecked(const bool& v);
    bool GetRadioItem() const { return radioItem_; }
    void SetRadioItem(const bool& v);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(const int& v) { groupIndex_ = v; }
    bool GetAutoCheck() const { return autoCheck_; }
    void SetAutoCheck(const bool& v) { autoCheck_ = v; }
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(const TShortCut& v);
    AnsiString GetHint() const { return hint_; }
    void SetHint(const AnsiString& v) { hint_ = v; }
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v) { imageIndex_ = v; }
    bool GetDefault() const { return default_; }
    void SetDefault(const bool& v);

    ReadOnlyProperty<TMenuItem, int, &TMenuItem::GetCount> Count{this};
    IndexedProperty<TMenuItem, TMenuItem*, int, &TMenuItem::GetItem> Items{this};
    ReadOnlyProperty<TMenuItem, TMenuItem*, &TMenuItem::GetParent> Parent{this};
    Property<TMenuItem, int, &TMenuItem::GetMenuIndex, &TMenuItem::SetMenuIndex> MenuIndex{this};
    Property<TMenuItem, AnsiString, &TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    Property<TMenuItem, bool, &TMenuItem::GetEnabled, &TMenuItem::SetEnabled> Enabled{this};
    Property<TMenuItem, bool, &TMenuItem::GetVisible, &TMenuItem::SetVisible> Visible{this};
    Property<TMenuItem, bool, &TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    Property<TMenuItem, bool, &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem> RadioItem{this};
    Property<TMenuItem, int, &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex> GroupIndex{this};
    Property<TMenuItem, bool, &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck> AutoCheck{this};
    Property<TMenuItem, TShortCut, &TMenuItem::GetShortCut, &TMenuItem::SetShortCut> ShortCut{this};
    Property<TMenuItem, AnsiString, &TMenuItem::GetHint, &TMenuItem::SetHint> Hint{this};
    Property<TMenuItem, int, &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex> ImageIndex{this};
    Property<TMenuItem, bool, &TMenuItem::GetDefault, &TMenuItem::SetDefault> Default{this};

    TNotifyEvent OnClick;

    // The Qt side: the item's action, and the menu of its items.
    QAction* Action() const { return action_; }
    QMenu* SubMenu();
    // The menu the item belongs to.
    TMenu* GetMenu() const;

private:
    friend class TMenu;
    void updateAction();
    void rebuild();
    void changed();
    QAction* action_;
    QMenu* menu_ = nullptr;
    TMenu* owningMenu_ = nullptr;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    AnsiString caption_;
    AnsiString hint_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool radioItem_ = false;
    bool autoCheck_ = false;
    bool default_ = false;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
};

class TMenu : public TComponent {
public:
    ~TMenu() override;
    AnsiString ClassName() const override { return "TMenu"; }
    // Clicks the enabled item with the shortcut; false when there is none.
    bool IsShortCut(TShortCut ShortCut);

    // The root item; its items are the menu's.
    TMenuItem* const Items;

protected:
    explicit TMenu(TComponent* AOwner);
    friend class TMenuItem;
    // The root's items changed.
    virtual void MenuChanged() {}
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
    AnsiString ClassName() const override { return "TMainMenu"; }
    // Shows the menu in a form's menu bar (nullptr: none); used by TForm.
    void AttachMenuBar(QMenuBar* bar);

protected:
    void MenuChanged() override;

private:
    QMenuBar* bar_ = nullptr;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPopupMenu"; }

    // Fires OnPopup, then opens the menu at a screen position and returns
    // at once; a chosen item's OnClick fires later.
    virtual void Popup(int X, int Y);

    TComponent* GetPopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* const& v);
    bool GetAutoPopup() const { return autoPopup_; }
    void SetAutoPopup(const bool& v) { autoPopup_ = v; }
    Property<TPopupMenu, TComponent*, &TPopupMenu::GetPopupComponent, &TPopupMenu::SetPopupComponent>
        PopupComponent{this};
    Property<TPopupMenu, bool, &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup> AutoPopup{this};

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* popupComponent_ = nullptr;
    bool autoPopup_ = true;
};

// A new item (owner none) with the given values, as the class library's
// menu-building helpers make them.
TMenuItem* NewItem(const AnsiString& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   TNotifyEvent AOnClick, WORD hCtx, const AnsiString& AName);
TMenuItem* NewLine();
// A named item of Owner with its caption and click handler, appended to
// Parent: the menus of the forms built in code.
TMenuItem* NewMenuItem(TComponent* Owner, TMenuItem* Parent, const AnsiString& Name, const AnsiString& Caption,
                       TNotifyEvent OnClick = nullptr);
