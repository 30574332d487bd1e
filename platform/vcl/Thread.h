// The class library's thread class: a worker thread that runs Execute
// once, can be created suspended, can free itself when it ends, and hands
// work to the main thread through Synchronize.
//
// The main thread runs the methods handed over by Synchronize whenever it
// calls CheckSynchronize. The GUI layer wakes it for that through
// WakeMainThread (see QtSynchronize.h); console programs and tests call
// CheckSynchronize themselves.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "Classes.h"

typedef std::function<void()> TThreadMethod;

// Starts the threads created running since the last call, then runs every
// method queued by Synchronize; main thread only. When none is queued it
// waits up to timeoutMs for one. True when any method ran.
bool CheckSynchronize(int timeoutMs = 0);

class TThread : public TObject {
public:
    // A suspended thread runs only after Resume (or Start). One created
    // running starts once its construction is complete: when the creating
    // code returns to the message loop (the next CheckSynchronize on the
    // main thread), or at Resume or WaitFor, whichever comes first.
    explicit TThread(bool CreateSuspended);
    // A thread that is still running is told to terminate and waited for
    // (unless it is the thread itself deleting its own object). A subclass
    // whose object may be deleted while it runs does the same first thing
    // in its own destructor, before its members go.
    ~TThread() override;
    AnsiString ClassName() const override { return "TThread"; }

    // Starts a suspended thread; a thread runs Execute once only.
    void Resume();
    void Start() { Resume(); }
    // Sets the terminate request; Execute looks at Terminated.
    void Terminate() { terminated_ = true; }
    // Waits until Execute has ended and returns ReturnValue. On the main
    // thread it keeps running the methods handed over by Synchronize.
    int WaitFor();

    bool GetTerminated() const { return terminated_; }
    bool GetSuspended() const { return !started_; }
    bool GetFinished() const { return finished_; }

    ReadOnlyProperty<TThread, bool, &TThread::GetTerminated> Terminated{this};
    ReadOnlyProperty<TThread, bool, &TThread::GetSuspended> Suspended{this};
    ReadOnlyProperty<TThread, bool, &TThread::GetFinished> Finished{this};

    // The object deletes itself when Execute has returned (set it before
    // the thread starts).
    bool FreeOnTerminate = false;
    // Called on the main thread (through Synchronize) after Execute.
    TNotifyEvent OnTerminate;

    // Runs method on the main thread and waits for it; on the main thread
    // itself it runs at once. An exception of the method is thrown again
    // in the caller.
    static void Synchronize(TThread* thread, const TThreadMethod& method);

protected:
    // The thread's body.
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }

    int ReturnValue = 0;

private:
    friend bool CheckSynchronize(int timeoutMs);
    static void Run(TThread* self);
    static void StartPendingThreads();
    void StartNow();
    void ForgetPending();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::mutex finishMutex_;
};

// Whether the calling thread is the main thread (the thread that started
// the program).
bool IsMainThread();
// Called each time a method has been queued (on the worker) or a thread
// has been created running, so that a GUI can make its main thread call
// CheckSynchronize soon. Empty by
// default. Set it before any thread starts.
extern std::function<void()> WakeMainThread;
