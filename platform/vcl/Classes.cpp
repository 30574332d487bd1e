/*
 * Implements the string lists over a vector of items, each a string with an object pointer.
 * TStrings provides bounds checks, text and comma-text conversion, name=value lookups and file
 * reading and writing. TStringList adds comparison with or without letter case, a sorted mode kept
 * by binary search, duplicate rules, and OnChange/OnChanging events that stay silent while
 * updateCount_ is above zero. Edits to the vector are bracketed by Changing before and Changed
 * after. BeginUpdate and EndUpdate nest by counting.
 */
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "FileDescriptors.h"
#include "FileSystem.h"

// ---- TStrings ----

void TStrings::CheckIndex(int index, bool allowEnd) const {
    // allowEnd admits index == Count, the position just past the last line, which Insert uses to
    // append.
    int limit = GetCount() + (allowEnd ? 1 : 0);
    if (index < 0 || index >= limit) throw EStringListError("List index out of bounds (" + AnsiString(index) + ")");
}

AnsiString TStrings::Get(int index) const {
    CheckIndex(index);
    return items_[index].s;
}

void TStrings::Put(int index, const AnsiString& s) {
    CheckIndex(index);
    Changing();
    items_[index].s = s;
    Changed();
}

// Returns a reference into items_, so Objects[i] can be assigned; items_ is mutable so a const
// list can hand it out. Any insert or erase invalidates the reference.
TObject*& TStrings::GetObject(int index) const {
    CheckIndex(index);
    return items_[index].object;
}

int TStrings::Add(const AnsiString& s) {
    Insert(GetCount(), s);
    // The base Insert puts the line at the end, so its index is Count-1.
    return GetCount() - 1;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
    // In a sorted list Add may place the line anywhere, so the object is stored at the index Add
    // returns.
    int i = Add(s);
    items_[i].object = object;
    return i;
}

void TStrings::Insert(int index, const AnsiString& s) {
    CheckIndex(index, true);
    Changing();
    items_.insert(items_.begin() + index, Item{s, nullptr});
    Changed();
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
    Insert(index, s);
    items_[index].object = object;
}

void TStrings::Delete(int index) {
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Clear() {
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

void TStrings::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[index1], items_[index2]);
    Changed();
}

void TStrings::Move(int curIndex, int newIndex) {
    // Equal indexes return before any check or notification.
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Changing();
    // The item is copied out before the erase. Reinserting at newIndex in the shorter vector
    // leaves it at newIndex in the result: moving 0 to 2 in A,B,C gives B,C,A.
    Item item = items_[curIndex];
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, item);
    Changed();
}

int TStrings::CompareStrings(const AnsiString& a, const AnsiString& b) const { return a.AnsiCompareIC(b); }

