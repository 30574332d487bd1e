#include "FormsUI.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <algorithm>

#include "ComCtrls.h"
#include "DialogHost.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "WidgetSupport.h"

using namespace vclqt;

namespace {
TScreen theScreen;

int runModal(TForm* form) { return form->RunModalLoop(); }

// The forms shown modally now, the innermost last.
std::vector<TForm*> modalForms;

// The window of the innermost modal form other than self, or nullptr.
QWindow* innermostModal(TForm* self) {
    for (auto it = modalForms.rbegin(); it != modalForms.rend(); ++it)
        if (*it != self) return (*it)->Widget()->windowHandle();
    return nullptr;
}

// True for the window of a form shown modally now.
bool isModalWindow(QWindow* window) {
    for (TForm* f : modalForms)
        if (f->Widget()->windowHandle() == window) return true;
    return false;
}

// True when window is among the transient parents of (or is) w.
bool holds(QWindow* window, QWindow* w) {
    for (; w; w = w->transientParent())
        if (w == window) return true;
    return false;
}

// A modal loop is over (the form is hidden). The windows shown while it
// ran stay usable: they pass to the modal form that runs now, if any (they
// were not there when it opened), or belong to no window any more.
void endModal(TForm* form) {
    modalForms.erase(std::remove(modalForms.begin(), modalForms.end(), form), modalForms.end());
    QWindow* handle = form->Widget()->windowHandle();
    if (!handle) return;
    QWindow* next = modalForms.empty() ? nullptr : modalForms.back()->Widget()->windowHandle();
    for (int i = 0; i < Screen->FormCount; ++i) {
        TForm* f = Screen->Forms[i];
        QWindow* w = f->Widget()->windowHandle();
        if (f != form && w && w->transientParent() == handle) w->setTransientParent(holds(w, next) ? nullptr : next);
    }
}

QRect screenArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
// The accelerator of a top menu that is disabled or hidden does nothing:
// the menu bar neither opens it nor stays in its key mode (where it would
// take the keys meant for the window).
class DisabledMenuKeys : public QObject {
public:
    explicit DisabledMenuKeys(QMenuBar* bar) : QObject(bar), bar_(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != bar_ || event->type() != QEvent::Shortcut) return false;
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (QAction* a : bar_->actions())
            if (a->isEnabled() && a->isVisible() && QKeySequence::mnemonic(a->text()) == key) return false;
        return true;
    }

private:
    QMenuBar* bar_;
};

}  // namespace

TScreen* Screen = &theScreen;

TForm* GetParentForm(const TControl* control) {
    if (!control) return nullptr;
    const TControl* c = control;
    while (c->GetParent()) c = c->GetParent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new QWidget(nullptr, Qt::Window)), client_(new QWidget(widget_)) {
    visible_ = false;
    borderIcons_ << biSystemMenu << biMinimize << biMaximize;
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    client_->show();
    AttachWidget(client_);
    tabStop_ = false;
    applyWindowFlags();
    SetBounds(0, 0, 320, 240);
    ApplyColor();
    Screen->forms_.push_back(this);
}

TForm::~TForm() {
    BeforeDestruction();
    Destroying();
    if (menu_) menu_->AttachMenuBar(nullptr);
    auto& forms = Screen->forms_;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    modalForms.erase(std::remove(modalForms.begin(), modalForms.end(), this), modalForms.end());
    if (Application->MainForm == this) Application->MainForm = nullptr;
}

void TForm::DoCreate() {
    if (created_) return;
    created_ = true;
    if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
    if (destroyFired_) return;
    destroyFired_ = true;
    if (OnDestroy) OnDestroy(this);
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == menu_) {
        menu_ = nullptr;
        delete menuBar_;
        menuBar_ = nullptr;
        layoutClient();
        if (!GetComponentState().Contains(csDestroying)) ClientResized();
    }
}

void TForm::SetTextBuf(const AnsiString& value) {
    text_ = value;
    widget_->setWindowTitle(ToQString(value));
}

int TForm::menuBarHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

int TForm::GetClientHeight() const {
    int h = height_ - menuBarHeight();
    return h < 0 ? 0 : h;
}

void TForm::layoutClient() {
    int mb = menuBarHeight();
    if (menuBar_) menuBar_->setGeometry(0, 0, width_, mb);
    client_->setGeometry(0, mb, width_, std::max(0, height_ - mb));
}

