/*
 * Checks the sysio helpers by their results: boxes recorded by the test dialog log, integer and
 * float texts, the letter test, command-line tokens and splitting, stored process arguments, file
 * existence and size with wildcards, and character code detection. Split runs _SplitCommandLine on
 * a list that already holds "stale", so every expected result also requires the call to empty the
 * list first. The CommandLine fixture clears the stored arguments after each of its tests, so a
 * later test starts with none set.
 */
#include <climits>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FileSystem.h"
#include "StrList.h"
#include "StrTestSupport.h"
#include "TestSupport.h"
#include "sysio.h"

namespace {

// The "stale" item is there to prove the list is replaced, not appended to.
std::vector<std::string> Split(const char* line) {
    StrList list;
    list.Add("stale");
    _SplitCommandLine(line, list);
    return Items(list);
}

}  // namespace

// Each call shows one box, logged in call order; the caption and the icon flag tell the two kinds
// apart, and both carry MB_TOPMOST.
TEST(sysio, AlertAndErrorBoxes) {
    _Alert("something to know");
    _Error("Str::SetData");
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "something to know");
    EXPECT_EQ(Dialogs().Shown()[0].caption, "alert");
    EXPECT_EQ(Dialogs().Shown()[0].flags, MB_ICONINFORMATION | MB_TOPMOST);
    EXPECT_EQ(Dialogs().Shown()[1].text, "Str::SetData");
    EXPECT_EQ(Dialogs().Shown()[1].caption, "error");
    EXPECT_EQ(Dialogs().Shown()[1].flags, MB_ICONEXCLAMATION | MB_TOPMOST);
}

// INT_MIN must print without overflowing on negation. _FloatToStr rounds to the given digit count:
// 3.75 with 0 digits gives 4, 2.5 with 2 pads to 2.50, the exact half -0.125 with 2 goes to the
// even digit, -0.12, and 1e20 prints all its digits, not an exponent form.
TEST(sysio, NumberTexts) {
    EXPECT_EQ(T(_IntToStr(0)), "0");
    EXPECT_EQ(T(_IntToStr(-42)), "-42");
    EXPECT_EQ(T(_IntToStr(INT_MIN)), "-2147483648");
    EXPECT_EQ(T(_IntToStr(INT_MAX)), "2147483647");

    EXPECT_EQ(T(_FloatToStr(1.005, 1)), "1.0");
    EXPECT_EQ(T(_FloatToStr(2.5, 2)), "2.50");
    EXPECT_EQ(T(_FloatToStr(3.75, 0)), "4");
    EXPECT_EQ(T(_FloatToStr(-0.125, 2)), "-0.12");
    EXPECT_EQ(T(_FloatToStr(1e20, 1)), "100000000000000000000.0");
}

// Only ASCII letters count: the neighbours of A-Z and a-z ('@', '[', '`', '{'), digits, blank and
// underscore do not, and neither do the high bytes 0xC1 and 0xE1.
TEST(sysio, IsAlpha) {
    for (char c : std::string("AZaz")) EXPECT_TRUE(_IsAlpha(c)) << c;
    for (char c : std::string("@[`{09 _")) EXPECT_FALSE(_IsAlpha(c)) << c;
    EXPECT_FALSE(_IsAlpha(static_cast<char>(0xC1)));
    EXPECT_FALSE(_IsAlpha(static_cast<char>(0xE1)));
}

// In "  ab  c\"d e\"f  \"g h", blanks before a token are skipped and pos stops just after its last
// character: "ab" sits at 2..3, so pos is 4; the quoted token at 6..12 leaves 13. Quotes stay in
// the token, and a blank between quotes does not end it. At the end an empty token comes back and
// pos stays put.
TEST(sysio, NextTokenLeavesThePositionAfterTheToken) {
    const Str line("  ab  c\"d e\"f  \"g h");
    int pos = 0;
    EXPECT_EQ(T(_GetNextToken(pos, line)), "ab");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(T(_GetNextToken(pos, line)), "c\"d e\"f");
    EXPECT_EQ(pos, 13);
    EXPECT_EQ(T(_GetNextToken(pos, line)), "\"g h");  // an unclosed quote runs to the end
    EXPECT_EQ(pos, line.Length());
    EXPECT_EQ(T(_GetNextToken(pos, line)), "");
    EXPECT_EQ(pos, line.Length());
}

