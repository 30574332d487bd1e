// Tests where the window manager decides which window is active and which
// lies on top: they run on an X display of their own (Xvfb on a free
// display number, the openbox window manager on it) through Qt's xcb
// platform, give input through the X server (xdotool) and read the window
// manager's view from it (xprop).
//
//     TEST(Stacking, Something) {
//         RUN_UNDER_X_DISPLAY();   // the rest runs in a child under X
//         ...
//     }
//
// The test program runs the test again as a child process with DISPLAY,
// QT_QPA_PLATFORM=xcb and CORVANE_UNDER_X set; the child's failures fail
// the test. Where no X server can be started (packages xvfb, openbox,
// xdotool, x11-utils missing), the test is skipped and says why.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Xvfb and openbox on a free display, stopped on destruction.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    // True when both run (the window manager manages the screen).
    bool Ready() const { return ready_; }
    // Why not, when not ready.
    const std::string& Why() const { return why_; }
    // ":<n>".
    const std::string& Name() const { return name_; }

private:
    int xvfb_ = -1;
    int wm_ = -1;
    bool ready_ = false;
    std::string why_;
    std::string name_;
};

// True in the child under X (the caller goes on with the test). In the
// parent: runs the current test in a child on a display of its own and
// returns false; why is set when no display could be had.
bool RunTestUnderX(std::string& why);

#define RUN_UNDER_X_DISPLAY()                       \
    do {                                            \
        std::string whyNoX_;                        \
        if (!RunTestUnderX(whyNoX_)) {              \
            if (!whyNoX_.empty()) GTEST_SKIP() << whyNoX_; \
            return;                                 \
        }                                           \
    } while (0)

// ---- In the child: the X server's view and input through it ----

// The window the window manager made active (_NET_ACTIVE_WINDOW); 0 when
// none.
unsigned long XActiveWindow();
// The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
std::vector<unsigned long> XStacking();
// Keys pressed and released through the X server, one after the other
// (xdotool's names: "Escape", "alt+o", "n"); they go to the window that
// has the input focus.
void XKeys(const std::vector<std::string>& keys);
// A left click at (x, y) of a window (its own coordinates), through the
// X server.
void XClick(unsigned long window, int x, int y);
// A property of a window as xprop prints its value (what follows "= ";
// atoms by name, separated by ", "); "" when the window has none.
std::string XWindowProperty(unsigned long window, const char* name);
