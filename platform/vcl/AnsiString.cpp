/*
 * Wraps a std::string of bytes with the indexing and conversion rules of the class library's
 * string: positions are 1-based, a bad index throws ERangeError and a bad number throws
 * EConvertError. Searching, case mapping and delimiter tests step over double-byte characters
 * using IsDBCSLeadByte, so a trail byte is never taken for a character of its own. StrByteType and
 * ByteType find a byte's role by walking from the start of the text, because a lone byte cannot
 * show whether it is a trail byte.
 */
#include "AnsiString.h"

#include <cstring>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Exceptions.h"
#include "WinDefs.h"

namespace {

// Every byte up to and including the space counts as blank, so tabs and line breaks are trimmed
// too; bytes above 0x7F never are.
bool isSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Formats in two passes. The first pass measures on a va_copy, because vsnprintf uses up the list
// it is given; the second pass writes. A format error (negative n) gives an empty text.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

// Letter case of ASCII letters that stand as single bytes; the bytes of
// double-byte characters are kept as they are.
std::string mapCase(const std::string& s, bool upper, bool mbcs) {
    std::string r = s;
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        // The trail byte is skipped along with its lead byte, because a trail byte can fall in the
        // ASCII letter range and must not be changed.
        if (mbcs && IsDBCSLeadByte(c)) {
            ++i;
            continue;
        }
        if (upper && c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
    }
    return r;
}

// Shortest text that reads back as the same double, as the class library's
// FloatToStr gives it (15 significant digits, general format).
std::string floatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    // %G writes exponents as E+05; the class library writes E5, E-5.
    size_t e = s.find('E');
    // For example, 1e20 prints as "1E+20" and becomes "1E20"; 1.5e-5 prints as "1.5E-05" and
    // becomes "1.5E-5".
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string ex = s.substr(e + 1);
        bool neg = !ex.empty() && ex[0] == '-';
        if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.erase(0, 1);
        while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + ex;
    }
    return s;
}

}  // namespace

AnsiString::AnsiString(int v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned int v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(double v) : s_(floatToStr(v)) {}

AnsiString AnsiString::StringOfChar(char c, int count) {
    // A zero or negative count gives an empty string.
    return AnsiString(std::string(count > 0 ? count : 0, c));
}

AnsiString AnsiString::FloatToStrF(long double value, TStringFloatFormat format, int precision, int digits) {
    char buf[128];
    switch (format) {
    case sffFixed:
        std::snprintf(buf, sizeof buf, "%.*Lf", digits, value);
        return AnsiString(buf);
    case sffNumber: {
        std::snprintf(buf, sizeof buf, "%.*Lf", digits, value);
        std::string s = buf;
        size_t dot = s.find('.');
        size_t intEnd = dot == std::string::npos ? s.size() : dot;
        size_t intBegin = (!s.empty() && s[0] == '-') ? 1 : 0;
        // Commas are inserted from the right so that positions still to the left stay valid:
        // "1234567.89" becomes "1234,567.89" and then "1,234,567.89". For "-123456.00" the loop
        // stops before the sign, giving "-123,456.00".
        for (long i = static_cast<long>(intEnd) - 3; i > static_cast<long>(intBegin); i -= 3) s.insert(i, ",");
        return AnsiString(s);
    }
    case sffExponent:
        // precision counts significant digits, so one goes before the point: precision 4 turns
        // 12345 into "1.235E+04".
        std::snprintf(buf, sizeof buf, "%.*LE", precision > 0 ? precision - 1 : 0, value);
        return AnsiString(buf);
    default:
        std::snprintf(buf, sizeof buf, "%.*LG", precision > 0 ? precision : 15, value);
        return AnsiString(buf);
    }
}

AnsiString AnsiString::IntToHex(int value, int digits) {
    char buf[32];
    // digits is a minimum width padded with zeros; longer values are not cut. A negative value
    // prints as its unsigned bit pattern.
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(value));
    return AnsiString(buf);
}

char& AnsiString::operator[](int index) {
    // Index 1 is the first byte; both 0 and Length()+1 throw.
    if (index < 1 || index > Length()) throw ERangeError("Range check error");
    return s_[index - 1];
}

