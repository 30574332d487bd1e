// Ending a program from outside: SIGTERM (a session that ends, `kill`) and
// SIGINT (Ctrl+C in the terminal that started it) stand for the system's
// request to end a session. The signal handler only notes the signal; the
// action runs on the main thread from the Qt event loop.
#pragma once
#include <functional>

// Installs the handlers of SIGTERM and SIGINT (the first call only; a
// later call replaces the action). The event loop then runs the action
// once for the signals that came since it last looked. Needs the Qt
// application.
void CallOnTerminateSignal(std::function<void()> action);

// Runs the action now for a signal that came since the event loop last
// looked (then true), for work that runs long between the loop's turns;
// the loop then finds nothing more to do for it. False when none came.
bool DeliverPendingTerminateSignal();
