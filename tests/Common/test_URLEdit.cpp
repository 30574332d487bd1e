/*
 * Tests TURLEdit's PathToURL, GetFileName and GetScheme, and the free functions _IsURL, _IsURLChar
 * and _IsAlnum, which the StrList fold reference also relies on. PathToURL is expected to turn
 * backslashes into slashes, except where 0x5C is a trail byte, and to add a file prefix. The
 * _IsURL cases pin which texts count as URLs.
 */
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "URLEdit.h"

TEST(URLEdit, PathToURL) {
    TURLEdit edit;
    EXPECT_EQ(edit.PathToURL("C:\\help\\a.htm"), "file:///C:/help/a.htm");
    EXPECT_EQ(edit.PathToURL("help\\a.htm"), "file:///help/a.htm");
    // An absolute path of this platform already brings the third slash.
    EXPECT_EQ(edit.PathToURL("/help/a.htm"), "file:///help/a.htm");
    EXPECT_EQ(edit.PathToURL("/data/HTTPDocs/a.htm"), "/data/HTTPDocs/a.htm");
    EXPECT_EQ(edit.PathToURL("http://example.jp/a.htm"), "http://example.jp/a.htm");
    // An empty path still gets the prefix.
    EXPECT_EQ(edit.PathToURL(""), "file:///");
    // 0x5C as the trail byte of "表" (95 5C) is no backslash.
    EXPECT_EQ(edit.PathToURL("表\\a.htm"), "file:///表/a.htm");
    EXPECT_EQ(edit.PathToURL(AnsiString(Bytes("95 5C"))), AnsiString("file:///" + Bytes("95 5C")));
}

TEST(URLEdit, FileNameAndScheme) {
    TURLEdit edit;
    EXPECT_EQ(edit.GetFileName("http://example.jp/help/a.htm"), "a.htm");
    // A URL that ends in a slash gives "index.htm".
    EXPECT_EQ(edit.GetFileName("http://example.jp/help/"), "index.htm");
    EXPECT_EQ(edit.GetFileName("a.htm"), "a.htm");
    EXPECT_EQ(edit.GetFileName(""), "");
    EXPECT_EQ(edit.GetScheme("http://example.jp/"), "http");
    EXPECT_EQ(edit.GetScheme("mailto:a@example.jp"), "mailto");
    EXPECT_EQ(edit.GetScheme("a.htm"), "");
    // A colon at the very start yields no scheme.
    EXPECT_EQ(edit.GetScheme(":x"), "");
}

TEST(URLEdit, IsURL) {
    struct Case { const char* text; bool expected; };
    const Case cases[] = {
        {"www.example.jp", true},
        {"http://example.jp", true},
        {"https://a.b/c?d=1&e=%20", true},
        {"ftp://ftp.example.jp/pub", true},
        {"www.", true},
        {"ww.", false},            // too short
        {"www", false},            // no "."
        {"http://localhost", false},
        {"example.jp", false},     // neither "//" nor "www."
        {"file:///C:/a.htm", false},
        {"HTTP://example.jp", false},
        {"xhttp://example.jp", false},
        {"www.example.jp//x", false},
        {"a@example.jp", false},
        {"www.a_b.jp", false},
        {"www.a b.jp", false},
        {"www.[a].jp", false},
        {"www.a].jp*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(_IsURL(c.text), c.expected) << c.text;
    // A double-byte character inside the text makes it no URL.
    EXPECT_FALSE(_IsURL(Str(("www." + Bytes("82 A0") + ".jp").c_str())));
}

TEST(URLEdit, URLCharactersAndAlnum) {
    // The set includes "]" and "*" but excludes "[", "_", "@" and "~". The byte 0x82 and the zero
    // byte are excluded as well.
    for (char c : std::string(":.,/-?%&=]*azAZ09")) EXPECT_TRUE(_IsURLChar(c)) << c;
    for (char c : std::string("[_@ ~#!\"'<>;+()")) EXPECT_FALSE(_IsURLChar(c)) << c;
    EXPECT_FALSE(_IsURLChar('\0'));
    EXPECT_FALSE(_IsURLChar(static_cast<char>(0x82)));
    for (char c : std::string("azAZ09")) EXPECT_TRUE(_IsAlnum(c)) << c;
    for (char c : std::string("@[`{/:.")) EXPECT_FALSE(_IsAlnum(c)) << c;
    EXPECT_FALSE(_IsAlnum(static_cast<char>(0xC1)));
}
