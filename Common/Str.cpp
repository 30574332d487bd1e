/*
 * Implements Str, a heap buffer of length_ bytes followed by a NUL. Most steps that replace the
 * text allocate and fill the new block before freeing the old one, so a source inside the object's
 * own buffer survives. When allocation fails, the copy constructor leaves no buffer and length 0,
 * and SetData keeps the old text. c_str then falls back to the dummy byte. Byte-kind tests walk
 * from index 0, because a Shift_JIS byte's role depends on every byte before it. Search, the URL
 * helpers and the conversions build on these tests and on At, which reads 0 outside the text.
 */
#include "Str.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "URLEdit.h"
#include "WinDefs.h"
#include "sysio.h"

namespace {

bool IsLead(unsigned char c) { return IsDBCSLeadByte(c); }

int Len(const char* s) { return static_cast<int>(std::strlen(s)); }

}  // namespace

// Even an empty default Str owns a buffer, so GetData is usable at once.
Str::Str() : dummy_(0), buffer_(new char[2]), length_(0) {
    buffer_[0] = 0;
    buffer_[1] = 0;
}

Str::Str(const char* s) : Str() { SetData(s); }

Str::Str(char* s) : Str() { SetData(s); }

Str::Str(const Str& other) : dummy_(0), buffer_(nullptr), length_(0) {
    try {
        buffer_ = new char[other.length_ + 1];
    } catch (const std::bad_alloc&) {
        _Alert("Str::Str error");
        return;
    }
    std::memcpy(buffer_, other.buffer_, other.length_);
    buffer_[other.length_] = 0;
    length_ = other.length_;
}

Str::~Str() { delete[] buffer_; }

void Str::SetData(const char* s) {
    const int n = Len(s);
    // The buffer is reused only when the new text is strictly shorter. A text of equal length also
    // gets a new block.
    if (length_ <= n) {
        // A new buffer of n + 1 bytes. The source is copied before the old
        // buffer is freed, because it may lie inside it.
        char* block;
        try {
            block = new char[n + 1];
        } catch (const std::bad_alloc&) {
            _Error("Str::SetData");
            return;
        }
        std::memcpy(block, s, n + 1);
        delete[] buffer_;
        buffer_ = block;
    } else {
        // The text shrinks into the existing buffer; the source may overlap.
        std::memmove(buffer_, s, n + 1);
    }
    length_ = n;
}

Str& Str::operator=(const Str& other) {
    SetData(other.c_str());
    return *this;
}

Str& Str::operator=(const char* s) {
    SetData(s);
    return *this;
}

char* Str::c_str() const {
    if (!buffer_) {
        dummy_ = 0;
        return &dummy_;
    }
    // The NUL is rewritten on every call, because writes through GetData may have overwritten the
    // byte at Length.
    buffer_[length_] = 0;
    return buffer_;
}

void Str::SetSize(int n) {
    if (n < 0) n = 0;
    // The new block comes before the old one is freed. The old text is lost, and bytes 1..n-1 stay
    // uninitialised for the caller to fill.
    char* block = new char[n + 1];
    delete[] buffer_;
    buffer_ = block;
    buffer_[0] = 0;
    buffer_[n] = 0;
    length_ = n;
}

void Str::SetLength(int n) {
    buffer_[n] = 0;
    length_ = n;
}

void Str::Copy(const char* s) {
    const int n = Len(s);
    std::memmove(buffer_, s, n + 1);
    length_ = n;
}

void Str::Append(const char* s) {
    const int n = Len(s);
    std::memmove(buffer_ + length_, s, n + 1);
    length_ += n;
}

char& Str::operator[](int i) {
    if (i >= 0 && i < length_) return buffer_[i];
    // A write to an out-of-range index lands in dummy_ and never reaches the text.
    return dummy_;
}

char Str::operator[](int i) const {
    if (i >= 0 && i < length_) return buffer_[i];
    return dummy_;
}

bool Str::operator==(const char* s) const {
    const int n = Len(s);
    return n == length_ && std::memcmp(buffer_, s, n) == 0;
}

void Str::Assign(const char* data, int n) {
    char* block = new char[n + 1];
    std::memcpy(block, data, n);
    block[n] = 0;
    delete[] buffer_;
    buffer_ = block;
    length_ = n;
}

Str& Str::Concat(Str& result, const char* a, int na, const char* b, int nb) {
    // Both parts are copied into the new block before the result's old
    // buffer goes, since either may be that buffer (a + b + c, a + (b + c)).
    char* block = new char[na + nb + 1];
    std::memcpy(block, a, na);
    std::memcpy(block + na, b, nb);
    block[na + nb] = 0;
    delete[] result.buffer_;
    result.buffer_ = block;
    result.length_ = na + nb;
    return result;
}

Str& Str::operator+(const Str& right) const {
    static Str result;
    // Both buffers go straight to Concat, which copies them before freeing the result's buffer, so
    // an operand that is the shared result itself still works.
    return Concat(result, buffer_, length_, right.buffer_, right.length_);
}

