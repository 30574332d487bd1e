#include "FileProperty.h"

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
    float shown = static_cast<float>(v - 0.005);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(shown));
    return AnsiString(std::string(buf) + unit + "(" + number + " バイト)");
}
