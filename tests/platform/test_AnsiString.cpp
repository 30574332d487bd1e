/*
 * Checks AnsiString and StringReplace against the class library they mirror: one-based positions,
 * clamped substrings, checked indexing and number conversion. Above all, every search, case
 * mapping and replacement must step over double-byte Shift_JIS characters, so a trail byte is
 * never taken as a character of its own. The last test compares StringReplace with a reference
 * walk written in the test, over generated texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestSupport.h"
#include "vcl.h"

// Pos gives the 1-based byte index of the first match, and 0 when there is none; an empty pattern
// or an empty string also gives 0, not 1.
TEST(AnsiString, PosIsOneBasedAndZeroWhenAbsent) {
    AnsiString s = "abcabc";
    EXPECT_EQ(s.Pos("a"), 1);
    EXPECT_EQ(s.Pos("ca"), 3);
    EXPECT_EQ(s.Pos("x"), 0);
    EXPECT_EQ(s.Pos(""), 0);
    EXPECT_EQ(AnsiString().Pos("a"), 0);
}

TEST(AnsiString, PosNeverMatchesOnATrailByte) {
    // "ア" is 83 41; its trail byte is "A".
    AnsiString s = Bytes("83 41 41");
    // The search steps over the two-byte character at 1..2, so the first "A" it may match is the
    // single byte at 3.
    EXPECT_EQ(s.Pos("A"), 3);
    EXPECT_EQ(AnsiString(Bytes("83 41")).Pos("A"), 0);
}

// SubString(index, count) takes an index below 1 as 1 (0,2 gives "ab") and cuts count at the end
// (5,10 gives "ef"); a start past the end or a count of 0 or less gives "".
TEST(AnsiString, SubStringClampsLikeTheClassLibrary) {
    AnsiString s = "abcdef";
    EXPECT_EQ(s.SubString(2, 3), "bcd");
    EXPECT_EQ(s.SubString(5, 10), "ef");
    EXPECT_EQ(s.SubString(0, 2), "ab");
    EXPECT_EQ(s.SubString(7, 1), "");
    EXPECT_EQ(s.SubString(3, 0), "");
    EXPECT_EQ(s.SubString(3, -1), "");
}

// Every byte up to space counts as blank, \x01 and \x1f included, so TrimLeft stops at "x" and
// TrimRight at "y".
TEST(AnsiString, TrimRemovesEveryControlByteAndSpace) {
    AnsiString s = AnsiString("\t\r\n \x01x y\x1f \n");
    EXPECT_EQ(s.Trim(), "x y");
    EXPECT_EQ(s.TrimLeft(), AnsiString("x y\x1f \n"));
    EXPECT_EQ(s.TrimRight(), AnsiString("\t\r\n \x01x y"));
    // A full-width space is text, not blank.
    EXPECT_EQ(AnsiString("　a　").Trim(), "　a　");
}

TEST(AnsiString, CaseMappingLeavesDoubleByteCharactersAlone) {
    // 83 41 is "ア": its trail byte must not become "a".
    AnsiString s = Bytes("83 41 41");
    // Only the lone "A" at position 3 is lowered (41 to 61); the 41 inside the pair stays.
    EXPECT_EQ(s.AnsiLowerCase(), AnsiString(Bytes("83 41 61")));
    EXPECT_EQ(AnsiString("AbC").LowerCase(), "abc");
    EXPECT_EQ(AnsiString("AbC").UpperCase(), "ABC");
}

// Valid positions run from 1 to the length; 0 and length + 1 throw instead of reading outside the
// text.
TEST(AnsiString, IndexingIsOneBasedAndChecked) {
    AnsiString s = "xyz";
    EXPECT_EQ(s[1], 'x');
    EXPECT_EQ(s[3], 'z');
    EXPECT_THROW(s[0], ERangeError);
    EXPECT_THROW(s[4], ERangeError);
}

// Delete(2, 2) removes "bc", and Insert at 2 puts text before the second character. An insert past
// the end appends, and a delete at index 0 changes nothing.
TEST(AnsiString, DeleteInsertSetLength) {
    AnsiString s = "abcdef";
    s.Delete(2, 2);
    EXPECT_EQ(s, "adef");
    s.Insert("XY", 2);
    EXPECT_EQ(s, "aXYdef");
    s.Insert("!", 100);
    EXPECT_EQ(s, "aXYdef!");
    s.SetLength(3);
    EXPECT_EQ(s, "aXY");
    s.Delete(0, 1);
    EXPECT_EQ(s, "aXY");
}

// ToInt allows leading blanks but not trailing ones and reads "$" as hexadecimal ($1F = 31). It
// throws on empty text, a stray character or a value beyond int. ToIntDef gives its default
// instead of throwing.
TEST(AnsiString, Numbers) {
    EXPECT_EQ(AnsiString(-42), "-42");
    EXPECT_EQ(AnsiString("  17").ToInt(), 17);
    EXPECT_THROW(AnsiString("17 ").ToInt(), EConvertError);
    EXPECT_EQ(AnsiString("$1F").ToInt(), 31);
    EXPECT_THROW(AnsiString("12a").ToInt(), EConvertError);
    EXPECT_THROW(AnsiString("").ToInt(), EConvertError);
    EXPECT_THROW(AnsiString("99999999999").ToInt(), EConvertError);
    EXPECT_EQ(AnsiString("x").ToIntDef(5), 5);
    EXPECT_EQ(AnsiString(1.5), "1.5");
    // Doubles are formatted without trailing zeros, so 100.0 becomes "100".
    EXPECT_EQ(AnsiString(100.0), "100");
    EXPECT_DOUBLE_EQ(AnsiString("2.25").ToDouble(), 2.25);
}

TEST(AnsiString, ConcatenationAndComparison) {
    AnsiString a = "ab";
    EXPECT_EQ(a + "c", "abc");
    // A C string on the left needs a free operator+ that takes it first.
    EXPECT_EQ("z" + a, "zab");
    EXPECT_EQ(a + a, "abab");
    EXPECT_TRUE(a < AnsiString("b"));
    EXPECT_TRUE(a != "AB");
    EXPECT_EQ(a.AnsiCompareIC("AB"), 0);
    a += "x";
    EXPECT_EQ(a, "abx");
}

TEST(AnsiString, Delimiters) {
    AnsiString p = "/a/b.c/d.txt";
    // LastDelimiter gives the 1-based position of the last byte found in the set: in
    // "/a/b.c/d.txt" the last "/" is at 7 and the last "." at 9.
    EXPECT_EQ(p.LastDelimiter("/"), 7);
    EXPECT_EQ(p.LastDelimiter("."), 9);
    // "ソ" is 83 5C: its trail byte is not a delimiter.
    AnsiString sj = AnsiString("a") + Bytes("83 5C");
    // The only 0x5C is a trail byte at position 3, so no delimiter is found, and ByteType reports
    // that role for it.
    EXPECT_EQ(sj.LastDelimiter("\\"), 0);
    EXPECT_EQ(ByteType(sj, 1), mbSingleByte);
    EXPECT_EQ(ByteType(sj, 2), mbLeadByte);
    EXPECT_EQ(ByteType(sj, 3), mbTrailByte);
}

TEST(AnsiString, LiteralsAreShiftJis) {
    // The build compiles narrow literals to code page 932.
    EXPECT_EQ(AnsiString("表"), AnsiString(Bytes("95 5C")));
    EXPECT_EQ(AnsiString("　"), AnsiString(Bytes("81 40")));
}

TEST(SysUtils, StringReplace) {
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    // Flags of 0 replace only the first match.
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", 0), "a+b-c");
    EXPECT_EQ(StringReplace("xAbxaB", "ab", "_", rfReplaceAll | rfIgnoreCase), "x_x_");
    // Matching resumes after the replaced text, so "aaa" gets one replacement and keeps its last
    // "a".
    EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
    // An empty pattern replaces nothing.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    // "ア" is 83 41: its trail byte "A" is never replaced.
    EXPECT_EQ(StringReplace(AnsiString(Bytes("83 41 41")), "A", "z", rfReplaceAll), AnsiString(Bytes("83 41 7A")));
}

// Against the walk that defines it: character by character from the first
// byte, a match tried at every character start, the walk going on right
// after a match. Texts dense in bytes that can be lead bytes, and patterns
// that end in one.
TEST(SysUtils, StringReplaceAgreesWithTheCharacterWalk) {
    // The reference walk tries the pattern at each character start. Without a match it copies one
    // whole character: two bytes when the first is a lead byte.
    auto byWalk = [](const std::string& text, const std::string& pat, const std::string& with, bool all) {
        std::string r;
        size_t i = 0;
        while (i < text.size()) {
            if (text.compare(i, pat.size(), pat) == 0) {
                r += with;
                i += pat.size();
                // For a single replacement the loop stops here, and the rest of the text is added
                // unchanged at the end.
                if (!all) break;
                continue;
            }
            const size_t n = IsDBCSLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
            r.append(text, i, n);
            i += n;
        }
        // A lead byte in the last position makes i step one past the end; std::min keeps substr
        // from being given a start beyond the size, which would throw.
        return r + text.substr(std::min(i, text.size()));
    };
    // 0x81 appears twice, so it is drawn twice as often as each other byte; sizeof - 1 leaves out
    // the terminating NUL.
    const char alphabet[] = "\x81\x81\xE0\x5C\x41\r\n\t";
    const std::string patterns[] = {"A", "\\", "\x81", "\x81\x81", "\r\n\t", "\x5C\x81", "A\xE0"};
    // A fixed seed for a linear congruential step means every run draws the same texts; only the
    // bits from 16 up pick a byte.
    unsigned seed = 777;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Text lengths cycle through 0..49 with the round, so the empty text is covered too.
        for (int i = 0, n = round % 50; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        for (const std::string& pat : patterns) {
            // Results are compared in hex so a failure shows the bytes, and ASSERT stops at the
            // first mismatch.
            ASSERT_EQ(Hex(StringReplace(text, pat, "<>", rfReplaceAll).std()), Hex(byWalk(text, pat, "<>", true)))
                << Hex(text) << " / " << Hex(pat);
            // Also checks an empty replacement with the first match only.
            ASSERT_EQ(Hex(StringReplace(text, pat, "", 0).std()), Hex(byWalk(text, pat, "", false)))
                << Hex(text) << " / " << Hex(pat);
        }
    }
}
