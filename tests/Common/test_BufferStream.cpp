/*
 * Checks BufferStream's growth rule: capacity rises in whole steps of its initial size as soon as
 * the data plus a closing NUL would reach it. It also checks that binary bytes survive, that Clear
 * goes back to one step, and that an impossible growth shows one message and keeps the old data.
 * BufferString is checked as a text wrapper that hands its text to a Str.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BufferStream.h"
#include "TestSupport.h"

namespace {

// Fills the buffer with 'x' and sets length to -1 first. The checks then prove that GetData wrote
// both the length and a closing NUL itself.
std::string Content(const BufferStream& b) {
    std::vector<char> out(static_cast<size_t>(b.GetLength()) + 1, 'x');
    int length = -1;
    b.GetData(out.data(), length);
    EXPECT_EQ(length, b.GetLength());
    EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
    return std::string(out.data(), static_cast<size_t>(length));
}

}  // namespace

TEST(BufferStream, GrowsInWholeStepsBeforeTheNulWouldNotFit) {
    BufferStream b(10);
    EXPECT_EQ(b.GetCapacity(), 10);
    EXPECT_EQ(b.GetLength(), 0);
    b.Add("12345678", 8);  // 8 + 1 < 10: no growth
    EXPECT_EQ(b.GetCapacity(), 10);
    b.Add("9", 1);  // 9 + 1 reaches 10
    EXPECT_EQ(b.GetCapacity(), 20);
    EXPECT_EQ(Content(b), "123456789");

    BufferStream big(10);
    // 25 bytes plus the NUL need 26, three steps of 10, so 30 rather than a doubling.
    big.Add(std::string(25, 'z').c_str(), 25);
    EXPECT_EQ(big.GetCapacity(), 30);
    big.Add("", 0);
    EXPECT_EQ(big.GetCapacity(), 30);
    big.Add("abcd", 4);  // 29 + 1 reaches 30
    EXPECT_EQ(big.GetCapacity(), 40);
    EXPECT_EQ(Content(big), std::string(25, 'z') + "abcd");
}

TEST(BufferStream, KeepsBinaryData) {
    BufferStream b(4);
    const std::string data("a\0b\0\xff", 5);
    for (int i = 0; i < 100; ++i) b.Add(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(b.GetLength(), 500);
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += data;
    EXPECT_EQ(Content(b), expected);
}

TEST(BufferStream, ClearStartsAgainWithOneStep) {
    BufferStream b(8);
    // 16 bytes plus the NUL exceed 16, so capacity grows to 24, three steps of 8.
    b.Add("0123456789012345", 16);
    EXPECT_EQ(b.GetCapacity(), 24);
    b.Clear();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetCapacity(), 8);
    EXPECT_EQ(Content(b), "");
    b.Add("xy", 2);
    EXPECT_EQ(Content(b), "xy");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(BufferStream, GrowthBeyondTheLargestBlockFails) {
    BufferStream b(16);
    b.Add("kept", 4);
    // With 4 bytes held, INT_MAX - 2 more cannot be held. The call must show one warning with no
    // caption and leave "kept" as it was.
    b.Add("x", INT_MAX - 2);  // fails before a byte is read
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "バッファ領域が小さすぎます");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONEXCLAMATION);
    EXPECT_EQ(Content(b), "kept");
}

TEST(BufferString, CollectsTextAndGivesAStr) {
    BufferString b(10);
    b.Add("123456789");
    // The same rule holds here: 9 characters plus the NUL reach 10.
    EXPECT_EQ(b.GetCapacity(), 20);
    Str s("previous content");
    b.GetString(s);
    EXPECT_EQ(s.Length(), 9);
    EXPECT_TRUE(s == "123456789");

    BufferString many(7);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        const std::string piece = "piece" + std::to_string(i) + ",";
        many.Add(piece.c_str());
        many.Add("");
        expected += piece;
    }
    Str all;
    many.GetString(all);
    EXPECT_EQ(std::string(all.c_str()), expected);
    EXPECT_EQ(many.GetLength(), static_cast<int>(expected.size()));
    // The length stays below capacity, which leaves room for the closing NUL.
    EXPECT_LT(many.GetLength(), many.GetCapacity());
}
