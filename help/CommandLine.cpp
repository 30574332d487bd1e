/*
 * Splits a command-line text into tokens separated by blanks, where a double-quoted stretch keeps
 * its blanks. It also serves tokens of the program's command line, which comes from a vector given
 * to SetArguments or, while none is set, from the process's own arguments. GetArg rebuilds and
 * splits the whole line on every call.
 */
#include "CommandLine.h"

#include "ProcessArgs.h"

namespace {

// Function-local static, built on first use. An empty vector means the process's own arguments are
// used.
std::vector<std::string>& argumentsInPlace() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

AnsiString TCommandLine::GetToken(const AnsiString& Text, int& Pos) {
    const std::string& text = Text.std();
    const int len = static_cast<int>(text.size());
    if (Pos < 0) Pos = 0;
    while (Pos < len && text[Pos] == ' ') ++Pos;
    // The token grows as it needs to: a long one is neither cut nor
    // written past its end.
    std::string token;
    while (Pos < len && text[Pos] != ' ') {
        if (text[Pos] == '"') {
            const size_t close = text.find('"', static_cast<size_t>(Pos) + 1);
            // An unclosed quote runs to the end of the text. For example, in a"b c from 0, 'a' is
            // copied, then no closing quote is found, so the token is the whole text and Pos
            // becomes 5.
            const int end = close == std::string::npos ? len : static_cast<int>(close) + 1;
            token.append(text, static_cast<size_t>(Pos), static_cast<size_t>(end - Pos));
            Pos = end;
        } else {
            token += text[Pos++];
        }
    }
    return AnsiString(token);
}

void TCommandLine::Split(const AnsiString& Text, TStrings* List) {
    List->Clear();
    int pos = 0;
    for (;;) {
        AnsiString token = GetToken(Text, pos);
        // Only blanks or the end remain. A quoted empty argument still arrives as the non-empty
        // token "" and is added as an empty entry once its quotes are stripped.
        if (token.IsEmpty()) break;
        std::string bare;
        for (char c : token.std())
            if (c != '"') bare += c;
        List->Add(AnsiString(bare));
    }
}

AnsiString TCommandLine::GetArg(int Index) {
    TStringList list;
    Split(GetCommandLine(), &list);
    if (Index < 0 || Index >= list.Count) return "";
    return list.Strings[Index];
}

AnsiString TCommandLine::GetCommandLine() {
    const std::vector<std::string>& set = argumentsInPlace();
    return AnsiString(winproc::CommandLineText(set.empty() ? winproc::ProcessArguments() : set));
}

void TCommandLine::SetArguments(const std::vector<std::string>& Args) { argumentsInPlace() = Args; }
