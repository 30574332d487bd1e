#include "CommandLine.h"

#include "Cp932.h"
#include "FileSystem.h"

namespace {

std::vector<std::string>& argumentsInPlace() {
    static std::vector<std::string> args;
    return args;
}

// The process's own arguments, as the kernel keeps them (NUL-separated).
std::vector<std::string> processArguments() {
    std::vector<std::string> args;
    std::string raw;
    if (!winfs::ReadWholeFile("/proc/self/cmdline", raw)) return args;
    size_t from = 0;
    while (from < raw.size()) {
        size_t end = raw.find('\0', from);
        if (end == std::string::npos) end = raw.size();
        args.push_back(raw.substr(from, end - from));
        from = end + 1;
    }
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
    const std::vector<std::string> args = argumentsInPlace().empty() ? processArguments() : argumentsInPlace();
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = cp932::fromUtf8(args[i]);
        if (i > 0) line += ' ';
        if (arg.empty() || arg.find(' ') != std::string::npos) line += '"' + arg + '"';
        else line += arg;
    }
    return AnsiString(line);
}

void TCommandLine::SetArguments(const std::vector<std::string>& Args) { argumentsInPlace() = Args; }
