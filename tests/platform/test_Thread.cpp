/*
 * Tests the thread class against a main thread that services work queued for it through
 * CheckSynchronize. A thread made running only starts once its creator returns to that loop, and a
 * suspended one only on Resume. Synchronize hands a method to the main thread, waits for it, and
 * rethrows its exception in the worker. The tests also cover FreeOnTerminate with OnTerminate,
 * Terminate polled by Execute, the return value from WaitFor, and the Qt hook that wakes the main
 * loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "QtSynchronize.h"
#include "Thread.h"

namespace {

// Runs the main thread's share until done() or five seconds.
template <class Done>
bool PumpUntil(Done done) {
    // Gives up after five seconds, so a lost wake-up fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        CheckSynchronize(10);
    }
    return true;
}

class Worker : public TThread {
public:
    explicit Worker(bool suspended) : TThread(suspended) {}
    // Terminate followed by WaitFor ends a body that loops on Terminated before the members it
    // uses go away. The static flag then lets a test see that the object was deleted.
    ~Worker() override {
        Terminate();
        WaitFor();
        destroyed = true;
    }
    std::function<void(Worker*)> body;
    std::atomic<bool> ran{false};
    static std::atomic<bool> destroyed;
    using TThread::Synchronize;
    void SetReturnValue(int v) { ReturnValue = v; }

protected:
    void Execute() override {
        ran = true;
        if (body) body(this);
    }
};
std::atomic<bool> Worker::destroyed{false};

}  // namespace

TEST(TThread, CreateSuspendedRunsOnlyAfterResume) {
    Worker w(true);
    // The message loop starts threads created running, not this one: no
    // thread exists that could run its Execute.
    CheckSynchronize();
    EXPECT_TRUE(w.Suspended);
    EXPECT_FALSE(w.ran);
    w.Resume();
    w.WaitFor();
    EXPECT_TRUE(w.ran);
    EXPECT_TRUE(w.Finished);
}

TEST(TThread, SynchronizeRunsTheMethodOnTheMainThreadWhileTheWorkerWaits) {
    Worker w(true);
    std::atomic<bool> workerOnMain{true}, methodOnMain{false}, after{false};
    w.body = [&](Worker* self) {
        workerOnMain = IsMainThread();
        self->Synchronize([&] { methodOnMain = IsMainThread(); });
        after = methodOnMain.load();
    };
    w.Resume();
    // The worker blocks inside Synchronize until the main thread runs the method, so the test must
    // keep pumping the queue while it waits.
    ASSERT_TRUE(PumpUntil([&] { return w.GetFinished(); }));
    EXPECT_FALSE(workerOnMain);
    EXPECT_TRUE(methodOnMain);
    EXPECT_TRUE(after);
}

TEST(TThread, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // With no thread object, a call made on the main thread runs the method at once.
    TThread::Synchronize(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(TThread, ExceptionOfASynchronizedMethodReachesTheWorker) {
    Worker w(true);
    std::atomic<bool> caught{false};
    w.body = [&](Worker* self) {
        try {
            self->Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    };
    w.Resume();
    ASSERT_TRUE(PumpUntil([&] { return w.GetFinished(); }));
    EXPECT_TRUE(caught);
}

TEST(TThread, FreeOnTerminateDeletesTheObjectAfterOnTerminateRanOnTheMainThread) {
    Worker::destroyed = false;
    // Nothing deletes w here; the test only watches the destroyed flag set by the destructor.
    Worker* w = new Worker(true);
    w->FreeOnTerminate = true;
    std::atomic<bool> terminateOnMain{false};
    w->OnTerminate = [&](TObject*) { terminateOnMain = IsMainThread(); };
    w->Resume();
    ASSERT_TRUE(PumpUntil([] { return Worker::destroyed.load(); }));
    EXPECT_TRUE(terminateOnMain);
}

TEST(TThread, TerminateIsSeenByExecuteAndWaitForGivesTheReturnValue) {
    Worker w(false);
    w.body = [](Worker* self) {
        while (!self->Terminated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self->SetReturnValue(42);
    };
    // Terminated is set before the body first checks it, so the body leaves its loop at once and
    // 42 comes back through WaitFor.
    w.Terminate();
    EXPECT_EQ(w.WaitFor(), 42);
}

TEST(TThread, DestroyingARunningThreadTerminatesAndWaitsForIt) {
    std::atomic<bool> left{false};
    {
        Worker w(false);
        w.body = [&](Worker* self) {
            while (!self->Terminated) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            left = true;
        };
        CheckSynchronize();  // back in the message loop: the thread starts
        ASSERT_TRUE(PumpUntil([&] { return w.ran.load(); }));
        EXPECT_FALSE(left);  // it runs until told to end
    }
    EXPECT_TRUE(left);
}

TEST(TThread, CreatedRunningStartsOnlyWhenItsCreatorReturnsToTheMessageLoop) {
    Worker w(false);
    // Still inside the creating code: the subclass may set itself up, and
    // no thread exists yet that could run its Execute.
    EXPECT_TRUE(w.Suspended);
    EXPECT_FALSE(w.ran);
    CheckSynchronize();
    EXPECT_FALSE(w.Suspended);
    w.WaitFor();
    EXPECT_TRUE(w.ran);
}

TEST(TThread, QtMainLoopRunsSynchronizedMethodsWhenWoken) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    InstallQtSynchronize();
    Worker w(true);
    std::atomic<bool> ran{false};
    w.body = [&](Worker* self) { self->Synchronize([&] { ran = IsMainThread(); }); };
    w.Resume();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!w.GetFinished() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The hook is cleared because app is destroyed at the end of this scope.
    WakeMainThread = nullptr;
    EXPECT_TRUE(ran);
}
