#include <gtest/gtest.h>

#include "CommandLine.h"
#include "TestSupport.h"

namespace {

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;  // as GetToken gives them, quotes kept
};

TEST(CommandLine, GetTokenKeepsQuotedStretchesWhole) {
    const TokenCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"Help.EXE topic.htm", {"Help.EXE", "topic.htm"}},
        {"  a   b  ", {"a", "b"}},
        {"Help.EXE \"/home/u/My Help/x.lnd\"", {"Help.EXE", "\"/home/u/My Help/x.lnd\""}},
        // A quoted stretch after other characters, without a blank: one token.
        {"--file=\"a b\"c d", {"--file=\"a b\"c", "d"}},
        // An unclosed quote runs to the end of the text.
        {"x \"a b", {"x", "\"a b"}},
        // Only " " separates.
        {"a\tb", {"a\tb"}},
    };
    for (const TokenCase& c : cases) {
        TCommandLine line;
        std::vector<std::string> got;
        int pos = 0;
        for (;;) {
            AnsiString token = line.GetToken(c.text, pos);
            if (token.IsEmpty()) break;
            got.push_back(token.std());
        }
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

TEST(CommandLine, GetTokenMovesThePositionPastTheToken) {
    TCommandLine line;
    int pos = 0;
    EXPECT_EQ(line.GetToken("ab \"c d\" e", pos), "ab");
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(line.GetToken("ab \"c d\" e", pos), "\"c d\"");
    EXPECT_EQ(pos, 8);
}

TEST(CommandLine, SplitRemovesTheQuotes) {
    TCommandLine line;
    TStringList list;
    list.Add("old");
    line.Split("Help.EXE \"/home/u/My Help/x.lnd\" --file=\"a b\"c", &list);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"Help.EXE", "/home/u/My Help/x.lnd", "--file=a bc"}));
}

TEST(CommandLine, ALongTokenIsNeitherCutNorOverrun) {
    TCommandLine line;
    const std::string longToken(1000, 'x');
    int pos = 0;
    EXPECT_EQ(line.GetToken(AnsiString(longToken + " y"), pos).std(), longToken);
    EXPECT_EQ(line.GetToken(AnsiString(longToken + " y"), pos), "y");
}

TEST(CommandLine, GetArgTakesAQuotedPathWithBlanksAsOneArgument) {
    // The arguments as the system hands them over: the blanks of a path
    // that was quoted on the command line are inside one argument.
    TCommandLine::SetArguments({"/opt/corvane/Help.EXE", "/home/u/My Help/Index.LND"});
    TCommandLine line;
    EXPECT_EQ(line.GetArg(0), "/opt/corvane/Help.EXE");
    EXPECT_EQ(line.GetArg(1), "/home/u/My Help/Index.LND");
    EXPECT_EQ(line.GetArg(2), "");
    EXPECT_EQ(line.GetArg(-1), "");
    TCommandLine::SetArguments({});
}

TEST(CommandLine, GetArgWithoutArgumentsIsEmpty) {
    TCommandLine::SetArguments({"/opt/corvane/Help.EXE"});
    TCommandLine line;
    EXPECT_EQ(line.GetArg(1), "");
    TCommandLine::SetArguments({});
    // The process's own command line: argument 0 is this test program.
    EXPECT_NE(line.GetArg(0).Pos("test_help"), 0);
}

}  // namespace
