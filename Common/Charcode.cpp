#include "Charcode.h"

#include <cstring>
#include <memory>
#include <string>

#include "SJISRuns.h"

namespace {

const BYTE ESC = 0x1B;

bool IsJISByte(BYTE c) { return c >= 0x21 && c <= 0x7E; }

// Appends the pair at s[i], converted in place by convert; false, with
// "?" appended, when the text ends after the pair's first byte.
bool AppendPair(std::string& out, const std::string& s, int i, void (*convert)(BYTE&, BYTE&)) {
    if (i + 1 >= static_cast<int>(s.size())) {
        out += '?';
        return false;
    }
    BYTE c1 = static_cast<BYTE>(s[i]);
    BYTE c2 = static_cast<BYTE>(s[i + 1]);
    convert(c1, c2);
    out += static_cast<char>(c1);
    out += static_cast<char>(c2);
    return true;
}

// TCharcode::SJISPairToJIS, here so that the conversion of a whole text
// has it inline.
inline void PairToJIS(BYTE& c1, BYTE& c2) {
    if (c2 >= 0x9F) {
        c1 = static_cast<BYTE>(c1 >= 0xA0 ? 2 * c1 + 0xA0 : 2 * c1 + 0x20);
        c2 = static_cast<BYTE>(c2 - 0x7E);
    } else {
        c1 = static_cast<BYTE>(c1 >= 0xA0 ? 2 * c1 + 0x9F : 2 * c1 + 0x1F);
        if (c2 > 0x7F) c2 = static_cast<BYTE>(c2 - 1);
        c2 = static_cast<BYTE>(c2 - 0x1F);
    }
}

// The IBM extended characters of code page 932 (0xFA40-0xFC4B) have no
// JIS form of their own; each has an equal character elsewhere in the code
// page, which code page 932's own conversion maps it to: the NEC-selected
// IBM extended characters (rows 89-92: 0xED40-0xEEFC), NEC row 13 or JIS
// X 0208. Readers of ISO-2022-JP (the WHATWG decoder of browsers and mail
// readers) read rows 13 and 89-92. The 28 non-kanji first, in code order:
const unsigned short kIBMSymbols[28] = {
    0xEEEF, 0xEEF0, 0xEEF1, 0xEEF2, 0xEEF3, 0xEEF4, 0xEEF5, 0xEEF6, 0xEEF7, 0xEEF8,  // small roman numerals
    0x8754, 0x8755, 0x8756, 0x8757, 0x8758, 0x8759, 0x875A, 0x875B, 0x875C, 0x875D,  // roman numerals
    0x81CA, 0xEEFA, 0xEEFB, 0xEEFC, 0x878A, 0x8782, 0x8784, 0x81E6,
};

// The place of a trail byte among the 188 of a lead byte (0x40-0x7E,
// 0x80-0xFC); -1 for a byte that is no trail byte.
int TrailIndex(BYTE c2) {
    if (c2 >= 0x40 && c2 <= 0x7E) return c2 - 0x40;
    if (c2 >= 0x80 && c2 <= 0xFC) return c2 - 0x41;
    return -1;
}

// An IBM extended character becomes its equal (in place); any other pair
// stays as it is.
inline void IBMToNEC(BYTE& c1, BYTE& c2) {
    const int t = TrailIndex(c2);
    if (c1 < 0xFA || c1 > 0xFC || t < 0) return;
    const int index = (c1 - 0xFA) * 188 + t;  // 0 = 0xFA40; 387 = 0xFC4B
    if (index > 387) return;
    if (index < 28) {
        c1 = static_cast<BYTE>(kIBMSymbols[index] >> 8);
        c2 = static_cast<BYTE>(kIBMSymbols[index] & 0xFF);
        return;
    }
    // The 360 kanji stand in the same order in both places (0xFA5C on,
    // 0xED40 on).
    const int k = index - 28;
    const int trail = k % 188;
    c1 = static_cast<BYTE>(0xED + k / 188);
    c2 = static_cast<BYTE>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
}

// The JIS pair of the Shift_JIS pair at in, written at out: an IBM
// extended character as its equal, a pair with no JIS form as the
// substitute character.
inline void PutPairJIS(const unsigned char* in, char* out) {
    BYTE c1 = in[0];
    BYTE c2 = in[1];
    if (c1 <= 0xEF && c2 >= 0x40 && c2 <= 0xFC && c2 != 0x7F) {
        // JIS X 0208 and NEC row 13 with a trail byte in range (nearly
        // every character of a text): PairToJIS without branches on the
        // bytes, whose result is always a JIS pair. (A trail byte of 0x9F
        // or above moves the first byte up by one and the second down by
        // 0x5E more.)
        const unsigned high = c2 >= 0x9F;
        out[0] = static_cast<char>(2u * c1 + 0x1Fu + 0x80u * (c1 >= 0xA0) + high);
        out[1] = static_cast<char>(c2 - 0x1Fu - (c2 > 0x7F) - 0x5Eu * high);
        return;
    }
    IBMToNEC(c1, c2);
    PairToJIS(c1, c2);
    if (!IsJISByte(c1) || !IsJISByte(c2)) {
        // No JIS form (the user-defined area, the vendor codes after
        // 0xFC4B, broken trail bytes): the substitute character keeps the
        // text 7-bit.
        c1 = 0x22;
        c2 = 0x2E;
    }
    out[0] = static_cast<char>(c1);
    out[1] = static_cast<char>(c2);
}

#if defined(__SSE2__)
// The fast case of PutPairJIS for eight double-byte characters at in
// (16 bytes), written at out: false, with nothing written, when one of them
// is not of that kind.
inline bool EightPairsToJIS(const unsigned char* in, char* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // 16-bit lanes: the first byte low, the second high.
    const __m128i c1 = _mm_and_si128(v, _mm_set1_epi16(0xFF));
    const __m128i c2 = _mm_srli_epi16(v, 8);
    const __m128i bad = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi16(c1, _mm_set1_epi16(0xEF)), _mm_cmplt_epi16(c2, _mm_set1_epi16(0x40))),
        _mm_or_si128(_mm_cmpgt_epi16(c2, _mm_set1_epi16(0xFC)), _mm_cmpeq_epi16(c2, _mm_set1_epi16(0x7F))));
    if (_mm_movemask_epi8(bad) != 0) return false;
    const __m128i high = _mm_cmpgt_epi16(c2, _mm_set1_epi16(0x9E));
    __m128i r1 = _mm_add_epi16(_mm_slli_epi16(c1, 1), _mm_set1_epi16(0x1F));
    r1 = _mm_add_epi16(r1, _mm_and_si128(_mm_cmpgt_epi16(c1, _mm_set1_epi16(0x9F)), _mm_set1_epi16(0x80)));
    r1 = _mm_sub_epi16(r1, high);  // high is -1 where set
    __m128i r2 = _mm_sub_epi16(c2, _mm_set1_epi16(0x1F));
    r2 = _mm_add_epi16(r2, _mm_cmpgt_epi16(c2, _mm_set1_epi16(0x7F)));  // -1 above 0x7F
    r2 = _mm_sub_epi16(r2, _mm_and_si128(high, _mm_set1_epi16(0x5E)));
    const __m128i r = _mm_or_si128(_mm_and_si128(r1, _mm_set1_epi16(0xFF)), _mm_slli_epi16(r2, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
    return true;
}
#endif

// The end of the run of single-byte characters from i (a lead byte, or n);
// the bytes of the run are or-ed into seen.
size_t SingleRunEnd(const unsigned char* s, size_t i, size_t n, unsigned char& seen) {
    unsigned char bits = 0;
    while (i < n && !IsDBCSLeadByte(s[i])) bits |= s[i++];
    seen |= bits;
    return i;
}

}  // namespace