Str& operator+(const Str& left, const char* right) {
    static Str result;
    return Str::Concat(result, left.buffer_, left.length_, right, Len(right));
}

Str& operator+(const char* left, const Str& right) {
    static Str result;
    return Str::Concat(result, left, Len(left), right.buffer_, right.length_);
}

bool Str::IsAlpha(int i) const { return _IsAlpha(static_cast<char>(At(i))); }

bool Str::IsSameChar(char a, char b, bool ignoreCase) {
    if (a == b) return true;
    if (!ignoreCase) return false;
    if (!_IsAlpha(a) || !_IsAlpha(b)) return false;
    // Setting bit 0x20 folds ASCII upper case to lower, so 'A' (0x41) matches 'a' (0x61). Only
    // letters are folded, so '@' (0x40) and '`' (0x60) stay different.
    return (a | 0x20) == (b | 0x20);
}

int Str::IsLeadByte(int i) const {
    if (i < 0 || i > length_) {
        _Error(std::string("Str::IsLeadByte　Indexが許容範囲を超えています:").append(_IntToStr(i).c_str()).c_str());
        return -1;
    }
    // Index Length is the terminating NUL, never a lead byte.
    for (int p = 0; p <= i;) {
        if (p < length_ && IsLead(At(p))) {
            if (p == i) return 1;
            p += 2;
        } else {
            p += 1;
        }
    }
    return 0;
}

int Str::IsTrailByte(int i) const {
    if (i < 1) return 0;
    if (IsLeadByte(i) == -1) _Alert("IsLeadByte error called from IsTrailByte()");
    // A byte at i is a trail byte exactly when the byte at i - 1 is a lead byte, because a lead
    // byte always consumes the next one.
    return IsLeadByte(i - 1);
}

int Str::IsSingleByte(int i) const {
    const int lead = IsLeadByte(i);
    if (lead == -1) _Alert("IsLeadByte error called from IsSingleByte()");
    const int trail = IsTrailByte(i);
    // The byte is single only when it is neither a lead nor a trail byte. An index error from
    // either test gives -1.
    if (lead == 0 && trail == 0) return 1;
    if (lead == -1 || trail == -1) return -1;
    return 0;
}

int Str::FindChar(char c) const {
    for (int i = 0; i < length_; ++i)
        if (buffer_[i] == c) return i;
    return -1;
}

int Str::NextQuote(int from) const {
    for (int i = from < 0 ? 0 : from; i < length_; ++i)
        if (IsQuote(i) || IsLineEnd(i)) return i;
    return -1;
}

int Str::Search(const char* pattern) const { return Search(0, 0, Str(pattern)); }

int Str::Search(int start, int options, const Str& pattern) const {
    // A start equal to Length is accepted and simply finds nothing.
    if (start > length_) return -1;
    if (start < 0) start = 0;
    const int n = pattern.length_;
    if (n == 0) return -1;
    const bool ignoreCase = (options & IgnoreCase) != 0;
    // Bytes at and beyond Length read as NUL, which no pattern byte equals.
    int pos = start;
    // pos stops where n bytes still fit: with Length 10 and n 3, pos runs 0..7.
    while (pos < length_ - n + 1) {
        // A quote at pos jumps to just past the next quote, CR or LF, so a quoted stretch is never
        // matched inside. An unclosed quote shows an error and advances one byte.
        if ((options & SkipQuoted) && IsQuote(pos)) {
            const int q = NextQuote(pos + 1);
            if (q == -1) {
                std::string msg = "NextQuote is not found.";
                msg += _IntToStr(pos).c_str();
                msg += "(search)";
                msg += pattern.c_str();
                _Error(msg.c_str());
                ++pos;
                continue;
            }
            pos = q + 1;
        }
        if (!IsSameChar(static_cast<char>(At(pos)), pattern.buffer_[0], ignoreCase)) {
            ++pos;
            continue;
        }
        // A first-byte match on the second half of a double-byte character is passed over.
        // IsTrailByte rescans from 0, so each candidate costs a walk up to pos.
        if ((options & NotOnTrailByte) && pos > 0 && IsTrailByte(pos) == 1) {
            ++pos;
            continue;
        }
        int k = 0;
        while (k < n && IsSameChar(static_cast<char>(At(pos + k)), pattern.buffer_[k], ignoreCase)) ++k;
        if (k == n) return pos;
        ++pos;
    }
    return -1;
}

Str& Str::SubStr(int start, int count) const {
    static Str result;
    if (start < 0) start = 0;
    if (start >= length_ || count <= 0) {
        result.Assign("", 0);
        return result;
    }
    // count is clipped to the bytes left: Length 10, start 7 and count 5 give 3 bytes. Assign
    // copies before freeing, so calling SubStr on the shared result itself works.
    const int n = count < length_ - start ? count : length_ - start;
    result.Assign(buffer_ + start, n);
    return result;
}

