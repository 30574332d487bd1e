// The class library's byte string: 1-based positions, Shift_JIS aware
// searching, value semantics.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

class AnsiString {
public:
    enum TStringFloatFormat { sffGeneral, sffExponent, sffFixed, sffNumber, sffCurrency };

    AnsiString() = default;
    AnsiString(const char* s) : s_(s ? s : "") {}
    AnsiString(const char* s, int len) : s_(s ? std::string(s, len > 0 ? len : 0) : std::string()) {}
    AnsiString(const std::string& s) : s_(s) {}
    AnsiString(std::string&& s) : s_(std::move(s)) {}
    AnsiString(std::string_view s) : s_(s) {}
    explicit AnsiString(char c) : s_(1, c) {}
    AnsiString(int v);
    AnsiString(unsigned int v);
    AnsiString(long v);
    AnsiString(unsigned long v);
    AnsiString(long long v);
    AnsiString(unsigned long long v);
    AnsiString(double v);  // as FloatToStr

    static AnsiString StringOfChar(char c, int count);
    static AnsiString FloatToStrF(long double value, TStringFloatFormat format, int precision, int digits);
    static AnsiString IntToHex(int value, int digits);

    int Length() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    char* c_str() const { return const_cast<char*>(s_.c_str()); }
    const char* data() const { return s_.data(); }
    const std::string& std() const { return s_; }
    std::string& std() { return s_; }

    // 1-based; an index outside 1..Length throws ERangeError.
    char& operator[](int index);
    char operator[](int index) const;

    AnsiString& SetLength(int newLength);
    AnsiString& Delete(int index, int count);
    AnsiString& Insert(const AnsiString& str, int index);
    AnsiString& Unique() { return *this; }

    // First position of sub (1-based), 0 when absent or empty. A match that
    // would begin on the trail byte of a double-byte character is skipped.
    int Pos(const AnsiString& sub) const;
    int AnsiPos(const AnsiString& sub) const { return Pos(sub); }
    // Copy of count bytes from index; index below 1 counts as 1.
    AnsiString SubString(int index, int count) const;

    // Bytes <= 0x20 removed at the ends.
    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    // ASCII letters only; AnsiLowerCase/AnsiUpperCase leave double-byte characters alone.
    AnsiString LowerCase() const;
    AnsiString UpperCase() const;
    AnsiString AnsiLowerCase() const;
    AnsiString AnsiUpperCase() const;

    int ToInt() const;               // EConvertError when not an integer
    int ToIntDef(int defaultValue) const;
    double ToDouble() const;         // EConvertError when not a number

    bool IsDelimiter(const AnsiString& delimiters, int index) const;
    int LastDelimiter(const AnsiString& delimiters) const;
    bool IsPathDelimiter(int index) const { return IsDelimiter("/", index); }
    bool IsLeadByte(int index) const;
    bool IsTrailByte(int index) const;

    int AnsiCompare(const AnsiString& rhs) const;
    int AnsiCompareIC(const AnsiString& rhs) const;

    AnsiString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    AnsiString& cat_sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    AnsiString& vprintf(const char* format, va_list args);

    AnsiString& operator+=(const AnsiString& rhs) { s_ += rhs.s_; return *this; }
    AnsiString& operator+=(const char* rhs) { if (rhs) s_ += rhs; return *this; }
    AnsiString& operator+=(char c) { s_ += c; return *this; }

private:
    std::string s_;
};

// Free operators (not hidden friends), so that properties and list items
// that convert to AnsiString take part in them too.
inline AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.std() + b.std()); }
inline AnsiString operator+(const AnsiString& a, const char* b) { return b ? AnsiString(a.std() + b) : a; }
inline AnsiString operator+(const char* a, const AnsiString& b) { return a ? AnsiString(a + b.std()) : b; }
inline AnsiString operator+(const AnsiString& a, char b) { return AnsiString(a.std() + b); }
inline bool operator==(const AnsiString& a, const AnsiString& b) { return a.std() == b.std(); }
inline bool operator!=(const AnsiString& a, const AnsiString& b) { return a.std() != b.std(); }
inline bool operator<(const AnsiString& a, const AnsiString& b) { return a.std() < b.std(); }
inline bool operator>(const AnsiString& a, const AnsiString& b) { return a.std() > b.std(); }
inline bool operator<=(const AnsiString& a, const AnsiString& b) { return a.std() <= b.std(); }
inline bool operator>=(const AnsiString& a, const AnsiString& b) { return a.std() >= b.std(); }
inline bool operator==(const AnsiString& a, const char* b) { return a.std() == (b ? b : ""); }
inline bool operator!=(const AnsiString& a, const char* b) { return !(a == b); }
inline bool operator==(const char* a, const AnsiString& b) { return b == a; }
inline bool operator!=(const char* a, const AnsiString& b) { return !(b == a); }

typedef AnsiString String;

// Shift_JIS byte classes of the class library, 1-based on a string.
enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };
TMbcsByteType ByteType(const AnsiString& s, int index);
// 0-based on a NUL-terminated text.
TMbcsByteType StrByteType(const char* s, unsigned int index);
