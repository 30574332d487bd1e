/*
 * Runs each listed store's optimisation on the main thread through Synchronize, while the label
 * and progress bar show its progress. A stop request made by Terminate is checked between stores.
 * The close timer is started at the end.
 */
#include "UnitTextDBAdjust.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "UnitTextDB.h"

TAdjustTextDB::TAdjustTextDB(TStrings* PathList, TProgressBar* ProgressBar, TLabel* Label, TTimer* TimerClose)
    : TThread(true), PathList(PathList), ProgressBar(ProgressBar), Label(Label), TimerClose(TimerClose) {
    FreeOnTerminate = true;
    // Resume starts the suspended thread only after every field is set; with FreeOnTerminate the
    // object must not be touched once it ends.
    Resume();
}

void TAdjustTextDB::Execute() { Synchronize([this] { DoOptimize(); }); }

void TAdjustTextDB::DoOptimize() {
    Label->Caption = "最適化処理を実行しています。";
    bool interrupted = false;
    const int count = PathList->Count;
    for (int k = 0; k < count; ++k) {
        // A store that could not be rewritten is left as it was; the run
        // then did not complete.
        {
            // The inner scope destroys store before Terminated is checked, so each store is
            // finished before a stop is taken.
            TTextDB store(PathList->Strings[k]);
            if (!store.Optimize(ProgressBar, count, k)) interrupted = true;
        }
        if (Terminated) {
            interrupted = true;
            break;
        }
    }
    Application->MessageBox(interrupted ? "最適化処理を中断しました。" : "最適化処理が完了しました。", "",
                            MB_ICONINFORMATION);
    TimerClose->Enabled = true;
}
