// Character codes of mail text: detection, ISO-2022-JP and EUC-JP to
// Shift_JIS, and Shift_JIS to ISO-2022-JP, on the class library's string.
// Code numbers: 0 = ISO-2022-JP, 1 = EUC-JP (also plain ASCII), 2 = Shift_JIS.
#pragma once
#include <string>

#include "Classes.h"
#include "WinDefs.h"

class TCharcode : public TObject {
public:
    enum { CODE_JIS = 0, CODE_EUC = 1, CODE_SJIS = 2 };

    TCharcode() = default;
    ~TCharcode() override = default;
    AnsiString ClassName() const override { return "TCharcode"; }

    // ESC before any byte 0x81-0xA0 gives 0; such a byte before any ESC
    // gives 2; neither gives 1.
    int DetectCode(const AnsiString& text) const;
    // The text in Shift_JIS, converted according to DetectCode.
    AnsiString ToSJIS(const AnsiString& text) const;
    // Shift_JIS -> ISO-2022-JP. The result is not closed with ESC ( B when
    // the text ends in a double-byte character: append GetKanjiOut().
    // A double-byte character with no JIS form becomes the substitute
    // character (row 2 cell 14); a lead byte with no trail byte becomes "?".
    // When eightBit is given, it tells whether a byte of 0x80 or above that
    // starts no double-byte character (half-width kana, bytes of no
    // character) went out as it is, or a lead byte lost its character: the
    // result is then not pure 7-bit ISO-2022-JP.
    AnsiString SJISToJIS(const AnsiString& text, bool* eightBit = nullptr) const;
    AnsiString JISToSJIS(const AnsiString& text) const;
    AnsiString EUCToSJIS(const AnsiString& text) const;
    // ESC ( B
    AnsiString GetKanjiOut() const;
    // True when no byte of the text belongs to a double-byte character.
    bool IsSingleByteText(const AnsiString& text) const;

    // Pair conversions, in place.
    static void JISPairToSJIS(BYTE& c1, BYTE& c2);
    static void SJISPairToJIS(BYTE& c1, BYTE& c2);
    static void EUCPairToSJIS(BYTE& c1, BYTE& c2);

    // What SJISToJIS of text makes, without making it: its size in bytes,
    // whether it ends in double-byte mode (open: ESC ( B would close it)
    // and eightBit as SJISToJIS tells it.
    static size_t JISSize(const AnsiString& text, bool* open, bool* eightBit);
    // SJISToJIS of text appended to out, which grows once, by size (as
    // JISSize gives it) and, with close, ESC ( B (for an open text).
    static void AppendJIS(std::string& out, const AnsiString& text, size_t size, bool close);
    // The most bytes SJISToJIS makes of a text of size bytes (a double-byte
    // character between single ones: 9 bytes for 3).
    static size_t JISBound(size_t size) { return 3 * size; }
    // SJISToJIS of text written at buffer, which holds JISSize bytes (or
    // JISBound of the text's size, when it is written without sizing it
    // first); their number, and open and eightBit as JISSize tells them.
    static size_t WriteJIS(const AnsiString& text, char* buffer, bool* open = nullptr, bool* eightBit = nullptr);

protected:
    // Writers of SJISToJIS: each writes at buffer[pos] and advances pos
    // (a size: the output may pass 2 GiB).
    static void PutKanjiIn(char* buffer, size_t& pos);
    static void PutKanjiOut(char* buffer, size_t& pos);
    static void PutPair(char* buffer, size_t& pos, BYTE c1, BYTE c2);
};
