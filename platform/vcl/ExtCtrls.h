// Panels and timers.
//
// Timers run on the timer host in force: by default Qt timers in the
// event loop; tests install a ManualTimerHost, a clock of their own that
// fires due timers when it is advanced (and can drive Now() too). Any
// timer can also be fired directly with Fire().
#pragma once
#include <memory>
#include <vector>

#include "Controls.h"
#include "SysDateTime.h"

class QFrame;
class QLabel;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
typedef TBevelCut TPanelBevel;

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPanel"; }

    TBevelCut GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(const TBevelCut& v);
    TBevelCut GetBevelInner() const { return bevelInner_; }
    void SetBevelInner(const TBevelCut& v);
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(const int& v);
    int GetBorderWidth() const { return borderWidth_; }
    void SetBorderWidth(const int& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);

    Property<TPanel, TBevelCut, &TPanel::GetBevelOuter, &TPanel::SetBevelOuter> BevelOuter{this};
    Property<TPanel, TBevelCut, &TPanel::GetBevelInner, &TPanel::SetBevelInner> BevelInner{this};
    Property<TPanel, int, &TPanel::GetBevelWidth, &TPanel::SetBevelWidth> BevelWidth{this};
    Property<TPanel, int, &TPanel::GetBorderWidth, &TPanel::SetBorderWidth> BorderWidth{this};
    Property<TPanel, TAlignment, &TPanel::GetAlignment, &TPanel::SetAlignment> Alignment{this};

protected:
    void SetTextBuf(const AnsiString& value) override;
    void AdjustClientRect(TRect& rect) const override;
    void BoundsChanged(bool sizeChanged) override;

private:
    void applyFrame();
    QFrame* frame_;
    QLabel* caption_;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

// A panel made in code to hold other controls: no caption, no bevel.
TPanel* NewPanel(TComponent* owner, TWinControl* parent, const AnsiString& name);

// A bar between an aligned control and the rest of its parent: dragged
// with the left button, it resizes that control (the visible control whose
// edge touches the bar on the side of its alignment: the one left of an
// alLeft bar, right of an alRight bar, above an alTop bar, below an
// alBottom bar), and alignment moves the bar with it. The control keeps at
// least MinSize pixels, and so does the rest of the parent. The size
// follows the mouse as it moves; OnMoved fires when the button is let go
// after a move. Align is alLeft unless set (alTop/alBottom make a
// horizontal bar, with the vertical resize cursor).
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);
    AnsiString ClassName() const override { return "TSplitter"; }

    // The control the bar resizes now; nullptr when none touches it.
    TControl* ResizedControl() const;

    int MinSize = 30;
    TNotifyEvent OnMoved;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    bool horizontalBar() const { return align_ == alTop || align_ == alBottom; }
    void applyCursor();
    TControl* dragged_ = nullptr;
    int grabAt_ = 0;      // screen coordinate of the press, along the drag
    int startSize_ = 0;   // the control's size at the press
    int maxSize_ = 0;
    bool moved_ = false;
};

class TTimer;

// Where timers run.
class TimerHost {
public:
    virtual ~TimerHost() = default;
    virtual void Start(TTimer* timer, unsigned interval) = 0;
    virtual void Stop(TTimer* timer) = 0;
};

// The host in force; SetTimerHost(nullptr) restores the Qt timers.
// Timers already running keep the host they were started on.
TimerHost& CurrentTimerHost();
void SetTimerHost(TimerHost* host);

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    // Fires OnTimer now, as the timer's expiry does (an exception goes to
    // the caller; in the event loop it is reported in a message box).
    void Fire();
    // Whether the timer is counting (enabled, with an interval).
    bool IsRunning() const { return host_ != nullptr; }

    unsigned GetInterval() const { return interval_; }
    void SetInterval(const unsigned& v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& v);
    Property<TTimer, unsigned, &TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    Property<TTimer, bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};

    TNotifyEvent OnTimer;

private:
    friend class ManualTimerHost;
    void update();
    unsigned interval_ = 1000;
    bool enabled_ = true;
    TimerHost* host_ = nullptr;
};

// A test clock: nothing fires until Advance moves the clock; then every
// timer that falls due fires, in the order of its due time, as often as
// it falls due. Installed for its lifetime; a Sleep advances it by the
// time slept; with a start time it also drives Now() (start + time
// advanced).
class ManualTimerHost : public TimerHost {
public:
    ManualTimerHost();
    explicit ManualTimerHost(TDateTime start);
    ~ManualTimerHost() override;
    ManualTimerHost(const ManualTimerHost&) = delete;
    ManualTimerHost& operator=(const ManualTimerHost&) = delete;

    void Start(TTimer* timer, unsigned interval) override;
    void Stop(TTimer* timer) override;
    // Moves the clock by ms milliseconds, firing the timers that fall due.
    void Advance(unsigned ms);
    unsigned long long Elapsed() const { return now_; }
    int RunningCount() const { return static_cast<int>(timers_.size()); }

private:
    struct Entry {
        TTimer* timer;
        unsigned interval;
        unsigned long long due;
        unsigned long long order;
    };
    std::vector<Entry> timers_;
    unsigned long long now_ = 0;
    unsigned long long order_ = 0;
    bool drivesNow_ = false;
    TDateTime start_;
};
