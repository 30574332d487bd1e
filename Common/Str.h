// Str: the byte string of the lower layers. Shift_JIS text, counted in
// bytes from 0; lead and trail bytes as code page 932 has them.
//
// The operations that build a new text (the three operator+, SubStr and
// Replace) return a reference to one result object per operation, shared
// by every caller: the next call of the same operation overwrites it, so a
// caller copies the result before calling that operation again.
//
// Main thread only.
#pragma once
#include <vector>

class Str {
public:
    Str();
    Str(const char* s);
    Str(char* s);
    Str(const Str& other);
    ~Str();

    // Assignment. Safe when the source lies inside this object's own buffer.
    void SetData(const char* s);
    Str& operator=(const Str& other);
    Str& operator=(const char* s);

    // The buffer with a NUL written at index Length.
    char* c_str() const;
    // The buffer, untouched.
    char* GetData() const { return buffer_; }
    int Length() const { return length_; }

    // Discards the text and makes room for n bytes (plus the NUL); Length
    // becomes n and the caller fills the buffer.
    void SetSize(int n);
    // NUL at index n, Length n; n must lie within the capacity.
    void SetLength(int n);
    // Copy / append a plain string into the existing buffer; the caller
    // guarantees the capacity.
    void Copy(const char* s);
    void Append(const char* s);

    // The byte at index i; any other index refers to a private dummy byte.
    char& operator[](int i);
    char operator[](int i) const;

    bool operator==(const char* s) const;
    bool operator!=(const char* s) const { return !(*this == s); }

    // This text followed by right (shared result).
    Str& operator+(const Str& right) const;

    // Byte tests at index i.
    bool IsQuote(int i) const { return At(i) == 0x22; }
    bool IsAlpha(int i) const;
    bool IsDigit(int i) const { return At(i) >= '0' && At(i) <= '9'; }
    bool IsLineEnd(int i) const { return At(i) == 0x0D || At(i) == 0x0A; }
    static bool IsSameChar(char a, char b, bool ignoreCase);
    // 1 yes, 0 no, -1 index outside 0..Length (after an error box).
    int IsLeadByte(int i) const;
    int IsTrailByte(int i) const;
    int IsSingleByte(int i) const;

    int FindChar(char c) const;
    // First double quote, CR or LF at or after from; -1 when none.
    int NextQuote(int from) const;

    // Option bits of Search and Replace.
    enum { IgnoreCase = 1, SkipQuoted = 2, NotOnTrailByte = 16 };
    int Search(const char* pattern) const;
    int Search(int start, int options, const Str& pattern) const;

    Str& SubStr(int start, int count) const;
    Str& Replace(const Str& pattern, const Str& replacement, int options) const;

    // -1 when a byte is no digit or the value does not fit a signed
    // 32-bit int.
    int ToInt() const;
    double ToFloat() const;
    double ToDouble() const { return ToFloat(); }

    // The kind of every byte at 0..Length (Length included), as IsLeadByte
    // and IsTrailByte judge them, in one pass over the text.
    enum { SingleByteKind = 0, LeadByteKind = 1, TrailByteKind = 2 };
    std::vector<unsigned char> ByteKinds() const;

    // The run of single-byte URL characters around index i (inclusive
    // indices); false when the byte at i is none.
    bool GetURLRange(int i, int& first, int& last) const;
    bool IsURLPos(int i) const;
    // The same with the byte kinds of this text at hand (from ByteKinds):
    // the work is then the length of the run, not of the text.
    bool GetURLRange(int i, int& first, int& last, const std::vector<unsigned char>& kinds) const;
    // Whether the run first..last (from GetURLRange) is taken for a URL:
    // at least 5 bytes, and the run without its last byte passes _IsURL.
    bool IsURLRun(int first, int last) const;

private:
    // The byte at i, or 0 outside 0..Length-1.
    unsigned char At(int i) const {
        return (i >= 0 && i < length_) ? static_cast<unsigned char>(buffer_[i]) : 0;
    }
    // Replaces the text by n bytes from data; data may lie in this buffer.
    void Assign(const char* data, int n);
    // result = a + b; either part may lie in result's own buffer.
    static Str& Concat(Str& result, const char* a, int na, const char* b, int nb);

    mutable char dummy_;
    char* buffer_;
    int length_;

    friend Str& operator+(const Str& left, const char* right);
    friend Str& operator+(const char* left, const Str& right);
};

// The mixed concatenations (each with its own shared result).
Str& operator+(const Str& left, const char* right);
Str& operator+(const char* left, const Str& right);
