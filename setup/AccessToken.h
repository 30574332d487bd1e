// TAccessToken: the privilege a restart of the machine needs. This
// platform has no per-process privileges to adjust; the request is handed
// to a hook (tests record it) and otherwise ends quietly.
#pragma once
#include <functional>

class TAccessToken {
public:
    static void EnableShutdownPrivilege();
    // Called instead, when set.
    static std::function<void()> Hook;
};
