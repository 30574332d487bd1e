/*
 * Carries out the class library's drag and drop using Qt mouse and key events. One DragSession
 * holds the drag in progress. TDragControl::DragEvent feeds it the presses, moves, releases and
 * Esc seen by the source control. The session reports to the control under the mouse through
 * DragOver and DragDrop, and to the source through DoEndDrag. A drag is pending after BeginDrag
 * and starts once the mouse has moved by the threshold, or at once when it is immediate. Any
 * handler may end the drag or delete a control, so the session checks after each callback that the
 * drag is still active and not ending.
 */
#include "DragDrop.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "WidgetSupport.h"

// The one drag of the program.
struct DragSession {
    TDragControl* source = nullptr;
    bool started = false;      // past the threshold
    bool ending = false;       // the drop or cancel is being delivered
    // Manhattan distance in pixels that the mouse must move from pressGlobal before a pending drag
    // starts.
    int threshold = 0;
    QPoint pressGlobal;
    QPoint lastGlobal;
    // Buttons held, taken from the source's own mouse events while the session is active.
    Qt::MouseButtons buttons = Qt::NoButton;
    TControl* target = nullptr;            // the control under the mouse
    TDragControl* targetDrag = nullptr;    // the same, when it takes part
    bool accepted = false;
    bool cursorSet = false;

    static DragSession& Get() {
        static DragSession s;
        return s;
    }
    bool Active() const { return source != nullptr; }
    // Pops the override cursor only if one was pushed, then clears every field, which ends the
    // drag.
    void Reset() {
        if (cursorSet) QGuiApplication::restoreOverrideCursor();
        *this = DragSession();
    }
    static QPoint LocalTo(TControl* c, const QPoint& global) { return c->Widget()->mapFromGlobal(global); }
    // The override cursor is pushed once and then changed, so the single restore in Reset balances
    // it.
    void SetCursor() {
        QCursor cursor(vclqt::QtCursorShape(accepted ? crDrag : crNoDrop));
        if (cursorSet) {
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            cursorSet = true;
        }
    }
    // Inside the source's window the child under the point is used, falling back to the window
    // itself; outside it, the application is asked for the widget at that point. The result is
    // null when the widget is not a control.
    static TControl* ControlAt(TControl* from, const QPoint& global) {
        QWidget* window = from->Widget()->window();
        QPoint p = window->mapFromGlobal(global);
        QWidget* w = nullptr;
        if (window->rect().contains(p)) {
            w = window->childAt(p);
            if (!w) w = window;
        } else {
            w = QApplication::widgetAt(global);
        }
        return w ? TControl::FromWidget(w) : nullptr;
    }
    void Leave() {
        // The target is cleared before dsDragLeave is sent, so a handler that re-enters the
        // session sees no target.
        TControl* t = target;
        TDragControl* td = targetDrag;
        target = nullptr;
        targetDrag = nullptr;
        accepted = false;
        if (td) {
            QPoint p = LocalTo(t, lastGlobal);
            bool accept = false;
            td->DragOver(source->self_, p.x(), p.y(), dsDragLeave, accept);
        }
    }
    // The mouse is at global: tell the control under it.
    void Move(const QPoint& global) {
        lastGlobal = global;
        TControl* now = ControlAt(source->self_, global);
        TDragControl* nowDrag = dynamic_cast<TDragControl*>(now);
        TDragState state = dsDragMove;
        if (now != target) {
            Leave();
            // The leave handler may have ended the drag; in that case the new control is not
            // entered.
            if (!Active() || ending) return;
            target = now;
            targetDrag = nowDrag;
            state = dsDragEnter;
        }
        bool accept = false;
        if (targetDrag) {
            QPoint p = LocalTo(target, global);
            targetDrag->DragOver(source->self_, p.x(), p.y(), state, accept);
        }
        // The DragOver handler may end the drag; the cursor is updated only if the drag is still
        // running.
        if (!Active() || ending) return;
        accepted = accept;
        SetCursor();
    }
    void Finish(bool drop) {
        if (!Active() || ending) return;
        // ending blocks nested Move and Finish calls while the drop or cancel is being delivered.
        ending = true;
        TDragControl* src = source;
        TControl* taker = nullptr;
        QPoint p;
        if (started) {
            if (drop && accepted && targetDrag) {
                taker = target;
                p = LocalTo(target, lastGlobal);
                targetDrag->DragDrop(source->self_, p.x(), p.y());
                // The handler may have deleted the target or the source.
                if (source != src) return;
                // A deleted target clears target in the destructor, so the end is reported with no
                // taker.
                if (target != taker) taker = nullptr;
            } else {
                Leave();
            }
            // When no control took the drop, the end position is given relative to the source.
            if (!taker) p = LocalTo(src->self_, lastGlobal);
        }
        bool wasStarted = started;
        // The session is reset before OnEndDrag, so Dragging() is false there and the handler may
        // begin a new drag.
        Reset();
        if (wasStarted) src->DoEndDrag(taker, p.x(), p.y());
    }
};

