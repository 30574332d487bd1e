// The script side of the help browser's document; the help viewer gives it
// its script call.
#pragma once
#include "Classes.h"

class TMSHTMLEx : public TObject {
public:
    TMSHTMLEx();
    ~TMSHTMLEx() override;
    AnsiString ClassName() const override { return "TMSHTMLEx"; }
};
