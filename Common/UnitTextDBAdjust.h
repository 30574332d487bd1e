// The optimiser of text stores behind the optimisation window: a thread
// that hands the whole work to the main thread (TThread::Synchronize), so
// the stores are rewritten there while the window's events keep running.
// Created running; frees itself when it ends.
#pragma once
#include "Thread.h"

class TLabel;
class TProgressBar;
class TTimer;

class TAdjustTextDB : public TThread {
public:
    // The list (base paths of text stores) and the controls belong to the
    // optimisation window.
    TAdjustTextDB(TStrings* PathList, TProgressBar* ProgressBar, TLabel* Label, TTimer* TimerClose);
    AnsiString ClassName() const override { return "TAdjustTextDB"; }

protected:
    void Execute() override;

private:
    // Optimises every store in list order (the stop request is looked at
    // between two stores), tells the user how it ended and starts the
    // window's close timer.
    void DoOptimize();

    TStrings* PathList;
    TProgressBar* ProgressBar;
    TLabel* Label;
    TTimer* TimerClose;
};
