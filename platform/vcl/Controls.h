// TControl and TWinControl: the base of every control, over a Qt widget.
//
// Ownership and parenting are separate, as in the class library: the Owner
// (TComponent) deletes what it owns; the Parent is the container the
// control shows in. Deleting a TWinControl deletes its child controls
// first (whoever owns them), then its widget. A control without a Parent
// is never shown (forms excepted).
//
// Each control owns one Qt widget (Widget()), created by the concrete
// class and handed to the protected constructor. Geometry is the
// control's own (Left/Top/Width/Height, relative to the parent's client
// area) and is pushed to the widget; nothing uses Qt layouts. Alignment
// (Align) docks controls in the class library's order: all alTop controls,
// then alBottom, alLeft, alRight, and last alClient, each taking its strip
// from what is left of the parent's client area. Controls of the same
// alignment keep the order of their positions (Top for alTop, bottom edge
// for alBottom...); on a tie the control being placed goes first, so give
// Top/Left before Align, as a form resource does.
//
// Events are std::function members that the widget's signals and events
// fire. Keys go the class library's way: menu shortcuts first, then dialog
// keys (Tab moves the focus, Enter clicks the Default button, Esc the
// Cancel button) unless the control takes the key itself, then OnKeyDown
// (the form's first with KeyPreview), then OnKeyPress for characters. A
// handler that sets Key to 0 swallows the key; a character whose key was
// swallowed in OnKeyDown is not typed, but OnKeyPress still hears it, as
// in the class library. Characters go to OnKeyPress as Shift_JIS bytes,
// both bytes of a double-byte character one after the other (typed or
// committed by the input method); taking either byte drops the character.
//
// For controls built on this base (tree and list views...): derive from
// TWinControl, create the widget in the constructor's initialiser
// (`TWinControl(AOwner, new QTreeWidget)`), connect signals in the body,
// call DisconnectWidget() first in the destructor, route inner widgets
// (viewports, in-place editors) with AttachWidget, and override
// WidgetEvent for further events (call the base first).
#pragma once
#include <functional>
#include <vector>

#include "Component.h"
#include "Graphics.h"
#include "Sets.h"
#include "VirtualKeys.h"
#include "WinDefs.h"

class QWidget;
class QObject;
class QEvent;
class TWinControl;
class TForm;
class TPopupMenu;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef Set<TShiftStateItem, ssShift, ssDouble> TShiftState;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
typedef Set<TAnchorKind, akLeft, akBottom> TAnchors;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

typedef int TModalResult;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

struct TPoint {
    int x = 0;
    int y = 0;
    TPoint() = default;
    TPoint(int ax, int ay) : x(ax), y(ay) {}
    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    TRect() = default;
    TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

inline TPoint Point(int x, int y) { return TPoint(x, y); }
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }

typedef std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> TKeyEvent;
typedef std::function<void(TObject* Sender, char& Key)> TKeyPressEvent;
typedef std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> TMouseEvent;
typedef std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)> TMouseMoveEvent;

class TControl : public TComponent {
public:
    ~TControl() override;
    AnsiString ClassName() const override { return "TControl"; }

    // The widget of this control (never nullptr).
    QWidget* Widget() const { return widget_; }
    // The control a widget belongs to: the nearest one up its parent chain.
    static TControl* FromWidget(const QObject* widget);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    virtual void BringToFront();
    void SendToBack();
    void Invalidate();
    void Repaint();
    void Update();
    void Refresh() { Repaint(); }
    // Fires OnClick (a control's own clicks go through here).
    virtual void Click();
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    // Visible, with every parent visible up to a shown window.
    bool GetShowing() const;
    virtual bool IsWindowed() const { return false; }

