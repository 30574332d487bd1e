/*
 * Tests for TSecret: Encode and Decode must turn any text without NUL bytes into printable text of
 * two characters per byte and back, and must give fixed results that stored account files rely on.
 * They also test the helper steps: Translate, ReplaceFirst, Reverse, and the Scramble/Unscramble
 * pair.
 */
#include <gtest/gtest.h>

#include "Secret.h"
#include "TestSupport.h"
#include "vcl.h"

TEST(TSecret, EmptyTextStaysEmpty) {
    TSecret s;
    EXPECT_EQ(s.Encode("").std(), "");
    EXPECT_EQ(s.Decode("").std(), "");
}

TEST(TSecret, EncodedTextIsPrintableTwoCharactersPerByteAndDecodesBack) {
    TSecret s;
    std::string every;
    // Byte 0 is left out because Decode stops at the first NUL, as DecodeEndsAtTheFirstNul shows.
    for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
    const std::string texts[] = {"a", "password", "パスワード", "p@ss w=\"rd\";[x]", every};
    for (const std::string& text : texts) {
        AnsiString encoded = s.Encode(AnsiString(text));
        // Each input byte gives exactly two output characters, so "password" (8 bytes) must encode
        // to 16.
        ASSERT_EQ(encoded.Length(), 2 * static_cast<int>(text.size()));
        for (char c : encoded.std()) {
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << text;
            EXPECT_TRUE(c != '"' && c != '=' && c != ',') << text;  // safe inside a settings value
        }
        EXPECT_EQ(s.Decode(encoded).std(), text);
    }
}

TEST(TSecret, TheTablesAreFixed) {
    // Stored account files depend on these exact results.
    TSecret s;
    EXPECT_EQ(s.Encode("pass").std(), "YQRNXQXQ");
    EXPECT_EQ(s.Decode("YQRNXQXQ").std(), "pass");
    // 0x0A: its digits "0A" swapped give the work text "A0".
    EXPECT_EQ(s.Encode("\n").std(), s.Scramble("A0").std());
}

TEST(TSecret, DecodeEndsAtTheFirstNul) {
    TSecret s;
    // "a" (61 -> "16"), NUL ("00"), "b" (62 -> "26").
    EXPECT_EQ(s.Decode(s.Scramble("160026")).std(), "a");
}

TEST(TSecret, TranslateWorksPositionByPositionOnTheChangedText) {
    TSecret s;
    // A character changed by an earlier pair is seen again by a later one: the A's become B's,
    // then every B becomes C.
    EXPECT_EQ(s.Translate("AAB", "AB", "BC").std(), "CCC");  // the new B's are translated too
    EXPECT_EQ(s.Translate("xyz", "AB", "BC").std(), "xyz");
    AnsiString t = "abca";
    // ReplaceFirst changes only the first match, in place, and reports whether any match was
    // found.
    EXPECT_TRUE(s.ReplaceFirst(t, 'a', 'z'));
    EXPECT_EQ(t.std(), "zbca");
    EXPECT_FALSE(s.ReplaceFirst(t, 'q', 'z'));
    EXPECT_EQ(s.Reverse("abc").std(), "cba");
    EXPECT_EQ(s.Unscramble(s.Scramble("0123456789ABCDEF")).std(), "0123456789ABCDEF");
}