// Tokens of 1000 and 1201 characters come back whole from both calls; pos starts at 1, the blank
// after "p". Split, unlike _GetNextToken, drops the quotes.
TEST(sysio, LongTokensStayWhole) {
    const std::string longArg(1000, 'x');
    const std::string quoted = "\"" + std::string(600, 'y') + " " + std::string(600, 'z') + "\"";
    const Str line(("p " + longArg + " " + quoted).c_str());
    int pos = 1;
    EXPECT_EQ(T(_GetNextToken(pos, line)), longArg);
    EXPECT_EQ(T(_GetNextToken(pos, line)), quoted);
    EXPECT_EQ(Split(line.c_str()),
              (std::vector<std::string>{"p", longArg, std::string(600, 'y') + " " + std::string(600, 'z')}));
}

// Quotes are removed and their text joins what touches them ("a\"b c\"d" gives "ab cd",
// "\"a\"\"b\"" gives "ab", so a doubled quote is no escaped quote here). Blank or empty lines give
// no items, trailing blanks add none, "" gives one empty item, and an unclosed quote runs to the
// end.
TEST(sysio, SplitCommandLine) {
    struct Case { const char* line; std::vector<std::string> items; };
    const Case cases[] = {
        {"prog.exe  \"C:\\My Files\\a.txt\" /x", {"prog.exe", "C:\\My Files\\a.txt", "/x"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"", {}},
        {"    ", {}},
        {"a b   ", {"a", "b"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unclosed arg", {"unclosed arg"}},
        {"\"a\"\"b\"", {"ab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.items) << c.line;
}

class CommandLine : public ::testing::Test {
protected:
    // Emptying the stored arguments keeps one test's list from reaching the next.
    void TearDown() override { _SetCommandLineArgs({}); }
};

// Arguments come back by index with their blanks, an empty one keeps its slot, and indexes out of
// range (5, -1) give empty text without showing any box.
TEST_F(CommandLine, ArgumentsWithBlanksStayWhole) {
    _SetCommandLineArgs({"/opt/corvane/Corvane", "/tmp/My Files/a b.txt", "-x", "", "last"});
    EXPECT_EQ(T(_GetCommandLineArg(0)), "/opt/corvane/Corvane");
    EXPECT_EQ(T(_GetCommandLineArg(1)), "/tmp/My Files/a b.txt");
    EXPECT_EQ(T(_GetCommandLineArg(2)), "-x");
    EXPECT_EQ(T(_GetCommandLineArg(3)), "");  // an empty argument keeps its place
    EXPECT_EQ(T(_GetCommandLineArg(4)), "last");
    EXPECT_EQ(T(_GetCommandLineArg(5)), "");
    EXPECT_EQ(T(_GetCommandLineArg(-1)), "");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// The UTF-8 argument comes back, through T(), as the same UTF-8 text, and 3000 characters come
// back whole.
TEST_F(CommandLine, ArgumentsArriveAsShiftJIS) {
    const std::string longArg(3000, 'q');
    _SetCommandLineArgs({"prog", u8"/tmp/受信 メール.txt", longArg});
    EXPECT_EQ(T(_GetCommandLineArg(1)), "/tmp/受信 メール.txt");
    EXPECT_EQ(T(_GetCommandLineArg(2)), longArg);
}

// With no arguments set, argument 0 is the running program's path, which ends with the test
// binary's name.
TEST_F(CommandLine, ProcessArguments) {
    const std::string self = T(_GetCommandLineArg(0));
    ASSERT_GE(self.size(), 11u);
    EXPECT_EQ(self.substr(self.size() - 11), "test_common");
}

// _FileExists is true only for files: a folder, a missing name and a missing parent folder give
// false. _GetFileSize gives 0 for a missing file, a folder and a real empty file alike, so only
// _FileExists tells them apart; 70000 checks a size above 65535.
TEST(sysio, FileExistsAndFileSize) {
    TempDir dir;
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("a.txt"), "12345"));
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("メール.dat"), std::string(70000, 'm')));
    ASSERT_EQ(::mkdir(winfs::NativePath(dir.file("フォルダ")).c_str(), 0700), 0);

    EXPECT_TRUE(_FileExists(dir.file("a.txt").c_str()));
    EXPECT_TRUE(_FileExists(dir.file("メール.dat").c_str()));
    EXPECT_FALSE(_FileExists(dir.file("フォルダ").c_str()));
    EXPECT_FALSE(_FileExists(dir.file("b.txt").c_str()));
    EXPECT_FALSE(_FileExists(dir.file("none/a.txt").c_str()));

    EXPECT_EQ(_GetFileSize(dir.file("a.txt").c_str()), 5);
    EXPECT_EQ(_GetFileSize(dir.file("メール.dat").c_str()), 70000);
    EXPECT_EQ(_GetFileSize(dir.file("b.txt").c_str()), 0);
    EXPECT_EQ(_GetFileSize(dir.file("フォルダ").c_str()), 0);
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("empty"), ""));
    EXPECT_EQ(_GetFileSize(dir.file("empty").c_str()), 0);
    EXPECT_TRUE(_FileExists(dir.file("empty").c_str()));
}

TEST(sysio, FileExistsWithWildcards) {
    TempDir dir;
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("b.log"), "x"));
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("メール.txt"), "x"));
    ASSERT_EQ(::mkdir(winfs::NativePath(dir.file("a.log")).c_str(), 0700), 0);

    EXPECT_TRUE(_FileExists(dir.file("*.txt").c_str()));
    EXPECT_TRUE(_FileExists(dir.file("???.txt").c_str()));  // a double-byte character is one
    EXPECT_FALSE(_FileExists(dir.file("??.txt").c_str()));
    EXPECT_TRUE(_FileExists(dir.file("b.*").c_str()));
    EXPECT_FALSE(_FileExists(dir.file("*.doc").c_str()));
    // The first match in name order is the folder a.log.
    EXPECT_FALSE(_FileExists(dir.file("*.log").c_str()));
    EXPECT_TRUE(_FileExists(dir.file("b*.log").c_str()));
}

