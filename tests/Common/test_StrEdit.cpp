/*
 * Checks TStrEdit's byte-oriented string helpers: Pos, PosAll and LastPos give 1-based byte
 * positions, with 0 or an empty vector when nothing matches. Pos and PosAll are expected to skip
 * any match that would begin on the trail byte of a double-byte character. Split, Join, the
 * name/value helpers and StripQuotes are pinned with small cases for empty input, missing
 * separators and delimiters at either end. A seeded pseudo-random test compares Pos and PosAll
 * with PosByWalk, which classifies every byte by walking from the first one, for every start
 * position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StrEdit.h"
#include "TestSupport.h"
#include "WinDefs.h"

TEST(TStrEdit, PosSkipsTrailBytesAndHonoursStart) {
    TStrEdit e;
    // 83 41 is one character whose trail byte is "A".
    EXPECT_EQ(e.Pos(Bytes("83 41"), "A", 1), 0);
    // The leading character takes bytes 1 and 2, so the standalone A at byte 3 is the first match.
    EXPECT_EQ(e.Pos(AnsiString(Bytes("83 41")) + "A", "A", 1), 3);
    EXPECT_EQ(e.Pos("abcabc", "bc", 1), 2);
    // Start 3 passes over the match at 2, so the next "bc" at byte 5 is found.
    EXPECT_EQ(e.Pos("abcabc", "bc", 3), 5);
    // An empty pattern matches nowhere, not even at the start.
    EXPECT_EQ(e.Pos("abc", "", 1), 0);
    EXPECT_EQ(e.Pos("abc", "abcd", 1), 0);
    EXPECT_EQ(e.Pos("abc", "c", 3), 3);
    // Start may equal the length, but one past it finds nothing.
    EXPECT_EQ(e.Pos("abc", "c", 4), 0);
}

TEST(TStrEdit, LastPosAndCopyFromTo) {
    TStrEdit e;
    // The last slash of "a/b/c" sits at byte 4.
    EXPECT_EQ(e.LastPos("a/b/c", "/"), 4);
    EXPECT_EQ(e.LastPos("abc", "x"), 0);
    EXPECT_EQ(e.LastPos("abc", "abc"), 1);
    // Both ends are 1-based and inclusive, so equal ends give one byte.
    EXPECT_EQ(e.CopyFromTo("abcdef", 2, 4), "bcd");
    EXPECT_EQ(e.CopyFromTo("abcdef", 3, 3), "c");
}

TEST(TStrEdit, SplitAlwaysAddsTheRest) {
    TStrEdit e;
    // The text after the last delimiter is always added, so a trailing delimiter gives a final
    // empty item and an empty text gives one empty item. With lowering on, "And" splits at both
    // "AND" and "and", so the delimiter matches regardless of case.
    struct Case {
        const char* text;
        const char* delim;
        bool lower;
        std::vector<std::string> items;
    } cases[] = {
        {"a,b,", ",", false, {"a", "b", ""}},
        {"", ",", false, {""}},
        {",a", ",", false, {"", "a"}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"abc", "", false, {"abc"}},
        {"A::B", "::", true, {"a", "b"}},
        {"xANDyandz", "And", true, {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        TStringList l;
        // The stale "old" item is absent from every expected result, so Split replaces the list's
        // contents.
        l.Add("old");
        e.Split(c.text, c.delim, c.lower, &l);
        EXPECT_EQ(LinesOf(&l), c.items) << c.text;
    }
    TStringList j;
    // An empty list joins to an empty string, and empty items still get separators on both sides.
    EXPECT_EQ(e.Join(&j, ","), "");
    j.Add("a");
    j.Add("");
    j.Add("b");
    EXPECT_EQ(e.Join(&j, ", "), "a, , b");
}

TEST(TStrEdit, NameAndValueParts) {
    TStrEdit e;
    AnsiString line = " Name = \"x\" ";
    // The name and value are split at the first "=" and trimmed of half-width spaces;
    // GetValueUnquoted also drops the surrounding double quotes.
    EXPECT_EQ(e.GetNamePart(line), "Name");
    EXPECT_EQ(e.GetValuePart(line), "\"x\"");
    EXPECT_EQ(e.GetValueUnquoted(line), "x");
    // Without "=", the name is empty and the whole trimmed line is the value.
    EXPECT_EQ(e.GetNamePart("  no value  "), "");
    EXPECT_EQ(e.GetValuePart("  no value  "), "no value");
    EXPECT_EQ(e.GetValuePart("a=b=c"), "b=c");
    // Only half-width spaces are trimmed.
    EXPECT_EQ(e.TrimSpace("\t x　 "), "\t x　");
}

TEST(TStrEdit, StripQuotesAndSplitNameValue) {
    TStrEdit e;
    EXPECT_EQ(e.StripQuotes("\"abc\""), "abc");
    EXPECT_EQ(e.StripQuotes("\"abc"), "\"abc");
    // A lone quote character becomes empty, although an unclosed leading quote is otherwise kept.
    EXPECT_EQ(e.StripQuotes("\""), "");
    EXPECT_EQ(e.StripQuotes("\"\""), "");
    EXPECT_EQ(e.StripQuotes(""), "");
    AnsiString l, r;
    // Unlike TrimSpace, SplitNameValue also trims tabs and the trailing CR LF.
    e.SplitNameValue(" key :\t value\r\n", ":", l, r);
    EXPECT_EQ(l, "key");
    EXPECT_EQ(r, "value");
    e.SplitNameValue("no separator", ":", l, r);
    EXPECT_EQ(l, "");
    EXPECT_EQ(r, "no separator");
    e.SplitNameValue("abc", "::", l, r);
    EXPECT_EQ(r, "bc");  // the rest from position length(separator)
}

namespace {

// Pos as the class library defines it: walk the characters from the first
// byte and take the first match at or after start that begins one.
int PosByWalk(const std::string& t, const std::string& p, int start) {
    if (p.empty()) return 0;
    bool trail = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool isTrail = trail;
        // A byte starts a character only if it is not itself a trail byte, so a lead-byte value in
        // trail position opens nothing.
        trail = !isTrail && IsDBCSLeadByte(static_cast<unsigned char>(t[i]));
        // Bytes before start are still classified, so the trail state stays correct. Start 0
        // behaves like start 1.
        if (static_cast<int>(i) + 1 < start || isTrail) continue;
        // compare shortens the substring at the end of the text, so a pattern that runs past the
        // end never matches.
        if (t.compare(i, p.size(), p) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

// Texts dense in bytes that can be lead bytes (0x81, 0xE0, 0x5C as a trail),
// so that a match position's byte class depends on a long run before it.
TEST(TStrEdit, PosAndPosAllAgreeWithTheWalkFromTheFirstByte) {
    const char alphabet[] = "\x81\x81\xE0\x5C\x41\r\n-";
    const std::string parts[] = {"A", "\\", "\x81\x41", "\x81", "\r\n-", "\x5C\x81", "\xE0\x5C\x41"};
    unsigned seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int length = 1 + round % 60;
        for (int i = 0; i < length; ++i) {
            // A linear congruential step; the upper bits pick the next byte of the alphabet, and
            // the terminating zero is left out.
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        TStrEdit e;
        for (const std::string& part : parts) {
            // Starts run from 0 to one past the length plus one, covering starts before the text
            // and beyond its end.
            for (int start = 0; start <= length + 1; ++start)
                ASSERT_EQ(e.Pos(text, part, start), PosByWalk(text, part, start))
                    << Hex(text) << " / " << Hex(part) << " from " << start;
            // PosAll: the successive searches, each one byte after the last match.
            std::vector<int> walked;
            // Each search begins one byte after the previous match, so overlapping matches all
            // appear.
            for (int at = PosByWalk(text, part, 1); at != 0; at = PosByWalk(text, part, at + 1))
                walked.push_back(at);
            ASSERT_EQ(e.PosAll(text, part, 1), walked) << Hex(text) << " / " << Hex(part);
            if (walked.size() > 1) {
                // The fourth argument caps how many positions are returned; a cap of 0 returns
                // none.
                EXPECT_EQ(e.PosAll(text, part, 1, 1), std::vector<int>(walked.begin(), walked.begin() + 1));
                EXPECT_EQ(e.PosAll(text, part, walked[0] + 1), std::vector<int>(walked.begin() + 1, walked.end()));
            }
        }
    }
}

TEST(TStrEdit, PosAllOfOverlappingAndMissingParts) {
    TStrEdit e;
    EXPECT_EQ(e.PosAll("aaaa", "aa", 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e.PosAll("aaaa", "aa", 3), (std::vector<int>{3}));
    EXPECT_EQ(e.PosAll("abc", "x", 1), std::vector<int>());
    EXPECT_EQ(e.PosAll("abc", "", 1), std::vector<int>());
    EXPECT_EQ(e.PosAll("abc", "c", 9), std::vector<int>());
    EXPECT_EQ(e.PosAll("abcabc", "b", 1, 0), std::vector<int>());
    // 83 41 is one character: its "A" is no match.
    EXPECT_EQ(e.PosAll(Bytes("41 83 41 41"), "A", 1), (std::vector<int>{1, 4}));
}

TEST(TStrEdit, SplitSkipsDelimitersInsideDoubleByteCharacters) {
    TStrEdit e;
    TStringList l;
    // 95 5C is one character whose trail byte is "\".
    e.Split(Bytes("61 5C 95 5C 62 5C 63"), "\\", false, &l);
    // Only the standalone backslashes split; the one that is a trail byte stays inside the middle
    // item.
    EXPECT_EQ(LinesOf(&l), (std::vector<std::string>{"a", Bytes("95 5C 62"), "c"}));
}
