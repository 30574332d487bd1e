/*
 * Checks TFileControl's path text helpers with '/' as separator: splitting a path into parent and
 * name, adding and removing a trailing slash, finding the last match of a substring, and spotting
 * forbidden characters while skipping Shift_JIS trail bytes. CheckPath answers false and shows one
 * information box for each bad path.
 */
#include <gtest/gtest.h>

#include "FileControl.h"
#include "TestSupport.h"

TEST(FileControl, PathTexts) {
    TFileControl fc;
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    } cases[] = {
        {"/a/b/", "/a/", "b"},
        {"/a/b.txt", "/a/", "b.txt"},
        {"/a", "/", "a"},
        {"/a/", "/", "a"},
        {"/", "", ""},
        {"", "", ""},
        {"b.txt", "", ""},   // a relative name has no parent and no folder part
        {"b", "", "b"},      // no longer than the root: its own name
        {"a/b", "a/", "b"},
        {"/資料/ソフト/", "/資料/", "ソフト"},
    };
    // Each path goes through both helpers, so one table covers parent and name together.
    for (const Case& c : cases) {
        EXPECT_EQ(fc.ExtractParentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(fc.ExtractName(c.path), c.name) << c.path;
    }
}

TEST(FileControl, TrailingSlashes) {
    TFileControl fc;
    struct Case {
        const char* in;
        const char* included;
        const char* excluded;
    } cases[] = {
        {"/a", "/a/", "/a"},
        {"/a/", "/a/", "/a"},
        {"/a//b", "/a/b/", "/a//b"},
        {"//a", "/a/", "//a"},       // a path starting with two slashes loses one
        {"/a///", "/a//", "/a//"},   // one pass: three slashes become two
        {"", "/", ""},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fc.IncludeTrailingBackslash(c.in), c.included) << c.in;
        EXPECT_EQ(fc.ExcludeTrailingBackslash(c.in), c.excluded) << c.in;
    }
    // LastPos is one-based and gives 0 when there is no match; in "abcabc" the last "bc" starts at
    // the fifth character.
    EXPECT_EQ(fc.LastPos("/a/b/c", "/"), 5);
    EXPECT_EQ(fc.LastPos("abc", "/"), 0);
    EXPECT_EQ(fc.LastPos("abcabc", "bc"), 5);
}

TEST(FileControl, InvalidCharactersAreNeverFoundOnTrailBytes) {
    TFileControl fc;
    // "ソ" (83 5C) and "表" (95 5C) end in the byte of "\"; "ポ" (83 7C) in "|".
    EXPECT_EQ(AnsiString("ソ表ポ").std(), Bytes("83 5C 95 5C 83 7C"));
    // Each trail byte here would match a forbidden character if read alone; HasInvalidChar must
    // step over two-byte characters.
    EXPECT_FALSE(fc.HasInvalidChar("ソフト表ポ.txt"));
    for (const char* bad : {"a\\b", "a:b", "a*", "?", "a\"b", "<", ">", "ソ|"})
        EXPECT_TRUE(fc.HasInvalidChar(bad)) << bad;
    // '/' is the separator and not one of the forbidden characters.
    EXPECT_FALSE(fc.HasInvalidChar("/a/b.txt"));
}

TEST(FileControl, CheckPathShowsOneBoxPerFailure) {
    TFileControl fc;
    struct Case {
        const char* path;
        const char* text;
        const char* caption;
    } cases[] = {
        {"", "空文字のパスは不正です。", "不正なパス"},
        {"a/b", "ドライブ名が不正です。", "不正なドライブ名"},
        {"\\\\server\\share", "ドライブ名が不正です。", "不正なドライブ名"},
        {"/a?b", "パスに \\:*?\"<>| の文字は使用できません", "不正なファイル名"},
        {"/資料/a:b", "パスに \\:*?\"<>| の文字は使用できません", "不正なファイル名"},
    };
    for (const Case& c : cases) {
        // Clearing before each case lets the count show exactly one box per failed check.
        Dialogs().Clear();
        EXPECT_FALSE(fc.CheckPath(c.path)) << c.path;
        ASSERT_EQ(Dialogs().Count(), 1u) << c.path;
        EXPECT_EQ(Dialogs().Last().text, c.text);
        EXPECT_EQ(Dialogs().Last().caption, c.caption);
        EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    }
    Dialogs().Clear();
    // Valid paths, including the bare root, pass with no box at all.
    EXPECT_TRUE(fc.CheckPath("/"));
    EXPECT_TRUE(fc.CheckPath("/資料/ソフト/表.txt"));
    EXPECT_EQ(Dialogs().Count(), 0u);
}
