/*
 * Panels, splitter bars and timers built on Qt widgets and timers. TPanel shows its bevels through
 * a QFrame style and keeps a caption label that fills the client area less the bevels and border.
 * TSplitter picks the control on its aligned side when the button goes down. It then resizes that
 * control from global mouse positions, kept between MinSize and what the parent's other docked
 * controls leave, and fires OnMoved on release if the size changed. Each TTimer runs on the timer
 * host that is current when it starts: the Qt host keeps one QTimer per timer, while
 * ManualTimerHost keeps due times that Advance fires and can also drive Sleep and Now.
 */
#include "ExtCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <map>

#include "Forms.h"
#include "WidgetSupport.h"

using namespace vclqt;

// ---- TPanel ----

TPanel::TPanel(TComponent* AOwner)
    : TCustomControl(AOwner, new QFrame), frame_(static_cast<QFrame*>(widget_)), caption_(new QLabel(frame_)) {
    // A panel is no tab stop and its frame takes no focus, so keyboard focus goes to the controls
    // placed on it.
    tabStop_ = false;
    frame_->setFocusPolicy(Qt::NoFocus);
    caption_->setTextFormat(Qt::PlainText);
    // Mouse presses pass through the caption to the frame beneath, and lower() keeps the label
    // under any child controls.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->show();
    caption_->lower();
    applyFrame();
    SetBounds(0, 0, 185, 41);
    ApplyColor();
    SetAlignment(taCenter);
}

TPanel* NewPanel(TComponent* owner, TWinControl* parent, const AnsiString& name) {
    TPanel* panel = new TPanel(owner);
    panel->Name = name;
    panel->Caption = "";
    panel->BevelOuter = bvNone;
    panel->Parent = parent;
    return panel;
}

void TPanel::SetTextBuf(const AnsiString& value) {
    text_ = value;
    // The label shows the text after StripAccelerator, while text_ keeps the value as it was set.
    caption_->setText(StripAccelerator(ToQString(value)));
}

void TPanel::applyFrame() {
    // Only the outer cut, or the inner one when there is no outer, chooses sunken or raised; e.g.
    // outer raised, inner lowered, width 2 gives a raised panel frame 4 pixels wide, while bvSpace
    // draws nothing.
    int bevels = (bevelOuter_ != bvNone ? 1 : 0) + (bevelInner_ != bvNone ? 1 : 0);
    TBevelCut outer = bevelOuter_ != bvNone ? bevelOuter_ : bevelInner_;
    if (bevels == 0 || outer == bvSpace) {
        frame_->setFrameStyle(QFrame::NoFrame);
        frame_->setLineWidth(bevels * bevelWidth_);
    } else {
        frame_->setFrameStyle(QFrame::Panel | (outer == bvLowered ? QFrame::Sunken : QFrame::Raised));
        frame_->setLineWidth(bevels * bevelWidth_);
    }
    // A new frame moves the client area, so the caption geometry is redone and the children are
    // realigned.
    BoundsChanged(false);
    Realign();
}

void TPanel::AdjustClientRect(TRect& rect) const {
    // Each cut other than bvNone takes bevelWidth_ more; e.g. border 2 with both bevels of width 1
    // shrinks the rect by 4 on every side.
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    rect.Left += inset;
    rect.Top += inset;
    rect.Right -= inset;
    rect.Bottom -= inset;
}

void TPanel::BoundsChanged(bool sizeChanged) {
    TRect r = GetClientRect();
    AdjustClientRect(r);
    // The insets can exceed a small panel, so a negative width or height becomes 0.
    caption_->setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    TCustomControl::BoundsChanged(sizeChanged);
}

void TPanel::SetBevelOuter(const TBevelCut& v) {
    bevelOuter_ = v;
    applyFrame();
}

void TPanel::SetBevelInner(const TBevelCut& v) {
    bevelInner_ = v;
    applyFrame();
}

void TPanel::SetBevelWidth(const int& v) {
    // Widths are clamped: a bevel is at least 1 pixel, a border at least 0.
    bevelWidth_ = v < 1 ? 1 : v;
    applyFrame();
}

void TPanel::SetBorderWidth(const int& v) {
    borderWidth_ = v < 0 ? 0 : v;
    applyFrame();
}

void TPanel::SetAlignment(const TAlignment& v) {
    alignment_ = v;
    // Any value other than left or right justify centres the text horizontally; it is always
    // centred vertically.
    Qt::Alignment h = v == taLeftJustify ? Qt::AlignLeft : v == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    caption_->setAlignment(h | Qt::AlignVCenter);
}

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner, new QWidget) {
    SetBounds(0, 0, 3, 100);
    align_ = alLeft;
    applyCursor();
    ApplyColor();
}

