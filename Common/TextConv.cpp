#include "TextConv.h"

#include <string>

#include "Charcode.h"
#include "WinDefs.h"

namespace {

const char kVoicedMark = '\xDE';      // ﾞ
const char kSemiVoicedMark = '\xDF';  // ﾟ

// The full-width character (two bytes) that table full holds for entry
// (width bytes: 1 or 2) of table half, or nullptr.
const char* FullOf(const std::string& half, const std::string& full, const char* entry, size_t width) {
    if (width == 1) {
        // The single characters' table runs in byte order from 0xA1, so the
        // entry is usually at its own offset; else it is looked for.
        const size_t at = static_cast<unsigned char>(entry[0]) - 0xA1u;
        if (at < half.size() && half[at] == entry[0]) return full.data() + at * 2;
        const size_t i = half.find(entry[0]);
        return i == std::string::npos ? nullptr : full.data() + i * 2;
    }
    for (size_t i = 0; i + 2 <= half.size(); i += 2)
        if (half[i] == entry[0] && half[i + 1] == entry[1]) return full.data() + i;
    return nullptr;
}

// The position of the first half-width kana or mark at or after i that
// starts a character, or n when there is none.
inline size_t NextHalfWidthKana(const unsigned char* p, size_t i, size_t n) {
    // The step is worked out from the byte rather than looked up, so that
    // each character costs one load on the walk's chain: code page 932's
    // lead bytes 0x81-0x9F and 0xE0-0xFC are, with bit 5 flipped, the one
    // range 0xA1-0xDC.
    while (i < n) {
        const unsigned char c = p[i];
        if (static_cast<unsigned char>(c - 0xA1) <= 0xDF - 0xA1) return i;
        i += 1 + (static_cast<unsigned char>((c ^ 0x20) - 0xA1) <= 0xDC - 0xA1);
    }
    return n;
}

}  // namespace

TTextConvert::TTextConvert()
    : CodeConverter(new TCharcode),
      HalfVoiced("ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ"),
      FullVoiced("ガギグゲゴザジズゼゾダヂヅデドバビブベボ"),
      HalfSemiVoiced("ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"),
      FullSemiVoiced("パピプペポ"),
      HalfSingle("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ"),
      FullSingle("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン") {}

TTextConvert::~TTextConvert() { delete CodeConverter; }

AnsiString TTextConvert::ToFullWidthKana(const AnsiString& text) const {
    // One walk over the characters, each half-width one looked up in the
    // voiced pairs, the semi-voiced pairs and the single characters, in that
    // order. No replacement can reach into another (a full-width character
    // never holds a half-width kana or mark at a character start), so this
    // is what replacing table by table over the whole text gives.
    const std::string& s = text.std();
    const size_t n = s.size();
    std::string out;
    size_t copied = 0;  // s up to here is in out
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = NextHalfWidthKana(bytes, 0, n); i < n; i = NextHalfWidthKana(bytes, i, n)) {
        const char* full = nullptr;
        size_t width = 2;
        if (i + 1 < n && s[i + 1] == kVoicedMark)
            full = FullOf(HalfVoiced.std(), FullVoiced.std(), s.data() + i, 2);
        else if (i + 1 < n && s[i + 1] == kSemiVoicedMark)
            full = FullOf(HalfSemiVoiced.std(), FullSemiVoiced.std(), s.data() + i, 2);
        if (!full) {
            full = FullOf(HalfSingle.std(), FullSingle.std(), s.data() + i, 1);
            width = 1;
        }
        if (!full) {
            ++i;
            continue;
        }
        if (out.empty()) out.reserve(n + n / 2);
        out.append(s, copied, i - copied);
        out.append(full, 2);
        i += width;
        copied = i;
    }
    if (copied == 0) return text;
    out.append(s, copied, std::string::npos);
    return AnsiString(std::move(out));
}
