/*
 * Converts between Shift_JIS and UTF-8 through iconv, keeping one converter per direction per
 * thread. Each public conversion returns ASCII-only input unchanged; anything else goes through
 * Converter::run, which replaces each unit iconv refuses with a substitute. run can also report
 * whether any replacement happened, and isValid and fromUtf8Exact use that flag. isUtf8 checks
 * well-formedness by hand, without iconv. unifyVariants rewrites two-byte codes through a table
 * built once, on first use, by sending each candidate pair through both converters and back.
 */
#include "Cp932.h"

#include <cerrno>
#include <array>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>

#include "WinDefs.h"

namespace cp932 {
namespace {

// iconv descriptors carry state; one pair per thread keeps conversion
// cheap and safe to use from the downloader thread.
class Converter {
public:
    // Throws when iconv lacks either encoding, so the first conversion that needs the missing
    // direction throws on that thread.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(cd_); }
    // Copying is deleted: two copies would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input; each unconvertible input unit is skipped
    // (its length found by skipUnit) and replaced by `substitute`.
    template <class SkipUnit>
    std::string run(std::string_view in, std::string_view substitute, SkipUnit skipUnit, bool* clean) {
        std::string out;
        // A two-byte Shift_JIS code becomes three UTF-8 bytes, so one and a half times the input
        // plus a little usually avoids regrowth; 100 input bytes reserve 158.
        out.reserve(in.size() * 3 / 2 + 8);
        // Resets the descriptor's shift state so an earlier run, even a failed one, leaves nothing
        // behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            // iconv moves src and dst past what it converted even when it stops early, so the
            // output made so far is appended before the result is checked.
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1)) continue;
            // E2BIG only means the 4096-byte buffer filled; the loop goes round with an empty
            // buffer and iconv resumes where it stopped.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace one unit.
            if (clean) *clean = false;
            // skipUnit sees the rest of the input from the refused byte and returns at least 1, so
            // every pass consumes input and the loop ends.
            size_t n = skipUnit(std::string_view(src, srcLeft));
            src += n;
            srcLeft -= n;
            out.append(substitute);
            // Resets the state again, since the skipped bytes may have left the descriptor
            // mid-sequence.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

// A trailing lead byte with no byte after it is skipped alone; an ordinary lead byte takes its
// trail byte with it.
size_t skipSjisUnit(std::string_view rest) {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    return (IsDBCSLeadByte(b) && rest.size() >= 2) ? 2 : 1;
}

// Guesses the length from the lead byte, then keeps it only if the continuation bytes are really
// there; for E3 81 41, n is 3 but 0x41 is no continuation byte, so only E3 is skipped.
size_t skipUtf8Unit(std::string_view rest) {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    size_t n = 1;
    if (b >= 0xF0 && b <= 0xF4) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC2 && b <= 0xDF) n = 2;
    // Only skip a whole character when its continuation bytes are there.
    if (n > rest.size()) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    return n;
}

// Opened on the first call from each thread and closed when that thread exits.
Converter& toUtf8Converter() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& fromUtf8Converter() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

// Lets pure ASCII text skip iconv entirely and pass through byte for byte.
bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string toUtf8(std::string_view sjis) {
    if (isAscii(sjis)) return std::string(sjis);
    return toUtf8Converter().run(sjis, "\xEF\xBF\xBD", skipSjisUnit, nullptr);
}

std::string fromUtf8(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return fromUtf8Converter().run(utf8, "?", skipUtf8Unit, nullptr);
}

bool isValid(std::string_view sjis) {
    if (isAscii(sjis)) return true;
    bool clean = true;
    // The substitute is empty and the output is discarded; only the clean flag is wanted.
    toUtf8Converter().run(sjis, "", skipSjisUnit, &clean);
    return clean;
}

bool isUtf8(std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // The lead byte decides the length and, for E0, ED, F0 and F4, narrows the second byte's
        // range; ED A0 80 fails because A0 is above 9F.
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;       // overlong
            else if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;       // overlong
            else if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end is malformed, and this check also keeps the reads of
        // text[i + 1] onwards in range.
        if (i + len > n) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < lo || second > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

bool fromUtf8Exact(std::string_view utf8, std::string& sjis) {
    if (isAscii(utf8)) {
        sjis.assign(utf8);
        return true;
    }
    bool clean = true;
    // The text with its "?" replacements is stored even when false is returned.
    sjis = fromUtf8Converter().run(utf8, "?", skipUtf8Unit, &clean);
    return clean;
}

namespace {

// The lead bytes of the codes that are a second form of a character.
bool hasVariants(unsigned char lead) { return lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA; }

// For each such lead byte (0x87, 0xED, 0xEE, 0xFA in that order) and trail
// byte, the code a round trip through Unicode gives the pair, or 0 when it
// is the pair itself (or has no Unicode form).
const std::array<std::uint16_t, 4 * 256>& variantTable() {
    // Built once, the first time any caller needs it; the first caller's converters build it.
    // Trail bytes outside 0x40-0xFC, and any pair that fails either direction or comes back as
    // anything but two bytes, stay 0.
    static const std::array<std::uint16_t, 4 * 256> table = [] {
        std::array<std::uint16_t, 4 * 256> t{};
        const unsigned char leads[] = {0x87, 0xED, 0xEE, 0xFA};
        for (int l = 0; l < 4; ++l) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {static_cast<char>(leads[l]), static_cast<char>(trail)};
                bool clean = true;
                const std::string unicode =
                    toUtf8Converter().run(std::string_view(pair, 2), "", skipSjisUnit, &clean);
                if (!clean || unicode.empty()) continue;
                const std::string back = fromUtf8Converter().run(unicode, "", skipUtf8Unit, &clean);
                if (!clean || back.size() != 2 || back == std::string_view(pair, 2)) continue;
                // Lead byte in the high eight bits, trail byte in the low eight, as unifyVariants
                // unpacks them.
                t[l * 256 + trail] = static_cast<std::uint16_t>(static_cast<unsigned char>(back[0]) << 8 |
                                                                static_cast<unsigned char>(back[1]));
            }
        }
        return t;
    }();
    return table;
}

// The row order matches the leads array above; any other byte falls into row 3, so hasVariants
// must be checked first.
int variantRow(unsigned char lead) { return lead == 0x87 ? 0 : lead == 0xED ? 1 : lead == 0xEE ? 2 : 3; }

}  // namespace

std::string unifyVariants(std::string_view sjis) {
    // A quick scan for any variant lead byte, trail bytes included, so text without one is copied
    // without building the table.
    bool any = false;
    for (char c : sjis)
        if (hasVariants(static_cast<unsigned char>(c))) {
            any = true;
            break;
        }
    std::string out(sjis);
    if (!any) return out;
    const auto& table = variantTable();
    // Steps one character at a time: a lead byte with a byte after it consumes both (the ++i below
    // plus the loop's), so a trail byte equal to 0x87 or 0xFA is never read as a lead. A lead byte
    // at the very end stays as it is.
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(out[i]);
        if (!IsDBCSLeadByte(lead) || i + 1 >= out.size()) continue;
        if (hasVariants(lead)) {
            const std::uint16_t code = table[variantRow(lead) * 256 + static_cast<unsigned char>(out[i + 1])];
            if (code != 0) {
                out[i] = static_cast<char>(code >> 8);
                out[i + 1] = static_cast<char>(code & 0xFF);
            }
        }
        ++i;
    }
    return out;
}

}  // namespace cp932