void TSplitter::applyCursor() {
    TCursor c = horizontalBar() ? crVSplit : crHSplit;
    // Only a default cursor or a splitter cursor is replaced, so a cursor set by the program
    // stays; Enter reapplies it after Align has changed.
    if (cursor_ == crHSplit || cursor_ == crVSplit || cursor_ == crDefault) SetCursor(c);
}

TControl* TSplitter::ResizedControl() const {
    if (!parent_) return nullptr;
    // A point just outside the bar, on the side of its alignment.
    int x = left_, y = top_;
    switch (align_) {
    case alLeft: --x; break;
    case alRight: x += width_; break;
    case alTop: --y; break;
    case alBottom: y += height_; break;
    default: return nullptr;
    }
    for (int i = 0; i < parent_->GetControlCount(); ++i) {
        TControl* c = parent_->GetControl(i);
        // Hidden and disabled controls are passed over; the first control in parent order that
        // contains the point is taken.
        if (c == this || !c->GetVisible() || !c->GetEnabled()) continue;
        TRect r = c->GetBoundsRect();
        // A control collapsed to zero width or height could never contain the point, so its rect
        // grows one pixel toward the bar; e.g. for an alLeft bar at x 100, a zero-width control at
        // 100 spans 99..100 and holds x 99.
        if (r.Width() == 0) {
            if (align_ == alLeft || align_ == alTop) --r.Left;
            else ++r.Right;
        }
        if (r.Height() == 0) {
            if (align_ == alLeft || align_ == alTop) --r.Top;
            else ++r.Bottom;
        }
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return c;
    }
    return nullptr;
}

bool TSplitter::WidgetEvent(QObject* watched, QEvent* event) {
    // The base class sees the event first; the cases below may still claim it by returning true.
    bool handled = TGraphicControl::WidgetEvent(watched, event);
    if (watched != widget_) return handled;
    switch (event->type()) {
    case QEvent::Enter: applyCursor(); break;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !parent_) break;
        // The control to resize is fixed at the press; when none touches the bar, the press is not
        // claimed.
        dragged_ = ResizedControl();
        if (!dragged_) break;
        const bool vertical = horizontalBar();
        const QPoint g = me->globalPosition().toPoint();
        grabAt_ = vertical ? g.y() : g.x();
        startSize_ = vertical ? dragged_->GetHeight() : dragged_->GetWidth();
        // What the other controls docked along the same axis leave, less
        // the room kept for the rest.
        maxSize_ = (vertical ? parent_->GetClientHeight() : parent_->GetClientWidth()) - MinSize;
        for (int i = 0; i < parent_->GetControlCount(); ++i) {
            TControl* c = parent_->GetControl(i);
            if (c == dragged_ || !c->GetVisible()) continue;
            TAlign a = c->GetAlign();
            if (vertical && (a == alTop || a == alBottom)) maxSize_ -= c->GetHeight();
            if (!vertical && (a == alLeft || a == alRight)) maxSize_ -= c->GetWidth();
        }
        // Cleared at each press, so OnMoved only reports a change made during this press.
        moved_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!dragged_ || !(me->buttons() & Qt::LeftButton)) break;
        const QPoint g = me->globalPosition().toPoint();
        int delta = (horizontalBar() ? g.y() : g.x()) - grabAt_;
        // Right and bottom bars grow their control as the mouse moves left or up; e.g. start size
        // 200, grab at x 300, mouse at 280 on an alRight bar gives delta 20 and size 220.
        if (align_ == alRight || align_ == alBottom) delta = -delta;
        int size = std::min(startSize_ + delta, maxSize_);
        // The lower bound is applied last, so MinSize wins when maxSize_ is smaller.
        size = std::max(size, MinSize);
        if (horizontalBar()) {
            // The size is only set when it differs, so moved_ means a real resize.
            if (size != dragged_->GetHeight()) {
                dragged_->SetHeight(size);
                moved_ = true;
            }
        } else if (size != dragged_->GetWidth()) {
            dragged_->SetWidth(size);
            moved_ = true;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !dragged_) break;
        // Cleared before OnMoved runs, so the handler sees no drag in progress.
        dragged_ = nullptr;
        if (moved_ && OnMoved) Guard([this] { OnMoved(this); });
        moved_ = false;
        return true;
    }
    default: break;
    }
    return handled;
}

// ---- Timer hosts ----

