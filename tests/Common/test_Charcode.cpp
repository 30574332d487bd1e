// TCharcode against glibc iconv, and its handling of broken text.
#include <gtest/gtest.h>

#include <string>

#include "Charcode.h"
#include "IconvTest.h"
#include "MailTestSupport.h"
#include "SJISRuns.h"
#include "TestSupport.h"

namespace {

// Kanji, hiragana, katakana, full-width symbols and ASCII, with a line
// break in the middle; it ends in ASCII. No half-width kana and none of the
// characters that code page 932 maps to other Unicode points than JIS does.
const std::string MAIL_TEXT =
    "Subject: 漢字とひらがな、カタカナ。\r\n"
    "全角記号「」【】※○●■→♪＠＃％＆（）！？・ー　ＡＢＣ１２３ ASCII 123 end";

std::string ToJIS(const std::string& sjis) { return TCharcode().SJISToJIS(sjis).std(); }

}  // namespace

TEST(TCharcode, SJISToJISMatchesIconv) {
    std::string expected = IconvOrThrow("ISO-2022-JP", "CP932", MAIL_TEXT);
    EXPECT_EQ(Hex(ToJIS(MAIL_TEXT)), Hex(expected));
}

TEST(TCharcode, JISToSJISReversesIconv) {
    std::string jis = IconvOrThrow("ISO-2022-JP", "CP932", MAIL_TEXT);
    TCharcode cc;
    EXPECT_EQ(Hex(cc.JISToSJIS(jis).std()), Hex(MAIL_TEXT));
    EXPECT_EQ(Hex(cc.ToSJIS(jis).std()), Hex(MAIL_TEXT));
}

TEST(TCharcode, EUCToSJISReversesIconv) {
    std::string euc = IconvOrThrow("EUC-JP", "CP932", MAIL_TEXT);
    TCharcode cc;
    EXPECT_EQ(Hex(cc.EUCToSJIS(euc).std()), Hex(MAIL_TEXT));
    EXPECT_EQ(Hex(cc.ToSJIS(euc).std()), Hex(MAIL_TEXT));
}

// Every double-byte character of code page 932 that has a two-byte EUC-JP
// form (JIS X 0208 and the NEC row 13) through the three pair rules,
// compared with iconv. Codes that iconv maps to another code of the same
// character (the duplicates of row 13) are left out.
TEST(TCharcode, PairRulesMatchIconvOverTheWholeTable) {
    TCharcode cc;
    int compared = 0;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
            std::string euc, back;
            if (!Iconv("EUC-JP-MS", "CP932", sjis, euc) || euc.size() != 2) continue;
            if (!Iconv("CP932", "EUC-JP-MS", euc, back) || back != sjis) continue;
            ++compared;
            std::string jis = KANJI_IN + std::string{static_cast<char>(euc[0] & 0x7F), static_cast<char>(euc[1] & 0x7F)};
            ASSERT_EQ(Hex(cc.EUCToSJIS(euc).std()), Hex(sjis)) << "EUC " << Hex(euc);
            ASSERT_EQ(Hex(cc.JISToSJIS(jis).std()), Hex(sjis)) << "JIS " << Hex(jis);
            ASSERT_EQ(Hex(cc.SJISToJIS(sjis).std()), Hex(jis)) << "SJIS " << Hex(sjis);
        }
    }
    EXPECT_GT(compared, 6900);
}

// ISO-2022-JP has no half-width kana. iconv refuses them; this system
// copies the bytes unchanged (in ASCII mode), as its mail always has.
TEST(TCharcode, SJISToJISCopiesHalfWidthKanaWhereIconvRefuses) {
    std::string out;
    EXPECT_FALSE(Iconv("ISO-2022-JP", "CP932", "aｶﾅ", out));
    EXPECT_EQ(Hex(ToJIS("aｶﾅ漢")), Hex(Bytes("61 B6 C5 1B 24 42 34 41")));
    EXPECT_EQ(Hex(ToJIS("漢ｶ")), Hex(Bytes("1B 24 42 34 41 1B 28 42 B6")));
}

