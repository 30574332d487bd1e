#include <gtest/gtest.h>

#include "StrEdit.h"
#include "TestSupport.h"

TEST(TStrEdit, PosSkipsTrailBytesAndHonoursStart) {
    TStrEdit e;
    // 83 41 is one character whose trail byte is "A".
    EXPECT_EQ(e.Pos(Bytes("83 41"), "A", 1), 0);
    EXPECT_EQ(e.Pos(AnsiString(Bytes("83 41")) + "A", "A", 1), 3);
    EXPECT_EQ(e.Pos("abcabc", "bc", 1), 2);
    EXPECT_EQ(e.Pos("abcabc", "bc", 3), 5);
    EXPECT_EQ(e.Pos("abc", "", 1), 0);
    EXPECT_EQ(e.Pos("abc", "abcd", 1), 0);
    EXPECT_EQ(e.Pos("abc", "c", 3), 3);
    EXPECT_EQ(e.Pos("abc", "c", 4), 0);
}

TEST(TStrEdit, LastPosAndCopyFromTo) {
    TStrEdit e;
    EXPECT_EQ(e.LastPos("a/b/c", "/"), 4);
    EXPECT_EQ(e.LastPos("abc", "x"), 0);
    EXPECT_EQ(e.LastPos("abc", "abc"), 1);
    EXPECT_EQ(e.CopyFromTo("abcdef", 2, 4), "bcd");
    EXPECT_EQ(e.CopyFromTo("abcdef", 3, 3), "c");
}

TEST(TStrEdit, SplitAlwaysAddsTheRest) {
    TStrEdit e;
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
        l.Add("old");
        e.Split(c.text, c.delim, c.lower, &l);
        EXPECT_EQ(LinesOf(&l), c.items) << c.text;
    }
    TStringList j;
    EXPECT_EQ(e.Join(&j, ","), "");
    j.Add("a");
    j.Add("");
    j.Add("b");
    EXPECT_EQ(e.Join(&j, ", "), "a, , b");
}

TEST(TStrEdit, NameAndValueParts) {
    TStrEdit e;
    AnsiString line = " Name = \"x\" ";
    EXPECT_EQ(e.GetNamePart(line), "Name");
    EXPECT_EQ(e.GetValuePart(line), "\"x\"");
    EXPECT_EQ(e.GetValueUnquoted(line), "x");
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
    EXPECT_EQ(e.StripQuotes("\""), "");
    EXPECT_EQ(e.StripQuotes("\"\""), "");
    EXPECT_EQ(e.StripQuotes(""), "");
    AnsiString l, r;
    e.SplitNameValue(" key :\t value\r\n", ":", l, r);
    EXPECT_EQ(l, "key");
    EXPECT_EQ(r, "value");
    e.SplitNameValue("no separator", ":", l, r);
    EXPECT_EQ(l, "");
    EXPECT_EQ(r, "no separator");
    e.SplitNameValue("abc", "::", l, r);
    EXPECT_EQ(r, "bc");  // the rest from position length(separator)
}
