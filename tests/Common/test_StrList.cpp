/*
 * Tests StrList, a singly linked list of Str items that is walked through Begin, End and Next. It
 * offers indexed access, splitting, joining and folding text to a width. The local Fold helper
 * seeds its output with a stale item, so each fold case also shows that FoldText replaces the
 * output list. Out-of-range Item calls are checked through the message boxes recorded by the test
 * support. The folding tests require that no cut falls on a trail byte, that widths below two
 * count as two, and that with FoldKeepURL a cut inside a URL moves to the URL's end. ReferenceFold
 * restates these rules byte by byte, and a seeded random test compares it with FoldText.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StrList.h"
#include "StrTestSupport.h"
#include "TestSupport.h"
#include "URLEdit.h"

namespace {

using Lines = std::vector<std::string>;

// Clearing first makes the list hold exactly the given items, in order.
void Fill(StrList& list, const Lines& items) {
    list.Clear();
    for (const std::string& s : items) list.Add(s.c_str());
}

Lines Fold(int width, int options, const std::string& text) {
    StrList list;
    StrList out;
    out.Add("stale");
    list.FoldText(width, out, options, text.c_str());
    return Items(out);
}

}  // namespace

TEST(StrList, AddWalkCountAndNodes) {
    StrList list;
    EXPECT_EQ(list.Begin(), list.End());
    EXPECT_EQ(list.Count(), 0);
    StrNode* a = list.Add("a");
    StrNode* b = list.Add("b");
    EXPECT_EQ(list.Begin(), a);
    EXPECT_EQ(a->Next, b);
    EXPECT_EQ(b->Next, list.End());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetNode(1), b);
    // Past the last node or below zero, GetNode gives nullptr without showing a box.
    EXPECT_EQ(list.GetNode(2), nullptr);
    EXPECT_EQ(list.GetNode(-1), nullptr);
    EXPECT_EQ(T(list.Item(0)), "a");
    // The list keeps copies.
    Str value("v");
    list.Add(value);
    value = "changed";
    EXPECT_EQ(T(list.Item(2)), "v");
    // Adding a node's own Data appends a copy and leaves the source node as it was.
    list.Add(list.Begin()->Data);
    EXPECT_EQ(Items(list), (Lines{"a", "b", "v", "a"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Begin(), list.End());
    list.Add("again");
    EXPECT_EQ(Items(list), (Lines{"again"}));
}

TEST(StrList, ItemOutOfRange) {
    StrList list;
    list.Add("a");
    list.Add("b");
    // An out-of-range index returns an empty Str and shows an exclamation box naming the index; a
    // negative index behaves the same way.
    EXPECT_EQ(T(list.Item(5)), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "StrList::Itemリストのインデックスが範囲を超えています:5");
    EXPECT_EQ(Dialogs().Last().caption, "error");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONEXCLAMATION | MB_TOPMOST);
    EXPECT_EQ(T(list.Item(-1)), "");
    EXPECT_EQ(Dialogs().Last().text, "StrList::Itemリストのインデックスが範囲を超えています:-1");
}

TEST(StrList, AddList) {
    StrList a, b;
    Fill(a, {"1", "2"});
    Fill(b, {"x", "y", "z"});
    a.AddList(b);
    EXPECT_EQ(Items(a), (Lines{"1", "2", "x", "y", "z"}));
    EXPECT_EQ(Items(b), (Lines{"x", "y", "z"}));
    // Appending a list to itself copies only the items present when the call began, so the list
    // doubles exactly once.
    b.AddList(b);
    EXPECT_EQ(Items(b), (Lines{"x", "y", "z", "x", "y", "z"}));
    StrList empty;
    a.AddList(empty);
    EXPECT_EQ(a.Count(), 5);
}

TEST(StrList, Split) {
    struct Case { const char* text; const char* delimiter; Lines items; };
    // Unlike TStrEdit::Split, a trailing delimiter adds no empty item and an empty text gives no
    // items. A lone delimiter gives one empty item. Split returns the item count and discards the
    // earlier contents.
    const Case cases[] = {
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {}},
        {",", ",", {""}},
        {"abc", "", {"abc"}},
        {"abc", ",", {"abc"}},
        {"l1\r\nl2\r\n\r\nl4", "\r\n", {"l1", "l2", "", "l4"}},
        {"a::b:c", "::", {"a", "b:c"}},
    };
    for (const Case& c : cases) {
        StrList list;
        list.Add("stale");
        EXPECT_EQ(list.Split(c.text, c.delimiter), static_cast<int>(c.items.size())) << c.text;
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

TEST(StrList, SplitAnItemOfItself) {
    StrList list;
    Fill(list, {"p,q,r"});
    // The result is p, q, r, so the source text survives the list being cleared even though it is
    // one of the list's own items.
    list.Split(list.Begin()->Data, ",");
    EXPECT_EQ(Items(list), (Lines{"p", "q", "r"}));
}

TEST(StrList, JoinAndText) {
    StrList list;
    EXPECT_EQ(T(list.GetText()), "");
    EXPECT_EQ(T(list.Join(",", true)), "");
    Fill(list, {"a", "b"});
    // GetText ends every item with CR LF, while Join puts the separator only between items unless
    // its second argument asks for a trailing one.
    EXPECT_EQ(T(list.GetText()), "a\r\nb\r\n");
    EXPECT_EQ(T(list.Join(", ", false)), "a, b");
    EXPECT_EQ(T(list.Join(", ", true)), "a, b, ");
    Fill(list, {"", ""});
    // Two empty items still join to one separator.
    EXPECT_EQ(T(list.Join("|", false)), "|");

    // SetText splits at CR LF and adds no empty item after the final line end.
    list.SetText("one\r\ntwo\r\n");
    EXPECT_EQ(Items(list), (Lines{"one", "two"}));
    EXPECT_EQ(T(list.GetText()), "one\r\ntwo\r\n");

    // Beyond one growth step of the join buffer.
    const std::string line(999, 'x');
    list.Clear();
    for (int i = 0; i < 300; ++i) list.Add(line.c_str());
    const Str text = list.GetText();
    // Each of the 300 lines is 999 bytes plus CR LF, which gives 300 × 1001 bytes.
    EXPECT_EQ(text.Length(), 300 * 1001);
    StrList back;
    back.SetText(text);
    EXPECT_EQ(back.Count(), 300);
    EXPECT_EQ(T(back.Item(299)), line);
}

TEST(StrList, FoldTextAtAWidth) {
    EXPECT_EQ(Fold(5, 0, "abcdefghijkl"), (Lines{"abcde", "fghij", "kl"}));
    // A text whose length is an exact multiple of the width gives no empty last line, but an empty
    // text gives one empty line.
    EXPECT_EQ(Fold(5, 0, "abcdefghij"), (Lines{"abcde", "fghij"}));
    EXPECT_EQ(Fold(5, 0, "abc"), (Lines{"abc"}));
    EXPECT_EQ(Fold(5, 0, ""), (Lines{""}));
}

TEST(StrList, FoldNeverSplitsADoubleByteCharacter) {
    // Index 5 is the trail byte of 82 A0: the first line ends a byte early.
    const std::string text = "abcd" + Bytes("82 A0") + "ef";
    EXPECT_EQ(Fold(5, 0, text), (Lines{"abcd", Bytes("82 A0") + "ef"}));
    // Only double-byte characters, odd width.
    const std::string kana = Bytes("82 A0 82 A2 82 A4 82 A6");
    // At width 3, every cut at byte 3 lands on a trail byte and moves back, so each line holds one
    // two-byte character.
    EXPECT_EQ(Fold(3, 0, kana), (Lines{Bytes("82 A0"), Bytes("82 A2"), Bytes("82 A4"), Bytes("82 A6")}));
    EXPECT_EQ(Fold(4, 0, kana), (Lines{Bytes("82 A0 82 A2"), Bytes("82 A4 82 A6")}));
}

TEST(StrList, FoldWidthsBelowTwoCountAsTwo) {
    const std::string kana = Bytes("82 A0 82 A2") + "x";
    EXPECT_EQ(Fold(1, 0, kana), (Lines{Bytes("82 A0"), Bytes("82 A2"), "x"}));
    EXPECT_EQ(Fold(0, 0, "abc"), (Lines{"ab", "c"}));
    EXPECT_EQ(Fold(-3, 0, "abc"), (Lines{"ab", "c"}));
}

TEST(StrList, FoldKeepsAURLWhole) {
    const std::string text = "see http://www.example.jp/a ok";
    // The cut at byte 8 falls inside the URL, so the line runs to the URL's end and the blank
    // after it begins the next line.
    EXPECT_EQ(Fold(8, StrList::FoldKeepURL, text), (Lines{"see http://www.example.jp/a", " ok"}));
    EXPECT_EQ(Fold(8, 0, text), (Lines{"see http", "://www.e", "xample.j", "p/a ok"}));
    // A run of URL characters that is no URL is cut as usual.
    EXPECT_EQ(Fold(4, StrList::FoldKeepURL, "abcdefgh.ij"), (Lines{"abcd", "efgh", ".ij"}));
    // The cut falls on the blank after the URL: nothing to keep.
    EXPECT_EQ(Fold(9, StrList::FoldKeepURL, "www.ab.jp x"), (Lines{"www.ab.jp", " x"}));
    // A URL that runs to the end of the text leaves no second line.
    EXPECT_EQ(Fold(6, StrList::FoldKeepURL, "go www.example.jp"), (Lines{"go www.example.jp"}));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(StrList, FoldEveryItem) {
    StrList list;
    Fill(list, {"abcdefg", "", "xy", Bytes("82 A0 82 A0")});
    // Fold replaces each item with its folded lines in place, and an empty item stays as one empty
    // line.
    list.Fold(3, 0);
    EXPECT_EQ(Items(list), (Lines{"abc", "def", "g", "", "xy", Bytes("82 A0"), Bytes("82 A0")}));
}

// Folding cases pinned byte for byte: URLs next to double-byte characters
// and half-width kana, URL runs that begin before the line, runs that are
// no URL, a lone lead byte at the end.
TEST(StrList, FoldTextCases) {
    const int K = StrList::FoldKeepURL;
    const std::string kanji = Bytes("8A BF 8E 9A");  // 漢字
    const std::string a = Bytes("82 A0");           // あ
    struct Case {
        int width;
        int options;
        std::string text;
        Lines lines;
    } cases[] = {
        {10, K, "http://www.example.jp/abc def", {"http://www.example.jp/abc", " def"}},
        {10, 0, "http://www.example.jp/abc def", {"http://www", ".example.j", "p/abc def"}},
        {6, K, kanji + "http://a.jp/xyz", {kanji + "http://a.jp/xyz"}},
        {5, K, "http://a.jp/x" + kanji + "yz", {"http://a.jp/x", kanji + "y", "z"}},
        {3, K, "ab" + a + "www.example.jp", {"ab", a + "www.example.jp"}},
        {4, 0, "abc" + Bytes("82"), {"abc", Bytes("82")}},
        {4, K, "abc" + Bytes("82"), {"abc", Bytes("82")}},
        {5, K, "abcdefghijklmnopqrstuvwxyz", {"abcde", "fghij", "klmno", "pqrst", "uvwxy", "z"}},
        {6, K, "get ftp://ftp.x.jp/f now", {"get ftp://ftp.x.jp/f", " now"}},
        {6, K, "see mailto://x.jp/f now", {"see ma", "ilto:/", "/x.jp/", "f now"}},
        {4, K, "http://a.jp/1 http://b.jp/2", {"http://a.jp/1", " http://b.jp/2"}},
        {3, K, Bytes("B1") + "www.ab.jp" + Bytes("B2"), {Bytes("B1") + "www.ab.jp", Bytes("B2")}},
        // The run around the cut begins before the line and is no URL.
        {3, K, "abcwww.example.com", {"abc", "www", ".ex", "amp", "le.", "com"}},
        {40, K, "short http://a.jp/", {"short http://a.jp/"}},
        {3, K, "abcdef", {"abc", "def"}},
        // The last byte of the run is left out of the URL test.
        {3, K, "www.a.j", {"www.a.j"}},
        {3, K, "go http://abc. x", {"go ", "htt", "p:/", "/ab", "c. ", "x"}},
        {3, K, "ab www.x", {"ab www.x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Fold(c.width, c.options, c.text), c.lines) << Hex(c.text) << " width " << c.width;
    EXPECT_EQ(Dialogs().Count(), 0u);
}

namespace {

// The fold as defined byte by byte: each cut judged by Str's per-index
// tests, a URL run found by walking out from the cut.
Lines ReferenceFold(int width, int options, const std::string& text) {
    if (width < 2) width = 2;
    const Str t(text.c_str());
    const int n = t.Length();
    // A byte counts toward a URL run only if it is a single-byte character and a URL character, so
    // any double-byte character ends a run.
    auto inRun = [&t](int j) { return t.IsSingleByte(j) == 1 && _IsURLChar(t[j]); };
    Lines lines;
    for (int start = 0;;) {
        int end = start + width;
        // When the rest fits within the width, it becomes the last line as it is; an empty text
        // therefore yields one empty line.
        if (end > n) {
            lines.push_back(text.substr(start));
            return lines;
        }
        // A cut on a trail byte moves back one byte, so the whole double-byte character goes to
        // the next line.
        if (t.IsTrailByte(end) == 1) {
            end -= 1;
        } else if ((options & StrList::FoldKeepURL) && inRun(end)) {
            // The run is widened in both directions from the cut, and may reach back into earlier
            // lines.
            int first = end;
            while (first > 0 && inRun(first - 1)) --first;
            int last = end;
            while (last + 1 < n && inRun(last + 1)) ++last;
            if (last - first >= 4 && _IsURL(text.substr(first, last - first).c_str())) end = last + 1;
        }
        lines.push_back(text.substr(start, end - start));
        // A cut exactly at the end of the text, as after a URL that reaches the end, adds no empty
        // line.
        if (end == n) return lines;
        start = end;
    }
}

}  // namespace

// Seeded random texts of URL pieces, double-byte characters (a trail byte
// 0x5C among them), half-width kana and blanks fold as the byte-by-byte
// definition does.
TEST(StrList, FoldTextMatchesTheByteByByteDefinition) {
    // The pieces mix URL fragments, blanks, a backslash and a colon with double-byte characters
    // (one with a 0x5C trail byte), single-byte non-ASCII bytes and a lone lead byte.
    const std::vector<std::string> pieces = {
        "http://", "https://", "www.", "ex", "a", ".jp", "/", "?q=1&r=2", " ", "\\", ":",
        Bytes("82 A0"), Bytes("8A BF"), Bytes("FA 5C"), Bytes("EE FC"), Bytes("B1"), Bytes("DE"), Bytes("82"),
    };
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Texts of 0 to 23 pieces, folded at widths 0 to 11, so widths below two are also covered.
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        const int width = static_cast<int>(random() % 12);
        // Each text is folded both without and with FoldKeepURL.
        for (int options : {0, static_cast<int>(StrList::FoldKeepURL)})
            ASSERT_EQ(Fold(width, options, text), ReferenceFold(width, options, text))
                << Hex(text) << " width " << width << " options " << options;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}
