// The class library's small sets of enumeration values: `Shift.Contains(ssCtrl)`,
// `TFontStyles() << fsBold`. Elements from minEl to maxEl (at most 64 of them).
#pragma once
#include <cstdint>

template <class T, unsigned char minEl, unsigned char maxEl>
class Set {
    // The range check keeps every element's shift below 64, so bit() never shifts a 64-bit value
    // by its full width or more.
    static_assert(maxEl >= minEl && maxEl - minEl < 64, "a set holds at most 64 elements");

public:
    Set() = default;

    // Returns the set itself so that additions chain, as in `s << a << b`; the removal operator
    // below chains the same way.
    Set& operator<<(T e) {
        bits_ |= bit(e);
        return *this;
    }
    Set& operator>>(T e) {
        bits_ &= ~bit(e);
        return *this;
    }
    bool Contains(T e) const { return (bits_ & bit(e)) != 0; }
    bool Empty() const { return bits_ == 0; }
    Set& Clear() {
        bits_ = 0;
        return *this;
    }

    Set operator+(const Set& rhs) const { return fromBits(bits_ | rhs.bits_); }
    Set operator*(const Set& rhs) const { return fromBits(bits_ & rhs.bits_); }
    Set operator-(const Set& rhs) const { return fromBits(bits_ & ~rhs.bits_); }
    // Each compound operator assigns the result of its binary counterpart, so both forms give the
    // same bits.
    Set& operator+=(const Set& rhs) { return *this = *this + rhs; }
    Set& operator*=(const Set& rhs) { return *this = *this * rhs; }
    Set& operator-=(const Set& rhs) { return *this = *this - rhs; }
    bool operator==(const Set& rhs) const { return bits_ == rhs.bits_; }
    bool operator!=(const Set& rhs) const { return bits_ != rhs.bits_; }

    // The raw bits, element minEl at bit 0.
    std::uint64_t ToBits() const { return bits_; }
    // The bits are stored as given, with no masking to the set's range, so any bit above maxEl -
    // minEl still counts in ==, != and Empty.
    static Set FromBits(std::uint64_t bits) { return fromBits(bits); }

private:
    // An element outside minEl..maxEl maps to no bit: adding or removing it changes nothing, and
    // Contains reports false. For example, with minEl 2, element 5 is bit 3 (value 8).
    static std::uint64_t bit(T e) {
        int v = static_cast<int>(e);
        if (v < minEl || v > maxEl) return 0;
        return std::uint64_t(1) << (v - minEl);
    }
    static Set fromBits(std::uint64_t bits) {
        Set s;
        s.bits_ = bits;
        return s;
    }
    std::uint64_t bits_ = 0;
};
