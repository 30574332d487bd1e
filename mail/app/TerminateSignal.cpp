#include "TerminateSignal.h"

#include "Forms.h"
#include "QtTerminateSignal.h"
#include "SendEngine.h"

void EndOnTerminateSignal() {
    Application->OnEnding = [] {
        if (TSendEngine* engine = ProgramSendEngine()) engine->EndForExit();
    };
    CallOnTerminateSignal([] { Application->Terminate(); });
}