// Results for each text, as _DetectCharCode gives them: plain ASCII, empty text and the two EUC-JP
// samples give 2; an ESC byte gives 3, even after the kana bytes; the pairs 82 A0, 41 A0 and 41 81
// give 10, and 10 wins over the earlier kana bytes.
TEST(sysio, DetectCharCode) {
    struct Case { std::string text; int expected; };
    const Case cases[] = {
        {"", 2},
        {"plain ascii", 2},
        {"ab\x1b$B", 3},
        {Bytes("82 A0"), 10},
        {Bytes("41 A0"), 10},
        {Bytes("41 81"), 10},
        {Bytes("A4 A2 A4 A4"), 2},        // EUC-JP
        {Bytes("8E B1 8E B2"), 2},        // EUC-JP half-width kana
        {Bytes("8E B1 1B"), 3},
        {Bytes("8E B1 82 A0"), 10},
        {Bytes("F0 E0 A1"), 2},
        {std::string(4094, 'a') + "\x1b", 3},
        {std::string(4095, 'a') + "\x1b", 2},  // the 4,096th byte ends the scan
        {std::string(4095, 'a') + Bytes("82 A0"), 2},
    };
    // An ESC at index 4094 is still seen and gives 3; one at index 4095 or bytes from there on are
    // not looked at, so the result stays 2.
    for (const Case& c : cases) EXPECT_EQ(_DetectCharCode(c.text.c_str()), c.expected) << c.text.size();
    // The text goes in as a C string, so the NUL ends it before the ESC and the result is 2.
    EXPECT_EQ(_DetectCharCode(std::string("ab\0\x1b", 4).c_str()), 2);
}