// iconv closes the text with ESC ( B when it ends in a double-byte
// character; SJISToJIS leaves that to its caller (GetKanjiOut).
TEST(TCharcode, SJISToJISLeavesTheLastKanjiOpen) {
    TCharcode cc;
    std::string text = "A漢";
    std::string fromIconv = IconvOrThrow("ISO-2022-JP", "CP932", text);
    std::string ours = ToJIS(text);
    EXPECT_EQ(Hex(ours), Hex(Bytes("41 1B 24 42 34 41")));
    EXPECT_EQ(Hex(ours + cc.GetKanjiOut().std()), Hex(fromIconv));
    EXPECT_EQ(cc.GetKanjiOut().std(), KANJI_OUT);
}

TEST(TCharcode, SJISToJISOfSimpleTexts) {
    EXPECT_EQ(ToJIS("plain ascii\r\n"), "plain ascii\r\n");
    EXPECT_EQ(ToJIS("A漢B"), "A" + KANJI_IN + "4A" + KANJI_OUT + "B");
    EXPECT_EQ(ToJIS(""), "");
}

// The result is sized to its text: a mail body converted per recipient must
// not hold four times its length.
TEST(TCharcode, SJISToJISHoldsNoSpareRoom) {
    std::string alternating;
    for (int i = 0; i < 1000; ++i) alternating += "a漢";
    const std::string texts[] = {std::string(4000, 'a'), std::string(1000, 'a') + "\x88", alternating,
                                 std::string(MAIL_TEXT) + "\r\n" + MAIL_TEXT};
    for (const std::string& text : texts) {
        const AnsiString jis = TCharcode().SJISToJIS(text);
        EXPECT_LT(jis.std().capacity(), jis.std().size() + 16) << jis.std().size();
    }
    EXPECT_EQ(ToJIS(alternating).size(), 1000u * 9 - 3);
}

// The user-defined area and the codes after the last IBM extended
// character have no JIS form: they become the substitute character and the
// text stays 7-bit. An IBM extended character goes as its NEC-selected or
// NEC row 13 equal (its JIS X 0208 equal where it has one).
TEST(TCharcode, SJISToJISSubstitutesPairsWithoutJISForm) {
    struct Case {
        const char* sjis;
        const char* jis;
    } cases[] = {
        {"41 F0 40 42", "41 1B 24 42 22 2E 1B 28 42 42"},     // user-defined area
        {"F9 FC", "1B 24 42 22 2E"},                           // its last code
        {"FA 40", "1B 24 42 7C 71"},                           // small roman one: 0xEEEF
        {"FA 4A", "1B 24 42 2D 35"},                           // roman one: NEC row 13
        {"FA 54", "1B 24 42 22 4C"},                           // not sign: JIS X 0208
        {"FB FC 8D 82", "1B 24 42 7C 62 39 62"},               // 髙 (0xEEE0), then 高
        {"FA B1", "1B 24 42 79 75"},                           // 﨑 (0xED95)
        {"FC 4B", "1B 24 42 7C 6E"},                           // the last one: 0xEEEC
        {"FC 4C", "1B 24 42 22 2E"},                           // none after it
        {"FC FC 88 9F", "1B 24 42 22 2E 30 21"},               // last code, then 亜
        {"82 FD", "1B 24 42 22 2E"},                           // trail byte out of range
        {"82 0A", "1B 24 42 22 2E"},                           // line end as trail byte
        {"88 9F F0", "1B 24 42 30 21 1B 28 42 3F"},            // lead byte cut off
        {"61 81", "61 3F"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(ToJIS(Bytes(c.sjis))), Hex(Bytes(c.jis))) << c.sjis;
}

TEST(TCharcode, SJISToJISOutputIsSevenBitForEveryPair) {
    std::string text;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    }
    std::string jis = ToJIS(text);
    for (size_t i = 0; i < jis.size(); ++i)
        ASSERT_LT(static_cast<unsigned char>(jis[i]), 0x80) << "at " << i;
    // One run of every pair converts as each pair does alone (whatever its
    // neighbours, eight at a time or one by one).
    for (size_t from : {size_t(0), size_t(2), size_t(6)}) {
        std::string expected = KANJI_IN;
        for (size_t i = from; i < text.size(); i += 2) expected += ToJIS(text.substr(i, 2)).substr(KANJI_IN.size());
        ASSERT_EQ(Hex(ToJIS(text.substr(from))), Hex(expected)) << from;
    }
}

