#include "StrList.h"

#include <string>
#include <utility>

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

// Appends n bytes from data as a new item, copied once.
void AddPiece(StrList& list, const char* data, int n) {
    Str& item = list.Add(Str())->Data;
    item.SetSize(n);
    std::char_traits<char>::copy(item.GetData(), data, n);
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
    // The lines go to a list of their own first: text may be an item of output.
    StrList lines;
    const int n = text.Length();
    const char* data = text.GetData();
    // Every byte judged once; the cuts only look the kinds up.
    const std::vector<unsigned char> kinds = text.ByteKinds();
    // The last run of URL characters found. A cut anywhere in it gives the
    // same run and the same verdict, so a run is walked only once.
    int runFirst = -1;
    int runLast = -1;
    bool runIsURL = false;
    for (int start = 0;;) {
        int end = start + width;
        if (end > n) {
            AddPiece(lines, data + start, n - start);
            break;
        }
        if (kinds[end] == Str::TrailByteKind) {
            // The double-byte character moves to the next line.
            end -= 1;
        } else if (options & FoldKeepURL) {
            if (end < runFirst || end > runLast) {
                int first = 0;
                int last = 0;
                if (text.GetURLRange(end, first, last, kinds)) {
                    runFirst = first;
                    runLast = last;
                    runIsURL = text.IsURLRun(first, last);
                }
            }
            // The whole URL stays on this line.
            if (end >= runFirst && end <= runLast && runIsURL) end = runLast + 1;
        }
        AddPiece(lines, data + start, end - start);
        if (end == n) break;
        start = end;
    }
    output.SwapItems(lines);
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

void StrList::SwapItems(StrList& other) {
    std::swap(first_, other.first_);
    std::swap(end_, other.end_);
}

void StrList::IndexError(const Str& caller, int index) const {
    std::string msg = "StrList::";
    msg += caller.c_str();
    msg += "リストのインデックスが範囲を超えています:";
    msg += _IntToStr(index).c_str();
    _Error(msg.c_str());
}
