/*
 * Converts Japanese text to Shift_JIS bytes. _ToSJIS chooses the path from the detected code:
 * ISO-2022-JP goes through the class library's TCharcode, and EUC-JP is walked byte by byte in
 * _EUCToSJISBuffer. That walk maps each character to a Shift_JIS code through _JISCodeToSJIS or
 * JIS0212Table, and _PutSJISCode writes it as one or two bytes, with code 0 becoming "?".
 */
#include "EUCJIS.h"

#include <cstring>
#include <string>
#include <vector>

#include "Charcode.h"
#include "JIS0212Table.h"
#include "sysio.h"

namespace {

// Copies every byte, NULs included, into a Str of exactly that size; an empty string gives an
// empty Str and its data is never touched.
Str MakeStr(const std::string& bytes) {
    Str result;
    result.SetSize(static_cast<int>(bytes.size()));
    if (!bytes.empty()) std::memcpy(result.GetData(), bytes.data(), bytes.size());
    return result;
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
    // The same walk as the class library's converter, on the bytes of the Str.
    return MakeStr(TCharcode().JISToSJIS(AnsiString(text.c_str(), text.Length())).std());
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
                // A lead byte with nothing after it becomes code 0, which is written as one "?",
                // and the walk then stops at the NUL.
                code = 0;
                p += 1;
            } else {
                // Setting the top bit keeps the code below 0x8140, so the kana takes one output
                // byte.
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
                const int row = c2 & 0x7F;
                // Only a second byte with its top bit set and a row inside the table's range uses
                // the table; every other case goes to the kind-2 arithmetic, which gives 0 for
                // rows it does not place.
                const bool kanjiRow = c2 >= 0x80 && row >= JIS0212_FIRST_ROW && row <= JIS0212_LAST_ROW;
                code = kanjiRow ? _JIS0212ToSJIS(jis) : _JISCodeToSJIS(jis, 2);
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
            // Bytes outside these ranges, ASCII included, are copied unchanged as single bytes.
            code = c;
            p += 1;
        }
        const int width = code < 0x8140 ? 1 : 2;
        if (buffer) {
            // Using >= keeps one byte free for the NUL; for example, with size 5 and length 3, a
            // two-byte code is refused.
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
    // Example for kind 1: 0x3021 has an even row, so cell 0x21 + 0x7D = 0x9E, which is raised past
    // 0x7F to 0x9F; lead = (0x0F >> 1) + 0x81 = 0x88, which gives 0x889F. The odd row 0x2121 gives
    // cell 0x40 and lead 0x81, so 0x8140.
    cell += (row & 1) ? 0x1F : 0x7D;
    if (cell >= 0x7F) cell += 1;
    int lead = ((row - 0x21) >> 1) + 0x81;
    // Leads past 0x9F move up by 0x40; for example, row 0x5F gives 0xA0 + 0x40 = 0xE0.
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
