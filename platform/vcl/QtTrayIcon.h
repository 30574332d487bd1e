// The notification area of the task bar (the system tray): a window's icon
// there and the mouse messages the icon sends back, over QSystemTrayIcon;
// the cursor position and registered message numbers that go with it.
//
// The desktop tells clicks on the icon but not the mouse resting on it, so
// while the icon is shown its rectangle is polled every 100 ms and a mouse
// move is reported whenever the cursor is inside it. A desktop without a
// notification area (the offscreen platform of the tests) shows nothing
// and reports nothing; every call still works, and tests take the place of
// the desktop with SetNotifyAreaForTests and Deliver.
#pragma once
#include <functional>

#include "AnsiString.h"
#include "Controls.h"
#include "WinDefs.h"

class QIcon;
class QSystemTrayIcon;
class QTimer;

// The mouse messages an icon reports.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;

// A message number for the name, the same for every call with that name
// during the run (0xC000 and up); 0 for an empty name.
UINT RegisterWindowMessage(const char* name);

// The cursor's position on the screen.
TPoint GetCursorPos();
// Moves the cursor (on the offscreen platform: the position it reports).
void SetCursorPos(int x, int y);

class TNotifyIcon {
public:
    // Receives WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK and
    // WM_RBUTTONDOWN.
    typedef std::function<void(UINT MouseMessage)> TMouseHandler;

    explicit TNotifyIcon(TMouseHandler OnMouse);
    // Removes the icon.
    ~TNotifyIcon();
    TNotifyIcon(const TNotifyIcon&) = delete;
    TNotifyIcon& operator=(const TNotifyIcon&) = delete;

    // Whether the desktop has a notification area (or what a test says).
    static bool Available();

    // Puts the icon (nullptr or a null icon: the application's icon) with
    // the tip into the notification area, or changes it there. False when
    // the desktop has no notification area (nothing is shown).
    bool Add(const QIcon* Icon, const AnsiString& Tip);
    // Takes the icon out; nothing when it is not there.
    void Remove();
    // The icon is in the notification area.
    bool Shown() const;

    // The screen rectangle of the notification area that holds the icon
    // (the icon's own rectangle: the desktop tells no more); false when the
    // icon is not shown or its place is not known.
    bool GetAreaRect(TRect& Rect) const;

    // Reports a mouse message as the desktop does.
    void Deliver(UINT MouseMessage);

    // Tests: the notification area is taken to be at Rect for every icon
    // (nullptr: ask the desktop again).
    static void SetNotifyAreaForTests(const TRect* Rect);
    // Tests: the desktop is taken to have a notification area or not
    // (nullptr: ask the desktop again).
    static void SetAvailableForTests(const bool* IsAvailable);

private:
    void poll();
    TMouseHandler onMouse_;
    QSystemTrayIcon* icon_ = nullptr;
    QTimer* poll_ = nullptr;
};
