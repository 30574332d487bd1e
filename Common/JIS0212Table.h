// Shift_JIS codes of the JIS X 0212 characters that EUC-JP writes as three
// bytes 0x8F row cell, for the kanji rows 0x30-0x6D (second byte 0xB0-0xED).
// Row index = (second byte & 0x7F) - 0x30, cell index = (third byte & 0x7F) - 0x21.
// An entry is 0 when the character has no Shift_JIS form. The codes follow
// the Shift_JIS-2004 placement, so they lie in the extended (0x87, 0x88,
// 0x98, 0xEA-0xEF) and user-defined (0xF0-0xFC) areas.
#pragma once

constexpr int JIS0212_FIRST_ROW = 0x30;
constexpr int JIS0212_LAST_ROW = 0x6D;
constexpr int JIS0212_ROWS = JIS0212_LAST_ROW - JIS0212_FIRST_ROW + 1;  // 62
constexpr int JIS0212_CELLS = 94;

extern const unsigned short JIS0212Table[JIS0212_ROWS][JIS0212_CELLS];
