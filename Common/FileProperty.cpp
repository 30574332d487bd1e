#include "FileProperty.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The number with a comma between every group of three digits.
std::string groupedDigits(int n) {
    std::string digits = std::to_string(std::abs(static_cast<long long>(n)));
    std::string r;
    int lead = static_cast<int>(digits.size()) % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) r += ',';
        r += digits[i];
    }
    return n < 0 ? "-" + r : r;
}

}  // namespace

AnsiString TFileProperty::GetFileSizeText(const AnsiString& path) const {
    int n = GetFileSize(path);
    std::string number = groupedDigits(n);
    if (n < 1024) return AnsiString(number + "バイト");
    // Held in single precision, as the text has always been computed.
    float v = static_cast<float>(n) / 1024.0f;
    const char* unit = "KB";
    if (v >= 1024.0f) {
        v = v / 1024.0f;
        unit = "MB";
    }
    // Truncated to two decimals, never rounded up (1,024 bytes read
    // "1.00KB", 2,047 bytes "1.99KB"). The value is a multiple of 1/1,024,
    // exact in single precision, so the hundredths are exact too.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::floor(static_cast<double>(v) * 100.0) / 100.0);
    return AnsiString(std::string(buf) + unit + "(" + number + " バイト)");
}