char AnsiString::operator[](int index) const {
    if (index < 1 || index > Length()) throw ERangeError("Range check error");
    return s_[index - 1];
}

AnsiString& AnsiString::SetLength(int newLength) {
    // Growing fills the new bytes with NUL.
    s_.resize(newLength > 0 ? newLength : 0, '\0');
    return *this;
}

AnsiString& AnsiString::Delete(int index, int count) {
    // A count that runs past the end deletes up to the end; an index outside the text does
    // nothing.
    if (index < 1 || index > Length() || count <= 0) return *this;
    s_.erase(index - 1, count);
    return *this;
}

AnsiString& AnsiString::Insert(const AnsiString& str, int index) {
    if (str.IsEmpty()) return *this;
    // Out-of-range indexes are clamped: below 1 inserts at the front, past the end appends.
    if (index < 1) index = 1;
    if (index > Length() + 1) index = Length() + 1;
    s_.insert(index - 1, str.s_);
    return *this;
}

int AnsiString::Pos(const AnsiString& sub) const {
    if (sub.IsEmpty() || sub.Length() > Length()) return 0;
    // A match never starts on a trail byte. Candidates come from find;
    // whether one begins a character is told by the run of possible lead
    // bytes right before it, counted back no further than a byte known to
    // begin one (as StringReplace does).
    size_t known = 0;
    for (size_t at = 0;;) {
        // (memmem skips ahead where find would compare at every
        // occurrence of the first byte.)
        const void* hit = ::memmem(s_.data() + at, s_.size() - at, sub.s_.data(), sub.s_.size());
        if (!hit) return 0;
        const size_t c = static_cast<size_t>(static_cast<const char*>(hit) - s_.data());
        size_t j = c;
        while (j > known && IsDBCSLeadByte(static_cast<unsigned char>(s_[j - 1]))) --j;
        if ((c - j) % 2 == 0) return static_cast<int>(c) + 1;
        known = at = c + 1;  // a trail byte: the next byte begins a character
    }
}

AnsiString AnsiString::SubString(int index, int count) const {
    // Only the start is clamped; the count is not reduced. substr cuts a count that runs past the
    // end.
    if (index < 1) index = 1;
    if (count <= 0 || index > Length()) return AnsiString();
    return AnsiString(s_.substr(index - 1, count));
}

AnsiString AnsiString::Trim() const { return TrimLeft().TrimRight(); }

AnsiString AnsiString::TrimLeft() const {
    size_t i = 0;
    while (i < s_.size() && isSpaceOrControl(s_[i])) ++i;
    return AnsiString(s_.substr(i));
}

AnsiString AnsiString::TrimRight() const {
    size_t n = s_.size();
    while (n > 0 && isSpaceOrControl(s_[n - 1])) --n;
    return AnsiString(s_.substr(0, n));
}

AnsiString AnsiString::LowerCase() const { return AnsiString(mapCase(s_, false, false)); }
AnsiString AnsiString::UpperCase() const { return AnsiString(mapCase(s_, true, false)); }
AnsiString AnsiString::AnsiLowerCase() const { return AnsiString(mapCase(s_, false, true)); }
AnsiString AnsiString::AnsiUpperCase() const { return AnsiString(mapCase(s_, true, true)); }

// For example, "$FF" gives 255 and " -12" gives -12, while "12 " and "\t5" throw, because only
// leading spaces are skipped.
int AnsiString::ToInt() const {
    // As the class library's conversion: leading blanks, a sign, "$"/"0x"
    // hex; anything after the digits (a trailing blank too) is an error.
    size_t lead = 0;
    while (lead < s_.size() && s_[lead] == ' ') ++lead;
    const std::string t = s_.substr(lead);
    if (t.empty()) throw EConvertError("'" + *this + "' is not a valid integer value");
    bool neg = false;
    size_t i = 0;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) throw EConvertError("'" + *this + "' is not a valid integer value");
    long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else throw EConvertError("'" + *this + "' is not a valid integer value");
        v = v * base + d;
        // Stops the value from growing without bound. Hex accepts the full 32 bits, so "$FFFFFFFF"
        // passes here.
        if (v > 0xFFFFFFFFLL) throw EConvertError("'" + *this + "' is not a valid integer value");
    }
    if (neg) v = -v;
    // Only decimal values are checked against the int range: "2147483648" throws but "-2147483648"
    // passes.
    if (base == 10 && (v > 2147483647LL || v < -2147483648LL))
        throw EConvertError("'" + *this + "' is not a valid integer value");
    // Hex values above 0x7FFFFFFF wrap to negatives through the unsigned cast: "$FFFFFFFF" gives
    // -1.
    return static_cast<int>(static_cast<unsigned int>(v));
}

