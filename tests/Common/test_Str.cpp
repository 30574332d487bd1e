#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "Str.h"
#include "StrTestSupport.h"
#include "TestSupport.h"

namespace {

Str S(const std::string& bytes) { return Str(bytes.c_str()); }

constexpr UINT ErrorFlags = MB_ICONEXCLAMATION | MB_TOPMOST;
constexpr UINT AlertFlags = MB_ICONINFORMATION | MB_TOPMOST;

}  // namespace

TEST(Str, NewObjectsAndAssignment) {
    Str empty;
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_STREQ(empty.c_str(), "");

    Str s("hello");
    EXPECT_EQ(T(s), "hello");
    Str copy(s);
    copy[0] = 'j';
    EXPECT_EQ(T(copy), "jello");
    EXPECT_EQ(T(s), "hello");

    // Shrinking keeps the buffer, growing replaces it; both give the text.
    s = "hi";
    EXPECT_EQ(T(s), "hi");
    EXPECT_STREQ(s.c_str(), "hi");
    s = "a longer text";
    EXPECT_EQ(T(s), "a longer text");
    s = copy;
    EXPECT_EQ(T(s), "jello");
    EXPECT_TRUE(s == "jello");
    EXPECT_FALSE(s == "jell");
    EXPECT_TRUE(s != "jelly");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(Str, AssignmentFromItsOwnBuffer) {
    Str s("abcdef");
    s = s;
    EXPECT_EQ(T(s), "abcdef");
    s = s.c_str();  // same length: the buffer is replaced
    EXPECT_EQ(T(s), "abcdef");
    s = s.c_str() + 2;  // shorter and overlapping
    EXPECT_EQ(T(s), "cdef");
    s.SetData(s.GetData() + 3);
    EXPECT_EQ(T(s), "f");
    Str t("xyz");
    t = t.c_str() + 3;
    EXPECT_EQ(T(t), "");
}

TEST(Str, SubscriptOutsideTheTextChangesNothing) {
    Str s("ab");
    s[-1] = 'x';
    s[2] = 'y';
    s[100] = 'z';
    EXPECT_EQ(T(s), "ab");
    s[1] = 'c';
    EXPECT_EQ(T(s), "ac");
    const Str& c = s;
    EXPECT_EQ(c[0], 'a');
}

TEST(Str, SizeCopyAppendAndLength) {
    Str s("old text");
    s.SetSize(10);
    EXPECT_EQ(s.Length(), 10);
    EXPECT_EQ(s.GetData()[0], 0);
    s.Copy("abc");
    EXPECT_EQ(T(s), "abc");
    s.Append("defg");
    EXPECT_EQ(T(s), "abcdefg");
    s.SetLength(2);
    EXPECT_EQ(T(s), "ab");
    EXPECT_STREQ(s.c_str(), "ab");
    s.SetSize(-5);
    EXPECT_EQ(s.Length(), 0);
}

TEST(Str, Concatenation) {
    Str a("a"), b("bc"), c("def");
    EXPECT_EQ(T(a + b), "abc");
    EXPECT_EQ(T(a + b + c), "abcdef");
    EXPECT_EQ(T(a + "xy"), "axy");
    EXPECT_EQ(T("xy" + a), "xya");
    EXPECT_EQ(T("<" + a + ">"), "<a>");
    EXPECT_EQ(T(Str() + Str()), "");
}

TEST(Str, ConcatenationWhoseOperandIsTheSharedResult) {
    Str a("a"), b("b"), c("c");
    // The right operand is the result object the operation writes into.
    EXPECT_EQ(T(a + (b + c)), "abc");
    Str& r = b + c;
    EXPECT_EQ(T(r + r), "bcbc");
    // The mixed forms: a plain string taken from the result's own buffer.
    Str& m = a + "xy";
    EXPECT_EQ(T(m + m.c_str()), "axyaxy");
    Str& n = "<" + a;
    EXPECT_EQ(T(">" + n), "><a");
    Str& n2 = "(" + a;
    EXPECT_EQ(T(n2.c_str() + n2), "(a(a");
}

TEST(Str, ResultsAreSharedUntilCopied) {
    Str s("abc");
    Str& first = s.SubStr(0, 1);
    Str kept = first;
    Str& second = s.SubStr(1, 1);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(T(first), "b");
    EXPECT_EQ(T(kept), "a");

    Str& sum1 = s + Str("1");
    Str& sum2 = s + Str("2");
    EXPECT_EQ(&sum1, &sum2);
    EXPECT_EQ(T(sum1), "abc2");

    // Each operation has its own object.
    Str& sub = s.SubStr(2, 1);
    Str& rep = s.Replace("a", "x", 0);
    EXPECT_NE(&sub, &rep);
    EXPECT_EQ(T(sub), "c");
    EXPECT_EQ(T(rep), "xbc");
}

TEST(Str, SubStr) {
    const Str s("abc");
    struct Case { int start, count; const char* expected; };
    const Case cases[] = {
        {0, 3, "abc"}, {2, 5, "c"}, {-3, 2, "ab"}, {3, 1, ""}, {0, 0, ""},
        {1, -1, ""}, {1, INT_MAX, "bc"}, {4, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T(s.SubStr(c.start, c.count)), c.expected) << c.start << "," << c.count;
    // A piece of the result object itself.
    Str& r = s.SubStr(1, 2);
    EXPECT_EQ(T(r.SubStr(1, 1)), "c");
}

TEST(Str, ByteTests) {
    const Str s(S("\"a1\r\n" + Bytes("C1")));
    EXPECT_TRUE(s.IsQuote(0));
    EXPECT_FALSE(s.IsQuote(1));
    EXPECT_TRUE(s.IsAlpha(1));
    EXPECT_FALSE(s.IsAlpha(5));  // 0xC1 is no letter
    EXPECT_TRUE(s.IsDigit(2));
    EXPECT_FALSE(s.IsDigit(1));
    EXPECT_TRUE(s.IsLineEnd(3));
    EXPECT_TRUE(s.IsLineEnd(4));
    EXPECT_FALSE(s.IsLineEnd(2));

    EXPECT_TRUE(Str::IsSameChar('a', 'a', false));
    EXPECT_FALSE(Str::IsSameChar('a', 'A', false));
    EXPECT_TRUE(Str::IsSameChar('a', 'A', true));
    EXPECT_TRUE(Str::IsSameChar('Z', 'z', true));
    EXPECT_FALSE(Str::IsSameChar('[', '{', true));  // 0x5B/0x7B are no letters
    EXPECT_FALSE(Str::IsSameChar('@', '`', true));
}

TEST(Str, LeadTrailAndSingleBytes) {
    const Str s(S(Bytes("82 A0 61")));
    EXPECT_EQ(s.IsLeadByte(0), 1);
    EXPECT_EQ(s.IsLeadByte(1), 0);
    EXPECT_EQ(s.IsLeadByte(2), 0);
    EXPECT_EQ(s.IsLeadByte(3), 0);
    EXPECT_EQ(s.IsTrailByte(0), 0);
    EXPECT_EQ(s.IsTrailByte(1), 1);
    EXPECT_EQ(s.IsTrailByte(2), 0);
    EXPECT_EQ(s.IsSingleByte(0), 0);
    EXPECT_EQ(s.IsSingleByte(1), 0);
    EXPECT_EQ(s.IsSingleByte(2), 1);
    EXPECT_EQ(Dialogs().Count(), 0u);

}

// Lead bytes are code page 932's: 0x81-0x9F and 0xE0-0xFC (the user-defined
// and IBM extension rows 0xF0-0xFC included).
TEST(Str, LeadBytesOfCodePage932) {
    struct Case {
        unsigned char byte;
        bool lead;
    } cases[] = {
        {0x40, false}, {0x7F, false}, {0x80, false}, {0x81, true},  {0x9F, true},  {0xA0, false},
        {0xA1, false}, {0xDF, false}, {0xE0, true},  {0xEF, true},  {0xF0, true},  {0xF9, true},
        {0xFA, true},  {0xFC, true},  {0xFD, false}, {0xFE, false}, {0xFF, false},
    };
    for (const Case& c : cases) {
        const char text[] = {static_cast<char>(c.byte), 0x5C, 0x5C, 0};
        const Str s(text);
        EXPECT_EQ(s.IsLeadByte(0), c.lead ? 1 : 0) << std::hex << int(c.byte);
        EXPECT_EQ(s.IsTrailByte(1), c.lead ? 1 : 0) << std::hex << int(c.byte);
        EXPECT_EQ(s.IsSingleByte(1), c.lead ? 0 : 1) << std::hex << int(c.byte);
        EXPECT_EQ(s.IsSingleByte(2), 1) << std::hex << int(c.byte);
        // A backslash that is the trail byte of a character is not found.
        EXPECT_EQ(s.Search(0, Str::NotOnTrailByte, "\\"), c.lead ? 2 : 1) << std::hex << int(c.byte);
        const std::vector<unsigned char> kinds = s.ByteKinds();
        ASSERT_EQ(kinds.size(), 4u);
        EXPECT_EQ(kinds[0], c.lead ? Str::LeadByteKind : Str::SingleByteKind);
        EXPECT_EQ(kinds[1], c.lead ? Str::TrailByteKind : Str::SingleByteKind);
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// 纊 (FA 5C) and the IBM extension kanji FB 5C end in the byte of "\\":
// only the backslash that stands alone is found and replaced.
TEST(StrSearch, BackslashIsNeverTheTrailByteOfAnIBMExtensionKanji) {
    const Str s(S(Bytes("FA 5C 5C FB 5C 61")));
    EXPECT_EQ(s.Search(0, Str::NotOnTrailByte, "\\"), 2);
    EXPECT_EQ(s.Search(3, Str::NotOnTrailByte, "\\"), -1);
    EXPECT_EQ(Hex(T(s.Replace("\\", "/", Str::NotOnTrailByte))), "FA 5C 2F FB 5C 61");
}

// The kinds of all bytes in one pass agree with the per-index tests,
// also for a lead byte at the very end.
TEST(Str, ByteKindsAgreeWithThePerIndexTests) {
    for (const char* hex : {"82 A0 61 FA 5C B1 E0", "61 62", "", "82", "82 82 82", "FC FC 41 FD 81"}) {
        const std::string bytes = Bytes(hex);
        const Str s(bytes.c_str());
        const std::vector<unsigned char> kinds = s.ByteKinds();
        ASSERT_EQ(kinds.size(), bytes.size() + 1) << hex;
        for (int i = 0; i <= s.Length(); ++i) {
            const int expected = s.IsLeadByte(i) == 1 ? Str::LeadByteKind
                                 : s.IsTrailByte(i) == 1 ? Str::TrailByteKind
                                                         : Str::SingleByteKind;
            EXPECT_EQ(kinds[i], expected) << hex << " at " << i;
        }
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(Str, IndexErrorsOfTheByteTests) {
    const Str s(S(Bytes("82 A0 61")));
    EXPECT_EQ(s.IsLeadByte(4), -1);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "Str::IsLeadByte　Indexが許容範囲を超えています:4");
    EXPECT_EQ(Dialogs().Last().caption, "error");
    EXPECT_EQ(Dialogs().Last().flags, ErrorFlags);
    EXPECT_EQ(s.IsLeadByte(-1), -1);
    EXPECT_EQ(Dialogs().Last().text, "Str::IsLeadByte　Indexが許容範囲を超えています:-1");

    Dialogs().Clear();
    // Index 4 is out of range, index 3 (the NUL) is not: the result is 0.
    EXPECT_EQ(s.IsTrailByte(4), 0);
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[1].text, "IsLeadByte error called from IsTrailByte()");
    EXPECT_EQ(Dialogs().Shown()[1].caption, "alert");
    EXPECT_EQ(Dialogs().Shown()[1].flags, AlertFlags);

    Dialogs().Clear();
    EXPECT_EQ(s.IsSingleByte(4), -1);
    ASSERT_EQ(Dialogs().Count(), 4u);
    EXPECT_EQ(Dialogs().Shown()[1].text, "IsLeadByte error called from IsSingleByte()");
    EXPECT_EQ(Dialogs().Shown()[3].text, "IsLeadByte error called from IsTrailByte()");
}

TEST(Str, FindCharAndNextQuote) {
    const Str s("ab\"c\nd");
    EXPECT_EQ(s.FindChar('b'), 1);
    EXPECT_EQ(s.FindChar('x'), -1);
    EXPECT_EQ(Str().FindChar('a'), -1);
    EXPECT_EQ(s.NextQuote(0), 2);
    EXPECT_EQ(s.NextQuote(3), 4);
    EXPECT_EQ(s.NextQuote(5), -1);
    EXPECT_EQ(Str("a\rb").NextQuote(0), 1);
}

TEST(StrSearch, PlainAndIgnoreCase) {
    const Str s("abcABCabc");
    EXPECT_EQ(s.Search("ABC"), 3);
    EXPECT_EQ(s.Search("bca"), -1);
    EXPECT_EQ(s.Search(4, 0, "bc"), 7);
    EXPECT_EQ(s.Search(0, Str::IgnoreCase, "CAB"), 2);
    EXPECT_EQ(s.Search(0, 0, "CAB"), -1);
    EXPECT_EQ(s.Search(7, 0, "bc"), 7);
    EXPECT_EQ(s.Search(8, 0, "bc"), -1);
    EXPECT_EQ(s.Search(9, 0, "a"), -1);
    EXPECT_EQ(s.Search(10, 0, "a"), -1);
    EXPECT_EQ(s.Search(0, 0, Str()), -1);  // an empty pattern is never found
    EXPECT_EQ(s.Search(""), -1);
    EXPECT_EQ(Str("ab").Search("abc"), -1);
    EXPECT_EQ(Str().Search("a"), -1);
}

TEST(StrSearch, NotOnTrailByte) {
    // 82 61 is one double-byte character whose trail byte is 'a'.
    const Str s(S(Bytes("82 61 61")));
    EXPECT_EQ(s.Search(0, 0, "a"), 1);
    EXPECT_EQ(s.Search(0, Str::NotOnTrailByte, "a"), 2);
    EXPECT_EQ(Str(S(Bytes("82 61"))).Search(0, Str::NotOnTrailByte, "a"), -1);
    EXPECT_EQ(Str("aa").Search(0, Str::NotOnTrailByte, "a"), 0);
}

TEST(StrSearch, SkipsQuotedParts) {
    EXPECT_EQ(Str("x\"a\"a").Search(0, Str::SkipQuoted, "a"), 4);
    EXPECT_EQ(Str("x\"a\"a").Search(0, 0, "a"), 2);
    // An unclosed quote ends at the line end, which is skipped too.
    EXPECT_EQ(Str("x\"a\r\na").Search(0, Str::SkipQuoted, "a"), 5);
    // Only the line-end byte that closes the quote is skipped.
    EXPECT_EQ(Str("x\"a\r\na").Search(0, Str::SkipQuoted, "\na"), 4);
    EXPECT_EQ(Str("\"ab\"ab").Search(0, Str::SkipQuoted | Str::IgnoreCase, "AB"), 4);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(StrSearch, QuoteWithoutEnd) {
    EXPECT_EQ(Str("x\"ab").Search(0, Str::SkipQuoted, "b"), 3);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "NextQuote is not found.1(search)b");
    EXPECT_EQ(Dialogs().Last().caption, "error");
    EXPECT_EQ(Dialogs().Last().flags, ErrorFlags);
}

TEST(Str, Replace) {
    struct Case { const char* text; const char* pattern; const char* replacement; int options; const char* expected; };
    const Case cases[] = {
        {"aaa", "aa", "b", 0, "ba"},
        {"aba", "a", "aa", 0, "aabaa"},
        {"abc", "", "x", 0, "abc"},
        {"", "a", "x", 0, ""},
        {"a-b-c", "-", "", 0, "abc"},
        {"AbAB", "ab", "x", Str::IgnoreCase, "xx"},
        {"AbAB", "ab", "x", 0, "AbAB"},
        {"a\"a\"a", "a", "x", Str::SkipQuoted, "x\"a\"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T(Str(c.text).Replace(c.pattern, c.replacement, c.options)), c.expected) << c.text;
    // Not on trail bytes: 83 41 is one character whose trail byte is 'A'.
    EXPECT_EQ(T(S(Bytes("83 41 41")).Replace("A", "B", Str::NotOnTrailByte)), Bytes("83 41 42"));
    // The result object as the text and as the replacement.
    Str& r = Str("abc").Replace("b", "B", 0);
    EXPECT_EQ(T(r.Replace("a", r, 0)), "aBcBc");
}

TEST(Str, ToInt) {
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"", 0}, {"0", 0}, {"7", 7}, {"123", 123}, {"007", 7}, {"-5", -1}, {"+5", -1}, {"1x", -1}, {" 1", -1},
        {"2147483647", INT_MAX}, {"02147483647", INT_MAX}, {"000000000000000000001", 1},
        // Values beyond a signed 32-bit int give -1.
        {"2147483648", -1}, {"4294967296", -1}, {"9999999999", -1}, {"100000000000000000000", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.text).ToInt(), c.expected) << c.text;
}

TEST(Str, ToFloat) {
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        {"", 0.0}, {"3", 3.0}, {"-12", -12.0}, {"-1.25", -1.25}, {"0.5", 0.5}, {"1x", -1.0}, {"-1x", -1.0},
        {"12.50", 12.5}, {"1.2.3", 0.123},
        // The digits around the point go through ToInt: a bad byte gives -1 there.
        {"1x.5", -0.1},
        {"12345678901.5", -0.1},  // too many digits for ToInt
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Str(c.text).ToFloat(), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(Str("-1.25").ToDouble(), -1.25);
    // Without a point each term is held in single precision.
    EXPECT_DOUBLE_EQ(Str("16777217").ToFloat(), 16777216.0 + 1.0);
    EXPECT_DOUBLE_EQ(Str("9000000000").ToFloat(), static_cast<double>(9000000000.0f));
}

TEST(Str, URLRangeAndURLPosition) {
    //                0123456789012345678901234567890
    const Str s("see http://www.example.jp/a ok");
    int first = -1, last = -1;
    ASSERT_TRUE(s.GetURLRange(10, first, last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 26);
    EXPECT_TRUE(s.IsURLPos(4));
    EXPECT_TRUE(s.IsURLPos(26));
    EXPECT_FALSE(s.IsURLPos(3));   // the blank
    EXPECT_FALSE(s.IsURLPos(1));   // "see" is too short
    EXPECT_FALSE(s.IsURLPos(28));  // "ok"

    EXPECT_TRUE(Str("www.a.jp").IsURLPos(0));
    EXPECT_FALSE(Str("mail a@b.example.jp").IsURLPos(8));
    EXPECT_FALSE(Str("file:///tmp/a.htm").IsURLPos(3));

    // Double-byte characters end the run; on one, there is no range.
    const Str j(S(Bytes("82 A0") + "www.x.jp" + Bytes("82 A0")));
    ASSERT_TRUE(j.GetURLRange(5, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 9);
    EXPECT_TRUE(j.IsURLPos(2));
    EXPECT_FALSE(j.GetURLRange(1, first, last));
    EXPECT_FALSE(j.GetURLRange(0, first, last));
    EXPECT_FALSE(Str("a b").GetURLRange(1, first, last));
    EXPECT_EQ(Dialogs().Count(), 0u);
}