TDragControl::~TDragControl() {
    DragSession& s = DragSession::Get();
    if (s.source == this) {
        // A deleted source ends the drag silently; a deleted target only stops being the target.
        s.Reset();
    } else if (s.targetDrag == this) {
        s.target = nullptr;
        s.targetDrag = nullptr;
        s.accepted = false;
    }
}

void TDragControl::BeginDrag(bool Immediate, int Threshold) {
    DragSession& s = DragSession::Get();
    if (s.Active()) return;
    s.source = this;
    // A negative Threshold selects Qt's startDragDistance.
    s.threshold = Threshold < 0 ? QApplication::startDragDistance() : Threshold;
    s.pressGlobal = QCursor::pos();
    s.lastGlobal = s.pressGlobal;
    // Left is added because a drag is finished only by a left-button release.
    s.buttons = QGuiApplication::mouseButtons() | Qt::LeftButton;
    if (Immediate) {
        s.started = true;
        DoStartDrag();
        // OnStartDrag may already have ended the drag, so the first move is sent only if this
        // control is still the source.
        if (s.source == this) s.Move(s.lastGlobal);
    }
}

void TDragControl::EndDrag(bool Drop) {
    DragSession& s = DragSession::Get();
    if (s.source != this) return;
    // A drag that never started is dropped without calling OnEndDrag.
    if (!s.started) {
        s.Reset();
        return;
    }
    s.Finish(Drop);
}

bool TDragControl::Dragging() const {
    const DragSession& s = DragSession::Get();
    return s.source == this && s.started && !s.ending;
}

bool TDragControl::DragStartsAt(int X, int Y) const {
    (void)X;
    (void)Y;
    // By default a press anywhere on the control may start a drag.
    return true;
}

void TDragControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without an OnDragOver handler, the control refuses every drop.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver) OnDragOver(self_, Source, X, Y, State, Accept);
}

void TDragControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(self_, Source, X, Y);
}

void TDragControl::DoStartDrag() {
    TDragObject* object = nullptr;
    if (OnStartDrag) OnStartDrag(self_, object);
}

void TDragControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(self_, Target, X, Y);
}

// Returning true consumes the event, so the control does not also handle it.
bool TDragControl::DragEvent(QObject* watched, QEvent* event) {
    (void)watched;
    DragSession& s = DragSession::Get();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // The press returns false, so the control still handles it as a normal press.
        if (s.Active() || dragMode_ != dmAutomatic || me->button() != Qt::LeftButton) return false;
        QPoint p = DragSession::LocalTo(self_, me->globalPosition().toPoint());
        if (!DragStartsAt(p.x(), p.y())) return false;
        BeginDrag(false);
        if (s.source == this) {
            // The position and buttons are taken from the event itself rather than from the cursor
            // state.
            s.pressGlobal = me->globalPosition().toPoint();
            s.lastGlobal = s.pressGlobal;
            s.buttons = me->buttons();
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (s.source != this || s.ending) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint global = me->globalPosition().toPoint();
        s.buttons = me->buttons();
        if (!s.started) {
            // A move with the left button already up means the release was never seen, so the
            // pending drag is dropped.
            if (!(s.buttons & Qt::LeftButton)) {
                s.Reset();
                return false;
            }
            // For example, with threshold 5, a move of (3, 2) has length 5, which is not below 5,
            // so the drag starts.
            if ((global - s.pressGlobal).manhattanLength() < s.threshold) return false;
            s.started = true;
            DoStartDrag();
            if (s.source != this) return true;
        }
        s.Move(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (s.source != this || s.ending) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        s.buttons = me->buttons();
        if (!s.started) {
            s.Reset();
            return false;
        }
        // Releasing a button other than left is consumed and does not end the drag.
        if (me->button() != Qt::LeftButton) return true;
        s.lastGlobal = me->globalPosition().toPoint();
        s.Finish(true);
        return true;
    }
    case QEvent::KeyPress: {
        if (s.source != this || !s.started || s.ending) return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Esc cancels a drag that has started, and the end is reported with no taker.
        s.Finish(false);
        return true;
    }
    default: return false;
    }
}

bool MouseButtonDown(TMouseButton Button) {
    const DragSession& s = DragSession::Get();
    // During a drag, the buttons tracked by the session are used instead of the global button
    // state.
    Qt::MouseButtons buttons = s.Active() ? s.buttons : QGuiApplication::mouseButtons();
    Qt::MouseButton b = Button == mbRight ? Qt::RightButton : Button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
    return buttons & b;
}
