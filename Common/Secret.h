// Scrambles a short text (an account password) into printable characters
// for a settings file, and back. A fixed substitution of the program's own,
// not a cipher: anyone holding the program can restore the text, so the
// tables below are no secret and a decoded value is never logged or shown.
#pragma once
#include "Classes.h"

class TSecret : public TObject {
public:
    TSecret();
    ~TSecret() override;
    AnsiString ClassName() const override { return "TSecret"; }

    // Two characters per byte of the text.
    AnsiString Encode(const AnsiString& Text);
    // The text Encode was given (bytes up to the first NUL); the empty
    // string for the empty string.
    AnsiString Decode(const AnsiString& Text);

    AnsiString Reverse(const AnsiString& Text);
    // For each position of From in order, every occurrence of that
    // character, first to last, becomes the character at the same position
    // of To.
    AnsiString Translate(const AnsiString& Text, const AnsiString& From, const AnsiString& To);
    bool ReplaceFirst(AnsiString& Text, char Char, char Replacement);
    AnsiString Scramble(const AnsiString& Text);
    AnsiString Unscramble(const AnsiString& Text);

private:
    // A: the sixteen hexadecimal digits in the program's order; B and C:
    // the two substitution alphabets, sharing no character with A or with
    // each other.
    const AnsiString AlphabetA;
    const AnsiString AlphabetB;
    const AnsiString AlphabetC;
};