int AnsiString::ToIntDef(int defaultValue) const {
    try {
        return ToInt();
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

double AnsiString::ToDouble() const {
    // Unlike ToInt, blanks on both sides are allowed. ERANGE catches both overflow and underflow.
    std::string t = Trim().s_;
    if (t.empty()) throw EConvertError("'" + *this + "' is not a valid floating point value");
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE)
        throw EConvertError("'" + *this + "' is not a valid floating point value");
    return v;
}

bool AnsiString::IsDelimiter(const AnsiString& delimiters, int index) const {
    if (index < 1 || index > Length()) return false;
    // A lead or trail byte never counts as a delimiter, even when its value is in delimiters.
    if (ByteType(*this, index) != mbSingleByte) return false;
    return delimiters.s_.find(s_[index - 1]) != std::string::npos;
}

int AnsiString::LastDelimiter(const AnsiString& delimiters) const {
    for (int i = Length(); i >= 1; --i)
        if (IsDelimiter(delimiters, i)) return i;
    return 0;
}

bool AnsiString::IsLeadByte(int index) const { return ByteType(*this, index) == mbLeadByte; }
bool AnsiString::IsTrailByte(int index) const { return ByteType(*this, index) == mbTrailByte; }

// Byte order. The sign of the result matters, not its size.
int AnsiString::AnsiCompare(const AnsiString& rhs) const { return s_.compare(rhs.s_); }

int AnsiString::AnsiCompareIC(const AnsiString& rhs) const {
    // Only single-byte ASCII letters are folded, on both sides, before the bytes are compared.
    return mapCase(s_, false, true).compare(mapCase(rhs.s_, false, true));
}

AnsiString& AnsiString::vprintf(const char* format, va_list args) {
    // args belongs to the caller, which must start it before this call and end it afterwards.
    s_ = formatV(format, args);
    return *this;
}

AnsiString& AnsiString::sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    s_ = formatV(format, args);
    va_end(args);
    return *this;
}

int AnsiString::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    s_ = formatV(format, args);
    va_end(args);
    // Returns the new length in bytes.
    return Length();
}

AnsiString& AnsiString::cat_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    s_ += formatV(format, args);
    va_end(args);
    return *this;
}

// index is 0-based here. A NUL at or before index ends the walk and gives mbSingleByte. Any byte
// after a lead byte is a trail byte, so for the bytes P x with P a lead byte, index 1 gives
// mbTrailByte.
TMbcsByteType StrByteType(const char* s, unsigned int index) {
    TMbcsByteType t = mbSingleByte;
    for (unsigned int i = 0; i <= index; ++i) {
        if (s[i] == '\0') return mbSingleByte;
        if (t == mbLeadByte) t = mbTrailByte;
        else t = IsDBCSLeadByte(static_cast<unsigned char>(s[i])) ? mbLeadByte : mbSingleByte;
    }
    return t;
}

TMbcsByteType ByteType(const AnsiString& s, int index) {
    // index is 1-based, as in the class; a position outside the text counts as a single byte.
    if (index < 1 || index > s.Length()) return mbSingleByte;
    TMbcsByteType t = mbSingleByte;
    const std::string& b = s.std();
    for (int i = 0; i < index; ++i) {
        if (t == mbLeadByte) t = mbTrailByte;
        else t = IsDBCSLeadByte(static_cast<unsigned char>(b[i])) ? mbLeadByte : mbSingleByte;
    }
    return t;
}
