// Walking Shift_JIS text by runs (of double-byte characters, of ASCII):
// the walks of the conversions (ISO-2022-JP, half-width kana) step over
// such a run in blocks of 16 bytes rather than one character after another.
#pragma once
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "WinDefs.h"

// The end of the run of double-byte characters that begins at i (which
// begins a character): the first j >= i, j - i even, where s[j] is no lead
// byte or is the last byte of the text (a lead byte without its trail).
// The same as: while (i + 1 < n && IsDBCSLeadByte(s[i])) i += 2.
inline size_t DoubleByteRunEnd(const unsigned char* s, size_t i, size_t n) {
#if defined(__SSE2__)
    if (i + 1 < n && IsDBCSLeadByte(s[i])) {
        // The lead bytes 0x81-0x9F and 0xE0-0xFC are, with bit 5 flipped,
        // the one range 0xA1-0xDC: 0-0x3B once 0xA1 is taken off.
        const __m128i flip = _mm_set1_epi8(0x20);
        const __m128i low = _mm_set1_epi8(static_cast<char>(0xA1));
        const __m128i span = _mm_set1_epi8(0x3B);
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i t = _mm_sub_epi8(_mm_xor_si128(v, flip), low);
            const __m128i lead = _mm_cmpeq_epi8(_mm_min_epu8(t, span), t);
            // The bytes at even distances from i are the characters' first bytes.
            const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(lead)) & 0x5555u;
            if (stop != 0) return i + static_cast<size_t>(__builtin_ctz(stop));
            i += 16;
        }
    }
#endif
    while (i + 1 < n && IsDBCSLeadByte(s[i])) i += 2;
    return i;
}

// The end of the run of ASCII bytes (below 0x80) that begins at i: the
// first j >= i where s[j] is 0x80 or above, or n.
inline size_t AsciiRunEnd(const unsigned char* s, size_t i, size_t n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const unsigned high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
        if (high != 0) return i + static_cast<size_t>(__builtin_ctz(high));
        i += 16;
    }
#endif
    while (i < n && s[i] < 0x80) ++i;
    return i;
}
