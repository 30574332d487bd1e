#include "URLEdit.h"

#include <cstring>
#include <string>

#include "SysUtils.h"

AnsiString TURLEdit::PathToURL(const AnsiString& path) const {
    // Any text holding "http" anywhere, in any case, is taken as a URL already.
    if (path.AnsiLowerCase().Pos("http") > 0) return path;
    const AnsiString slashed = StringReplace(path, "\\", "/", rfReplaceAll);
    // A path of this platform is absolute when it begins with "/"; the
    // third slash of "file:///" is that one.
    if (slashed.Length() > 0 && slashed[1] == '/') return "file://" + slashed;
    return "file:///" + slashed;
}

AnsiString TURLEdit::GetFileName(const AnsiString& url) const {
    const int last = url.LastDelimiter("/");
    // LastDelimiter is 1-based and gives 0 with no "/", so "a/b.htm" gives 2 and "b.htm", and a
    // URL without "/" comes back whole.
    if (last > 0 && last == url.Length()) return "index.htm";
    return url.SubString(last + 1, url.Length());
}

AnsiString TURLEdit::GetScheme(const AnsiString& url) const {
    const int colon = url.Pos(":");
    if (colon == 0) return "";
    return url.SubString(1, colon - 1);
}

bool _IsAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// c must not be 0, because strchr also finds the string's own ending NUL.
bool _IsURLChar(char c) { return _IsAlnum(c) || (c != 0 && std::strchr(":.,/-?%&=]*", c) != nullptr); }

bool _IsURL(const Str& text) {
    const std::string s(text.GetData(), static_cast<size_t>(text.Length()));
    if (s.size() < 4) return false;
    bool dot = false;
    for (char c : s) {
        if (!_IsURLChar(c)) return false;
        if (c == '.') dot = true;
    }
    if (!dot) return false;
    const size_t slashes = s.find("//");
    if (slashes != std::string::npos) {
        const std::string scheme = s.substr(0, slashes);
        return scheme == "http:" || scheme == "https:" || scheme == "ftp:";
    }
    return s.compare(0, 4, "www.") == 0;
}
