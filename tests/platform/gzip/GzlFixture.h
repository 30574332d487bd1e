// An archive "Install.gzl" of two entries written byte for byte from the
// archive's layout. Both are packed at level 0 (stored blocks, the same
// with any zlib): "a.txt" = "abc", time 1600000000 (5F5E1000); "b.bin" =
// 00 FF 10, time 1000000000 (3B9ACA00). Each gzip member is 26 (1A) bytes.
#pragma once
#include <string>

#include "TestSupport.h"

namespace gzl_fixture {

// "abc" as one gzip member: header (no name, time 0, extra flags 4, system
// 3), a final stored block of 3 bytes, CRC-32 and length.
inline const char* AbcMember() {
    return "1F 8B 08 00 00 00 00 00 04 03  01 03 00 FC FF 61 62 63  C2 41 24 35 03 00 00 00";
}

inline std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " 00";
    return s;
}

inline std::string TwoEntries() {
    const std::string header = "5A 4C 00 00  02 00 00 00  00 00 00 00";
    const std::string a = "61 2E 74 78 74" + Zeros(59) + "  00 10 5E 5F  1A 00 00 00  " + AbcMember();
    const std::string b = "62 2E 62 69 6E" + Zeros(59) + "  00 CA 9A 3B  1A 00 00 00" +
                          "  1F 8B 08 00 00 00 00 00 04 03  01 03 00 FC FF 00 FF 10  04 34 D2 71 03 00 00 00";
    return Bytes((header + " " + a + " " + b).c_str());
}

}  // namespace gzl_fixture
