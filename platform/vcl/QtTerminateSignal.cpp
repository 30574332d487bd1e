#include "QtTerminateSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

// The signal handler only writes a byte into the pipe; the event loop
// reads it on the main thread.
int gPipe[2] = {-1, -1};
// Set by the handler; cleared when the action runs for it.
volatile sig_atomic_t gPending = 0;
// Lives as long as the process.
QSocketNotifier* gNotifier = nullptr;
std::function<void()>* gAction = nullptr;

void onSignal(int) {
    const int saved = errno;
    gPending = 1;
    const char byte = 1;
    (void)!::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void CallOnTerminateSignal(std::function<void()> action) {
    if (!gAction) gAction = new std::function<void()>;
    *gAction = std::move(action);
    if (gPipe[0] >= 0) return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read);
    QObject::connect(gNotifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
        }
        DeliverPendingTerminateSignal();
    });
    struct sigaction act {};
    act.sa_handler = onSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &act, nullptr);
    ::sigaction(SIGINT, &act, nullptr);
}

bool DeliverPendingTerminateSignal() {
    if (!gPending) return false;
    gPending = 0;
    if (gAction && *gAction) (*gAction)();
    return true;
}