void TForm::ApplyGeometry() {
    if (parent_) {
        TControl::ApplyGeometry();
    } else {
        bool fixed = borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow;
        if (fixed) {
            widget_->setFixedSize(width_, height_);
        } else {
            widget_->setMinimumSize(0, 0);
            widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        widget_->setGeometry(left_, top_, width_, height_);
    }
    layoutClient();
}

void TForm::applyWindowFlags() {
    if (parent_) return;
    // A form that belongs to another window is a dialog window to the
    // window manager: only then does it learn the owner (WM_TRANSIENT_FOR)
    // and keep the form in front of it.
    Qt::WindowFlags f = (owned_ ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (borderStyle_) {
    case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default: break;
    }
    if (borderStyle_ != bsNone) {
        if (borderIcons_.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderStyle_ == bsSizeable || borderStyle_ == bsSingle) {
            if (borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMinimize))
                f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMaximize))
                f |= Qt::WindowMaximizeButtonHint;
        }
        if (borderIcons_.Contains(biHelp)) f |= Qt::WindowContextHelpButtonHint;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    bool shown = widget_->isVisible();
    // New flags make a new native window: it keeps the window it belongs to.
    QPointer<QWindow> owner = widget_->windowHandle() ? widget_->windowHandle()->transientParent() : nullptr;
    widget_->setWindowFlags(f);
    if (owner) {
        widget_->winId();
        if (widget_->windowHandle()) widget_->windowHandle()->setTransientParent(owner);
    }
    if (shown) widget_->show();
}

void TForm::setOwner(QWindow* owner, bool toProgram) {
    if (parent_) return;
    if (owner && owner == widget_->windowHandle()) owner = nullptr;
    const bool owned = owner != nullptr || toProgram;
    if (owned != owned_ && !widget_->isVisible()) {
        owned_ = owned;
        applyWindowFlags();
    }
    widget_->winId();  // the native window, so that it can be given a transient parent
    QWindow* handle = widget_->windowHandle();
    if (!handle || handle->transientParent() == owner) return;
    // No ring of transients: a window shown again while the modal form
    // it opened runs takes that form's place in front.
    for (QWindow* w = owner; w; w = w->transientParent())
        if (w->transientParent() == handle) {
            w->setTransientParent(nullptr);
            break;
        }
    handle->setTransientParent(owner);
}

void TForm::attachToModal() {
    // A form shown while a modal form runs is not blocked by it: it
    // belongs to the innermost modal form (so Qt's modality lets its input
    // through and the window manager keeps it in front of that form). A
    // form shown with no modal form running belongs to no other window.
    setOwner(innermostModal(this), false);
}

void TForm::ApplyVisibility() {
    if (parent_) {
        TControl::ApplyVisibility();
    } else {
        if (!(widget_->windowFlags() & Qt::Window)) applyWindowFlags();
        widget_->setVisible(visible_);
    }
}

void TForm::SetBorderStyle(const TFormBorderStyle& v) {
    if (v == borderStyle_) return;
    borderStyle_ = v;
    applyWindowFlags();
    ApplyGeometry();
}

void TForm::SetBorderIcons(const TBorderIcons& v) {
    if (v == borderIcons_) return;
    borderIcons_ = v;
    applyWindowFlags();
}

void TForm::SetFormStyle(const TFormStyle& v) {
    if (v == formStyle_) return;
    formStyle_ = v;
    applyWindowFlags();
}

