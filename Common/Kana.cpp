#include "Kana.h"

#include <cstring>
#include <string>

#include "WinDefs.h"

namespace {

const BYTE VOICED_MARK = 0xDE;
const BYTE SEMI_VOICED_MARK = 0xDF;

// Full width of 0xA1..0xDF, two bytes each.
const char FULL_WIDTH[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// Kana that combine with a following mark, and the combined characters.
const char VOICED_BASE[] = "ｳｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ";
const char VOICED_FULL[] = "ヴガギグゲゴザジズゼゾダヂヅデドバビブベボ";
const char SEMI_VOICED_BASE[] = "ﾊﾋﾌﾍﾎ";
const char SEMI_VOICED_FULL[] = "パピプペポ";

static_assert(sizeof(FULL_WIDTH) == (0xDF - 0xA1 + 1) * 2 + 1, "one full-width character per half-width byte");
static_assert(sizeof(VOICED_FULL) == (sizeof(VOICED_BASE) - 1) * 2 + 1, "voiced table pairs");
static_assert(sizeof(SEMI_VOICED_FULL) == (sizeof(SEMI_VOICED_BASE) - 1) * 2 + 1, "semi-voiced table pairs");

bool IsHalfWidthKana(BYTE c) { return c >= 0xA1 && c <= 0xDF; }

// The combined character of kana + mark, or nullptr when there is none.
const char* Combined(BYTE kana, BYTE mark) {
    const char* base = mark == VOICED_MARK ? VOICED_BASE : SEMI_VOICED_BASE;
    const char* full = mark == VOICED_MARK ? VOICED_FULL : SEMI_VOICED_FULL;
    const char* hit = std::strchr(base, static_cast<char>(kana));
    if (!hit) return nullptr;
    return full + (hit - base) * 2;
}

void AppendFullWidth(std::string& out, BYTE c) {
    const char* p = FULL_WIDTH + (c - 0xA1) * 2;
    out.append(p, 2);
}

}  // namespace

AnsiString TKana::ToFullWidthKana(const AnsiString& text) const {
    const std::string& s = text.std();
    const size_t n = s.size();
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n;) {
        BYTE c = static_cast<BYTE>(s[i]);
        if (IsDBCSLeadByte(c)) {
            out.append(s, i, 2);  // one byte only when the text ends on a lead byte
            i += 2;
        } else if (IsHalfWidthKana(c)) {
            BYTE next = i + 1 < n ? static_cast<BYTE>(s[i + 1]) : 0;
            if (next == VOICED_MARK || next == SEMI_VOICED_MARK) {
                if (const char* combined = Combined(c, next)) {
                    out.append(combined, 2);
                } else {
                    // No combined character: the kana and the mark side by side.
                    AppendFullWidth(out, c);
                    AppendFullWidth(out, next);
                }
                i += 2;
            } else {
                AppendFullWidth(out, c);
                ++i;
            }
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return AnsiString(std::move(out));
}
