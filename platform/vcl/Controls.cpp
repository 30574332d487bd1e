/*
 * Maps class-library-style controls onto Qt widgets. Key codes, modifiers, colours and CP932 byte
 * positions are translated, and one shared event filter looks each watched widget up in a global
 * map and hands its events to the owning control's HandleWidgetEvent, which calls the virtual
 * WidgetEvent. TControl keeps its own bounds, visibility, colour, font, hint and cursor state and
 * pushes each change to its widget. TWinControl adds child lists, tab order, alignment passes and
 * anchoring on resize, plus a key path that runs shortcuts, dialog keys, OnKeyDown and OnKeyPress
 * before Qt sees a key. Replacement events go out with the injecting flag set so the filter lets
 * them straight through, and an application-wide filter applies the Alt rule to Qt's own windows.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QToolTip>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "Cp932.h"
#include "FileSystem.h"
#include "Forms.h"
#include "FormsUI.h"
#include "Menus.h"
#include "WidgetSupport.h"

// ---- Helpers shared by the widget units ----

namespace vclqt {

// Turns a Qt key code and its modifiers into a virtual-key code. Letters and digits map by offset
// (Qt::Key_C gives 'A' + 2), and the keypad modifier picks the numpad codes. Keys with no mapping
// give 0, which the key path treats as no key.
WORD VirtualKeyOf(int k, Qt::KeyboardModifiers mods) {
    bool keypad = mods & Qt::KeypadModifier;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<WORD>('A' + (k - Qt::Key_A));
    // With the keypad modifier, Qt::Key_7 gives VK_NUMPAD0 + 7; without it, it gives '7'.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return keypad ? static_cast<WORD>(VK_NUMPAD0 + (k - Qt::Key_0)) : static_cast<WORD>('0' + (k - Qt::Key_0));
    // Relies on F1 to F24 being contiguous in both ranges, so Qt::Key_F3 gives VK_F1 + 2.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Henkan: return VK_CONVERT;
    case Qt::Key_Muhenkan: return VK_NONCONVERT;
    case Qt::Key_Kanji: return VK_KANJI;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Printer: return VK_PRINT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Shifted digits of a US keyboard give their digit key.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // On a US keyboard Shift+8 reports Asterisk, so off the keypad it maps to the 8 key.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    // The unshifted "=" and the shifted "+" share one key, so both give VK_OEM_PLUS off the
    // keypad.
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    // Pairs on one physical key (";" and ":", "," and "<", and so on) share one virtual-key code,
    // whatever the shift state.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
    // The yen key joins the backslash and bar on VK_OEM_5.
    case Qt::Key_yen: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

// Convenience overload that reads the key and the modifiers from the event.
WORD VirtualKeyOf(const QKeyEvent* event) { return VirtualKeyOf(event->key(), event->modifiers()); }

// Reverse mapping, used where a virtual-key code must become a Qt key. It is not an exact inverse:
// numpad digits give plain Qt digits, and VK_ADD and VK_OEM_PLUS both give Qt::Key_Plus. Codes
// with no mapping give Qt::Key_unknown.
int QtKeyOf(WORD vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    // VK_F1 + 23 is VK_F24, matching the F1 to F24 range accepted above.
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_PAUSE: return Qt::Key_Pause;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_HELP: return Qt::Key_Help;
    case VK_APPS: return Qt::Key_Menu;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD:
    case VK_OEM_PLUS: return Qt::Key_Plus;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_DECIMAL:
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_DIVIDE:
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_OEM_1: return Qt::Key_Semicolon;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_3: return Qt::Key_QuoteLeft;
    case VK_OEM_4: return Qt::Key_BracketLeft;
    case VK_OEM_5: return Qt::Key_Backslash;
    case VK_OEM_6: return Qt::Key_BracketRight;
    case VK_OEM_7: return Qt::Key_Apostrophe;
    default: return Qt::Key_unknown;
    }
}

// Only Shift, Ctrl and Alt and the three main mouse buttons are carried over; other modifiers such
// as Meta leave no trace in the set.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s;
    if (mods & Qt::ShiftModifier) s << ssShift;
    if (mods & Qt::ControlModifier) s << ssCtrl;
    if (mods & Qt::AltModifier) s << ssAlt;
    if (buttons & Qt::LeftButton) s << ssLeft;
    if (buttons & Qt::RightButton) s << ssRight;
    if (buttons & Qt::MiddleButton) s << ssMiddle;
    return s;
}

// The TColor is first resolved to RGB through ColorToRGB and then split into its components.
QColor ToQColor(TColor color) {
    int rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Length of the text once encoded as CP932: "aあ" counts 1 + 2 = 3 bytes. Positions in AnsiString
// terms are byte counts, so this links them to Qt's UTF-16 lengths.
int ByteLength(const QString& text) { return static_cast<int>(cp932::fromUtf8(text.toStdString()).size()); }

// Converts a Qt (UTF-16) position into a byte offset by encoding the text before it. Zero or
// negative positions give 0.
int ByteOffset(const QString& text, int qtPos) {
    if (qtPos <= 0) return 0;
    return ByteLength(text.left(qtPos));
}

// Inverse of ByteOffset. It walks the text a character at a time, adding each one's byte length
// until the offset is reached. An offset inside a double-byte character rounds up past it: in
// "あb", byte offset 1 returns position 1. Offsets beyond the text return text.size().
int QtPosition(const QString& text, int byteOffset) {
    if (byteOffset <= 0) return 0;
    int bytes = 0;
    int i = 0;
    while (i < text.size() && bytes < byteOffset) {
        // A surrogate pair is measured as one character, so neither half is encoded on its own.
        int step = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        bytes += ByteLength(text.mid(i, step));
        i += step;
    }
    return i;
}

// Removes single "&" markers and turns "&&" into a literal "&": "&File && Exit" becomes "File &
// Exit". A trailing lone "&" is dropped.
QString StripAccelerator(const QString& caption) {
    QString r;
    r.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += caption[i];
    }
    return r;
}

// Sets the Base role, which Qt uses as the background of text-entry widgets, leaving the rest of
// the palette as it was.
void SetBaseColor(QWidget* widget, TColor color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, ToQColor(color));
    widget->setPalette(pal);
}

// Top-level windows are not raised on the offscreen platform. The platform check is done once and
// cached in a static.
void RaiseWidget(QWidget* widget) {
    if (widget->isWindow()) {
        static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        if (offscreen) return;
    }
    widget->raise();
}

// Rejects any edit whose CP932 byte length would pass maxBytes; a maxBytes of zero or less means
// no limit. The cursor position plays no part, and Intermediate is never returned.
QValidator::State ByteLengthValidator::validate(QString& input, int& pos) const {
    (void)pos;
    if (maxBytes > 0 && ByteLength(input) > maxBytes) return Invalid;
    return Acceptable;
}

// Runs fn and shows the message of a class-library Exception or a std::exception in a stop-icon
// box titled with the application's title. Exceptions of any other type still propagate.
void ReportExceptions(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Exception& e) {
        Application->MessageBox(e.Message.c_str(), Application->Title.c_str(), MB_OK | MB_ICONSTOP);
    } catch (const std::exception& e) {
        Application->MessageBox(e.what(), Application->Title.c_str(), MB_OK | MB_ICONSTOP);
    }
}

}  // namespace vclqt

using namespace vclqt;

// ---- The event filter that takes widget events to their controls ----

namespace {

// Function-local static map from every registered widget (a control's main widget and any inner
// widgets attached to it) to its control. It is built on first use, so it exists before any
// control is constructed.
std::unordered_map<const QObject*, TControl*>& widgetMap() {
    static std::unordered_map<const QObject*, TControl*> map;
    return map;
}

// One filter serves every registered widget. Widgets missing from the map pass through with false,
// so Qt handles them normally.
class ControlEventFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto it = widgetMap().find(watched);
        if (it == widgetMap().end()) return false;
        return it->second->HandleWidgetEvent(watched, event);
    }
};

// The single filter instance is created on first use and never deleted, so it outlives every
// control that removes it.
ControlEventFilter* eventFilter() {
    static ControlEventFilter* filter = new ControlEventFilter;
    return filter;
}

// Whether a widget is a control's, or inside one of its window: the
// control's own key path keeps the Alt rule there.
bool insideControl(const QWidget* w) {
    // Walks up the parent chain but stops at a window boundary, so a dialog parented to a
    // control's window does not count as inside the control.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (widgetMap().count(w)) return true;
    return false;
}

// The Alt rule for Qt's own windows (the file, print and page set-up
// dialogs), which no control's key path sees: Alt with a key that no
// mnemonic or shortcut took types nothing there either. That holds in
// popups too: a completion list hands the keys it does not use to its
// field, which would type them. Menus keep their Alt+letter (a mnemonic
// there chooses an item and types nothing).
class AltRuleFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses on widgets are looked at; every other event passes.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        // Lets the key through when the Alt rule does not apply to it, or when the key's window is
        // a menu.
        if (!AltTypesNothing(static_cast<QKeyEvent*>(event)) || qobject_cast<QMenu*>(w->window())) return false;
        // Inside a control the key is left alone, because TWinControl::handleKeyEvent applies the
        // same rule on that path.
        return !insideControl(w);
    }
};

// Installs the rule on the running application, once.
void installAltRule() {
    // The QPointer goes null if the application object is destroyed, so a later application gets
    // the filter again, while the same instance gets it once.
    static QPointer<QCoreApplication> installedOn;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installedOn == app) return;
    installedOn = app;
    // The filter has no parent and is never deleted, so it lasts as long as the process.
    app->installEventFilter(new AltRuleFilter);
}

// Set while the layer sends a key or input event of its own, which then
// goes straight to the widget.
bool injecting = false;

// TCursor to Qt shape. crNoDrop and crNo share the forbidden cursor, and crSQLWait and crAppStart
// the busy one. Anything unmapped, including crDefault, gives the arrow, although SetCursor
// handles crDefault separately.
Qt::CursorShape cursorShape(TCursor c) {
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crSQLWait:
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Any button other than right or middle counts as the left button, including extra mouse buttons.
TMouseButton mouseButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

}  // namespace

Qt::CursorShape vclqt::QtCursorShape(TCursor c) { return cursorShape(c); }

// Part of the hint before the first "|", or the whole hint when there is none: "Save|Saves the
// file" gives "Save". Pos is 1-based and returns 0 when the text is not found.
AnsiString GetShortHint(const AnsiString& hint) {
    int p = hint.Pos("|");
    return p ? hint.SubString(1, p - 1) : hint;
}

// Part after the first "|": "Save|Saves the file" gives "Saves the file". A hint with no "|" is
// returned whole.
AnsiString GetLongHint(const AnsiString& hint) {
    int p = hint.Pos("|");
    return p ? hint.SubString(p + 1, hint.Length()) : hint;
}

// Grabs the control's widget into a pixmap and saves it as PNG at the native form of the path. It
// returns false for a null control, an empty grab or a failed save. ensurePolished applies the
// style before the grab.
bool RenderToPng(TControl* control, const AnsiString& fileName) {
    if (!control) return false;
    QWidget* w = control->Widget();
    w->ensurePolished();
    QPixmap image = w->grab();
    if (image.isNull()) return false;
    return image.save(QString::fromStdString(winfs::NativePath(fileName.std())), "PNG");
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), Font(new TFont), widget_(widget) {
    // New controls start anchored to the left and top, so a parent's resize leaves them where they
    // are.
    anchors_ << akLeft << akTop;
    // Registering in the map before installing the filter means the first event the filter sees
    // already finds its control.
    widgetMap()[widget_] = this;
    widget_->installEventFilter(eventFilter());
    installAltRule();
    widget_->setMouseTracking(true);
    // The widget starts hidden; ApplyVisibility shows it only once the control is both Visible and
    // parented.
    widget_->hide();
    // A font change made directly on this control clears ParentFont, so later parent font changes
    // stop overriding it. syncingFont_ marks changes that ParentFontChanged copies in, and those
    // keep ParentFont set.
    Font->OnChange = [this](TObject*) {
        if (!syncingFont_) parentFont_ = false;
        ApplyFont();
    };
    // During construction a virtual call cannot reach an override such as TWinControl's, so the
    // base version is named outright.
    TControl::ApplyFont();
}

// Order matters here. Destroying sets csDestroying so HandleWidgetEvent ignores events from now
// on; DisconnectWidget unmaps the widgets before they go; the parent drops the control; and
// OnChange is cleared before Font is deleted so the lambda holding this cannot run. The widget is
// deleted last.
TControl::~TControl() {
    Destroying();
    DisconnectWidget();
    if (parent_) parent_->RemoveControl(this);
    Font->OnChange = nullptr;
    delete Font;
    delete widget_;
}

// Undoes both the constructor's and AttachWidget's registration. It also drops every signal
// connection of those widgets, including the destroyed handler AttachWidget set up, so that
// handler cannot reach a dead control.
void TControl::DisconnectWidget() {
    if (!widget_) return;
    widgetMap().erase(widget_);
    widget_->removeEventFilter(eventFilter());
    QObject::disconnect(widget_, nullptr, nullptr, nullptr);
    for (QWidget* w : inner_) {
        widgetMap().erase(w);
        w->removeEventFilter(eventFilter());
        QObject::disconnect(w, nullptr, nullptr, nullptr);
    }
    inner_.clear();
}

void TControl::AttachWidget(QWidget* inner) {
    // Attaches an inner Qt widget so its events reach this control. A null widget, or one already
    // mapped to this or any other control, is ignored.
    if (!inner || widgetMap().count(inner)) return;
    widgetMap()[inner] = this;
    inner->installEventFilter(eventFilter());
    inner->setMouseTracking(true);
    inner_.push_back(inner);
    // Forget it when Qt deletes it first.
    QObject::connect(inner, &QObject::destroyed, [this, inner] {
        widgetMap().erase(inner);
        inner_.erase(std::remove(inner_.begin(), inner_.end(), inner), inner_.end());
    });
}

// Walks the QObject parent chain and returns the nearest registered control, or nullptr when no
// ancestor is registered.
TControl* TControl::FromWidget(const QObject* widget) {
    for (const QObject* o = widget; o; o = o->parent()) {
        auto it = widgetMap().find(o);
        if (it != widgetMap().end()) return it->second;
    }
    return nullptr;
}

void TControl::Guard(const std::function<void()>& fn) { ReportExceptions(fn); }

// Returns false, leaving the event to Qt, for injected events and while this control or any parent
// is being destroyed. Otherwise WidgetEvent runs under Guard; an exception shows a message and
// leaves the result false, so Qt still processes the event.
bool TControl::HandleWidgetEvent(QObject* watched, QEvent* event) {
    if (injecting) return false;
    if (state_.Contains(csDestroying)) return false;
    for (TWinControl* p = parent_; p; p = p->parent_)
        if (p->state_.Contains(csDestroying)) return false;
    bool result = false;
    Guard([&] { result = WidgetEvent(watched, event); });
    return result;
}

// Base handling covers mouse, context-menu and tooltip events. Mouse events are reported to the
// handlers and then passed on to the widget; the tooltip event, and the context-menu event when a
// popup menu opens, are taken.
bool TControl::WidgetEvent(QObject* watched, QEvent* event) {
    // Positions from inner widgets are mapped into the main widget's coordinates, so handlers get
    // positions relative to the control.
    auto local = [&](const QPointF& pos) {
        QPoint p = pos.toPoint();
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != widget_ && widget_->isAncestorOf(w)) p = w->mapTo(widget_, p);
        return p;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A left press is recorded so that the matching release can be recognised as a click.
        if (me->button() == Qt::LeftButton) mousePressed_ = true;
        QPoint p = local(me->position());
        if (OnMouseDown)
            OnMouseDown(this, mouseButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        // A click needs a left press seen by this control and a release inside its rectangle:
        // pressing, dragging out and releasing outside calls no Click. ClicksFromMouse must also
        // agree.
        bool click = me->button() == Qt::LeftButton && mousePressed_;
        if (me->button() == Qt::LeftButton) mousePressed_ = false;
        if (OnMouseUp)
            OnMouseUp(this, mouseButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        if (click && ClicksFromMouse() && widget_->rect().contains(p)) Click();
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = local(me->position());
        // OnDblClick fires for the left button only. OnMouseDown then fires again for the second
        // press, with ssDouble added to the shift state.
        if (me->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
        if (OnMouseDown) {
            TShiftState s = ShiftOf(me->modifiers(), me->buttons());
            s << ssDouble;
            OnMouseDown(this, mouseButtonOf(me->button()), s, p.x(), p.y());
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (OnMouseMove) {
            QPoint p = local(me->position());
            OnMouseMove(this, ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        }
        return false;
    }
    case QEvent::ContextMenu: {
        // PopupComponent is set before Popup so the menu's handlers can tell which control opened
        // it. Returning true keeps the widget's own context menu from appearing.
        if (popupMenu_ && popupMenu_->AutoPopup) {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            popupMenu_->PopupComponent = this;
            popupMenu_->Popup(ce->globalPos().x(), ce->globalPos().y());
            return true;
        }
        return false;
    }
    case QEvent::ToolTip: {
        auto* he = static_cast<QHelpEvent*>(event);
        // Only the short part of the hint is shown, and only when this control's effective
        // ShowHint, the application's ShowHint and a non-empty hint all allow it. Either way the
        // event is taken, so Qt shows no tooltip of its own.
        if (GetShowHint() && Application->ShowHint && !hint_.IsEmpty())
            QToolTip::showText(he->globalPos(), ToQString(GetShortHint(hint_)), widget_);
        else
            QToolTip::hideText();
        return true;
    }
    default: return false;
    }
}

// Clears popupMenu_ when that menu is deleted. SetPopupMenu asks for the free notification that
// brings this call.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

// Rejects the control itself and any ancestry cycle by walking up from the new parent. If A
// contains B, A.SetParent(B) finds A on the way up and throws. A null value just detaches the
// control.
void TControl::SetParent(TWinControl* const& value) {
    if (value == parent_) return;
    if (value == this) throw EInvalidOperation("A control cannot have itself as its parent");
    for (TWinControl* p = value; p; p = p->parent_)
        if (p == this) throw EInvalidOperation("A control cannot be the parent of its own parent");
    if (parent_) parent_->RemoveControl(this);
    if (value) value->InsertControl(this);
}

// The widget is shown only when the control is Visible and has a parent.
void TControl::ApplyVisibility() { widget_->setVisible(visible_ && parent_ != nullptr); }

void TControl::SetVisible(const bool& value) {
    if (value == visible_) return;
    visible_ = value;
    ApplyVisibility();
    // Showing or hiding an aligned control changes the space left for its siblings, so the parent
    // realigns.
    if (parent_ && align_ != alNone) parent_->requestAlign(this);
}

void TControl::SetEnabled(const bool& value) {
    if (value == enabled_) return;
    enabled_ = value;
    widget_->setEnabled(value);
}

// Visible and every ancestor Visible; the topmost control answers with its widget's real
// visibility.
bool TControl::GetShowing() const {
    if (!visible_) return false;
    if (!parent_) return widget_->isVisible();
    return parent_->GetShowing();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    setBoundsInternal(ALeft, ATop, AWidth, AHeight, false);
}

void TControl::SetBoundsFromParent(int ALeft, int ATop, int AWidth, int AHeight) {
    setBoundsInternal(ALeft, ATop, AWidth, AHeight, true);
}

// Negative sizes clamp to 0, and unchanged bounds do nothing. Calls from alignment or anchoring
// pass fromParent, which skips the realign request that would start a new pass from inside one.
void TControl::setBoundsInternal(int l, int t, int w, int h, bool fromParent) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (l == left_ && t == top_ && w == width_ && h == height_) return;
    bool sized = w != width_ || h != height_;
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    BoundsChanged(sized);
    if (!fromParent && parent_ && align_ != alNone) parent_->requestAlign(this);
}

// Coordinates are relative to the parent's client widget, where InsertControl puts the child's
// widget.
void TControl::ApplyGeometry() { widget_->setGeometry(left_, top_, width_, height_); }

// OnResize fires only when the size changed, not for a move alone.
void TControl::BoundsChanged(bool sizeChanged) {
    ApplyGeometry();
    if (sizeChanged) Resize();
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// Keeps the border width: with Width 200 and ClientWidth 190, setting ClientWidth to 300 sets
// Width to 310.
void TControl::SetClientWidth(const int& v) { SetWidth(v + (width_ - GetClientWidth())); }

void TControl::SetClientHeight(const int& v) { SetHeight(v + (height_ - GetClientHeight())); }

void TControl::SetAlign(const TAlign& value) {
    if (value == align_) return;
    TAlign old = align_;
    align_ = value;
    // Realigns when the old or the new value is aligned. When the control leaves alignment, no
    // control is given first place.
    if (parent_ && (value != alNone || old != alNone)) parent_->requestAlign(value != alNone ? this : nullptr);
}

// With ParentColor set and a parent present, the colour comes from the parent, and so on up the
// chain.
TColor TControl::GetColor() const {
    if (parentColor_ && parent_) return parent_->GetColor();
    return color_;
}

// The call is skipped only when the same colour is already set explicitly and is not inherited.
// colorSet_ lets a first explicit set of the default colour still apply, and any set clears
// ParentColor.
void TControl::SetColor(const TColor& value) {
    bool wasParent = parentColor_;
    if (value == color_ && colorSet_ && !wasParent) return;
    color_ = value;
    colorSet_ = true;
    parentColor_ = false;
    ApplyColor();
}

void TControl::SetParentColor(const bool& value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    ApplyColor();
}

// Called by a parent's ApplyColor; it matters only to children that inherit the colour.
void TControl::ParentColorChanged() {
    if (parentColor_) ApplyColor();
}

// Background filling is turned off while the colour is inherited, so the parent's background shows
// through.
void TControl::ApplyColor() {
    QPalette pal = widget_->palette();
    pal.setColor(widget_->backgroundRole(), ToQColor(GetColor()));
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(!parentColor_);
}

// Turning ParentFont off keeps the current font as it is; turning it on copies the parent's font
// at once.
void TControl::SetParentFont(const bool& value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value) ParentFontChanged();
}

// syncingFont_ is set around Assign so that any OnChange raised by the copy applies the font
// without clearing ParentFont.
void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    syncingFont_ = true;
    Font->Assign(parent_->Font);
    syncingFont_ = false;
}

// The font colour is set for the window, text and button text roles of the active and inactive
// groups; the disabled group keeps the style's colours.
void TControl::ApplyFont() {
    widget_->setFont(Font->ToQFont());
    QPalette pal = widget_->palette();
    QColor c = ToQColor(Font->Color);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, c);
        pal.setColor(g, QPalette::Text, c);
        pal.setColor(g, QPalette::ButtonText, c);
    }
    widget_->setPalette(pal);
}

// Equal text does nothing; otherwise the text is stored through SetTextBuf and the TextChanged
// hook runs.
void TControl::SetText(const AnsiString& value) {
    if (GetText() == value) return;
    SetTextBuf(value);
    TextChanged();
}

// Inherited through ParentShowHint in the same way as the colour.
bool TControl::GetShowHint() const {
    if (parentShowHint_ && parent_) return parent_->GetShowHint();
    return showHint_;
}

// An explicit value stops inheritance from the parent.
void TControl::SetShowHint(const bool& value) {
    showHint_ = value;
    parentShowHint_ = false;
}

void TControl::SetCursor(const TCursor& value) {
    cursor_ = value;
    // Unsetting the cursor lets the widget show its parent's cursor, as Qt does for widgets
    // without one.
    if (value == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(cursorShape(value));
}

// Moves the free-notification registration from the old menu to the new one, so deleting whichever
// menu is current clears the pointer through Notification.
void TControl::SetPopupMenu(TPopupMenu* const& value) {
    if (value == popupMenu_) return;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = value;
    if (value) value->FreeNotification(this);
}

// Top-level windows are not raised on the offscreen platform, as RaiseWidget shows.
void TControl::BringToFront() {
    RaiseWidget(widget_);
    if (parent_ && !IsWindowed()) {
        // Windowed controls stay above those without a window.
        for (TControl* c : parent_->windowed_) c->widget_->raise();
    }
}

// Lowers the widget beneath all its siblings, graphic and windowed alike.
void TControl::SendToBack() { widget_->lower(); }

void TControl::Invalidate() { widget_->update(); }

void TControl::Repaint() { widget_->repaint(); }

void TControl::Update() {
    // What is pending is painted now, as the class library's Update does.
    // A window just shown is painted once the window system has put it on
    // the screen (waiting at most a second, running no input meanwhile).
    if (!widget_->isVisible()) return;
    QWindow* window = widget_->window()->windowHandle();
    if (window && !window->isExposed()) {
        QElapsedTimer clock;
        clock.start();
        // Events other than user input run in 20 ms slices with 5 ms sleeps in between. The wait
        // ends once the window is exposed or after 1000 ms, and the repaint happens either way.
        while (!window->isExposed() && clock.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            if (!window->isExposed()) QThread::msleep(5);
        }
    }
    widget_->repaint();
}

// Converts from the control's main widget coordinates.
TPoint TControl::ClientToScreen(const TPoint& p) const {
    QPoint g = widget_->mapToGlobal(QPoint(p.x, p.y));
    return TPoint(g.x(), g.y());
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
    QPoint l = widget_->mapFromGlobal(QPoint(p.x, p.y));
    return TPoint(l.x(), l.y());
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
    // Graphic controls never take keyboard focus from Qt.
    widget->setFocusPolicy(Qt::NoFocus);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {}

// Each child's destructor calls RemoveControl, which shrinks these lists, so the loop ends.
// Destroying has already been set, so realign requests during the removals only mark the alignment
// as pending.
TWinControl::~TWinControl() {
    Destroying();
    DisconnectWidget();
    // Children go first, the last one first, whoever owns them.
    while (!windowed_.empty() || !graphics_.empty()) {
        TControl* c = !windowed_.empty() ? windowed_.back() : graphics_.back();
        delete c;
    }
}

// Control indices list graphic children first, then windowed ones. With 2 graphic and 3 windowed
// children, index 2 is windowed_[0].
int TWinControl::GetControlCount() const { return static_cast<int>(graphics_.size() + windowed_.size()); }

TControl* TWinControl::GetControl(int index) const {
    int g = static_cast<int>(graphics_.size());
    if (index < 0 || index >= GetControlCount())
        throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return index < g ? graphics_[index] : windowed_[index - g];
}

// Windowed children also join the end of the tab order. The widget is moved into ClientWidget;
// graphic widgets are lowered beneath their windowed siblings; then geometry, inherited font and
// colour and visibility are reapplied before the ControlInserted hook runs and an aligned, visible
// child is aligned.
void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this) return;
    if (c->parent_) c->parent_->RemoveControl(c);
    c->parent_ = this;
    if (c->IsWindowed()) {
        windowed_.push_back(c);
        // Being windowed is taken to mean the control is a TWinControl.
        tabList_.push_back(static_cast<TWinControl*>(c));
    } else {
        graphics_.push_back(c);
    }
    c->widget_->setParent(ClientWidget());
    if (!c->IsWindowed()) {
        c->widget_->lower();
    }
    c->ApplyGeometry();
    c->ParentFontChanged();
    c->ParentColorChanged();
    c->ApplyVisibility();
    ControlInserted(c);
    if (c->align_ != alNone && c->visible_) requestAlign(c);
}

void TWinControl::RemoveControl(TControl* c) {
    if (!c || c->parent_ != this) return;
    // The parent form is told to forget the control before the lists drop it.
    if (TForm* f = GetParentForm(this)) f->ForgetControl(c);
    graphics_.erase(std::remove(graphics_.begin(), graphics_.end(), c), graphics_.end());
    windowed_.erase(std::remove(windowed_.begin(), windowed_.end(), c), windowed_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
    c->parent_ = nullptr;
    // When the control is being destroyed its own destructor deletes the widget right after, so it
    // is not hidden or unparented here.
    if (!c->GetComponentState().Contains(csDestroying)) {
        c->widget_->hide();
        c->widget_->setParent(nullptr);
        c->ApplyVisibility();
    }
    ControlRemoved(c);
    if (c->align_ != alNone && c->visible_) requestAlign(nullptr);
}

// True for this control itself as well as for any descendant.
bool TWinControl::ContainsControl(const TControl* AControl) const {
    for (const TControl* c = AControl; c; c = c->parent_)
        if (c == this) return true;
    return false;
}

// Searches direct children only, comparing names without regard to letter case.
TControl* TWinControl::FindChildControl(const AnsiString& ControlName) const {
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (c->GetName().AnsiCompareIC(ControlName) == 0) return c;
    }
    return nullptr;
}

// Needs a parent form, and every control from this one up to, but not including, the form must be
// Visible and Enabled.
bool TWinControl::CanFocus() const {
    TForm* form = GetParentForm(this);
    if (!form) return false;
    for (const TControl* c = this; c && c != static_cast<const TControl*>(form); c = c->parent_)
        if (!c->visible_ || !c->enabled_) return false;
    return true;
}

// Going through the form lets it record the focused control; without a form, Qt focus is set
// directly.
void TWinControl::SetFocus() {
    TForm* form = GetParentForm(this);
    if (form) {
        form->FocusControl(this);
    } else {
        widget_->setFocus(Qt::OtherFocusReason);
    }
}

bool TWinControl::Focused() const {
    TForm* form = GetParentForm(this);
    if (form) return form->FocusedControl() == this;
    return widget_->hasFocus();
}

// Depth-first, each control followed by its descendants: a tab list [A, B] where A holds [A1]
// gives A, A1, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : tabList_) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    // A candidate must be able to take focus, must have TabStop when CheckTabStop is set, and must
    // be a direct child when CheckParent is set.
    return NextInCycle(list, CurControl, GoForward, [&](TWinControl* c) {
        return c->CanFocus() && (!CheckTabStop || c->tabStop_) && (!CheckParent || c->parent_ == this);
    });
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // CheckParent is passed as the inverse of CheckTabStop.
    TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (next) next->SetFocus();
}

void TWinControl::SelectFirst() {
    // With no current control, the first control in the subtree that has TabStop and can take
    // focus is chosen.
    TWinControl* first = FindNextControl(nullptr, true, true, false);
    if (first) first->SetFocus();
}

// -1 when the control has no parent or is missing from the parent's tab list.
int TWinControl::GetTabOrder() const {
    if (!parent_) return -1;
    const auto& list = parent_->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(const int& value) {
    if (!parent_) return;
    auto& list = parent_->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    int v = value;
    // An out-of-range order moves the control to the end: with [A, B, C], B.SetTabOrder(5) gives
    // [A, C, B].
    if (v < 0 || v > static_cast<int>(list.size())) v = static_cast<int>(list.size());
    list.insert(list.begin() + v, this);
}

void TWinControl::SetTabStop(const bool& value) { tabStop_ = value; }

// A nesting counter; every DisableAlign needs a matching EnableAlign.
void TWinControl::DisableAlign() { ++alignDisabled_; }

void TWinControl::EnableAlign() {
    if (alignDisabled_ > 0) --alignDisabled_;
    // Extra EnableAlign calls stop at zero. A request deferred meanwhile runs once the counter
    // reaches zero.
    if (alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() { requestAlign(nullptr); }

// Deferred while disabled or destroying. Otherwise up to three rounds run. alignDisabled_ is
// raised during AlignControls, so requests made meanwhile (by resize handlers, for example) only
// set alignPending_, which brings another round with no control given first place. Whatever is
// still pending after the third round is dropped.
void TWinControl::requestAlign(TControl* changed) {
    if (alignDisabled_ > 0 || state_.Contains(csDestroying)) {
        alignPending_ = true;
        return;
    }
    for (int round = 0; round < 3; ++round) {
        alignPending_ = false;
        TRect r = GetClientRect();
        AdjustClientRect(r);
        ++alignDisabled_;
        AlignControls(round == 0 ? changed : nullptr, r);
        --alignDisabled_;
        if (!alignPending_) break;
    }
    alignPending_ = false;
}

namespace {

// The sort key for each side. Top and left sort by their near edge, ascending; bottom and right by
// their far edge, descending, so the control nearest that side comes first. A tie gives false,
// which keeps control order.
bool insertBefore(const TControl* c1, const TControl* c2, TAlign align) {
    switch (align) {
    case alTop: return c1->GetTop() < c2->GetTop();
    case alBottom: return c1->GetTop() + c1->GetHeight() > c2->GetTop() + c2->GetHeight();
    case alLeft: return c1->GetLeft() < c2->GetLeft();
    case alRight: return c1->GetLeft() + c1->GetWidth() > c2->GetLeft() + c2->GetWidth();
    default: return false;
    }
}

}  // namespace

// Each side in turn takes its visible children. The changed control goes first so it keeps the
// spot it was moved to; the others are inserted in sorted order. Each control takes a strip from
// rect, which then shrinks. In a 300x200 client, a 30-high top panel gets 0,0,300,30 and Top
// becomes 30; a 20-high bottom panel gets y 180; an alClient control gets 0,30,300,150.
void TWinControl::AlignControls(TControl* AControl, TRect& rect) {
    static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        if (AControl && AControl->parent_ == this && AControl->align_ == align && AControl->visible_)
            list.push_back(AControl);
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* c = GetControl(i);
            if (c == AControl || c->align_ != align || !c->visible_) continue;
            size_t j = 0;
            while (j < list.size() && !insertBefore(c, list[j], align)) ++j;
            list.insert(list.begin() + j, c);
        }
        for (TControl* c : list) {
            // Once the remaining space is used up, widths and heights clamp to 0 rather than go
            // negative.
            int w = rect.Width() < 0 ? 0 : rect.Width();
            int h = rect.Height() < 0 ? 0 : rect.Height();
            switch (align) {
            case alTop:
                c->SetBoundsFromParent(rect.Left, rect.Top, w, c->height_);
                rect.Top += c->height_;
                break;
            case alBottom:
                rect.Bottom -= c->height_;
                c->SetBoundsFromParent(rect.Left, rect.Bottom, w, c->height_);
                break;
            case alLeft:
                c->SetBoundsFromParent(rect.Left, rect.Top, c->width_, h);
                rect.Left += c->width_;
                break;
            case alRight:
                rect.Right -= c->width_;
                c->SetBoundsFromParent(rect.Right, rect.Top, c->width_, h);
                break;
            case alClient: c->SetBoundsFromParent(rect.Left, rect.Top, w, h); break;
            default: break;
            }
        }
    }
}

// Moves or stretches unaligned children by the change in client size. Anchored left and right, a
// control stretches; right only, it moves; neither, it moves by half. When the width grows from
// 100 to 140 (dw 40), they get width +40, left +40 and left +20. The integer division truncates.
void TWinControl::anchorChildren(int oldW, int oldH) {
    int dw = GetClientWidth() - oldW;
    int dh = GetClientHeight() - oldH;
    if (dw == 0 && dh == 0) return;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (c->align_ != alNone) continue;
        TAnchors a = c->anchors_;
        int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft)) w += dw;
            else l += dw;
        } else if (!a.Contains(akLeft)) {
            l += dw / 2;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop)) h += dh;
            else t += dh;
        } else if (!a.Contains(akTop)) {
            t += dh / 2;
        }
        c->SetBoundsFromParent(l, t, w, h);
    }
}

void TWinControl::ClientResized() {
    int oldW = lastClientW_, oldH = lastClientH_;
    lastClientW_ = GetClientWidth();
    lastClientH_ = GetClientHeight();
    // A first size (no earlier width or height) skips anchoring, so the initial layout is not
    // shifted.
    if (oldW || oldH) anchorChildren(oldW, oldH);
    Realign();
}

// Children are anchored and aligned before OnResize runs, so the handler sees the new layout.
void TWinControl::BoundsChanged(bool sizeChanged) {
    ApplyGeometry();
    if (sizeChanged) {
        ClientResized();
        Resize();
    }
}

// Children act on the change only if they inherit the font.
void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->ParentFontChanged();
}

// Children act on the change only if they inherit the colour.
void TWinControl::ApplyColor() {
    TControl::ApplyColor();
    for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->ParentColorChanged();
}

// Subclasses return true to keep Tab, Return or Escape from the form's dialog-key handling.
bool TWinControl::WantsKey(WORD Key, TShiftState Shift) const {
    (void)Key;
    (void)Shift;
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

// A form with KeyPreview sees the key first, unless the control is the form itself; a handler that
// zeroes Key stops it there. The result is true while the key survives.
bool TWinControl::DoKeyDown(WORD& Key, TShiftState Shift) {
    TWinControl* form = GetParentForm(this);
    if (form && form != this && static_cast<TForm*>(form)->KeyPreview) {
        form->KeyDown(Key, Shift);
        if (Key == 0) return false;
    }
    KeyDown(Key, Shift);
    return Key != 0;
}

bool TWinControl::DoKeyUp(WORD& Key, TShiftState Shift) {
    TWinControl* form = GetParentForm(this);
    if (form && form != this && static_cast<TForm*>(form)->KeyPreview) {
        form->KeyUp(Key, Shift);
        if (Key == 0) return false;
    }
    KeyUp(Key, Shift);
    return Key != 0;
}

bool TWinControl::DoKeyPress(char& Key) {
    TWinControl* form = GetParentForm(this);
    if (form && form != this && static_cast<TForm*>(form)->KeyPreview) {
        form->KeyPress(Key);
        if (Key == 0) return false;
    }
    KeyPress(Key);
    return Key != 0;
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

namespace {

// Whether a key event reaches the watched widget first (key events the
// widget ignores travel on to its parents; those are not new keys).
bool firstReceiver(QObject* watched) {
    // False when the event has travelled up from a focused descendant, so that a key is handled
    // once, at its first receiver.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    QWidget* focus = w->window()->focusWidget();
    if (!focus || focus == w) return true;
    return !w->isAncestorOf(focus);
}

bool isModifierKey(WORD key) {
    // Modifier keys, including Caps Lock and the Windows key, are not checked as shortcuts.
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == VK_CAPITAL;
}

// Runs every byte of a typed text through OnKeyPress; returns the bytes
// that are left (a double-byte character goes when either byte is taken).
std::string filterTyped(TWinControl* control, const std::string& bytes, bool& changed) {
    // Each byte goes through DoKeyPress, and changed is set when any byte is replaced or zeroed.
    // For "aあ", zeroing either byte of あ drops the whole character and leaves "a". A lead byte at
    // the end of the text is handled as a single byte.
    std::string out;
    changed = false;
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t n = (IsDBCSLeadByte(b) && i + 1 < bytes.size()) ? 2 : 1;
        std::string ch = bytes.substr(i, n);
        std::string kept;
        bool dropped = false;
        for (char c : ch) {
            char k = c;
            control->DoKeyPress(k);
            if (k != c) changed = true;
            if (k == 0) dropped = true;
            kept += k;
        }
        if (!dropped) out += kept;
        i += n;
    }
    return out;
}

// The key a caption's "&" marks (upper case), or 0.
QChar acceleratorOf(const QString& caption) {
    // "&&" is skipped as a literal ampersand: "Save && &Exit" gives 'E'. A trailing "&" gives the
    // null QChar.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

// The controls of a form whose accelerator is key, in control order
// (the order in which the class library offers a key to them): buttons
// and check boxes, labels with a control to focus.
void acceleratedControls(TWinControl* parent, QChar key, std::vector<QWidget*>& found) {
    // Depth first. A hidden or disabled control is skipped together with all its descendants,
    // since continue comes before the recursion.
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        QWidget* w = c->Widget();
        if (!w->isVisible() || !w->isEnabled()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (acceleratorOf(b->text()) == key) found.push_back(w);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() && acceleratorOf(l->text()) == key) found.push_back(w);
        }
        if (auto* wc = dynamic_cast<TWinControl*>(c)) acceleratedControls(wc, key, found);
    }
}

// The form's menu bar (the main menu shown).
QMenuBar* menuBarOf(TForm* form) {
    // Looks only among the form widget's direct children, and only when the form has a main menu.
    return form->GetMenu() ? form->Widget()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The top item of the form's main menu whose accelerator is key.
TMenuItem* acceleratedMenu(TForm* form, QChar key) {
    // Top-level items only; hidden, disabled and separator items are skipped.
    TMenu* menu = form->GetMenu();
    if (!menu || !menuBarOf(form)) return nullptr;
    for (int i = 0; i < menu->Items->GetCount(); ++i) {
        TMenuItem* item = menu->Items->GetItem(i);
        if (item->GetVisible() && item->GetEnabled() && !item->IsLine() &&
            acceleratorOf(ToQString(item->GetCaption())) == key)
            return item;
    }
    return nullptr;
}

// Alt + a letter or digit that more than one thing of the form claims as
// its accelerator (Qt would only move the focus between them): the main
// menu's item opens first, else the first control in control order takes
// it (a button is clicked, a label focuses its control). True when the
// key is such a clash; act does what it says.
bool clashingAccelerator(TForm* form, WORD key, TShiftState shift, bool act) {
    // Only plain Alt counts: adding Shift or Ctrl, or using a key other than a letter or digit, is
    // never a clash.
    if (!form || shift != (TShiftState() << ssAlt)) return false;
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    const QChar k(static_cast<char16_t>(key));
    TMenuItem* item = acceleratedMenu(form, k);
    std::vector<QWidget*> controls;
    acceleratedControls(form, k, controls);
    // One claimant is no clash; Qt's own mnemonic handling deals with it.
    if ((item ? 1 : 0) + controls.size() < 2) return false;
    if (!act) return true;
    if (item) {
        // The menu item's action is opened through the menu bar, which takes precedence over
        // clashing controls.
        menuBarOf(form)->setActiveAction(item->Action());
    } else if (auto* b = qobject_cast<QAbstractButton*>(controls.front())) {
        b->setFocus(Qt::ShortcutFocusReason);
        b->click();
    } else if (auto* l = qobject_cast<QLabel*>(controls.front())) {
        l->buddy()->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
}

// A key that the layer's own key path takes before Qt's shortcuts: the
// shortcut of a menu item (of the popup menus of the control and its
// parents, or of the form's main menu), which wins over the accelerator
// of a menu, and an accelerator that several things claim.
bool layerTakesKey(TWinControl* control, WORD key, TShiftState shift) {
    // Used from ShortcutOverride to decide whether the key comes back to handleKeyEvent as a key
    // press instead of going to Qt's shortcuts.
    if (key == 0 || isModifierKey(key)) return false;
    TShortCut sc = ShortCut(key, shift);
    for (TControl* c = control; c; c = c->GetParent())
        if (c->GetPopupMenu() && c->GetPopupMenu()->Items->FindShortCut(sc)) return true;
    TForm* form = GetParentForm(control);
    if (form && form->GetMenu() && form->GetMenu()->Items->FindShortCut(sc)) return true;
    return clashingAccelerator(form, key, shift, false);
}

}  // namespace

// The key path. A release only runs DoKeyUp. A press checks the popup-menu shortcuts of this
// control and its ancestors, then the form's shortcuts; offers Tab, Return and Escape to the
// form's DialogKey unless WantsKey claims them; runs DoKeyDown; then resolves clashing
// accelerators. Last, the typed text goes through OnKeyPress. A true result means the widget does
// not get the event.
bool TWinControl::handleKeyEvent(QObject* watched, QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    WORD key = VirtualKeyOf(ke);
    TShiftState shift = ShiftOf(ke->modifiers());
    TForm* form = GetParentForm(this);
    if (event->type() == QEvent::KeyRelease) {
        // A release with no virtual key passes to the widget unchanged.
        if (key == 0) return false;
        WORD k = key;
        return !DoKeyUp(k, shift);
    }
    // Set when OnKeyDown or a previewing form zeroed the key. The typed text still goes through
    // OnKeyPress below, but the widget never gets it.
    bool swallowed = false;
    if (key != 0) {
        if (!isModifierKey(key)) {
            TShortCut sc = ShortCut(key, shift);
            for (TControl* c = this; c; c = c->parent_)
                if (c->popupMenu_ && c->popupMenu_->IsShortCut(sc)) return true;
            if (form && form->IsShortCut(sc)) return true;
        }
        if ((key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) && !WantsKey(key, shift) && form &&
            form->DialogKey(key, shift))
            return true;
        WORD k = key;
        if (!DoKeyDown(k, shift)) swallowed = true;
        if (!swallowed && clashingAccelerator(form, key, shift, true)) return true;
    }
    QString text = ke->text();
    // A key the Alt rule covers is taken, so nothing is typed.
    if (AltTypesNothing(ke)) return true;
    // With no text, Alt held, or the 0x7F character, no key press is raised.
    if (text.isEmpty() || (ke->modifiers() & Qt::AltModifier) || text == QString(QChar(0x7F))) return swallowed;
    // Ctrl with a letter types its control character (Ctrl+A is 0x01), as
    // the class library hands it to OnKeyPress, whatever text the platform
    // gave the event: a field that takes digits only still lets Ctrl+A
    // through to select its text.
    if ((ke->modifiers() & Qt::ControlModifier) && text.size() == 1 && text[0].toUpper() >= QLatin1Char('A') &&
        text[0].toUpper() <= QLatin1Char('Z'))
        text = QString(QChar(text[0].toUpper().unicode() - 'A' + 1));
    // The typed text becomes class-library bytes through FromQString, so each byte can be offered
    // to OnKeyPress.
    std::string bytes = FromQString(text).std();
    bool changed = false;
    std::string out = filterTyped(this, bytes, changed);
    // When no handler changed anything, the widget gets the original event.
    if (!changed) return swallowed;
    if (!swallowed && !out.empty()) {
        // The replacement keeps the Qt key code only when one byte is left, and is sent with
        // injecting set so the filter passes it straight to the widget. The original event is
        // taken whether or not anything is resent.
        QKeyEvent replacement(QEvent::KeyPress, out.size() == 1 ? ke->key() : 0, ke->modifiers(),
                              ToQString(AnsiString(out)));
        injecting = true;
        QCoreApplication::sendEvent(watched, &replacement);
        injecting = false;
    }
    return true;
}

bool TWinControl::WidgetEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Key events that travelled up from a focused descendant are left alone, so each key runs
        // through the path once.
        if (!firstReceiver(watched)) return false;
        return handleKeyEvent(watched, event);
    case QEvent::ShortcutOverride: {
        // Taken here, the key comes as a key press to the key path above
        // instead of going to Qt's shortcuts.
        if (!firstReceiver(watched)) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // A key the layer claims is accepted here so Qt does not fire a shortcut for it.
        if (!layerTakesKey(this, VirtualKeyOf(ke), ShiftOf(ke->modifiers()))) return false;
        event->accept();
        return true;
    }
    case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        // Events with no committed text, such as preedit updates, pass unchanged.
        if (ie->commitString().isEmpty()) return false;
        bool changed = false;
        std::string out = filterTyped(this, FromQString(ie->commitString()).std(), changed);
        if (!changed) return false;
        // The preedit text and attributes are kept, and the committed text is replaced by what
        // OnKeyPress left, over the same replacement range.
        QInputMethodEvent replacement(ie->preeditString(), ie->attributes());
        replacement.setCommitString(ToQString(AnsiString(out)), ie->replacementStart(), ie->replacementLength());
        injecting = true;
        QCoreApplication::sendEvent(watched, &replacement);
        injecting = false;
        return true;
    }
    case QEvent::FocusIn: {
        TForm* form = GetParentForm(this);
        // The form is told which control now has focus; the event still goes on to the widget.
        if (form && static_cast<TWinControl*>(form) != this) form->SetFocusedControl(this);
        return false;
    }
    default: return TControl::WidgetEvent(watched, event);
    }
}