TWindowState TForm::GetWindowState() const {
    Qt::WindowStates s = widget_->windowState();
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(const TWindowState& v) {
    Qt::WindowStates s = Qt::WindowNoState;
    if (v == wsMinimized) s = Qt::WindowMinimized;
    if (v == wsMaximized) s = Qt::WindowMaximized;
    widget_->setWindowState(s);
}

void TForm::applyPosition() {
    if (parent_) return;
    QRect area;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: area = screenArea(); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TForm* around = position_ == poOwnerFormCenter ? dynamic_cast<TForm*>(GetOwner()) : nullptr;
        if (!around) around = Application->MainForm;
        if (around && around != this && around->GetVisible())
            area = QRect(around->GetLeft(), around->GetTop(), around->GetWidth(), around->GetHeight());
        else
            area = screenArea();
        break;
    }
    case poDefault:
    case poDefaultPosOnly: {
        // The window system's choice, made once for the window: each new
        // window one step down and right of the last one, from the middle
        // of the screen, and back to the middle when the next step would
        // leave the screen.
        if (defaultPlaced_) return;
        defaultPlaced_ = true;
        static int cascade = 0;
        const int step = 24;
        area = screenArea();
        int left = area.x() + (area.width() - width_) / 2;
        int top = area.y() + (area.height() - height_) / 2;
        if (left + cascade * step + width_ > area.right() + 1 || top + cascade * step + height_ > area.bottom() + 1)
            cascade = 0;
        left_ = std::max(area.x(), left + cascade * step);
        top_ = std::max(area.y(), top + cascade * step);
        ++cascade;
        ApplyGeometry();
        return;
    }
    default: return;
    }
    // A window larger than the screen keeps its top-left corner on it.
    const QRect screen = screenArea();
    left_ = std::max(screen.x(), area.x() + (area.width() - width_) / 2);
    top_ = std::max(screen.y(), area.y() + (area.height() - height_) / 2);
    ApplyGeometry();
}

void TForm::SetVisible(const bool& value) {
    if (parent_) {
        TWinControl::SetVisible(value);
        return;
    }
    if (value == visible_) return;
    visible_ = value;
    if (value) {
        applyPosition();
        if (OnShow) OnShow(this);
        if (!visible_) return;
        if (!modal_) attachToModal();
        widget_->show();
        RaiseWidget(widget_);
        widget_->activateWindow();
        TWinControl* first = activeControl_;
        if (!first || !first->CanFocus()) first = FindNextControl(nullptr, true, true, false);
        if (first) {
            SetFocusedControl(first);
            first->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        }
    } else {
        if (OnHide) OnHide(this);
        widget_->hide();
    }
}

void TForm::Show() {
    SetVisible(true);
    BringToFront();
}

bool TForm::GetActive() const { return widget_->isActiveWindow(); }

