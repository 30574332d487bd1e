/*
 * Tests THTMLEdit's text-level tag handling. It finds start tags of a name, normalizes blanks,
 * splits attributes and reads them without regard to case. It also rebuilds a tag with one
 * attribute replaced or added, which SetTagAttribute applies to the nth matching tag of a page.
 * The last test only checks that TMSHTMLEx can be created, named and deleted.
 */
#include <gtest/gtest.h>

#include <string>

#include "HTMLEdit.h"
#include "MSHTMLEx.h"
#include "TestSupport.h"

namespace {

// Frame markup with one tag broken by CR LF right after its name and one tag whose name only
// begins with frame, to test where a tag name must end.
const char* kFrames =
    "<html><FRAMESET cols=\"30%,*\">\r\n"
    "<FRAME name=\"toc\" src=\"toc.htm\">\r\n"
    "<frame\r\n  name=\"main\"   src=\"top.htm\">\r\n"
    "<frames><frame>\r\n"
    "</FRAMESET></html>";

}  // namespace

TEST(HTMLEdit, FindsStartTagsOfANameInTheirOwnCase) {
    THTMLEdit edit;
    TStringList tags;
    tags.Add("stale");
    // Matching ignores case in the text, each tag is copied as written, and the stale entry is
    // replaced.
    edit.GetTagList(kFrames, "frame", &tags);
    ASSERT_EQ(tags.Count, 2);  // "<frame\r\n" is followed by neither blank nor ">"; "<frames>" is another tag
    EXPECT_EQ(tags.Strings[0], "<FRAME name=\"toc\" src=\"toc.htm\">");
    EXPECT_EQ(tags.Strings[1], "<frame>");
    EXPECT_TRUE(edit.ExistsTag(kFrames, "frameset"));
    EXPECT_FALSE(edit.ExistsTag(kFrames, "FRAMESET"));  // names are passed in lower case
    EXPECT_FALSE(edit.ExistsTag(kFrames, "body"));
    EXPECT_FALSE(edit.ExistsTag("<a href=x", "a"));  // no ">"
}

TEST(HTMLEdit, FindTagGivesOneBasedPositionsOfTheNthTag) {
    THTMLEdit edit;
    AnsiString html = "x<A href=1>a</a><a href=2>";
    int start, end;
    // Positions are one-based: the tag starts at the second character and ends at its closing >,
    // the eleventh. The closing "</a>" is skipped, so index 1 finds the tag spanning 17 to 26.
    edit.FindTag(html, "A", start, end, 0);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 11);
    edit.FindTag(html, "a", start, end, 1);
    EXPECT_EQ(start, 17);
    EXPECT_EQ(end, 26);
    // Only two such tags exist, so index 2 reports -1.
    edit.FindTag(html, "a", start, end, 2);
    EXPECT_EQ(start, -1);
    // The search starts at the second character.
    edit.FindTag("<a href=1>", "a", start, end, 0);
    EXPECT_EQ(start, -1);
}

TEST(HTMLEdit, NormalizesAndParsesAttributes) {
    THTMLEdit edit;
    // Runs of blanks and line breaks outside quotes shrink to one space, and the space after < is
    // dropped; quoted text and the blank before > are kept.
    EXPECT_EQ(edit.NormalizeTag("< a  href=\"x  y\"\r\n   target=_top >"), "<a href=\"x  y\" target=_top >");
    TStringList items;
    // Attributes split at unquoted blanks, so the spaces inside quoted values stay in their item.
    edit.ParseAttributes("<img  src=\"a b.gif\" alt=\"写真  です\"\r\nborder=0>", &items);
    ASSERT_EQ(items.Count, 3);
    EXPECT_EQ(items.Strings[0], "src=\"a b.gif\"");
    EXPECT_EQ(items.Strings[1], "alt=\"写真  です\"");
    EXPECT_EQ(items.Strings[2], "border=0");
    edit.ParseAttributes("<br>", &items);
    EXPECT_EQ(items.Count, 0);
    EXPECT_EQ(edit.GetTagName("<FRAME name=x>"), "FRAME");
    EXPECT_EQ(edit.GetTagName("< br>"), "br");
    // FindUnquoted is one-based with 0 for no match: the space inside the quotes is skipped and
    // the one after them is found at 8.
    EXPECT_EQ(edit.FindUnquoted("a=\"x y\" b", ' '), 8);
    EXPECT_EQ(edit.FindUnquoted("\"x y\"", ' '), 0);
}

