#include "TerminateSignal.h"

#include "Forms.h"
#include "QtTerminateSignal.h"

void EndOnTerminateSignal() { CallOnTerminateSignal([] { Application->Terminate(); }); }
