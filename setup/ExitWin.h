// TExitWin: the restart at the end of an install. Setup never restarts
// the machine itself: the request goes to a hook (tests record it) and
// otherwise the user is asked to restart.
#pragma once
#include <functional>

#include "WinDefs.h"

class TExitWin {
public:
    static constexpr UINT Logoff = 0;
    static constexpr UINT Shutdown = 1;
    static constexpr UINT Reboot = 2;
    static void ExitWindows(UINT Flags);
    // Called with the flags instead of asking the user, when set.
    static std::function<void(UINT Flags)> Hook;
};