void TForm::SetFocus() {
    if (!visible_ || !enabled_) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    widget_->activateWindow();
    if (focused_) focused_->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SetActiveControl(TWinControl* const& v) {
    if (v == activeControl_) return;
    if (v && (v == this || GetParentForm(v) != this || !v->CanFocus()))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = v;
    if (v && visible_) {
        SetFocusedControl(v);
        v->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TForm::FocusControl(TWinControl* Control) {
    if (Control == this) {
        SetFocus();
        return;
    }
    if (!Control || GetParentForm(Control) != this || !Control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = Control;
    if (!visible_ || !enabled_) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (!widget_->isActiveWindow()) widget_->activateWindow();
    SetFocusedControl(Control);
    Control->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SetFocusedControl(TWinControl* Control) {
    if (Control == focused_) return;
    if (Control && Control != this) activeControl_ = Control;
    // Leave the old control and its containers up to the one that holds
    // the new control, then enter the new one's containers down to it.
    TWinControl* cur = focused_;
    focused_ = Control;
    while (cur && cur != this && !(Control && cur->ContainsControl(Control))) {
        TWinControl* up = cur->GetParent();
        cur->DoExit();
        cur = up;
    }
    if (!Control || Control == this) return;
    std::vector<TWinControl*> chain;
    for (TWinControl* c = Control; c && c != cur && c != this; c = c->GetParent()) chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->DoEnter();
}

void TForm::ForgetControl(TControl* Control) {
    auto inside = [Control](TWinControl* c) {
        if (!c) return false;
        if (c == Control) return true;
        auto* w = dynamic_cast<TWinControl*>(Control);
        return w && w->ContainsControl(c);
    };
    if (inside(focused_)) focused_ = nullptr;
    if (inside(activeControl_)) activeControl_ = nullptr;
}

bool TForm::IsShortCut(TShortCut ShortCut) { return menu_ && menu_->IsShortCut(ShortCut); }

namespace {

// The button that takes Enter or Esc, the class library's way: Enter goes
// to the focused button, or to a Default button when the focus is on
// anything else; Esc goes to a Cancel button.
TButton* findDialogButton(TWinControl* parent, WORD key, bool focusOnButton, TWinControl* focused) {
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        if (auto* b = dynamic_cast<TButton*>(c)) {
            bool active = key == VK_RETURN ? (focusOnButton ? b == focused : b->GetDefault()) : b->GetCancel();
            if (active && b->CanFocus()) return b;
        }
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = findDialogButton(w, key, focusOnButton, focused)) return b;
    }
    return nullptr;
}

}  // namespace

bool TForm::DialogKey(WORD Key, TShiftState Shift) {
    if (Shift.Contains(ssAlt)) return false;
    switch (Key) {
    case VK_TAB:
        if (Shift.Contains(ssCtrl)) {
            // Ctrl+Tab (Ctrl+Shift+Tab back) turns the pages of the page
            // control that holds the focus.
            TControl* c = focused_ ? focused_ : activeControl_;
            for (; c; c = c->GetParent()) {
                if (auto* pages = dynamic_cast<TPageControl*>(c)) {
                    pages->SelectNextPage(!Shift.Contains(ssShift));
                    return true;
                }
            }
            return false;
        }
        SelectNext(focused_ ? focused_ : activeControl_, !Shift.Contains(ssShift), true);
        return true;
    case VK_RETURN:
    case VK_ESCAPE: {
        if (!Shift.Empty()) return false;
        bool onButton = dynamic_cast<TButton*>(focused_) != nullptr;
        if (TButton* b = findDialogButton(this, Key, onButton, focused_)) {
            b->Click();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

QWidget* OpenerWindow() {
    if (QWidget* active = QApplication::activeWindow())
        if (active->isVisible()) return active;
    for (auto it = modalForms.rbegin(); it != modalForms.rend(); ++it)
        if ((*it)->Widget()->isVisible()) return (*it)->Widget();
    return nullptr;
}

bool CloseOnEscape(TForm* Form, WORD& Key) {
    if (Key != VK_ESCAPE) return false;
    Key = 0;
    Form->Close();
    return true;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TForm::Close() {
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application->MainForm == this) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone) modalResult_ = mrNone;
    else if (action == caFree) Release();
}

void TForm::Release() {
    // A form still in ShowModal (its loop below the running code) goes
    // when ShowModal returns.
    if (modal_) {
        releaseAfterModal_ = true;
        return;
    }
    QPointer<QWidget> alive(widget_);
    QMetaObject::invokeMethod(
        qApp, [alive, this] {
            if (alive) delete this;
        },
        Qt::QueuedConnection);
}

void TForm::SetModalResult(const TModalResult& v) {
    modalResult_ = v;
    if (v != mrNone && modalLoop_) {
        modalLoop_->quit();
        // The loop ends when the code running inside it returns to it.
        // When that is work that lets the events run (a mail session), the
        // close takes effect the next time it does.
        QPointer<QWidget> alive(widget_);
        const unsigned run = modalRun_;
        QMetaObject::invokeMethod(
            qApp, [alive, this, run] {
                if (alive) closeWhileNested(run);
            },
            Qt::QueuedConnection);
    }
}

void TForm::closeWhileNested(unsigned run) {
    if (!modal_ || run != modalRun_ || closedEarly_ || !modalLoop_ || modalResult_ == mrNone) return;
    CloseModal();
    // A form that refuses stays (its loop runs on once it gets back).
    if (modalResult_ == mrNone) return;
    closedEarly_ = true;
    leaveModal();
}

void TForm::leaveModal() {
    Hide();
    widget_->setWindowModality(Qt::NonModal);
    endModal(this);
}

int TForm::RunModalLoop() {
    QEventLoop loop;
    QEventLoop* const outer = modalLoop_;
    modalLoop_ = &loop;
    while (modalResult_ == mrNone) {
        if (Application->Terminated) {
            modalResult_ = mrCancel;
            break;
        }
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop_ = outer;
    return modalResult_;
}

int TForm::ShowModal() {
    // A run that the user closed while work ran inside its loop is still
    // waiting for that work; the form may be shown modally again meanwhile
    // (the new run ends before the waiting one can).
    const bool again = modal_ && closedEarly_;
    if (visible_ || !enabled_ || (modal_ && !again)) throw EInvalidOperation("Cannot make a visible window modal");
    const TModalResult outerResult = modalResult_;
    QEventLoop* const outerLoop = modalLoop_;
    modal_ = true;
    closedEarly_ = false;
    modalLoop_ = nullptr;
    ++modalRun_;
    modalResult_ = mrNone;
    // Modal to the windows that exist now (Qt blocks every window but this
    // one and its transients), never to those shown while it runs.
    if (!parent_) {
        // In front of the window it is opened from (the active one), else
        // of the innermost modal form; Qt lets no other window's input
        // through while it runs.
        QWidget* opener = QApplication::activeWindow();
        widget_->winId();
        QWindow* owner = nullptr;
        if (opener && opener != widget_ && opener->isVisible() && opener->windowHandle() && widget_->windowHandle() &&
            !holds(widget_->windowHandle(), opener->windowHandle()))
            owner = opener->windowHandle();
        else
            owner = innermostModal(this);
        // Opened from a window that belongs to no other (the main window),
        // it belongs to the whole program: in front of all its windows,
        // and behind those opened from it. (Made the main window's own, a
        // window manager raises the main window's windows with the modal
        // one on top, over those opened from it.)
        if (owner && !owner->transientParent() && !isModalWindow(owner)) owner = nullptr;
        setOwner(owner, true);
        widget_->setWindowModality(Qt::ApplicationModal);
    }
    modalForms.push_back(this);
    SetModalFormRunner(&runModal);
    auto finish = [&] {
        if (!closedEarly_) leaveModal();
        const TModalResult result = modalResult_;
        if (again) {
            // Back to the waiting run.
            closedEarly_ = true;
            modalLoop_ = outerLoop;
            modalResult_ = outerResult;
        } else {
            modal_ = false;
            closedEarly_ = false;
            if (releaseAfterModal_) {
                releaseAfterModal_ = false;
                Release();
            }
        }
        return result;
    };
    try {
        Show();
        for (;;) {
            int r = CurrentDialogHost().ShowModal(this);
            // Closed while work ran inside the loop: asked, told and hidden.
            if (closedEarly_) break;
            bool abandoned = false;
            if (modalResult_ == mrNone) {
                // The host left the form open without a result: the window's
                // close box, or the host's own answer.
                abandoned = r == mrNone;
                modalResult_ = abandoned ? mrCancel : r;
            }
            CloseModal();
            if (modalResult_ != mrNone) break;
            if (abandoned) {
                modalResult_ = mrCancel;
                break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    return finish();
}

void TForm::SetMenu(TMainMenu* const& v) {
    if (v == menu_) return;
    if (menu_) {
        menu_->AttachMenuBar(nullptr);
        menu_->RemoveFreeNotification(this);
    }
    delete menuBar_;
    menuBar_ = nullptr;
    menu_ = v;
    if (v) {
        v->FreeNotification(this);
        menuBar_ = new QMenuBar(widget_);
        menuBar_->installEventFilter(new DisabledMenuKeys(menuBar_));
        menuBar_->show();
        v->AttachMenuBar(menuBar_);
    }
    layoutClient();
    ClientResized();
}

bool TForm::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == widget_ && !parent_) {
        switch (event->type()) {
        case QEvent::Close: {
            event->ignore();
            Close();
            return true;
        }
        case QEvent::Resize: {
            QSize s = widget_->size();
            if (s.width() != width_ || s.height() != height_) SetBoundsFromParent(left_, top_, s.width(), s.height());
            return false;
        }
        case QEvent::Move: {
            QPoint p = widget_->geometry().topLeft();
            left_ = p.x();
            top_ = p.y();
            return false;
        }
        case QEvent::WindowActivate:
            if (OnActivate) OnActivate(this);
            return false;
        case QEvent::WindowDeactivate:
            if (OnDeactivate) OnDeactivate(this);
            return false;
        default: break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

// ---- TScreen ----

TForm* TScreen::GetForm(int index) const {
    if (index < 0 || index >= GetFormCount()) throw EListError("List index out of bounds (" + AnsiString(index) + ")");
    return forms_[index];
}

TForm* TScreen::GetActiveForm() const {
    for (TForm* f : forms_)
        if (f->GetActive()) return f;
    return nullptr;
}

void TScreen::SetCursor(const TCursor& value) {
    if (value == cursor_) return;
    if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
    cursor_ = value;
    if (value != crDefault) QApplication::setOverrideCursor(QtCursorShape(value));
}

int TScreen::GetWidth() const { return screenArea().width(); }

int TScreen::GetHeight() const { return screenArea().height(); }

// ---- The application's window side ----

void TApplication::Run() {
    QuitHook = [] { QCoreApplication::exit(0); };
    if (MainForm) MainForm->Show();
    if (!GetTerminated()) QApplication::exec();
    // The forms go in the reverse order of their creation.
    DestroyComponents();
}
