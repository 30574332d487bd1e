// StrList: the list of the Str layer. An ordered, singly linked list of Str
// values ending in a sentinel node, with split, join and the line folder
// that cuts text to a byte width without breaking double-byte characters
// or URLs.
#pragma once
#include "Str.h"

class StrNode {
public:
    Str Data;
    StrNode* Next = nullptr;
};

class StrList {
public:
    // Option bit of FoldText and Fold: keep a URL whole on its line.
    enum { FoldKeepURL = 1 };

    StrList();
    ~StrList();
    StrList(const StrList&) = delete;
    StrList& operator=(const StrList&) = delete;

    // The first node and the sentinel; walk with Next until End().
    StrNode* Begin() const { return first_; }
    StrNode* End() const { return end_; }

    // Appends a copy of the value; returns its node.
    StrNode* Add(const Str& value);
    // Appends copies of every item of other (which may be this list).
    void AddList(const StrList& other);
    // A copy of item index; out of range: the index box and the empty text.
    Str Item(int index) const;
    // The node of item index; null when out of range.
    StrNode* GetNode(int index) const;
    void Clear();
    int Count() const;

    // Replaces the items by the pieces of text between delimiters; an
    // empty text gives no item, a final delimiter no empty last item.
    int Split(const Str& text, const Str& delimiter);
    // The items, each followed by the separator except the last unless
    // separatorAfterLast.
    Str Join(const Str& separator, bool separatorAfterLast) const;
    Str GetText() const { return Join(separator_, true); }
    void SetText(const Str& text) { Split(text, separator_); }

    // Cuts text into lines of at most width bytes into output (cleared
    // first). Widths below 2 count as 2.
    void FoldText(int width, StrList& output, int options, const Str& text) const;
    // Replaces every item by its folded lines.
    void Fold(int width, int options);

    void IndexError(const Str& caller, int index) const;

private:
    // Exchanges the items (not the separators) with other.
    void SwapItems(StrList& other);

    StrNode* first_;
    StrNode* end_;
    Str separator_;
};
