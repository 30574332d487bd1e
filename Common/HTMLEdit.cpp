/*
 * Finds and edits start tags by plain text search. NextTag is the scanner: GetTagList and FindTag
 * run it over a lower-cased copy and use its positions on the original text. The attribute methods
 * split a single tag through NormalizeTag, ParseAttributes and FindUnquoted, and SetTagAttribute
 * chains FindTag, RebuildTag and a splice of the text around the tag.
 */
#include "HTMLEdit.h"

#include "SysUtils.h"
#include "WinDefs.h"

bool THTMLEdit::NextTag(const std::string& lower, const std::string& tagName, size_t from, size_t& lt,
                        size_t& gt) {
    const std::string open = "<" + tagName;
    for (size_t at = lower.find(open, from); at != std::string::npos; at = lower.find(open, at + 1)) {
        size_t after = at + open.size();
        // The name must be followed by a blank or ">", so "<a" skips "<abbr>", and a name followed
        // by a tab or line break is not matched.
        if (after >= lower.size() || (lower[after] != ' ' && lower[after] != '>')) continue;
        size_t close = lower.find('>', after);
        // When no ">" follows this point, no later tag can close either.
        if (close == std::string::npos) return false;
        lt = at;
        gt = close;
        return true;
    }
    return false;
}

void THTMLEdit::GetTagList(const AnsiString& html, const AnsiString& tagName, TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    // Positions found in the lower-cased copy are used on the original html, so both must have the
    // same byte length.
    const std::string lower = html.AnsiLowerCase().std();
    size_t lt, gt, from = 0;
    // tagName is used exactly as given; it is not lower-cased here.
    while (NextTag(lower, tagName.std(), from, lt, gt)) {
        list->Add(AnsiString(html.std().substr(lt, gt - lt + 1)));
        from = gt + 1;
    }
    list->EndUpdate();
}

bool THTMLEdit::ExistsTag(const AnsiString& html, const AnsiString& tagName) {
    TStringList tags;
    GetTagList(html, tagName, &tags);
    return tags.Count > 0;
}

void THTMLEdit::FindTag(const AnsiString& html, const AnsiString& tagName, int& start, int& end, int n) {
    start = -1;
    end = -1;
    const std::string lower = html.AnsiLowerCase().std();
    const std::string name = tagName.AnsiLowerCase().std();
    size_t lt, gt, from = 1;  // the search starts at the second character
    for (int i = 0; NextTag(lower, name, from, lt, gt); ++i) {
        if (i == n) {
            // 0-based offsets become 1-based positions; for example, offsets 5 to 9 give start 6
            // and end 10.
            start = static_cast<int>(lt) + 1;
            end = static_cast<int>(gt) + 1;
            return;
        }
        from = gt + 1;
    }
}

AnsiString THTMLEdit::GetAttribute(const AnsiString& tag, const AnsiString& name) {
    TStringList items;
    ParseAttributes(tag, &items);
    // A tag without attributes simply has none: no "empty list" box for it.
    if (items.Count == 0) return AnsiString();
    return GetValue2(&items, name);
}

bool THTMLEdit::ExistsAttribute(const AnsiString& tag, const AnsiString& name) {
    TStringList items;
    ParseAttributes(tag, &items);
    const AnsiString key = name.AnsiLowerCase();
    for (int i = 0; i < items.Count; ++i)
        if (GetNamePart(items.Strings[i]).AnsiLowerCase() == key) return true;
    return false;
}

AnsiString THTMLEdit::SetTagAttribute(const AnsiString& html, const AnsiString& tagName, const AnsiString& name,
                                      const AnsiString& value, int n) {
    int start, end;
    FindTag(html, tagName, start, end, n);
    if (start < 0) return html;
    AnsiString rebuilt = RebuildTag(html.SubString(start, end - start + 1), name, value);
    return html.SubString(1, start - 1) + rebuilt + html.SubString(end + 1, html.Length());
}

AnsiString THTMLEdit::RebuildTag(const AnsiString& tag, const AnsiString& name, const AnsiString& value) {
    TStringList items;
    ParseAttributes(tag, &items);
    AnsiString item = name + "=\"" + value + "\"";
    int index = FindAttribute(&items, name);
    if (index >= 0) items.Strings[index] = item;
    else items.Insert(items.Count > 0 ? 1 : 0, item);
    // The tag is rebuilt from its parts, so blanks and line breaks between attributes come out as
    // single blanks.
    return "<" + GetTagName(tag) + " " + Join(&items, " ") + ">";
}

AnsiString THTMLEdit::GetTagName(const AnsiString& tag) {
    // Every "<" and ">" is removed and the name runs up to the first blank; for example, '<img
    // src="x">' gives 'img'.
    AnsiString t = StringReplace(StringReplace(NormalizeTag(tag), "<", "", rfReplaceAll), ">", "", rfReplaceAll);
    int blank = t.Pos(" ");
    return blank > 0 ? t.SubString(1, blank - 1) : t;
}

void THTMLEdit::ParseAttributes(const AnsiString& tag, TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    AnsiString t = NormalizeTag(tag);
    int blank = t.Pos(" ");
    // A tag with no blank has no attributes, and the list stays empty.
    if (blank > 0) {
        t = StringReplace(t.SubString(blank + 1, t.Length()), ">", "", rfReplaceAll);
        // Each unquoted blank ends an item, and what is left after the last one is added at the
        // end; for example, 'a="x y" b' gives 'a="x y"' and 'b'.
        for (int p; (p = FindUnquoted(t, ' ')) > 0;) {
            list->Add(t.SubString(1, p - 1));
            t = t.SubString(p + 1, t.Length());
        }
        list->Add(t);
    }
    list->EndUpdate();
}

int THTMLEdit::FindAttribute(TStrings* list, const AnsiString& name) {
    // The whole name: "src" must not find "lowsrc=".
    const AnsiString key = name.AnsiLowerCase();
    for (int i = 0; i < list->Count; ++i) {
        AnsiString item = list->Strings[i];
        if (item.Pos("=") > 0 && GetNamePart(item).AnsiLowerCase() == key) return i;
    }
    return -1;
}

AnsiString THTMLEdit::NormalizeTag(const AnsiString& tag) {
    // Only CR LF pairs become blanks; a lone LF stays as it is.
    AnsiString t = StringReplace(tag, "\r\n", " ", rfReplaceAll);
    t = StringReplace(t, "< ", "<", rfReplaceAll);
    const std::string& s = t.std();
    std::string out;
    out.reserve(s.size());
    bool inQuotes = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') inQuotes = !inQuotes;
        // In a run of blanks outside quotes, only the last blank is kept.
        if (!inQuotes && c == ' ' && i + 1 < s.size() && s[i + 1] == ' ') continue;
        out += c;
    }
    return AnsiString(std::move(out));
}

int THTMLEdit::FindUnquoted(const AnsiString& text, char c) {
    const std::string& s = text.std();
    bool inQuotes = false;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (IsDBCSLeadByte(b) && i + 1 < s.size()) {
            ++i;  // a double-byte character is never the one looked for
            continue;
        }
        // The match is tested before the quote toggle, so looking for '"' finds the first quote.
        if (!inQuotes && s[i] == c) return static_cast<int>(i) + 1;
        if (s[i] == '"') inQuotes = !inQuotes;
    }
    return 0;
}
