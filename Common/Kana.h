// Half-width katakana to full-width katakana, as the system's locale
// mapping does it: a kana followed by a voiced or semi-voiced mark becomes
// the one combined full-width character where Shift_JIS has one.
#pragma once
#include "Classes.h"

class TKana : public TObject {
public:
    TKana() = default;
    ~TKana() override = default;
    AnsiString ClassName() const override { return "TKana"; }

    // Half-width katakana and kana punctuation (0xA1-0xDF) become full
    // width; every other character stays as it is.
    AnsiString ToFullWidthKana(const AnsiString& text) const;
};
