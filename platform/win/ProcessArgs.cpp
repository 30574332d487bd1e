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

}  // namespace winproc
