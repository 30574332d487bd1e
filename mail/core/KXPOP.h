// TKXPOP: the POP3 session of the mail program, used only for POP before
// SMTP. Its error texts go to its owner's report callback (text, show).
#pragma once
#include <functional>

#include "POP.h"

typedef std::function<void(const AnsiString& Text, bool Show)> TErrorReportEvent;

class TKXPOP : public TPOP {
public:
    explicit TKXPOP(TErrorReportEvent ErrorReport);
    AnsiString ClassName() const override { return "TKXPOP"; }

    void OnError(AnsiString text) override;
    void OnUnused() override;
    void OnStat(int count, int size) override;

    TErrorReportEvent ErrorReport;
};
