/*
 * Sends POP3 error texts to the owner's report callback with show set; other events are ignored.
 */
#include "KXPOP.h"

TKXPOP::TKXPOP(TErrorReportEvent errorReport) : ErrorReport(std::move(errorReport)) {}

void TKXPOP::OnError(AnsiString text) {
    if (ErrorReport) ErrorReport(text, true);
}

void TKXPOP::OnUnused() {}

void TKXPOP::OnStat(int, int) {}
