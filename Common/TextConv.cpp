#include "TextConv.h"

#include "Charcode.h"
#include "SysUtils.h"

namespace {

// Replaces every entry of the half-width side (width bytes each) by the
// entry of the full-width side (two bytes each) at the same index.
AnsiString ReplaceTable(AnsiString text, const AnsiString& half, const AnsiString& full, int width) {
    const int count = half.Length() / width;
    for (int i = 0; i < count; ++i)
        text = StringReplace(text, half.SubString(i * width + 1, width), full.SubString(i * 2 + 1, 2),
                             rfReplaceAll);
    return text;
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

AnsiString TTextConvert::ToFullWidthKana(AnsiString text) const {
    if (text.Pos("ﾞ") > 0) text = ReplaceTable(text, HalfVoiced, FullVoiced, 2);
    if (text.Pos("ﾟ") > 0) text = ReplaceTable(text, HalfSemiVoiced, FullSemiVoiced, 2);
    return ReplaceTable(text, HalfSingle, FullSingle, 1);
}