    TWinControl* GetParent() const { return parent_; }
    virtual void SetParent(TWinControl* const& value);
    bool GetVisible() const { return visible_; }
    virtual void SetVisible(const bool& value);
    bool GetEnabled() const { return enabled_; }
    virtual void SetEnabled(const bool& value);
    int GetLeft() const { return left_; }
    void SetLeft(const int& v) { SetBounds(v, top_, width_, height_); }
    int GetTop() const { return top_; }
    void SetTop(const int& v) { SetBounds(left_, v, width_, height_); }
    int GetWidth() const { return width_; }
    void SetWidth(const int& v) { SetBounds(left_, top_, v, height_); }
    int GetHeight() const { return height_; }
    void SetHeight(const int& v) { SetBounds(left_, top_, width_, v); }
    virtual int GetClientWidth() const { return width_; }
    virtual void SetClientWidth(const int& v);
    virtual int GetClientHeight() const { return height_; }
    virtual void SetClientHeight(const int& v);
    TRect GetClientRect() const { return TRect(0, 0, GetClientWidth(), GetClientHeight()); }
    TRect GetBoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    TAlign GetAlign() const { return align_; }
    void SetAlign(const TAlign& value);
    TAnchors GetAnchors() const { return anchors_; }
    void SetAnchors(const TAnchors& value) { anchors_ = value; }
    TColor GetColor() const;
    void SetColor(const TColor& value);
    bool GetParentColor() const { return parentColor_; }
    void SetParentColor(const bool& value);
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(const bool& value);
    // Caption and Text are the same text, as in the class library.
    virtual AnsiString GetText() const { return text_; }
    void SetText(const AnsiString& value);
    AnsiString GetHint() const { return hint_; }
    void SetHint(const AnsiString& value) { hint_ = value; }
    bool GetShowHint() const;
    void SetShowHint(const bool& value);
    bool GetParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(const bool& value) { parentShowHint_ = value; }
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(const TCursor& value);
    TPopupMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* const& value);
    HWND GetHandle() const { return widget_; }

    Property<TControl, TWinControl*, &TControl::GetParent, &TControl::SetParent> Parent{this};
    Property<TControl, bool, &TControl::GetVisible, &TControl::SetVisible> Visible{this};
    Property<TControl, bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
    Property<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
    Property<TControl, int, &TControl::GetTop, &TControl::SetTop> Top{this};
    Property<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
    Property<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
    Property<TControl, int, &TControl::GetClientWidth, &TControl::SetClientWidth> ClientWidth{this};
    Property<TControl, int, &TControl::GetClientHeight, &TControl::SetClientHeight> ClientHeight{this};
    ReadOnlyProperty<TControl, TRect, &TControl::GetClientRect> ClientRect{this};
    Property<TControl, TRect, &TControl::GetBoundsRect, &TControl::SetBoundsRect> BoundsRect{this};
    Property<TControl, TAlign, &TControl::GetAlign, &TControl::SetAlign> Align{this};
    Property<TControl, TAnchors, &TControl::GetAnchors, &TControl::SetAnchors> Anchors{this};
    Property<TControl, TColor, &TControl::GetColor, &TControl::SetColor> Color{this};
    Property<TControl, bool, &TControl::GetParentColor, &TControl::SetParentColor> ParentColor{this};
    Property<TControl, bool, &TControl::GetParentFont, &TControl::SetParentFont> ParentFont{this};
    Property<TControl, AnsiString, &TControl::GetText, &TControl::SetText> Caption{this};
    Property<TControl, AnsiString, &TControl::GetText, &TControl::SetText> Text{this};
    Property<TControl, AnsiString, &TControl::GetHint, &TControl::SetHint> Hint{this};
    Property<TControl, bool, &TControl::GetShowHint, &TControl::SetShowHint> ShowHint{this};
    Property<TControl, bool, &TControl::GetParentShowHint, &TControl::SetParentShowHint> ParentShowHint{this};
    Property<TControl, TCursor, &TControl::GetCursor, &TControl::SetCursor> Cursor{this};
    Property<TControl, TPopupMenu*, &TControl::GetPopupMenu, &TControl::SetPopupMenu> PopupMenu{this};
    ReadOnlyProperty<TControl, bool, &TControl::GetShowing> Showing{this};
    ReadOnlyProperty<TControl, HWND, &TControl::GetHandle> Handle{this};

    // The control's font; changing it clears ParentFont. With ParentFont
    // the control follows its parent's font.
    TFont* const Font;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    // Entry point of the layer's event filter (not for general use).
    bool HandleWidgetEvent(QObject* watched, QEvent* event);

protected:
    TControl(TComponent* AOwner, QWidget* widget);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Events of the widget and of attached inner widgets; true filters
    // the event out.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);
    // Routes an inner widget's events (keys, mouse, focus) to this control.
    void AttachWidget(QWidget* inner);
    // Drops every connection of the widget's and inner widgets' signals;
    // call it first in the destructor of a class that connected signals.
    void DisconnectWidget();

    // Writes the text into the widget; SetText calls it when the text
    // changes, then TextChanged.
    virtual void SetTextBuf(const AnsiString& value) { text_ = value; }
    virtual void TextChanged() {}
    // Applies font and colour to the widget.
    virtual void ApplyFont();
    virtual void ApplyColor();
    // Whether mouse clicks on the widget fire OnClick (false for controls
    // whose own signals do).
    virtual bool ClicksFromMouse() const { return true; }
    // Bounds changed: the widget follows. Size changes realign children
    // and fire OnResize.
    virtual void BoundsChanged(bool sizeChanged);
    virtual void Resize();
    // Geometry of the widget within its parent's client widget.
    virtual void ApplyGeometry();
    virtual void ApplyVisibility();
    // Bounds from alignment or anchoring (no new alignment request).
    void SetBoundsFromParent(int ALeft, int ATop, int AWidth, int AHeight);
    void ParentFontChanged();
    void ParentColorChanged();
    bool IsColorSet() const { return !parentColor_ && colorSet_; }
    // Fires an event with exceptions reported the class library's way.
    static void Guard(const std::function<void()>& fn);

    QWidget* widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TAlign align_ = alNone;
    TAnchors anchors_;
    TColor color_ = clBtnFace;
    bool colorSet_ = false;
    bool parentColor_ = false;
    bool parentFont_ = true;
    bool parentShowHint_ = true;
    bool showHint_ = false;
    AnsiString text_;
    AnsiString hint_;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;

