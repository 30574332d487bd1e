// The EUC/JIS converter of the Str layer against glibc iconv, including the
// three-byte codes, and its handling of text cut off at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Charcode.h"
#include "EUCJIS.h"
#include "IconvTest.h"
#include "JIS0212Table.h"
#include "TestSupport.h"

namespace {

std::string ToStd(const Str& s) { return std::string(s.GetData(), static_cast<size_t>(s.Length())); }
std::string EUCToSJIS(const std::string& euc) { return ToStd(_EUCToSJIS(Str(euc.c_str()))); }

// Kanji, kana, symbols, ASCII and half-width kana.
const std::string MAIL_TEXT =
    "Subject: 漢字とひらがな、カタカナ。\r\n"
    "全角記号「」【】※○●■→♪＠＃％＆（）！？・ー　ＡＢＣ１２３ ASCII 123\r\n"
    "ﾊﾝｶｸ ｶﾞｷﾞ ﾊﾟ｡｢｣､･ｰ end";
// The same without half-width kana (ISO-2022-JP has none).
const std::string MAIL_TEXT_7BIT =
    "Subject: 漢字とひらがな、カタカナ。\r\n"
    "全角記号「」【】※○●■→♪＠＃％＆（）！？・ー　ＡＢＣ１２３ ASCII 123 end";

// The three-byte code 0x8F row cell, decoded by iconv and encoded as
// Shift_JIS-2004; "?" where iconv knows no character or no such code.
std::string ExpectedThreeByte(const char* eucCode, int row, int cell) {
    std::string euc{'\x8F', static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
    std::string utf8, sjis;
    if (!Iconv("UTF-8", eucCode, euc, utf8)) return "?";
    if (!Iconv("SHIFT_JISX0213", "UTF-8", utf8, sjis) || sjis.size() != 2) return "?";
    return sjis;
}

}  // namespace

TEST(EUCJIS, EUCToSJISReversesIconv) {
    std::string euc = IconvOrThrow("EUC-JP", "CP932", MAIL_TEXT);
    ASSERT_NE(euc.find('\x8E'), std::string::npos);  // the kana are there
    EXPECT_EQ(Hex(EUCToSJIS(euc)), Hex(MAIL_TEXT));
    EXPECT_EQ(Hex(ToStd(_ToSJIS(Str(euc.c_str())))), Hex(MAIL_TEXT));
}

// Code page 932's own characters (wave dash, minus, NEC row 13) in their
// Microsoft EUC-JP form.
TEST(EUCJIS, EUCToSJISOfCodePage932Characters) {
    std::string text = "～−‖￠￡￢①Ⅰ㈱";
    std::string euc = IconvOrThrow("EUC-JP-MS", "CP932", text);
    EXPECT_EQ(Hex(EUCToSJIS(euc)), Hex(text));
}

TEST(EUCJIS, JISToSJISReversesIconv) {
    std::string jis = IconvOrThrow("ISO-2022-JP", "CP932", MAIL_TEXT_7BIT);
    EXPECT_EQ(Hex(ToStd(_JISToSJIS(Str(jis.c_str())))), Hex(MAIL_TEXT_7BIT));
    EXPECT_EQ(Hex(ToStd(_ToSJIS(Str(jis.c_str())))), Hex(MAIL_TEXT_7BIT));
}

TEST(EUCJIS, ToSJISKeepsShiftJIS) {
    Str text(MAIL_TEXT.c_str());
    EXPECT_EQ(ToStd(_ToSJIS(text)), MAIL_TEXT);
    EXPECT_EQ(ToStd(text), MAIL_TEXT);
    // A CR LF at the end of ISO-2022-JP text comes back as LF.
    Str jis("\x1B$B4A;z\x1B(B\r\n");
    EXPECT_EQ(ToStd(_ToSJIS(jis)), "漢字\n");
    EXPECT_EQ(ToStd(jis), "\x1B$B4A;z\x1B(B\r\n");
}

// Every three-byte code of the table's rows decodes to the character that
// iconv finds for it, and the result reads back as that character.
TEST(EUCJIS, ThreeByteCodesMatchIconv) {
    int mapped = 0;
    for (int row = JIS0212_FIRST_ROW; row <= JIS0212_LAST_ROW; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            std::string euc{'\x8F', static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
            std::string expected = ExpectedThreeByte("EUC-JP", row, cell);
            std::string ours = EUCToSJIS(euc);
            ASSERT_EQ(Hex(ours), Hex(expected)) << "EUC " << Hex(euc);
            if (ours == "?") continue;
            ++mapped;
            std::string fromEuc, fromOurs;
            ASSERT_TRUE(Iconv("UTF-8", "EUC-JP", euc, fromEuc));
            ASSERT_TRUE(Iconv("UTF-8", "SHIFT_JISX0213", ours, fromOurs));
            ASSERT_EQ(fromOurs, fromEuc) << "EUC " << Hex(euc);
        }
    }
    int nonZero = 0;
    for (const auto& row : JIS0212Table)
        for (unsigned short code : row) nonZero += code != 0;
    EXPECT_EQ(mapped, nonZero);
    EXPECT_GT(mapped, 2600);
}

// Outside the table's rows the plane after 0x8F is placed as in
// Shift_JIS-2004: rows 0x21, 0x23-0x25, 0x28, 0x2C-0x2F and 0x6E-0x7E
// (checked against iconv's EUC-JIS-2004); every other row gives "?".
TEST(EUCJIS, SecondPlaneRowsMatchShiftJIS2004) {
    int compared = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        if (row >= JIS0212_FIRST_ROW && row <= JIS0212_LAST_ROW) continue;
        const bool placed = row == 0x21 || (row >= 0x23 && row <= 0x25) || row == 0x28 ||
                            (row >= 0x2C && row <= 0x2F) || row >= 0x6E;
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            std::string euc{'\x8F', static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
            std::string ours = EUCToSJIS(euc);
            if (!placed) {
                ASSERT_EQ(ours, "?") << "EUC " << Hex(euc);
                continue;
            }
            std::string expected = ExpectedThreeByte("EUC-JISX0213", row, cell);
            if (expected == "?") continue;  // no character there: the placement still gives a code
            ++compared;
            ASSERT_EQ(Hex(ours), Hex(expected)) << "EUC " << Hex(euc);
        }
    }
    EXPECT_GT(compared, 2000);
}