// Linear scan through the virtual CompareStrings, so TStringList's CaseSensitive applies.
int TStrings::IndexOf(const AnsiString& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(items_[i].s, s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const AnsiString& name) const {
    for (int i = 0; i < GetCount(); ++i) {
        // Only the first '=' splits the name from the value, and a line without '=' never matches.
        int p = items_[i].s.Pos("=");
        if (p != 0 && CompareStrings(items_[i].s.SubString(1, p - 1), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (items_[i].object == object) return i;
    return -1;
}

void TStrings::Assign(const TStrings* source) {
    if (source == this) return;
    // Clear and AddStrings run inside one update, so a TStringList raises no events for the single
    // lines.
    BeginUpdate();
    Clear();
    AddStrings(source);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings* source) {
    if (!source) return;
    // AddObject grows items_, so looping over source->items_ itself would be invalidated when
    // source is this list.
    std::vector<Item> copy = source->items_;  // source may be this list
    BeginUpdate();
    for (const Item& it : copy) AddObject(it.s, it.object);
    EndUpdate();
}

bool TStrings::Equals(const TStrings* other) const {
    // Compares only the strings, in order and byte for byte; objects and case settings play no
    // part.
    if (!other || other->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (items_[i].s != other->items_[i].s) return false;
    return true;
}

void TStrings::BeginUpdate() { ++updateCount_; }

void TStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes negative.
    if (updateCount_ > 0) --updateCount_;
}

AnsiString TStrings::GetText() const {
    std::string r;
    size_t total = 0;
    // Each line is followed by CR LF. The lines a,b give "a\r\nb\r\n", and an empty list gives an
    // empty text.
    for (const Item& it : items_) total += it.s.Length() + 2;
    r.reserve(total);
    for (const Item& it : items_) {
        r += it.s.std();
        r += "\r\n";
    }
    return AnsiString(std::move(r));
}

void TStrings::SetText(const AnsiString& text) {
    BeginUpdate();
    Clear();
    const std::string& t = text.std();
    // The text ends at its first NUL, as a C string would.
    size_t end = t.find('\0');
    if (end == std::string::npos) end = t.size();
    size_t p = 0;
    while (p < end) {
        size_t q = p;
        while (q < end && t[q] != '\r' && t[q] != '\n') ++q;
        Add(AnsiString(t.substr(p, q - p)));
        // CR LF counts as one break. A trailing break adds no empty line: "a\r\n" gives one line,
        // while "a\r\n\r\n" gives two, the second empty.
        if (q < end && t[q] == '\r') ++q;
        if (q < end && t[q] == '\n') ++q;
        p = q;
    }
    EndUpdate();
}

AnsiString TStrings::GetCommaText() const {
    // A list of one empty line is written "" so that it reads back as one.
    if (GetCount() == 1 && items_[0].s.IsEmpty()) return "\"\"";
    AnsiString r;
    for (int i = 0; i < GetCount(); ++i) {
        const AnsiString& s = items_[i].s;
        bool quote = false;
        for (char c : s.std())
            if (static_cast<unsigned char>(c) <= 0x20 || c == ',' || c == '"') quote = true;
        if (i > 0) r += ",";
        if (quote) {
            std::string q = "\"";
            for (char c : s.std()) {
                // Quotes inside are doubled, so say"x becomes "say""x" once wrapped.
                if (c == '"') q += '"';
                q += c;
            }
            q += '"';
            r += AnsiString(q);
        } else {
            r += s;
        }
    }
    return r;
}

void TStrings::SetCommaText(const AnsiString& text) {
    BeginUpdate();
    Clear();
    const std::string& t = text.std();
    size_t p = 0;
    // Blanks are any byte up to 0x20, the same set that forces quoting on output.
    auto skipBlanks = [&] {
        while (p < t.size() && static_cast<unsigned char>(t[p]) <= 0x20) ++p;
    };
    skipBlanks();
    while (p < t.size()) {
        std::string item;
        // A quoted item runs to its closing quote, and a doubled quote reads as one quote. With no
        // closing quote, the item takes the rest of the text.
        if (t[p] == '"') {
            ++p;
            while (p < t.size()) {
                if (t[p] == '"') {
                    if (p + 1 < t.size() && t[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += t[p++];
            }
        } else {
            while (p < t.size() && static_cast<unsigned char>(t[p]) > 0x20 && t[p] != ',') item += t[p++];
        }
        Add(AnsiString(item));
        skipBlanks();
        // Blanks also end an unquoted item, so a b gives two lines. The blanks around a comma
        // belong to the same separator, so "a , b" gives two lines and "a,,b" gives a, an empty
        // line and b.
        if (p < t.size() && t[p] == ',') {
            // A comma that is the last byte stands for one more, empty line.
            if (p + 1 == t.size()) Add("");
            ++p;
            skipBlanks();
        }
    }
    EndUpdate();
}

AnsiString TStrings::GetName(int index) const {
    AnsiString s = Get(index);
    int p = s.Pos("=");
    // A line without '=' has an empty name.
    return p ? s.SubString(1, p - 1) : AnsiString();
}

AnsiString TStrings::GetValue(const AnsiString& name) const {
    int i = IndexOfName(name);
    if (i < 0) return AnsiString();
    const AnsiString& s = items_[i].s;
    // The value starts at position name.Length()+2, past the name and its '=': for "Key=v" and
    // name key this gives "v".
    return s.SubString(name.Length() + 2, s.Length());
}

void TStrings::SetValue(const AnsiString& name, const AnsiString& value) {
    int i = IndexOfName(name);
    // An empty value deletes the line instead of storing "name=".
    if (value.IsEmpty()) {
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0) {
        Add(name + "=" + value);
    } else {
        // An existing line is rewritten with the caller's spelling of the name.
        Put(i, name + "=" + value);
    }
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
    std::string data;
    if (!winfs::ReadWholeFile(fileName.std(), data))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    // The whole file goes through SetText, so it is split at its line breaks and ends at its first
    // NUL byte.
    SetText(AnsiString(std::move(data)));
}

namespace {

// Writes the list's text as the whole file. A regular file (or a new one)
// is written beside and renamed over, so a crash or a full disk leaves the
// old file whole; its permission bits stay. A new file gets rw-r--r--
// (less what the umask takes). Anything else that exists (a device, a
// pipe) cannot be replaced and is written to as it is.
bool SaveText(const std::string& path, std::string_view text) {
    struct stat st;
    const bool existed = winfs::Stat(path, st);
    // Only a directory is refused outright, with errno EISDIR. Other non-regular files are written
    // in place.
    if (existed && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return winfs::WriteWholeFile(path, text);
    }
    winfs::ReplacementFile file;
    if (!file.Create(path)) return false;
    // Only a new file has its mode cut to rw-r--r-- of the mode it was created with, so whatever
    // the umask removed stays removed.
    if (!existed && (::fstat(file.Fd(), &st) != 0 || ::fchmod(file.Fd(), st.st_mode & 0644) != 0)) return false;
    if (!file.Write(text)) return false;
    // Any failure before Commit returns false without calling it, and SaveToFile turns false into
    // EFCreateError.
    return file.Commit();
}

}  // namespace

void TStrings::SaveToFile(const AnsiString& fileName) const {
    if (!SaveText(fileName.std(), GetText().std()))
        throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

// ---- TStringList ----

int TStringList::CompareStrings(const AnsiString& a, const AnsiString& b) const {
    return caseSensitive_ ? a.AnsiCompare(b) : a.AnsiCompareIC(b);
}

void TStringList::Changing() {
    // Events are held back while any BeginUpdate is open.
    if (updateCount_ == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

int TStringList::Add(const AnsiString& s) {
    if (!sorted_) return TStrings::Add(s);
    int index;
    // Find leaves index at the insertion point even when s is absent. With dupAccept, a duplicate
    // goes in before the first equal line.
    if (Find(s, index)) {
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
    }
    Changing();
    items_.insert(items_.begin() + index, Item{s, nullptr});
    Changed();
    return index;
}

const AnsiString& TStringList::LineAt(int index) const {
    CheckIndex(index);
    return items_[index].s;
}

void TStringList::SetLine(int index, const char* data, size_t length) {
    CheckIndex(index);
    Changing();
    std::string& line = items_[index].s.std();
    const char* begin = line.data();
    // When data points into the line's own buffer, assign copes with the overlap. Otherwise resize
    // and memcpy reuse the line's existing storage. std::less gives a total order on pointers, so
    // comparing unrelated buffers is defined.
    if (length && std::less_equal<const char*>()(begin, data) && std::less<const char*>()(data, begin + line.size())) {
        line.assign(data, length);  // a part of the line itself
    } else {
        line.resize(length);
        if (length) std::memcpy(&line[0], data, length);
    }
    Changed();
}

void TStringList::Insert(int index, const AnsiString& s) {
    // In a sorted list the position comes from the sort order, so inserting at an index is refused
    // and lines go in through Add.
    if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
    TStrings::Insert(index, s);
}

int TStringList::IndexOf(const AnsiString& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const AnsiString& s, int& index) const {
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    // The list must already be in CompareStrings order. On a match, hi moves left. With dupAccept
    // the search goes on toward the first equal line; otherwise lo = mid ends the loop at that
    // match. Searching b in a,b,c: mid 1 matches, lo 1, hi 0, index 1.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(items_[mid].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    // Uses CompareStrings, so the order follows CaseSensitive.
    CustomSort([](TStrings* list, int a, int b) {
        auto* self = static_cast<TStringList*>(list);
        return self->CompareStrings(self->items_[a].s, self->items_[b].s);
    });
}

void TStringList::CustomSort(TStringListSortCompare compare) {
    if (GetCount() < 2) return;
    Changing();
    // Sort a permutation with the caller's index-based comparison, then apply it.
    std::vector<int> order(GetCount());
    for (int i = 0; i < GetCount(); ++i) order[i] = i;
    // stable_sort keeps equal lines in their old order. compare reads items_ by index, which is
    // why items_ must stay untouched until the permutation is applied.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sortedItems;
    sortedItems.reserve(order.size());
    // Items are copied with their objects into the new order, then swapped in.
    for (int i : order) sortedItems.push_back(items_[i]);
    items_.swap(sortedItems);
    Changed();
}

void TStringList::SetSorted(const bool& v) {
    // Turning Sorted on sorts once. Turning it off leaves the current order as it is.
    if (v && !sorted_) {
        sorted_ = true;
        Sort();
    }
    sorted_ = v;
}

void TStringList::SetCaseSensitive(const bool& v) {
    if (v == caseSensitive_) return;
    caseSensitive_ = v;
    // A new comparison can change the order, so a sorted list is sorted again to keep Find
    // correct.
    if (sorted_) Sort();
}
