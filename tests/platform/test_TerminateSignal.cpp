// SIGTERM and SIGINT run the action from the event loop, on the main
// thread. Each case runs in a child process, whose signal handlers go
// with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "QtTerminateSignal.h"

namespace {

// In a child: installs the action, raises the signal, runs the event loop
// for up to five seconds. The exit code: how many times the action ran
// (10 more when one ran off the main thread), 100 when the process was
// ended by the signal itself.
int RunAndRaise(int sig) {
    pid_t child = ::fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "terminate";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        int ran = 0;
        CallOnTerminateSignal([&] {
            ran += QThread::currentThread() == app.thread() ? 1 : 11;
        });
        ::raise(sig);
        // The handler only notes the signal: nothing has run yet.
        if (ran != 0) _exit(50);
        for (int i = 0; i < 500 && ran == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Later events run nothing more.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        _exit(ran);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 100;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TerminateSignal, EachSignalRunsTheActionOnceFromTheEventLoop) {
    for (int sig : {SIGTERM, SIGINT}) EXPECT_EQ(RunAndRaise(sig), 1) << sig;
}
