// The one door between the system's Shift_JIS (code page 932) text and the
// UTF-8 of Qt and of file names on disk.
#pragma once
#include <string>
#include <string_view>

namespace cp932 {

// Shift_JIS -> UTF-8. A byte sequence with no Unicode form becomes U+FFFD.
std::string toUtf8(std::string_view sjis);

// UTF-8 -> Shift_JIS. A character with no Shift_JIS form becomes "?";
// a malformed UTF-8 byte becomes "?" too.
std::string fromUtf8(std::string_view utf8);

// Whether the text converts to UTF-8 without any substitution.
bool isValid(std::string_view sjis);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view text);

// UTF-8 -> Shift_JIS, true when every character has a Shift_JIS form.
// On false, sjis holds the text with "?" in place of what did not convert.
bool fromUtf8Exact(std::string_view utf8, std::string& sjis);

// The text with every character that has two Shift_JIS codes in the one
// code a conversion from Unicode gives it, as typed text has it: the
// NEC-selected IBM extensions (0xED40-0xEEFC) become the IBM extensions
// (0xFA40-0xFC4B), and the signs that both extension sets and JIS X 0208
// hold take the one form Windows writes (0x8790 "≒" as 0x81E0, 0xFA4A
// "Ⅰ" as 0x8754...). Every other byte, invalid ones included, stays.
std::string unifyVariants(std::string_view sjis);

}  // namespace cp932
