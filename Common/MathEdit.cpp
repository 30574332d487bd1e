#include "MathEdit.h"

int TMathEdit::HexToInt(const AnsiString& text) {
    // Unsigned arithmetic: a long text wraps around instead of overflowing.
    unsigned int value = 0;
    for (int i = 1; i <= text.Length(); ++i) {
        char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        value = value * 16u + static_cast<unsigned int>(digit);
    }
    return static_cast<int>(value);
}
