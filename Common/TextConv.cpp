#include "TextConv.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Charcode.h"
#include "SJISRuns.h"
#include "WinDefs.h"

namespace {

const char kVoicedMark = '\xDE';      // ﾞ
const char kSemiVoicedMark = '\xDF';  // ﾟ

// The replacement tables: voiced pairs, semi-voiced pairs, single characters.
const char kHalfVoiced[] = "ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ";
const char kFullVoiced[] = "ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
const char kHalfSemiVoiced[] = "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ";
const char kFullSemiVoiced[] = "パピプペポ";
const char kHalfSingle[] = "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
const char kFullSingle[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

// The full-width character (two bytes) that table full holds for entry
// (width bytes: 1 or 2) of table half, or nullptr: the first entry that
// matches.
const char* FullOf(const std::string& half, const std::string& full, const char* entry, size_t width) {
    if (width == 1) {
        const size_t i = half.find(entry[0]);
        return i == std::string::npos ? nullptr : full.data() + i * 2;
    }
    for (size_t i = 0; i + 2 <= half.size(); i += 2)
        if (half[i] == entry[0] && half[i + 1] == entry[1]) return full.data() + i;
    return nullptr;
}

// The three tables by half-width byte (0xA1-0xDF, the half-width kana and
// marks): the full-width character of the byte alone, of the byte and a
// voiced mark, of the byte and a semi-voiced mark; {0, 0} for none (no
// full-width character begins with 0).
struct KanaTables {
    char single[64][2] = {};
    char voiced[64][2] = {};
    char semiVoiced[64][2] = {};

    KanaTables() {
        const std::string halfVoiced = kHalfVoiced, fullVoiced = kFullVoiced;
        const std::string halfSemi = kHalfSemiVoiced, fullSemi = kFullSemiVoiced;
        const std::string halfSingle = kHalfSingle, fullSingle = kFullSingle;
        auto put = [](char (&to)[2], const char* full) {
            if (full) to[0] = full[0], to[1] = full[1];
        };
        for (int c = 0xA1; c <= 0xDF; ++c) {
            const char pair[2] = {static_cast<char>(c), kVoicedMark};
            const char semiPair[2] = {static_cast<char>(c), kSemiVoicedMark};
            put(single[c - 0xA0], FullOf(halfSingle, fullSingle, pair, 1));
            put(voiced[c - 0xA0], FullOf(halfVoiced, fullVoiced, pair, 2));
            put(semiVoiced[c - 0xA0], FullOf(halfSemi, fullSemi, semiPair, 2));
        }
    }
};

const KanaTables& Tables() {
    static const KanaTables tables;
    return tables;
}

}  // namespace

TTextConvert::TTextConvert()
    : CodeConverter(new TCharcode),
      HalfVoiced(kHalfVoiced),
      FullVoiced(kFullVoiced),
      HalfSemiVoiced(kHalfSemiVoiced),
      FullSemiVoiced(kFullSemiVoiced),
      HalfSingle(kHalfSingle),
      FullSingle(kFullSingle) {}

TTextConvert::~TTextConvert() { delete CodeConverter; }

AnsiString TTextConvert::ToFullWidthKana(const AnsiString& text) const {
    // One walk over the characters, each half-width one looked up in the
    // voiced pairs, the semi-voiced pairs and the single characters, in that
    // order. No replacement can reach into another (a full-width character
    // never holds a half-width kana or mark at a character start), so this
    // is what replacing table by table over the whole text gives. Runs of
    // double-byte characters are stepped over whole; the text between two
    // replacements is copied in one piece.
    const KanaTables& tables = Tables();
    const std::string& s = text.std();
    const size_t n = s.size();
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(s.data());
    std::string out;
    size_t written = 0;  // bytes of out in use
    size_t copied = 0;   // s up to here is in out
    for (size_t i = 0;;) {
        i = DoubleByteRunEnd(bytes, i, n);
        if (i + 1 >= n && (i >= n || IsDBCSLeadByte(bytes[i]))) break;
        const unsigned c = bytes[i];
        if (c < 0x80) {
            i = AsciiRunEnd(bytes, i, n);
            continue;
        }
        if (c - 0xA1u > 0xDFu - 0xA1u) {
            ++i;
            continue;
        }
        const char* full = nullptr;
        size_t width = 2;
        if (i + 1 < n && s[i + 1] == kVoicedMark && tables.voiced[c - 0xA0][0])
            full = tables.voiced[c - 0xA0];
        else if (i + 1 < n && s[i + 1] == kSemiVoicedMark && tables.semiVoiced[c - 0xA0][0])
            full = tables.semiVoiced[c - 0xA0];
        if (!full) {
            if (!tables.single[c - 0xA0][0]) {
                ++i;
                continue;
            }
            full = tables.single[c - 0xA0];
            width = 1;
        }
        // A replacement grows the text by at most one byte.
        const size_t need = written + (i - copied) + 2;
        if (need > out.size()) out.resize(std::max(need + (n - i), n + n / 2 + 16));
        std::memcpy(&out[written], s.data() + copied, i - copied);
        written += i - copied;
        out[written] = full[0];
        out[written + 1] = full[1];
        written += 2;
        i += width;
        copied = i;
    }
    if (copied == 0) return text;
    out.resize(written);
    out.append(s, copied, std::string::npos);
    return AnsiString(std::move(out));
}