// The 8-bit report: set exactly when a byte of 0x80 or above went out
// as it is or a lead byte lost its character; the text is the same either way.
TEST(TCharcode, SJISToJISReportsEightBitOutput) {
    const struct {
        std::string sjis;
        bool eightBit;
    } cases[] = {
        {"", false},
        {"plain ASCII\r\n", false},
        {MAIL_TEXT, false},
        // 漢 is 8A BF: a trail byte in the kana range is no kana.
        {"漢ソ", false},
        {"ｱ", true},
        {"漢字ﾃｽﾄ", true},
        {"a\x80", true},
        {"\xA0", true},
        {"\xFD\xFE\xFF", true},
        // A lead byte at the end loses its character ("?"); with any byte
        // after it, it is a pair.
        {"漢\x8A", true},
        {"漢\x8A\r", false},
    };
    for (const auto& c : cases) {
        bool eightBit = !c.eightBit;
        const std::string jis = TCharcode().SJISToJIS(c.sjis, &eightBit).std();
        EXPECT_EQ(eightBit, c.eightBit) << Hex(c.sjis);
        EXPECT_EQ(Hex(jis), Hex(ToJIS(c.sjis))) << Hex(c.sjis);
    }
}

TEST(TCharcode, JISToSJISDropsTheLastCarriageReturn) {
    TCharcode cc;
    std::string jis = KANJI_IN + "4A;z" + KANJI_OUT + "\r\n";
    EXPECT_EQ(cc.JISToSJIS(jis).std(), "漢字\n");
    // A CR elsewhere stays.
    EXPECT_EQ(cc.JISToSJIS("a\r\nb\r\nc").std(), "a\r\nb\r\nc");
    // A text that yields nothing comes back as it was.
    EXPECT_EQ(cc.JISToSJIS("\r").std(), "\r");
    EXPECT_EQ(cc.JISToSJIS(KANJI_IN).std(), KANJI_IN);
}

TEST(TCharcode, JISToSJISEscapeSequences) {
    TCharcode cc;
    // ESC $ @ (1978 set) and ESC & @ ESC $ B (1990 announcement) enter
    // double-byte mode; ESC ( J returns like ESC ( B.
    EXPECT_EQ(cc.JISToSJIS("\x1B$@4A\x1B(Jx").std(), "漢x");
    EXPECT_EQ(cc.JISToSJIS("\x1B&@\x1B$B4A\x1B(Bx").std(), "漢x");
}

TEST(TCharcode, EUCToSJISLeavesPrefixesAlone) {
    TCharcode cc;
    // 0x8E is copied, the kana byte after it starts a pair of its own, and
    // the lead byte left at the end gives "?".
    EXPECT_EQ(Hex(cc.EUCToSJIS(Bytes("8E B1 B0 A1")).std()), Hex(Bytes("8E 89 4F 3F")));
    // A lead byte at the end has no pair: "?".
    EXPECT_EQ(Hex(cc.EUCToSJIS(Bytes("61 B0 A1 B0")).std()), Hex(Bytes("61 88 9F 3F")));
}