TEST(EUCJIS, KnownCodes) {
    EXPECT_EQ(Hex(EUCToSJIS(Bytes("8E B1"))), "B1");
    EXPECT_EQ(Hex(EUCToSJIS(Bytes("8F A1 A1"))), "F0 40");
    EXPECT_EQ(_JISCodeToSJIS(0x2121, 2), 0xF040);
    EXPECT_EQ(_JISCodeToSJIS(0x3021, 1), 0x889F);
    EXPECT_EQ(_JISCodeToSJIS(0x2221, 2), 0);
    EXPECT_EQ(_JIS0212ToSJIS(0x2F21), 0);   // row 0x2F is not in the table
    EXPECT_EQ(_JIS0212ToSJIS(0x6E21), 0);
    EXPECT_EQ(_JIS0212ToSJIS(0x3120), 0);   // cells outside 0x21-0x7E
    EXPECT_EQ(_JIS0212ToSJIS(0x317F), 0);
    // Third bytes outside the table's cells give "?", not a neighbour's entry.
    EXPECT_EQ(EUCToSJIS(Bytes("8F B1 FF")), "?");
    EXPECT_EQ(EUCToSJIS(Bytes("8F B1 A0")), "?");
}

// The first kanji row of JIS X 0212 (second byte 0xB0): its first and last
// codes as iconv reads them, and through the table.
TEST(EUCJIS, FirstKanjiRowOfTheSecondPlane) {
    struct Case {
        const char* euc;
        const char* sjis;
    } cases[] = {
        {"8F B0 A1", "F0 41"},  // 丂, the row's first code
        {"8F B0 A5", "F0 43"},
        {"8F B0 FD", "F0 6A"},  // 侂, its last code with a Shift_JIS-2004 form
        {"8F B0 FE", "3F"},     // its last code, which has none
    };
    for (const Case& c : cases) {
        const std::string euc = Bytes(c.euc);
        EXPECT_EQ(Hex(ExpectedThreeByte("EUC-JP", 0x30, static_cast<unsigned char>(euc[2]) & 0x7F)), c.sjis) << c.euc;
        EXPECT_EQ(Hex(EUCToSJIS(euc)), c.sjis) << c.euc;
    }
    const std::string u4e02 = "\xE4\xB8\x82";  // in UTF-8
    EXPECT_EQ(IconvOrThrow("UTF-8", "EUC-JP", Bytes("8F B0 A1")), u4e02);
    EXPECT_EQ(IconvOrThrow("UTF-8", "SHIFT_JISX0213", Bytes("F0 41")), u4e02);
    EXPECT_EQ(_JIS0212ToSJIS(0x3021), 0xF041);
    EXPECT_EQ(Hex(EUCToSJIS(Bytes("61 8F B0 A1 62"))), "61 F0 41 62");
}

