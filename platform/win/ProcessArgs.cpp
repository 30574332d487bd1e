#include "ProcessArgs.h"

#include "Cp932.h"
#include "FileSystem.h"

namespace winproc {

std::vector<std::string> ProcessArguments() {
    std::vector<std::string> args;
    std::string raw;
    if (!winfs::ReadWholeFile("/proc/self/cmdline", raw)) return args;
    // NUL-separated, the last one NUL-terminated.
    size_t from = 0;
    while (from < raw.size()) {
        size_t end = raw.find('\0', from);
        if (end == std::string::npos) end = raw.size();
        args.push_back(raw.substr(from, end - from));
        from = end + 1;
    }
    return args;
}

namespace {

// Blanks, quotes and control characters (line breaks among them) only
// pass between quotes. None of them is ever the second byte of a
// double-byte character.
bool needsQuotes(const std::string& arg) {
    if (arg.empty()) return true;
    for (char ch : arg) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == '"' || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = cp932::fromUtf8(args[i]);
        if (i > 0) line += ' ';
        // An argument that quotes its blanks itself (-u"/a b/x") stands
        // as it is: quotes around it would end its own quoting.
        if (arg.empty() || (arg.find(' ') != std::string::npos && arg.find('"') == std::string::npos))
            line += '"' + arg + '"';
        else line += arg;
    }
    return line;
}

std::string QuotedCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = cp932::fromUtf8(args[i]);
        if (i > 0) line += ' ';
        if (!needsQuotes(arg)) {
            line += arg;
            continue;
        }
        line += '"';
        for (char c : arg) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::vector<std::string> SplitQuotedCommandLine(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && line[i] == ' ') ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        for (; i < n; ++i) {
            const char c = line[i];
            if (c == ' ' && !quoted) break;
            if (c != '"') {
                arg += c;
            } else if (!quoted) {
                quoted = true;
            } else if (i + 1 < n && line[i + 1] == '"') {
                arg += '"';
                ++i;
            } else {
                quoted = false;
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace winproc
