#include "EUCJIS.h"

#include <cstring>
#include <string>
#include <vector>

#include "JIS0212Table.h"
#include "sysio.h"

namespace {

typedef unsigned char BYTE;

const BYTE ESC = 0x1B;

Str MakeStr(const std::string& bytes) {
    Str result;
    result.SetSize(static_cast<int>(bytes.size()));
    if (!bytes.empty()) std::memcpy(result.GetData(), bytes.data(), bytes.size());
    return result;
}

void AppendJISPair(std::string& out, BYTE c1, BYTE c2) {
    if (c1 & 1)
        c2 = static_cast<BYTE>(c2 + 0x1F);
    else
        c2 = static_cast<BYTE>(c2 + 0x7D);
    if (c2 > 0x7E) c2 = static_cast<BYTE>(c2 + 1);
    if (c1 >= 0x5F)
        c1 = static_cast<BYTE>(((c1 + 1) >> 1) + 0xB0);
    else
        c1 = static_cast<BYTE>(((c1 + 1) >> 1) + 0x70);
    out += static_cast<char>(c1);
    out += static_cast<char>(c2);
}

}  // namespace

Str _ToSJIS(const Str& text) {
    switch (_DetectCharCode(text.c_str())) {
        case 3:
            return _JISToSJIS(text);
        case 10:
            return text;
        default:
            return _EUCToSJIS(text);
    }
}

Str _JISToSJIS(const Str& text) {
    const BYTE* s = reinterpret_cast<const BYTE*>(text.c_str());
    const int n = text.Length();
    std::string out;
    out.reserve(static_cast<size_t>(n));
    bool kanji = false;
    for (int i = 0; i < n;) {
        const BYTE c = s[i];
        if (c == ESC) {
            if (i + 2 >= n) {
                // An escape sequence cut off by the end of the text.
                out += '?';
                break;
            }
            if (s[i + 1] == 0x24 && (s[i + 2] == 0x40 || s[i + 2] == 0x42)) {
                kanji = true;
                i += 3;
            } else if (i + 5 < n && s[i + 1] == 0x26 && s[i + 2] == 0x40 && s[i + 3] == ESC && s[i + 4] == 0x24 &&
                       s[i + 5] == 0x42) {
                kanji = true;
                i += 6;
            } else {
                kanji = false;
                i += 3;
            }
            continue;
        }
        if (kanji) {
            if (i + 1 >= n) {
                out += '?';
                break;
            }
            AppendJISPair(out, c, s[i + 1]);
            i += 2;
            continue;
        }
        if (!(c == 0x0D && i >= n - 2)) out += static_cast<char>(c);
        ++i;
    }
    if (out.empty()) return text;
    return MakeStr(out);
}

Str _EUCToSJIS(const Str& text) {
    // The output never grows beyond the input; the buffer has room to spare.
    const int size = text.Length() * 2 + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    int n = _EUCToSJISBuffer(buffer.data(), text.c_str(), size);
    if (n < 0) n = static_cast<int>(std::strlen(buffer.data()));
    return MakeStr(std::string(buffer.data(), static_cast<size_t>(n)));
}

int _EUCToSJISBuffer(char* buffer, const char* text, int size) {
    if (buffer && size < 1) return -1;
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    int length = 0;
    while (*p) {
        const BYTE c = *p;
        unsigned short code;
        if (c == 0x8E) {
            // Half-width kana.
            if (!p[1]) {
                code = 0;
                p += 1;
            } else {
                code = static_cast<BYTE>(p[1] | 0x80);
                p += 2;
            }
        } else if (c == 0x8F) {
            // Three-byte code of the second plane.
            if (!p[1]) {
                code = 0;
                p += 1;
            } else if (!p[2]) {
                code = 0;
                p += 2;
            } else {
                const BYTE c2 = p[1];
                const unsigned short jis = static_cast<unsigned short>((c2 & 0x7F) << 8 | (p[2] & 0x7F));
                code = (c2 >= 0xB1 && c2 <= 0xED) ? _JIS0212ToSJIS(jis) : _JISCodeToSJIS(jis, 2);
                p += 3;
            }
        } else if (c >= 0xA1 && c <= 0xFE) {
            if (!p[1]) {
                code = 0;
                p += 1;
            } else {
                code = _JISCodeToSJIS(static_cast<unsigned short>((c & 0x7F) << 8 | (p[1] & 0x7F)), 1);
                p += 2;
            }
        } else {
            code = c;
            p += 1;
        }
        const int width = code < 0x8140 ? 1 : 2;
        if (buffer) {
            if (length + width >= size) {
                buffer[length] = '\0';
                return -1;
            }
            _PutSJISCode(buffer + length, code);
        }
        length += width;
    }
    if (buffer) buffer[length] = '\0';
    return length;
}

unsigned short _JISCodeToSJIS(unsigned short code, int kind) {
    int row = code >> 8;
    int cell = code & 0xFF;
    if (kind == 2) {
        if (row == 0x21 || (row >= 0x23 && row <= 0x25))
            row += 0x5E;
        else if (row == 0x28 || (row >= 0x2C && row <= 0x2F))
            row += 0x58;
        else if (row >= 0x6E)
            row += 0x1A;
        else
            return 0;
    }
    cell += (row & 1) ? 0x1F : 0x7D;
    if (cell >= 0x7F) cell += 1;
    int lead = ((row - 0x21) >> 1) + 0x81;
    if (lead > 0x9F) lead += 0x40;
    return static_cast<unsigned short>((lead & 0xFF) << 8 | (cell & 0xFF));
}

unsigned short _JIS0212ToSJIS(unsigned short code) {
    const int row = code >> 8;
    const int cell = code & 0xFF;
    if (row < JIS0212_FIRST_ROW || row > JIS0212_LAST_ROW) return 0;
    if (cell < 0x21 || cell > 0x7E) return 0;
    return JIS0212Table[row - JIS0212_FIRST_ROW][cell - 0x21];
}

int _PutSJISCode(char* out, unsigned short code) {
    if (code == 0) {
        if (out) out[0] = '?';
        return 1;
    }
    if (code < 0x8140) {
        if (out) out[0] = static_cast<char>(code & 0xFF);
        return 1;
    }
    if (out) {
        out[0] = static_cast<char>(code >> 8);
        out[1] = static_cast<char>(code & 0xFF);
    }
    return 2;
}
