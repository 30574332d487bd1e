// Reading numbers written in hexadecimal.
#pragma once
#include "Classes.h"

class TMathEdit : public TObject {
public:
    AnsiString ClassName() const override { return "TMathEdit"; }
    // The value of a text of hexadecimal digits read from the left. Only
    // '0'-'9' and upper-case 'A'-'F' are digits; any other character counts
    // as the digit -1. The empty text is 0.
    int HexToInt(const AnsiString& text);
};
