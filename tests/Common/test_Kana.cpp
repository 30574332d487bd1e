// Half-width to full-width katakana: TKana (the locale mapping's results)
// and TTextConvert (fixed tables).
#include <gtest/gtest.h>

#include <string>

#include "Kana.h"
#include "MailTestSupport.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextConv.h"

namespace {

std::string Kana(const std::string& text) { return TKana().ToFullWidthKana(text).std(); }
std::string Tables(const std::string& text) { return TTextConvert().ToFullWidthKana(text).std(); }

}  // namespace

TEST(TKana, ToFullWidthKana) {
    struct Case {
        std::string half;
        std::string full;
    } cases[] = {
        {"ｶﾞ", "ガ"},
        {"ﾊﾟ", "パ"},
        {"ｳﾞ", "ヴ"},
        {"ﾔﾏﾀﾞ ﾀﾛｳ", "ヤマダ タロウ"},
        {"ｷﾞｮｳｻﾞ ﾎﾟﾝﾁｮｳ", "ギョウザ ポンチョウ"},
        {"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰ", "。「」、・ヲァィゥェォャュョッー"},
        // A mark that cannot combine: kana and mark side by side.
        {"ﾜﾞｶﾟ", "ワ゛カ゜"},
        {"ﾞﾟ", "゛゜"},
        {"aﾞ", "a゛"},
        // ASCII and double-byte characters stay, even when a trail byte
        // looks like a half-width kana or a mark.
        {"abc 123 漢字", "abc 123 漢字"},
        {Bytes("8A DE B6"), Bytes("8A DE 83 4A")},
        {"", ""},
        {Bytes("B6 88"), Bytes("83 4A 88")},  // a lead byte at the end stays
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Kana(c.half)), Hex(c.full)) << Hex(c.half);
}

// For every kana and mark the tables list, both classes agree.
TEST(TKana, AgreesWithTheTables) {
    for (int c = 0xA1; c <= 0xDD; ++c) {
        std::string half(1, static_cast<char>(c));
        EXPECT_EQ(Hex(Kana(half)), Hex(Tables(half))) << Hex(half);
    }
    for (const char* pair : {"ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ", "ｻﾞ", "ｼﾞ", "ｽﾞ", "ｾﾞ", "ｿﾞ", "ﾀﾞ", "ﾁﾞ", "ﾂﾞ",
                             "ﾃﾞ", "ﾄﾞ", "ﾊﾞ", "ﾋﾞ", "ﾌﾞ", "ﾍﾞ", "ﾎﾞ", "ﾊﾟ", "ﾋﾟ", "ﾌﾟ", "ﾍﾟ", "ﾎﾟ"})
        EXPECT_EQ(Hex(Kana(pair)), Hex(Tables(pair))) << pair;
}

TEST(TTextConvert, ToFullWidthKana) {
    struct Case {
        std::string half;
        std::string full;
    } cases[] = {
        {"ｶﾞ", "ガ"},
        {"ﾊﾟ", "パ"},
        {"ﾔﾏﾀﾞ ﾀﾛｳ", "ヤマダ タロウ"},
        // No voiced pair for ｳ: the mark stays half-width.
        {"ｳﾞ", "ウﾞ"},
        {"ﾞ", "ﾞ"},
        {"ｶﾟ", "カﾟ"},
        {"abc 123 漢字", "abc 123 漢字"},
        // 漢 is 0x8A 0xBF: its trail byte is not the half-width ｿ.
        {"漢ｿ", "漢ソ"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Tables(c.half)), Hex(c.full)) << Hex(c.half);
}

// Every byte before ｱ (B1): after a lead byte of code page 932 the B1 is
// its trail byte and stays, after any other byte it is the kana.
TEST(TTextConvert, EveryLeadByteTakesTheNextByteAsItsTrail) {
    TTextConvert convert;
    for (int b = 0; b < 256; ++b) {
        if (b >= 0xA1 && b <= 0xDF) continue;  // itself a kana or mark
        const std::string text = std::string(1, static_cast<char>(b)) + "\xB1";
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const std::string expected = lead ? text : std::string(1, static_cast<char>(b)) + "ア";
        EXPECT_EQ(Hex(convert.ToFullWidthKana(text).std()), Hex(expected)) << b;
    }
}

// The tables' meaning: each table replaced over the whole text in turn,
// voiced pairs, semi-voiced pairs, single characters (a match never begins
// on a trail byte).
TEST(TTextConvert, OneWalkGivesWhatTheTablesReplacedInTurnGive) {
    const std::string voicedHalf = "ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ";
    const std::string voicedFull = "ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
    const std::string semiHalf = "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ";
    const std::string semiFull = "パピプペポ";
    const std::string singleHalf = "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
    const std::string singleFull =
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
    auto byTables = [&](AnsiString t) {
        for (size_t i = 0; i < voicedHalf.size(); i += 2)
            t = StringReplace(t, voicedHalf.substr(i, 2), voicedFull.substr(i, 2), rfReplaceAll);
        for (size_t i = 0; i < semiHalf.size(); i += 2)
            t = StringReplace(t, semiHalf.substr(i, 2), semiFull.substr(i, 2), rfReplaceAll);
        for (size_t i = 0; i < singleHalf.size(); ++i)
            t = StringReplace(t, singleHalf.substr(i, 1), singleFull.substr(i * 2, 2), rfReplaceAll);
        return t.std();
    };
    // Kana, both marks, a kana that takes no mark, lead bytes whose trail
    // bytes look like kana (8A BF is 漢, 83 DE is no character), ASCII.
    // Runs of double-byte characters long enough to be stepped over in blocks.
    const std::string pieces[] = {"ｶ", "ﾊ", "ｳ", "ﾞ", "ﾟ", "ｿ", "ﾝ", "\x8A", "\xBF", "\x83", "a", "\r\n",
                                  "漢字のかなとカタカナ"};
    unsigned seed = 4242;
    TTextConvert convert;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = JoinedPieces(pieces, seed, round % 40);
        ASSERT_EQ(Hex(convert.ToFullWidthKana(text).std()), Hex(byTables(text))) << Hex(text);
    }
}