namespace {

class QtTimerHost : public TimerHost {
public:
    void Start(TTimer* timer, unsigned interval) override {
        // operator[] inserts a null entry for a new timer, so its QTimer is made once and later
        // Starts restart the same one with the new interval.
        QTimer*& t = timers_[timer];
        if (!t) {
            t = new QTimer;
            // In the event loop an exception is reported, as the class
            // library's application does.
            QObject::connect(t, &QTimer::timeout, t, [timer] { ReportExceptions([timer] { timer->Fire(); }); });
        }
        t->start(static_cast<int>(interval));
    }
    void Stop(TTimer* timer) override {
        auto it = timers_.find(timer);
        if (it == timers_.end()) return;
        it->second->stop();
        // deleteLater is used because Stop can run inside this QTimer's own timeout (OnTimer
        // turning the timer off), where an immediate delete would free the object still emitting.
        it->second->deleteLater();
        timers_.erase(it);
    }

private:
    std::map<TTimer*, QTimer*> timers_;
};

QtTimerHost qtTimers;
// Null means the Qt host is in force.
TimerHost* currentTimers = nullptr;

}  // namespace

TimerHost& CurrentTimerHost() { return currentTimers ? *currentTimers : qtTimers; }

void SetTimerHost(TimerHost* host) { currentTimers = host; }

// ---- TTimer ----

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { update(); }

TTimer::~TTimer() {
    // Stops on the host the timer was started on, which may no longer be the current one.
    if (host_) host_->Stop(this);
    host_ = nullptr;
}

// Every change stops and starts again, so the countdown restarts from the full interval; when
// disabled or with interval 0, host_ stays null.
void TTimer::update() {
    if (host_) {
        host_->Stop(this);
        host_ = nullptr;
    }
    if (enabled_ && interval_ > 0) {
        // The host is chosen when the timer starts, so a later SetTimerHost leaves running timers
        // where they are.
        host_ = &CurrentTimerHost();
        host_->Start(this, interval_);
    }
}

void TTimer::SetInterval(const unsigned& v) {
    // Setting the same value returns early and does not restart the countdown.
    if (v == interval_) return;
    interval_ = v;
    update();
}

void TTimer::SetEnabled(const bool& v) {
    if (v == enabled_) return;
    enabled_ = v;
    update();
}

void TTimer::Fire() {
    if (OnTimer) OnTimer(this);
}

// ---- ManualTimerHost ----

ManualTimerHost::ManualTimerHost() {
    SetTimerHost(this);
    SetSleepSource([this](unsigned ms) { Advance(ms); });
}

ManualTimerHost::ManualTimerHost(TDateTime start) : drivesNow_(true), start_(start) {
    SetTimerHost(this);
    SetSleepSource([this](unsigned ms) { Advance(ms); });
    // Milliseconds become days (86,400,000 per day); e.g. after Advance(43200000), Now is start
    // plus 0.5.
    SetNowSource([this] { return TDateTime(start_.Val + static_cast<double>(now_) / 86400000.0); });
}

ManualTimerHost::~ManualTimerHost() {
    // Timers still listed lose their host pointer, so their later Stop or destruction does not
    // call into this destroyed host.
    for (Entry& e : timers_) e.timer->host_ = nullptr;
    // Only uninstalls itself if still current, so a host installed later is not displaced.
    if (&CurrentTimerHost() == this) {
        SetTimerHost(nullptr);
        SetSleepSource(nullptr);
    }
    if (drivesNow_) SetNowSource(nullptr);
}

void ManualTimerHost::Start(TTimer* timer, unsigned interval) {
    // A restart replaces the old entry and counts the interval from the current clock.
    Stop(timer);
    // order_ breaks ties in due time: the timer started earlier fires first.
    timers_.push_back(Entry{timer, interval, now_ + interval, order_++});
}

void ManualTimerHost::Stop(TTimer* timer) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [timer](const Entry& e) { return e.timer == timer; }),
                  timers_.end());
}

void ManualTimerHost::Advance(unsigned ms) {
    unsigned long long target = now_ + ms;
    for (;;) {
        // Picks the earliest due time; firing gives the entry a fresh order, so timers due
        // together take turns.
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == timers_.end() || next->due > target) break;
        // The clock stands at the due time while the timer fires; e.g. interval 100 started at 0,
        // Advance(250) fires at 100 and 200, then leaves the clock at 250 with the next due at
        // 300.
        now_ = next->due;
        next->due += next->interval;
        next->order = order_++;
        // Fire may start or stop timers and change timers_, so the pointer is taken first and the
        // earliest entry is searched again each loop.
        TTimer* t = next->timer;
        t->Fire();
    }
    now_ = target;
}
