#include "StrList.h"

#include <string>

#include "BufferStream.h"
#include "sysio.h"

namespace {

// A Str of n bytes from data.
Str Piece(const char* data, int n) {
    Str s;
    s.SetSize(n);
    std::char_traits<char>::copy(s.GetData(), data, n);
    s.SetLength(n);
    return s;
}

}  // namespace

StrList::StrList() : first_(new StrNode), end_(first_), separator_("\r\n") {}

StrList::~StrList() {
    Clear();
    delete end_;
}

StrNode* StrList::Add(const Str& value) {
    // The sentinel takes the value and a new sentinel goes behind it.
    StrNode* sentinel = new StrNode;
    StrNode* node = end_;
    node->Data = value;
    node->Next = sentinel;
    end_ = sentinel;
    return node;
}

void StrList::AddList(const StrList& other) {
    // Stop at the sentinel as it is now: when other is this list, that
    // node becomes the first added item.
    StrNode* stop = other.end_;
    for (StrNode* n = other.first_; n != stop; n = n->Next) Add(n->Data);
}

Str StrList::Item(int index) const {
    StrNode* node = GetNode(index);
    if (!node) {
        IndexError("Item", index);
        return Str();
    }
    return node->Data;
}

StrNode* StrList::GetNode(int index) const {
    if (index < 0) return nullptr;
    StrNode* n = first_;
    for (int i = 0; n != end_; ++i, n = n->Next)
        if (i == index) return n;
    return nullptr;
}

void StrList::Clear() {
    while (first_ != end_) {
        StrNode* next = first_->Next;
        delete first_;
        first_ = next;
    }
}

int StrList::Count() const {
    int count = 0;
    for (StrNode* n = first_; n != end_; n = n->Next) ++count;
    return count;
}

int StrList::Split(const Str& text, const Str& delimiter) {
    // Copies first: text or delimiter may be an item of this list.
    const Str t = text;
    const Str d = delimiter;
    Clear();
    const int len = t.Length();
    int pos = 0;
    while (pos < len) {
        const int f = t.Search(pos, 0, d);
        if (f == -1) {
            Add(Piece(t.GetData() + pos, len - pos));
            break;
        }
        Add(Piece(t.GetData() + pos, f - pos));
        pos = f + d.Length();
    }
    return Count();
}

Str StrList::Join(const Str& separator, bool separatorAfterLast) const {
    BufferString buffer(100000);
    for (StrNode* n = first_; n != end_; n = n->Next) {
        buffer.Add(n->Data.c_str());
        if (n->Next != end_ || separatorAfterLast) buffer.Add(separator.c_str());
    }
    Str result;
    buffer.GetString(result);
    return result;
}

void StrList::FoldText(int width, StrList& output, int options, const Str& text) const {
    // With a double-byte character at a line start, a width of 1 would
    // never advance.
    if (width < 2) width = 2;
    const Str t = text;  // text may be an item of output
    output.Clear();
    const int n = t.Length();
    int start = 0;
    for (;;) {
        int end = start + width;
        if (end > n) {
            output.Add(Piece(t.GetData() + start, n - start));
            return;
        }
        if (t.IsTrailByte(end) == 1) {
            // The double-byte character moves to the next line.
            end -= 1;
        } else if ((options & FoldKeepURL) && t.IsSingleByte(end) == 1 && t.IsURLPos(end)) {
            // The whole URL stays on this line.
            int first = 0;
            int last = 0;
            t.GetURLRange(end, first, last);
            end = last + 1;
        }
        output.Add(Piece(t.GetData() + start, end - start));
        if (end == n) return;
        start = end;
    }
}

void StrList::Fold(int width, int options) {
    StrList lines;
    StrList work;
    for (StrNode* n = first_; n != end_; n = n->Next) {
        FoldText(width, work, options, n->Data);
        lines.AddList(work);
    }
    Clear();
    AddList(lines);
}

void StrList::IndexError(const Str& caller, int index) const {
    std::string msg = "StrList::";
    msg += caller.c_str();
    msg += "リストのインデックスが範囲を超えています:";
    msg += _IntToStr(index).c_str();
    _Error(msg.c_str());
}