private:
    friend class TWinControl;
    void setBoundsInternal(int l, int t, int w, int h, bool fromParent);
    bool syncingFont_ = false;
    bool mousePressed_ = false;
    std::vector<QWidget*> inner_;
};

// A control without a window of its own in the class library (labels,
// speed buttons): it never takes the focus and lists before the windowed
// controls in its parent's Controls.
class TGraphicControl : public TControl {
public:
    AnsiString ClassName() const override { return "TGraphicControl"; }

protected:
    TGraphicControl(TComponent* AOwner, QWidget* widget);
};

class TWinControl : public TControl {
public:
    ~TWinControl() override;
    AnsiString ClassName() const override { return "TWinControl"; }
    bool IsWindowed() const override { return true; }

    // Controls[i]: the controls without a window first, then the windowed
    // ones, each in the order they were given this parent.
    int GetControlCount() const;
    TControl* GetControl(int index) const;
    ReadOnlyProperty<TWinControl, int, &TWinControl::GetControlCount> ControlCount{this};
    IndexedProperty<TWinControl, TControl*, int, &TWinControl::GetControl> Controls{this};

    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(const TControl* AControl) const;
    TControl* FindChildControl(const AnsiString& ControlName) const;

    // Visible and enabled, with every parent up to the form.
    bool CanFocus() const;
    // EInvalidOperation when the control or its form cannot take the focus.
    virtual void SetFocus();
    bool Focused() const;
    // The windowed descendants in tab order (each container before its own).
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    void SelectFirst();

    void DisableAlign();
    void EnableAlign();
    void Realign();

    int GetTabOrder() const;
    void SetTabOrder(const int& value);
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(const bool& value);
    Property<TWinControl, int, &TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder{this};
    Property<TWinControl, bool, &TWinControl::GetTabStop, &TWinControl::SetTabStop> TabStop{this};

    // The widget the children's widgets live in.
    virtual QWidget* ClientWidget() const { return widget_; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // Fire the key events (also the form's, with KeyPreview); false when a
    // handler swallowed the key. Tests may call them to press keys without
    // a window system.
    bool DoKeyDown(WORD& Key, TShiftState Shift);
    bool DoKeyUp(WORD& Key, TShiftState Shift);
    bool DoKeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();

protected:
    TWinControl(TComponent* AOwner, QWidget* widget);
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void BoundsChanged(bool sizeChanged) override;
    void ApplyFont() override;
    void ApplyColor() override;
    // The part of the client area that aligned children fill.
    virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
    virtual void AlignControls(TControl* AControl, TRect& rect);
    // The client area changed size: anchored children follow, aligned
    // children dock again.
    void ClientResized();
    // A child was added or removed.
    virtual void ControlInserted(TControl* AControl) { (void)AControl; }
    virtual void ControlRemoved(TControl* AControl) { (void)AControl; }
    // Whether the control takes a dialog key (Tab, Enter, Esc) itself
    // rather than letting the form handle it.
    virtual bool WantsKey(WORD Key, TShiftState Shift) const;
    // Virtual hooks behind the key events (fire OnKeyDown...).
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    bool tabStop_ = true;

private:
    friend class TControl;
    void requestAlign(TControl* changed);
    void anchorChildren(int oldW, int oldH);
    bool handleKeyEvent(QObject* watched, QEvent* event);
    std::vector<TControl*> graphics_;
    std::vector<TControl*> windowed_;
    std::vector<TWinControl*> tabList_;
    int alignDisabled_ = 0;
    bool alignPending_ = false;
    int lastClientW_ = 0, lastClientH_ = 0;
};

// A windowed control that paints itself (panels...).
class TCustomControl : public TWinControl {
public:
    AnsiString ClassName() const override { return "TCustomControl"; }

protected:
    TCustomControl(TComponent* AOwner, QWidget* widget) : TWinControl(AOwner, widget) {}
};

// The form a control shows in (its topmost parent, when that is a form).
TForm* GetParentForm(const TControl* control);

// Writes an image of a control (a form, with everything in it) to a PNG
// file (Shift_JIS path); the control need not be shown. False on failure.
bool RenderToPng(TControl* control, const AnsiString& fileName);

// The part of a hint before "|", and the part after it.
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// A control of class T made in code with a caption and placed at the given
// bounds, as a form resource places it (NewButton and NewCheckBox are it).
template <class T>
T* NewCaptioned(TComponent* owner, TWinControl* parent, const AnsiString& name, const AnsiString& caption, int left,
                int top, int width, int height) {
    auto* c = new T(owner);
    c->Name = name;
    c->Caption = caption;
    c->SetBounds(left, top, width, height);
    c->Parent = parent;
    return c;
}