int TCharcode::DetectCode(const AnsiString& text) const {
    for (unsigned char c : text.std()) {
        if (c == ESC) return CODE_JIS;
        if (c >= 0x81 && c <= 0xA0) return CODE_SJIS;
    }
    return CODE_EUC;
}

AnsiString TCharcode::ToSJIS(const AnsiString& text) const {
    switch (DetectCode(text)) {
        case CODE_JIS:
            return JISToSJIS(text);
        case CODE_EUC:
            return EUCToSJIS(text);
        default:
            return text;
    }
}

size_t TCharcode::JISSize(const AnsiString& text, bool* open, bool* eightBit) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.std().size();
    size_t size = 0;
    unsigned char seen = 0;
    bool lost = false, inKanji = false;
    // The same walk as WriteJIS, counting.
    for (size_t i = 0; i < n;) {
        const size_t single = SingleRunEnd(s, i, n, seen);
        size += single - i;
        i = single;
        inKanji = false;
        if (i >= n) break;
        if (i + 1 >= n) {
            ++size;
            lost = true;
            break;
        }
        const size_t start = i;
        i = DoubleByteRunEnd(s, i, n);
        size += 3 + (i - start);
        if (i < n) size += 3;
        else inKanji = true;
    }
    if (open) *open = inKanji;
    if (eightBit) *eightBit = lost || (seen & 0x80) != 0;
    return size;
}