Str& Str::Replace(const Str& pattern, const Str& replacement, int options) const {
    static Str result;
    std::string out;
    const int n = pattern.length_;
    int pos = 0;
    while (pos < length_) {
        const int f = Search(pos, options, pattern);
        // An empty pattern never matches, so the text comes back whole.
        if (f == -1) {
            out.append(buffer_ + pos, length_ - pos);
            break;
        }
        out.append(buffer_ + pos, f - pos);
        out.append(replacement.buffer_, replacement.length_);
        // The search resumes after the match, so matches never overlap: replacing "aa" in "aaa"
        // replaces once and keeps the last 'a'.
        pos = f + n;
    }
    // The output is built apart from result and assigned at the end, so *this may be the shared
    // result.
    result.Assign(out.data(), static_cast<int>(out.size()));
    return result;
}

int Str::ToInt() const {
    // Any non-digit, a sign included, gives -1. An empty text passes the check and gives 0.
    for (int i = 0; i < length_; ++i)
        if (!IsDigit(i)) return -1;
    // Sum of digit * 10^k, k counting from 0 at the last byte. A value
    // beyond INT_MAX gives -1 like a bad byte.
    long long sum = 0;
    long long power = 1;
    for (int i = length_ - 1, k = 0; i >= 0; --i, ++k) {
        const int digit = At(i) - '0';
        if (digit != 0) {
            // A nonzero digit at k of 10 or more means a value of at least 10^10, above INT_MAX.
            // Zero digits are skipped, so "000000000042" still gives 42.
            if (k > 9) return -1;
            sum += digit * power;
            // Example: "2147483648" reaches 2147483648 at k 9 and gives -1.
            if (sum > INT_MAX) return -1;
        }
        if (k < 10) power *= 10;
    }
    return static_cast<int>(sum);
}

double Str::ToFloat() const {
    if (length_ == 0) return 0.0;
    const bool negative = buffer_[0] == '-';
    const int dot = FindChar('.');
    double value = 0.0;
    if (dot < 0) {
        // Without a dot, a leading '-' is skipped and every other byte must be a digit, else the
        // result is -1.0.
        const int from = negative ? 1 : 0;
        for (int i = from; i < length_; ++i)
            if (!IsDigit(i)) return -1.0;
        for (int i = length_ - 1, k = 0; i >= from; --i, ++k) {
            const float term = static_cast<float>((At(i) - '0') * std::pow(10.0, k));
            value += term;
        }
    } else {
        std::string digits;
        for (int i = 0; i < length_; ++i) {
            const char c = buffer_[i];
            if (c == '.' || (negative && c == '-')) continue;
            digits += c;
        }
        // The digits are scaled by the count of bytes after the dot. "12.34" gives 1234 / 10^2,
        // and "-1.5" gives 15 / 10^1, negated below.
        value = Str(digits.c_str()).ToInt() / std::pow(10.0, length_ - 1 - dot);
    }
    if (negative) value = 0 - value;
    return value;
}

std::vector<unsigned char> Str::ByteKinds() const {
    // The table has one entry beyond the text, so a lead byte at the last index can mark index
    // Length as its trail.
    std::vector<unsigned char> kinds(static_cast<size_t>(length_) + 1, SingleByteKind);
    // The same walk as IsLeadByte: a lead byte takes the next byte (the
    // terminating NUL when it is the last byte) as its trail byte.
    for (int p = 0; p < length_;) {
        if (IsLead(At(p))) {
            kinds[p] = LeadByteKind;
            kinds[p + 1] = TrailByteKind;
            p += 2;
        } else {
            p += 1;
        }
    }
    return kinds;
}

bool Str::GetURLRange(int i, int& first, int& last) const {
    if (i < 0 || i > length_) {
        IsSingleByte(i);  // the index error boxes
        return false;
    }
    // This overload rebuilds the kinds table over the whole text on every call.
    return GetURLRange(i, first, last, ByteKinds());
}

bool Str::GetURLRange(int i, int& first, int& last, const std::vector<unsigned char>& kinds) const {
    // Only bytes that are single-byte in the table and are URL characters join the run, so either
    // half of a double-byte character ends it.
    auto inRun = [&](int j) { return kinds[j] == SingleByteKind && _IsURLChar(static_cast<char>(At(j))); };
    if (i < 0 || i > length_ || !inRun(i)) return false;
    first = i;
    while (first > 0 && inRun(first - 1)) --first;
    last = i;
    while (last + 1 < length_ && inRun(last + 1)) ++last;
    return true;
}

bool Str::IsURLRun(int first, int last) const {
    if (last - first < 4) return false;
    // The run without its last byte goes to the syntax test.
    Str run;
    // Example: first 10 and last 14 span 5 bytes and pass the length test. Bytes 10..13 go to
    // _IsURL.
    run.Assign(buffer_ + first, last - first);
    return _IsURL(run);
}

bool Str::IsURLPos(int i) const {
    int first = 0;
    int last = 0;
    // Every call rescans the text through ByteKinds. For many positions in one text, the kinds
    // overload of GetURLRange together with IsURLRun avoids the repeated scan.
    if (!GetURLRange(i, first, last)) return false;
    return IsURLRun(first, last);
}