TEST(HTMLEdit, ReadsAttributesWithoutRegardToCase) {
    THTMLEdit edit;
    AnsiString tag = "<FRAME NAME=\"toc\" Src=toc.htm lowsrc=\"low.gif\">";
    // Names match in any case, and values come back without their quotes.
    EXPECT_EQ(edit.GetAttribute(tag, "src"), "toc.htm");
    EXPECT_EQ(edit.GetAttribute(tag, "name"), "toc");
    EXPECT_EQ(edit.GetAttribute(tag, "title"), "");
    EXPECT_TRUE(edit.ExistsAttribute(tag, "SRC"));
    EXPECT_TRUE(edit.ExistsAttribute(tag, "lowsrc"));
    EXPECT_FALSE(edit.ExistsAttribute(tag, "low"));
    // A tag without attributes answers "" without an error box.
    EXPECT_EQ(edit.GetAttribute("<br>", "src"), "");
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HTMLEdit, RebuildsATagWithTheAttributeSet) {
    THTMLEdit edit;
    struct Case {
        const char* tag;
        const char* name;
        const char* expected;
    } cases[] = {
        {"<frame name=\"main\" src=\"a.htm\">", "src", "<frame name=\"main\" src=\"new.htm\">"},
        {"<frame>", "src", "<frame src=\"new.htm\">"},
        {"<frame name=main>", "src", "<frame name=main src=\"new.htm\">"},
        {"<a name=x title=\"t t\">", "href", "<a name=x href=\"new.htm\" title=\"t t\">"},
        {"<IMG SRC=old.gif>", "src", "<IMG src=\"new.htm\">"},
        // The whole attribute name counts: "src" is neither "lowsrc" nor "data-src".
        {"<img lowsrc=\"l.gif\" src=\"a.gif\">", "src", "<img lowsrc=\"l.gif\" src=\"new.htm\">"},
        {"<img lowsrc=\"l.gif\">", "src", "<img lowsrc=\"l.gif\" src=\"new.htm\">"},
        {"<img data-src=d alt=\"src=x\" src=a>", "src", "<img data-src=d alt=\"src=x\" src=\"new.htm\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A matching attribute is replaced and a missing one is inserted; the new value is always
        // quoted, and the name is written in the case passed in.
        EXPECT_EQ(edit.RebuildTag(c.tag, c.name, "new.htm"), c.expected);
    }
    TStringList items;
    items.Add("lowsrc=\"l\"");
    items.Add("SRC = s");
    items.Add("src");
    // FindAttribute is zero-based and ignores case and the blanks around "=", so "SRC = s" matches
    // first; a name that is only a prefix gives -1.
    EXPECT_EQ(edit.FindAttribute(&items, "src"), 1);
    EXPECT_EQ(edit.FindAttribute(&items, "low"), -1);
}

TEST(HTMLEdit, SetsTheAttributeOfTheNthTagInTheText) {
    THTMLEdit edit;
    AnsiString html = "<html><frameset>\r\n<FRAME name=\"toc\" src=\"toc.htm\">\r\n<frame name=\"main\" src=\"a.htm\">\r\n</frameset>";
    // Index 1 picks the second frame tag, and the text around it is kept byte for byte.
    AnsiString second = edit.SetTagAttribute(html, "frame", "src", "file:///help/b.htm", 1);
    EXPECT_EQ(second,
              "<html><frameset>\r\n<FRAME name=\"toc\" src=\"toc.htm\">\r\n"
              "<frame name=\"main\" src=\"file:///help/b.htm\">\r\n</frameset>");
    // The tag name matches regardless of case, so "FRAME" with index 0 finds the first frame tag.
    AnsiString first = edit.SetTagAttribute(html, "FRAME", "src", "ア.htm", 0);
    EXPECT_EQ(first,
              "<html><frameset>\r\n<FRAME name=\"toc\" src=\"ア.htm\">\r\n"
              "<frame name=\"main\" src=\"a.htm\">\r\n</frameset>");
    // No such tag: the text stays as it is.
    EXPECT_EQ(edit.SetTagAttribute(html, "frame", "src", "x", 2), html);
}

TEST(HTMLEdit, ScriptSideObjectIsCreatedAndFreed) {
    TMSHTMLEx* ex = new TMSHTMLEx;
    // ClassName reports the runtime class name.
    EXPECT_EQ(ex->ClassName(), "TMSHTMLEx");
    delete ex;
}
