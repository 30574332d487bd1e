/*
 * Handles fixed-width text fields and little-endian integers for the setup record files. SetText
 * fits a Shift_JIS text into a field, ReadText passes a field's text through SetText, and
 * ReadRecordFile loads a whole file for the record lists.
 */
#include "TaskRecordList.h"

#include <cstring>

#include "FileSystem.h"
#include "WinDefs.h"

namespace taskrecord {

void SetText(char* dst, int size, const char* text) {
    int n = 0;
    if (text) {
        while (text[n] != '\0') {
            // A lead byte and its trail byte count as one character, so a cut never splits them; a
            // lead byte just before the NUL counts alone.
            int width = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && text[n + 1] != '\0' ? 2 : 1;
            // At most size-1 bytes are taken. With size 4, "ab" followed by a two-byte character
            // stops at n = 2, giving "ab" and two NULs.
            if (n + width > size - 1) break;
            n += width;
        }
        std::memcpy(dst, text, n);
    }
    // Every byte after the text is zeroed, and a null text gives an all-zero field.
    std::memset(dst + n, 0, size - n);
}

void ReadText(char* dst, int size, const char* field) {
    // The field's text up to its terminator or its end, whichever comes
    // first, then cut to fit.
    std::string text(field, strnlen(field, size));
    // A full 256-byte field without a NUL keeps 255 bytes, or 254 if the last one would split a
    // character.
    SetText(dst, size, text.c_str());
}

std::int32_t ReadInt32(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::int16_t ReadInt16(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | b[1] << 8));
}

void PutInt32(char* p, std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void PutInt16(char* p, std::int16_t v) {
    std::uint16_t u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

bool ReadRecordFile(const AnsiString& Path, std::string& data) {
    // Any earlier content is dropped before the read.
    data.clear();
    return winfs::ReadWholeFile(Path.std(), data);
}

}  // namespace taskrecord
