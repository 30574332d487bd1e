#include "Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <vector>

std::function<void()> WakeMainThread;

namespace {

// Taken while the program starts, on the main thread.
const std::thread::id mainThreadId = std::this_thread::get_id();

struct SyncRequest {
    const TThreadMethod* method;
    std::exception_ptr error;
    bool done = false;
};

std::mutex syncMutex;
std::condition_variable syncQueued;  // the main thread waits for requests
std::condition_variable syncDone;    // workers wait for their request
std::deque<SyncRequest*> syncQueue;

// Threads created running whose start waits for the end of their
// construction (see the constructor).
std::mutex pendingMutex;
std::vector<TThread*> pendingThreads;

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == mainThreadId; }

bool CheckSynchronize(int timeoutMs) {
    TThread::StartPendingThreads();
    std::unique_lock<std::mutex> lock(syncMutex);
    if (syncQueue.empty() && timeoutMs > 0)
        syncQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !syncQueue.empty(); });
    bool ran = false;
    while (!syncQueue.empty()) {
        SyncRequest* r = syncQueue.front();
        syncQueue.pop_front();
        lock.unlock();
        try {
            (*r->method)();
        } catch (...) {
            r->error = std::current_exception();
        }
        lock.lock();
        r->done = true;
        ran = true;
        syncDone.notify_all();
    }
    return ran;
}

void TThread::Synchronize(TThread*, const TThreadMethod& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    SyncRequest r{&method, nullptr};
    {
        std::lock_guard<std::mutex> lock(syncMutex);
        syncQueue.push_back(&r);
    }
    syncQueued.notify_all();
    if (WakeMainThread) WakeMainThread();
    {
        std::unique_lock<std::mutex> lock(syncMutex);
        syncDone.wait(lock, [&] { return r.done; });
    }
    if (r.error) std::rethrow_exception(r.error);
}

TThread::TThread(bool CreateSuspended) {
    if (CreateSuspended) return;
    // Execute must not run before the subclass's constructor has finished,
    // so a thread created running starts when its creator next returns to
    // the message loop (CheckSynchronize), or at Resume or WaitFor.
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingThreads.push_back(this);
    }
    if (WakeMainThread) WakeMainThread();
}

void TThread::StartPendingThreads() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    for (TThread* t : pendingThreads) t->StartNow();
    pendingThreads.clear();
}

void TThread::ForgetPending() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingThreads.erase(std::remove(pendingThreads.begin(), pendingThreads.end(), this), pendingThreads.end());
}

TThread::~TThread() {
    ForgetPending();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Freed by its own thread at the end of Run.
        thread_.detach();
        return;
    }
    Terminate();
    WaitFor();
    thread_.join();
}

void TThread::Resume() {
    ForgetPending();
    StartNow();
}

void TThread::StartNow() {
    std::lock_guard<std::mutex> lock(finishMutex_);
    if (started_) return;
    started_ = true;
    thread_ = std::thread(&TThread::Run, this);
}

void TThread::Run(TThread* self) {
    {
        // Resume may still be storing the std::thread object.
        std::lock_guard<std::mutex> lock(self->finishMutex_);
    }
    try {
        self->Execute();
    } catch (...) {
        // An exception leaving Execute ends the thread quietly.
    }
    bool freeThread = self->FreeOnTerminate;
    try {
        self->DoTerminate();
    } catch (...) {
    }
    self->finished_ = true;
    if (freeThread) delete self;
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        if (std::find(pendingThreads.begin(), pendingThreads.end(), this) != pendingThreads.end()) {
            pendingThreads.erase(std::remove(pendingThreads.begin(), pendingThreads.end(), this),
                                 pendingThreads.end());
            StartNow();
        }
    }
    if (!started_ || thread_.get_id() == std::this_thread::get_id()) return ReturnValue;
    while (!finished_) {
        if (IsMainThread())
            CheckSynchronize(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ReturnValue;
}
