/*
 * Tests TTextEdit's editing of INI-style string lists: finding, replacing, adding, inserting and
 * deleting bracketed sections, reading and writing quoted name=value lines, and splitting comma
 * lists. Each test fills a TStringList with Fill and checks the result through LinesOf or the
 * list's CRLF-joined Text. Dialogs() records the message boxes shown, so the tests can check that
 * an error box appears only for an empty list.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UnitTE.h"
#include "vcl.h"

TEST(TTextEdit, GetSectionSkipsBlanksAndCommentsAndStopsAtAnyBracketLine) {
    TTextEdit te;
    TStringList lines, out;
    // The blank line and the // line are dropped but the whitespace-only line is kept, and
    // "[broken" ends section A although it is no full header.
    Fill(&lines, {"[A]", "x=\"1\"", "", "// note", "   ", "y=\"2\"", "[broken", "z=\"3\"", "[B]", "w=\"4\""});
    te.GetSection(&lines, "a", &out);  // header found ignoring case
    EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{"x=\"1\"", "   ", "y=\"2\""}));
    // A name with no header yields an empty result.
    te.GetSection(&lines, "C", &out);
    EXPECT_EQ(out.Count, 0);
    te.GetSectionRaw(&lines, "B", &out);
    EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{"w=\"4\""}));
}

TEST(TTextEdit, SectionNamesAreUntrimmed) {
    TTextEdit te;
    TStringList lines, names, out;
    // "[ Main ]" keeps its inner spaces as the name, while "[" with "x]" on the next line gives no
    // name.
    Fill(&lines, {"[ Main ]", "a=\"1\"", "[Sub]", "[", "x]"});
    te.GetSectionNames(&lines, &names);
    EXPECT_EQ(LinesOf(&names), (std::vector<std::string>{" Main ", "Sub"}));
    // The trimmed name finds nothing; only the exact spaced name matches its one line.
    te.GetSection(&lines, "Main", &out);
    EXPECT_EQ(out.Count, 0);
    te.GetSection(&lines, " Main ", &out);
    EXPECT_EQ(out.Count, 1);
}

TEST(TTextEdit, GetSectionRawDropsExactlyOneFinalEmptyLine) {
    TTextEdit te;
    TStringList lines, out;
    // Of the two empty lines before [B], one is dropped and one kept, and the comment stays
    // because the raw read filters nothing.
    Fill(&lines, {"[A]", "// c", "a", "", "", "[B]"});
    te.GetSectionRaw(&lines, "A", &out);
    EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{"// c", "a", ""}));
}

TEST(TTextEdit, SetSectionKeepsItsPlaceAndOneEmptyLineBeforeTheNext) {
    TTextEdit te;
    TStringList lines, sec;
    Fill(&lines, {"[A]", "a=\"1\"", "", "[B]", "b=\"1\"", "// old", "", "", "[C]", "c=\"1\""});
    Fill(&sec, {"b=\"2\"", "bb=\"3\""});
    // B's old lines, including its comment and extra empty lines, are replaced, leaving exactly
    // one empty line before [C].
    te.SetSection(&lines, "B", &sec);
    EXPECT_EQ(LinesOf(&lines), (std::vector<std::string>{"[A]", "a=\"1\"", "", "[B]", "b=\"2\"", "bb=\"3\"", "",
                                                         "[C]", "c=\"1\""}));
    // An unknown name is appended at the end after one empty separator line.
    te.SetSection(&lines, "D", &sec);
    EXPECT_EQ(lines.Text, "[A]\r\na=\"1\"\r\n\r\n[B]\r\nb=\"2\"\r\nbb=\"3\"\r\n\r\n[C]\r\nc=\"1\"\r\n\r\n[D]\r\n"
                          "b=\"2\"\r\nbb=\"3\"\r\n");
    // -1 means no such section; otherwise the result is the line where the section began, and A's
    // trailing empty line goes with it.
    EXPECT_EQ(te.DeleteSection(&lines, "X"), -1);
    EXPECT_EQ(te.DeleteSection(&lines, "A"), 0);
    EXPECT_EQ(AnsiString(lines.Strings[0]), "[B]");
}

TEST(TTextEdit, AddAndInsertSection) {
    TTextEdit te;
    TStringList lines, sec;
    Fill(&sec, {"k=\"v\""});
    te.AddSection(&lines, "S", &sec);
    EXPECT_EQ(lines.Text, "[S]\r\nk=\"v\"\r\n");
    // Unlike AddSection, inserting at Count also adds a trailing empty line.
    te.InsertSection(&lines, "T", lines.Count, &sec);  // at the end: appends
    EXPECT_EQ(lines.Text, "[S]\r\nk=\"v\"\r\n[T]\r\nk=\"v\"\r\n\r\n");
    AnsiString before = lines.Text;
    // Positions above Count or below zero change nothing.
    te.InsertSection(&lines, "U", lines.Count + 1, &sec);
    te.InsertSection(&lines, "U", -1, &sec);
    EXPECT_EQ(lines.Text, before);
}

TEST(TTextEdit, ValuesReadUnquotedAndTrimmed) {
    TTextEdit te;
    TStringList lines;
    Fill(&lines, {"B=x", "A = \"x y\" ", "A=\"second\"", "noequals", "Mixed=\"m\""});
    // The first line of a name wins and its quotes and spaces are stripped, while GetValue matches
    // names by case and GetValue2 does not.
    EXPECT_EQ(te.GetValue(&lines, "A"), "x y");
    EXPECT_EQ(te.GetValue(&lines, "B"), "x");
    EXPECT_EQ(te.GetValue(&lines, "a"), "");
    EXPECT_EQ(te.GetValue2(&lines, "mIXED"), "m");
    EXPECT_EQ(te.GetValue(&lines, "none"), "");
    EXPECT_TRUE(te.IsExistName(&lines, "A"));
    EXPECT_FALSE(te.IsExistName(&lines, "noequals"));
    EXPECT_TRUE(te.IsExistName(&lines, ""));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(TTextEdit, GetValueOfAnEmptyListShowsTheErrorBox) {
    TTextEdit te;
    TStringList lines;
    // Each getter shows one information box that names the method and the key asked for.
    EXPECT_EQ(te.GetValue(&lines, "Host"), "");
    EXPECT_EQ(te.GetValue2(&lines, "Port"), "");
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "Error:GetValue:渡された文字列リストは空です\n(Hostの取得に関して)");
    EXPECT_EQ(Dialogs().Shown()[0].caption, "エラー");
    EXPECT_EQ(Dialogs().Shown()[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(Dialogs().Shown()[1].text, "Error:GetValue2:渡された文字列リストは空です\n(Portの取得に関して)");
}

TEST(TTextEdit, SetValueReplacesEveryLineOfTheNameOrAppends) {
    TTextEdit te;
    TStringList lines;
    te.SetValue(&lines, "N", "1");
    EXPECT_EQ(lines.Text, "N=\"1\"\r\n");
    Fill(&lines, {"A=\"1\"", "B=\"2\"", " A =x"});
    // Every line whose trimmed name is A is rewritten, and the embedded quote is kept as it is.
    te.SetValue(&lines, "A", "表\"q");
    EXPECT_EQ(LinesOf(&lines), (std::vector<std::string>{"A=\"表\"q\"", "B=\"2\"", "A=\"表\"q\""}));
    te.SetValue(&lines, "C", "");
    EXPECT_EQ(AnsiString(lines.Strings[3]), "C=\"\"");
}

TEST(TTextEdit, SplitComma) {
    TTextEdit te;
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"", {}},
        {"a,b,", {"a", "b", ""}},
        {"a,,b", {"a", "", "b"}},
        {",", {"", ""}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        TStringList items;
        te.SplitComma(c.text, &items);
        EXPECT_EQ(LinesOf(&items), c.items) << c.text;
    }
    // A comma that is the trail byte... cannot happen (0x2C is no trail byte),
    // but a double-byte character before the comma must stay whole.
    TStringList items;
    te.SplitComma("表,示", &items);
    EXPECT_EQ(LinesOf(&items), (std::vector<std::string>{AnsiString("表").std(), AnsiString("示").std()}));
}
