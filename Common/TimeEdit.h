// A date and time as the fixed text of the mail store's schedules.
#pragma once
#include "Classes.h"
#include "SysDateTime.h"

class TTimeEdit : public TObject {
public:
    AnsiString ClassName() const override { return "TTimeEdit"; }
    // "yyyy/mm/dd hh:nn:ss" with literal separators, whatever the locale says.
    AnsiString DateTimeToString(const TDateTime& value);
};