size_t TCharcode::WriteJIS(const AnsiString& text, char* buffer, bool* open, bool* eightBit) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.std().size();
    size_t pos = 0;
    unsigned char seen = 0;
    bool lost = false, inKanji = false;
    // Runs of single-byte characters copied as they are, runs of double-byte
    // characters between ESC $ B and ESC ( B (left open at the end).
    for (size_t i = 0; i < n;) {
        const size_t single = SingleRunEnd(s, i, n, seen);
        std::memcpy(buffer + pos, s + i, single - i);
        pos += single - i;
        i = single;
        inKanji = false;
        if (i >= n) break;
        if (i + 1 >= n) {
            // A lead byte without its trail byte: the character is lost.
            buffer[pos++] = '?';
            lost = true;
            break;
        }
        PutKanjiIn(buffer, pos);
        char* pair = buffer + pos;
        const size_t end = DoubleByteRunEnd(s, i, n);
#if defined(__SSE2__)
        // Eight characters at a time where they are all of the usual kind.
        for (; i + 16 <= end; i += 16, pair += 16) {
            if (EightPairsToJIS(s + i, pair)) continue;
            for (size_t k = 0; k < 16; k += 2) PutPairJIS(s + i + k, pair + k);
        }
#endif
        for (; i < end; i += 2, pair += 2) PutPairJIS(s + i, pair);
        pos = static_cast<size_t>(pair - buffer);
        if (i < n) PutKanjiOut(buffer, pos);
        else inKanji = true;
    }
    if (open) *open = inKanji;
    if (eightBit) *eightBit = lost || (seen & 0x80) != 0;
    return pos;
}

void TCharcode::AppendJIS(std::string& out, const AnsiString& text, size_t size, bool close) {
    const size_t at = out.size();
    out.resize(at + size + (close ? 3 : 0));
    const size_t written = WriteJIS(text, &out[at]);
    if (close) {
        size_t pos = at + written;
        PutKanjiOut(&out[0], pos);
    }
}

AnsiString TCharcode::SJISToJIS(const AnsiString& text, bool* eightBit) const {
    // Sized first and written once, into the result itself.
    const size_t size = JISSize(text, nullptr, eightBit);
    std::string out;
    AppendJIS(out, text, size, false);
    return AnsiString(std::move(out));
}

