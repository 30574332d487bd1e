/*
 * Helpers for message boxes, number text, command-line splitting and file checks on CP932 paths.
 * Arguments come from the process, or from the list set by _SetCommandLineArgs while it is not
 * empty. _GetCommandLineArg joins them into one line and splits it again with _SplitCommandLine.
 */
#include "sysio.h"

#include <algorithm>
#include <cstdio>
#include "Cp932.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "ProcessArgs.h"
#include "StrList.h"
#include "WinDefs.h"

namespace {

// The substitute argument vector; unused while empty.
std::vector<std::string>& ArgsOverride() {
    static std::vector<std::string> args;
    return args;
}

// Wildcard match of a Shift_JIS name: * any run, ? one character (a
// double-byte character counts as one).
bool WildMatch(const char* pattern, const char* name) {
    for (;;) {
        const unsigned char p = static_cast<unsigned char>(*pattern);
        if (p == 0) return *name == 0;
        if (p == '*') {
            for (const char* n = name;; ++n) {
                // The star tries every split point, from an empty run to the whole rest; "*.txt"
                // against "a.txt" fails at "a.txt" and matches at ".txt".
                if (WildMatch(pattern + 1, n)) return true;
                if (*n == 0) return false;
            }
        }
        if (*name == 0) return false;
        const unsigned char c = static_cast<unsigned char>(*name);
        // A lead byte followed by NUL counts as one byte, so the walk never steps past the
        // terminator.
        const int charLen = IsDBCSLeadByte(c) && name[1] != 0 ? 2 : 1;
        if (p == '?') {
            pattern += 1;
            name += charLen;
            continue;
        }
        const int patLen = IsDBCSLeadByte(p) && pattern[1] != 0 ? 2 : 1;
        if (patLen != charLen || std::char_traits<char>::compare(pattern, name, charLen) != 0) return false;
        pattern += patLen;
        name += charLen;
    }
}

bool IsFolder(const std::string& cp932Path) {
    winfs::FileStatus st;
    return winfs::StatusOf(cp932Path, st) && st.isFolder;
}

}  // namespace

void _Alert(Str text) { ::MessageBox(nullptr, text.c_str(), "alert", MB_ICONINFORMATION | MB_TOPMOST); }

void _Error(Str text) { ::MessageBox(nullptr, text.c_str(), "error", MB_ICONEXCLAMATION | MB_TOPMOST); }

Str _IntToStr(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return Str(buf);
}

Str _FloatToStr(double value, int decimals) {
    // The first call only measures: n excludes the NUL, so buf gets n + 1; 3.14159 with 2 decimals
    // gives n = 4 for "3.14".
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    return Str(buf.c_str());
}

bool _IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Str _GetNextToken(int& pos, const Str& line) {
    const int len = line.Length();
    // A negative start is clamped to 0; pos ends just past the token, at a blank or the end.
    if (pos < 0) pos = 0;
    while (pos < len && line[pos] == ' ') ++pos;
    std::string token;
    bool quoted = false;
    while (pos < len) {
        const char c = line[pos];
        if (c == ' ' && !quoted) break;
        // Quotes toggle quoting and stay in the token, so "a b" c yields "a b", quotes included,
        // as one token.
        if (c == '"') quoted = !quoted;
        token += c;
        ++pos;
    }
    return Str(token.c_str());
}

void _SplitCommandLine(const Str& line, StrList& list) {
    list.Clear();
    int pos = 0;
    while (pos < line.Length()) {
        Str token = _GetNextToken(pos, line);
        // An empty token means only blanks remained, so trailing blanks end the split.
        if (token.Length() == 0) break;
        list.Add(token.Replace("\"", "", 0));
    }
}

Str _GetCommandLineArg(int n) {
    const std::vector<std::string>& set = ArgsOverride();
    const std::string line = winproc::CommandLineText(set.empty() ? winproc::ProcessArguments() : set);
    StrList list;
    _SplitCommandLine(Str(line.c_str()), list);
    if (n < 0 || n >= list.Count()) return Str();
    return list.Item(n);
}

void _SetCommandLineArgs(std::vector<std::string> args) { ArgsOverride() = std::move(args); }

bool _FileExists(const Str& path) {
    const std::string p = path.c_str();
    const size_t slash = p.rfind('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // Wildcards count only after the last '/'; a plain name must exist and not be a folder.
    if (name.find_first_of("*?") == std::string::npos) {
        winfs::FileStatus st;
        return winfs::StatusOf(p, st) && !st.isFolder;
    }
    // A wildcard name: the first match in name order decides.
    const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::vector<std::string> names, matches;
    if (!winfs::ListFolder(folder.empty() ? std::string(".") : folder, names)) return false;
    for (const std::string& entry : names) {
        if (entry == "." || entry == "..") continue;
        if (WildMatch(name.c_str(), entry.c_str())) matches.push_back(entry);
    }
    if (matches.empty()) return false;
    // Sorting by byte value makes the result independent of listing order; a folder as first match
    // gives false even if a later match is a file.
    std::sort(matches.begin(), matches.end());
    return !IsFolder(folder + matches.front());
}

int _GetFileSize(const Str& path) {
    winfs::FileStatus st;
    if (!winfs::StatusOf(path.c_str(), st) || !st.isRegular) return 0;
    return static_cast<int>(st.size);
}

int _DetectCharCode(const char* text) {
    for (int i = 0;; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only the first 4095 bytes are examined; with no decisive byte among them the result is
        // 2.
        if (c == 0 || i == 4095) return 2;
        // The first decisive byte wins: ESC gives 3, a byte in 0x81 to 0xA0 other than 0x8E gives
        // 10.
        if (c == 0x1B) return 3;
        if (c >= 0x81 && c <= 0xA0 && c != 0x8E) return 10;
    }
}
