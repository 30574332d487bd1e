#include "ShellLink.h"

#include "Cp932.h"
#include "FileSystem.h"
#include "ShellApi.h"

namespace winfs {

namespace {

// A value of a desktop entry on one line: backslash and the line breaks
// escaped as the entry format escapes them.
std::string entryValue(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of the Exec key: quoted when it holds a reserved character,
// with the characters that quoting does not protect escaped; "%" doubled
// (field codes).
std::string execArgument(const std::string& utf8) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = utf8.empty() || utf8.find_first_of(reserved) != std::string::npos;
    std::string out;
    if (quote) out += '"';
    for (char c : utf8) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

}  // namespace

std::string DesktopEntryText(const std::string& name, const std::string& target, const std::string& arguments,
                             const std::string& workingFolder, const std::string& description) {
    std::string exec = execArgument(cp932::toUtf8(target));
    for (const std::string& a : SplitParameters(arguments)) exec += " " + execArgument(cp932::toUtf8(a));
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + entryValue(cp932::toUtf8(name)) + "\n";
    if (!description.empty()) text += "Comment=" + entryValue(cp932::toUtf8(description)) + "\n";
    text += "Exec=" + entryValue(exec) + "\n";
    if (!workingFolder.empty()) text += "Path=" + entryValue(cp932::toUtf8(workingFolder)) + "\n";
    return text;
}

bool WriteShortcut(const std::string& cp932Path, const std::string& target, const std::string& arguments,
                   const std::string& workingFolder, const std::string& description) {
    std::string name = cp932Path.substr(cp932Path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return ReplaceFileContents(cp932Path, DesktopEntryText(name, target, arguments, workingFolder, description));
}

}  // namespace winfs
