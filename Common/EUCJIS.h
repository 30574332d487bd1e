// The EUC/JIS converter of the Str layer: ISO-2022-JP and EUC-JP (with the
// half-width kana after 0x8E and the three-byte codes after 0x8F) to
// Shift_JIS. Bytes that cannot be mapped, and characters cut off by the
// end of the text, come out as "?".
#pragma once
#include "Str.h"

// Shift_JIS text, by the code _DetectCharCode finds: ISO-2022-JP through
// _JISToSJIS, Shift_JIS unchanged, anything else through _EUCToSJIS.
Str _ToSJIS(const Str& text);
Str _JISToSJIS(const Str& text);
Str _EUCToSJIS(const Str& text);
// Converts the NUL-terminated EUC-JP text into buffer (size bytes, NUL
// included) and returns the number of bytes written without the NUL. With
// a null buffer only counts. Returns -1, with the output cut and
// NUL-terminated, when the buffer is too small.
int _EUCToSJISBuffer(char* buffer, const char* text, int size);
// Row/cell code to Shift_JIS: kind 1 = JIS X 0208, kind 2 = the plane
// after 0x8F as Shift_JIS-2004 places it. 0 when there is no code.
unsigned short _JISCodeToSJIS(unsigned short code, int kind);
// JIS X 0212 row/cell code (rows 0x30-0x6D) to Shift_JIS; 0 outside the table.
unsigned short _JIS0212ToSJIS(unsigned short code);
// Writes code as one byte (below 0x8140) or two; "?" for 0. With a null
// pointer only counts. Returns the number of bytes.
int _PutSJISCode(char* out, unsigned short code);
