// Runs an action once, from the event loop (also the loop a session runs
// while it waits), as soon as a condition holds: looked at every 5 ms.
#pragma once
#include <functional>

#include "ExtCtrls.h"

class WhenTimer {
public:
    WhenTimer(std::function<bool()> when, std::function<void()> action) : timer_(nullptr) {
        timer_.Interval = 5;
        timer_.OnTimer = [this, when, action](TObject*) {
            if (done || !when()) return;
            done = true;
            timer_.Enabled = false;
            action();
        };
        timer_.Enabled = true;
    }
    bool done = false;

private:
    TTimer timer_;
};
