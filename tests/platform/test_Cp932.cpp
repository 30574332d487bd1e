// The one conversion module: a character Shift_JIS codes twice is given
// the one code typing gives it.
#include <gtest/gtest.h>

#include <string>

#include "Cp932.h"

TEST(Cp932Unify, EachCharacterCodedTwiceTakesTheFormTypingGives) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        // NEC-selected IBM extensions -> IBM extensions.
        {"德永", "\xED\x9E\x89\x69", "\xFA\xBA\x89\x69"},
        {"髙橋", "\xEE\xE0\x8B\xB4", "\xFB\xFC\x8B\xB4"},
        {"ⅰ", "\xEE\xEF", "\xFA\x40"},
        // Signs two sets hold -> the JIS X 0208 or NEC row 13 form.
        {"Ⅰ", "\xFA\x4A", "\x87\x54"},
        {"≒", "\x87\x90", "\x81\xE0"},
        {"￢ (NEC-selected)", "\xEE\xF9", "\x81\xCA"},
        {"￢ (IBM)", "\xFA\x54", "\x81\xCA"},
        {"∵", "\x87\x9A", "\x81\xE6"},
        {"㈱", "\xFA\x58", "\x87\x8A"},
        // Already in that form, or with no second form: unchanged.
        {"typed forms", "\xFA\xBA\xFB\xFC\x87\x54\x81\xE0", "\xFA\xBA\xFB\xFC\x87\x54\x81\xE0"},
        {"plain text", "abc 山田", "abc 山田"},
        // 0xED and 0xFA as second bytes are no lead bytes: "兀" 0x8AED.
        {"a lead value as a second byte", "\x8A\xED\x9E", "\x8A\xED\x9E"},
        // Bytes with no character stay, and so does a lone last lead byte.
        {"invalid bytes", "\x85\x40\xED", "\x85\x40\xED"},
        {"between", "a\xED\x9E" "b\xEE\xE0", "a\xFA\xBA" "b\xFB\xFC"},
    };
    for (const Case& c : cases) EXPECT_EQ(cp932::unifyVariants(c.in), c.out) << c.name;
    // The result reads as the same text.
    EXPECT_EQ(cp932::toUtf8(cp932::unifyVariants("\xED\x9E\x89\x69")), cp932::toUtf8("\xED\x9E\x89\x69"));
}
