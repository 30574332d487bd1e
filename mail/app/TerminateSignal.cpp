#include "TerminateSignal.h"

#include "Forms.h"
#include "QtTerminateSignal.h"
#include "SendEngine.h"

void EndOnTerminateSignal() {
    Application->OnEnding = [] {
        if (TSendEngine* engine = ProgramSendEngine()) engine->EndForExit();
    };
    CallOnTerminateSignal([] { Application->Terminate(); });
    // A fast send runs several mails between two turns of the event loop:
    // a signal counts at the next mail boundary, not at the next turn.
    TSendEngine::AtMailBoundary = [] { DeliverPendingTerminateSignal(); };
}