TEST(TCharcode, DetectCode) {
    struct Case {
        std::string text;
        int code;
    } cases[] = {
        {"", 1},
        {"plain", 1},
        {Bytes("B0 A1"), 1},
        {Bytes("61 1B 24 42 88"), 0},
        {Bytes("88 9F 1B"), 2},
        {Bytes("A0"), 2},
        {Bytes("A1 81"), 2},
    };
    TCharcode cc;
    for (const Case& c : cases) EXPECT_EQ(cc.DetectCode(c.text), c.code) << Hex(c.text);
}

TEST(TCharcode, ToSJISChoosesByDetection) {
    TCharcode cc;
    AnsiString sjis = "漢字";
    EXPECT_EQ(cc.ToSJIS(sjis), sjis);                               // code 2: unchanged
    AnsiString euc = Bytes("B4 C1 BB FA");
    EXPECT_EQ(cc.ToSJIS(euc).std(), "漢字");                        // code 1
    EXPECT_EQ(euc.std(), Bytes("B4 C1 BB FA"));                     // argument untouched
    // Half-width kana in EUC-JP begin with 0x8E, which detection takes
    // for Shift_JIS: such a text comes back unchanged.
    AnsiString eucKana = Bytes("8E B1 B4 C1");
    EXPECT_EQ(cc.ToSJIS(eucKana), eucKana);
}

TEST(TCharcode, IsSingleByteText) {
    TCharcode cc;
    EXPECT_TRUE(cc.IsSingleByteText(""));
    EXPECT_TRUE(cc.IsSingleByteText("abc 123"));
    EXPECT_TRUE(cc.IsSingleByteText("ｱｲｳ"));
    EXPECT_FALSE(cc.IsSingleByteText("abc漢"));
    EXPECT_FALSE(cc.IsSingleByteText(Bytes("61 F0 40")));
}

// The run of double-byte characters from any position, stepped over in
// blocks, ends where stepping over it character by character ends: runs of
// every length and alignment, broken by single bytes, lone lead bytes at
// the end of the text.
TEST(SJISRuns, DoubleByteRunEndAgreesWithTheCharacterWalk) {
    const std::string pieces[] = {"漢字", "かな", "\x81", "\x9F", "\xE0", "\xFC", "\xA0", "\xFD", "a", "\r\n",
                                  "ｱ", "漢字かなカナ全角文字の列"};
    unsigned seed = 77;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = JoinedPieces(pieces, seed, round % 30);
        const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
        for (size_t i = 0; i <= text.size(); ++i) {
            size_t walk = i;
            while (walk + 1 < text.size() && IsDBCSLeadByte(s[walk])) walk += 2;
            ASSERT_EQ(DoubleByteRunEnd(s, i, text.size()), walk) << Hex(text) << " from " << i;
        }
    }
}

// Written without sizing first, into a buffer of JISBound bytes, a text
// comes out as SJISToJIS makes it, with the same open and 8-bit report.
TEST(TCharcode, WriteJISWithinTheBoundAgreesWithJISSize) {
    const std::string pieces[] = {"漢", "a", "ｱ", "\x81", "\xFD", "\r\n", "\xFA\x40", "\xF0\x40", "漢字かな全角の列"};
    unsigned seed = 5;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = JoinedPieces(pieces, seed, round % 25);
        bool open = false, eightBit = false, writtenOpen = true, writtenEightBit = true;
        const size_t size = TCharcode::JISSize(text, &open, &eightBit);
        std::string buffer(TCharcode::JISBound(text.size()), '\0');
        const size_t written = TCharcode::WriteJIS(text, &buffer[0], &writtenOpen, &writtenEightBit);
        ASSERT_EQ(written, size) << Hex(text);
        ASSERT_EQ(Hex(buffer.substr(0, written)), Hex(TCharcode().SJISToJIS(text).std())) << Hex(text);
        ASSERT_EQ(writtenOpen, open) << Hex(text);
        ASSERT_EQ(writtenEightBit, eightBit) << Hex(text);
    }
}