AnsiString TCharcode::JISToSJIS(const AnsiString& text) const {
    const std::string& s = text.std();
    const int n = static_cast<int>(s.size());
    std::string out;
    out.reserve(s.size());
    bool kanji = false;
    for (int i = 0; i < n;) {
        BYTE c = static_cast<BYTE>(s[i]);
        if (c == ESC) {
            if (i + 2 >= n) {
                // An escape sequence cut off by the end of the text.
                out += '?';
                break;
            }
            BYTE b1 = static_cast<BYTE>(s[i + 1]);
            BYTE b2 = static_cast<BYTE>(s[i + 2]);
            if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42)) {
                kanji = true;
                i += 3;
            } else if (i + 5 < n && b1 == 0x26 && b2 == 0x40 && static_cast<BYTE>(s[i + 3]) == ESC &&
                       static_cast<BYTE>(s[i + 4]) == 0x24 && static_cast<BYTE>(s[i + 5]) == 0x42) {
                kanji = true;
                i += 6;
            } else {
                kanji = false;
                i += 3;
            }
            continue;
        }
        if (kanji) {
            if (!AppendPair(out, s, i, JISPairToSJIS)) break;
            i += 2;
            continue;
        }
        if (!(c == 0x0D && i >= n - 2)) out += static_cast<char>(c);
        ++i;
    }
    if (out.empty()) return text;
    return AnsiString(std::move(out));
}

AnsiString TCharcode::EUCToSJIS(const AnsiString& text) const {
    const std::string& s = text.std();
    const int n = static_cast<int>(s.size());
    std::string out;
    out.reserve(s.size());
    for (int i = 0; i < n;) {
        BYTE c = static_cast<BYTE>(s[i]);
        if (c > 0xA0) {
            if (!AppendPair(out, s, i, EUCPairToSJIS)) break;
            i += 2;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return AnsiString(std::move(out));
}

AnsiString TCharcode::GetKanjiOut() const { return AnsiString("\x1B(B"); }

bool TCharcode::IsSingleByteText(const AnsiString& text) const {
    for (unsigned char c : text.std())
        if (IsDBCSLeadByte(c)) return false;
    return true;
}

void TCharcode::JISPairToSJIS(BYTE& c1, BYTE& c2) {
    if (c1 & 1)
        c2 = static_cast<BYTE>(c2 + 0x1F);
    else
        c2 = static_cast<BYTE>(c2 + 0x7D);
    if (c2 > 0x7E) c2 = static_cast<BYTE>(c2 + 1);
    if (c1 >= 0x5F)
        c1 = static_cast<BYTE>(((c1 + 1) >> 1) + 0xB0);
    else
        c1 = static_cast<BYTE>(((c1 + 1) >> 1) + 0x70);
}

void TCharcode::SJISPairToJIS(BYTE& c1, BYTE& c2) { PairToJIS(c1, c2); }

void TCharcode::EUCPairToSJIS(BYTE& c1, BYTE& c2) {
    if (c1 & 1) {
        c2 = static_cast<BYTE>(c2 - 0x61);
        if (c2 > 0x7E) c2 = static_cast<BYTE>(c2 + 1);
    } else {
        c2 = static_cast<BYTE>(c2 - 2);
    }
    c1 = static_cast<BYTE>(((c1 + 1) >> 1) + (c1 >= 0xDF ? 0x70 : 0x30));
}

void TCharcode::PutKanjiIn(char* buffer, size_t& pos) {
    buffer[pos++] = 0x1B;
    buffer[pos++] = 0x24;
    buffer[pos++] = 0x42;
}

void TCharcode::PutKanjiOut(char* buffer, size_t& pos) {
    buffer[pos++] = 0x1B;
    buffer[pos++] = 0x28;
    buffer[pos++] = 0x42;
}

void TCharcode::PutPair(char* buffer, size_t& pos, BYTE c1, BYTE c2) {
    buffer[pos++] = static_cast<char>(c1);
    buffer[pos++] = static_cast<char>(c2);
}