TEST(EUCJIS, PutSJISCode) {
    char out[3] = {0, 0, 0};
    EXPECT_EQ(_PutSJISCode(out, 0), 1);
    EXPECT_EQ(out[0], '?');
    EXPECT_EQ(_PutSJISCode(out, 0xB1), 1);
    EXPECT_EQ(Hex(std::string(out, 1)), "B1");
    EXPECT_EQ(_PutSJISCode(out, 0x889F), 2);
    EXPECT_EQ(Hex(std::string(out, 2)), "88 9F");
    EXPECT_EQ(_PutSJISCode(nullptr, 0x889F), 2);
}

TEST(EUCJIS, BufferSize) {
    const std::string euc = Bytes("61 B0 A1 8E B1 8F B1 A1");  // a 亜 ｱ and a three-byte code
    const int needed = 1 + 2 + 1 + 2;
    EXPECT_EQ(_EUCToSJISBuffer(nullptr, euc.c_str(), 0), needed);

    std::vector<char> exact(needed + 1, 'x');
    EXPECT_EQ(_EUCToSJISBuffer(exact.data(), euc.c_str(), needed + 1), needed);
    EXPECT_EQ(Hex(std::string(exact.data())), "61 88 9F B1 F0 6B");

    // One byte short: the output stops before the last character.
    std::vector<char> small(needed, 'x');
    EXPECT_EQ(_EUCToSJISBuffer(small.data(), euc.c_str(), needed), -1);
    EXPECT_EQ(Hex(std::string(small.data())), "61 88 9F B1");

    char none = 'x';
    EXPECT_EQ(_EUCToSJISBuffer(&none, "a", 0), -1);
    EXPECT_EQ(none, 'x');
    char one = 'x';
    EXPECT_EQ(_EUCToSJISBuffer(&one, "", 1), 0);
    EXPECT_EQ(one, '\0');
}

// EUC-JP text cut off inside a character: the missing bytes give "?", and
// nothing is read beyond the terminating NUL. Each text sits in a heap
// block of its exact size.
TEST(EUCJIS, TruncatedEUC) {
    struct Case {
        const char* euc;
        const char* sjis;
    } cases[] = {
        {"61 8E", "61 3F"},
        {"61 8F", "61 3F"},
        {"61 8F B1", "61 3F"},
        {"61 8F A1", "61 3F"},
        {"61 B0", "61 3F"},
        {"B0 A1 FE", "88 9F 3F"},
    };
    for (const Case& c : cases) {
        std::string euc = Bytes(c.euc);
        std::vector<char> exact(euc.begin(), euc.end());
        exact.push_back('\0');
        exact.shrink_to_fit();
        std::vector<char> out(euc.size() * 2 + 1);
        int n = _EUCToSJISBuffer(out.data(), exact.data(), static_cast<int>(out.size()));
        EXPECT_EQ(Hex(std::string(out.data(), n < 0 ? 0 : n)), Hex(Bytes(c.sjis))) << c.euc;
        EXPECT_EQ(Hex(EUCToSJIS(euc)), Hex(Bytes(c.sjis))) << c.euc;
    }
}

// ISO-2022-JP cut off inside an escape sequence or a character, through both
// converters (TCharcode and the Str layer share no code).
TEST(EUCJIS, TruncatedJISInBothConverters) {
    struct Case {
        const char* jis;
        const char* sjis;
    } cases[] = {
        {"61 1B", "61 3F"},
        {"61 1B 24", "61 3F"},
        {"1B 24 42 34", "3F"},
        {"1B 24 42 30 21 34", "88 9F 3F"},
        {"61 1B 26 40", "61"},                 // a complete (unknown) escape sequence
        {"61 1B 26 40 1B 24", "61 3F"},        // the 1990 announcement cut off
        {"61 1B 26 40 1B 24 42", "61"},        // complete announcement, nothing after it
        {"61 1B 26 40 1B 24 42 30 21", "61 88 9F"},
    };
    TCharcode cc;
    for (const Case& c : cases) {
        std::string jis = Bytes(c.jis);
        EXPECT_EQ(Hex(cc.JISToSJIS(jis).std()), Hex(Bytes(c.sjis))) << c.jis;
        EXPECT_EQ(Hex(ToStd(_JISToSJIS(Str(jis.c_str())))), Hex(Bytes(c.sjis))) << c.jis;
    }
}
