// Half-width katakana to full-width katakana by fixed replacement tables:
// voiced pairs first, then semi-voiced pairs, then single characters.
#pragma once
#include "Classes.h"

class TCharcode;

class TTextConvert : public TObject {
public:
    TTextConvert();
    ~TTextConvert() override;
    AnsiString ClassName() const override { return "TTextConvert"; }

    AnsiString ToFullWidthKana(const AnsiString& text) const;

private:
    TCharcode* CodeConverter;
    AnsiString HalfVoiced;
    AnsiString FullVoiced;
    AnsiString HalfSemiVoiced;
    AnsiString FullSemiVoiced;
    AnsiString HalfSingle;
    AnsiString FullSingle;
};
