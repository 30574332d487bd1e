// Start tags of an HTML text, found and rewritten as plain text: a tag is
// the text from "<" + name up to the next ">", its attributes are
// blank-separated name=value items (blanks inside double quotes do not
// separate). Positions are 1-based.
#pragma once
#include "UnitTE.h"

class THTMLEdit : public TTextEdit {
public:
    AnsiString ClassName() const override { return "THTMLEdit"; }

    // Every start tag of that name (given in lower case), in document order,
    // in its own letter case.
    void GetTagList(const AnsiString& html, const AnsiString& tagName, TStrings* list);
    bool ExistsTag(const AnsiString& html, const AnsiString& tagName);
    // Positions of the "<" and the ">" of the n-th (from 0) such tag; start
    // and end are -1 when there is none.
    void FindTag(const AnsiString& html, const AnsiString& tagName, int& start, int& end, int n);
    // The attribute's value, quotes removed; "" when absent. Names are
    // compared without regard to case.
    AnsiString GetAttribute(const AnsiString& tag, const AnsiString& name);
    bool ExistsAttribute(const AnsiString& tag, const AnsiString& name);
    // The HTML text with that attribute of the n-th tag set; unchanged when
    // there is no such tag.
    AnsiString SetTagAttribute(const AnsiString& html, const AnsiString& tagName, const AnsiString& name,
                               const AnsiString& value, int n);
    // The tag with name="value" in place of the attribute, or with it added
    // as the second item.
    AnsiString RebuildTag(const AnsiString& tag, const AnsiString& name, const AnsiString& value);
    AnsiString GetTagName(const AnsiString& tag);
    // One item (name=value as written) per attribute.
    void ParseAttributes(const AnsiString& tag, TStrings* list);
    // The index of the item for the attribute name (the whole name, without
    // regard to case); -1 when absent.
    int FindAttribute(TStrings* list, const AnsiString& name);
    // One line, single blanks outside quotes, no blank after "<".
    AnsiString NormalizeTag(const AnsiString& tag);
    // 1-based position of c outside double quotes; 0 when absent.
    int FindUnquoted(const AnsiString& text, char c);
    // The next tag at or after from (0-based) in the lower-cased text:
    // 0-based positions of its "<" and ">". False when none is left.
    static bool NextTag(const std::string& lower, const std::string& tagName, size_t from, size_t& lt, size_t& gt);
};
