/*
 * Provides string helpers over "/"-separated paths; the parent and name methods build on LastPos
 * and the trailing-"/" helpers, and CheckPath alone has a side effect, a message box.
 */
#include "FileControl.h"

#include "Forms.h"
#include "SysUtils.h"

TFileControl::TFileControl() : MinPathLength(1), InvalidChars("\\:*?\"<>|") {}

int TFileControl::LastPos(const AnsiString& text, const AnsiString& part) const {
    if (part.IsEmpty()) return 0;
    // rfind is 0-based, so adding 1 makes the result 1-based and leaves 0 free to mean "not
    // found".
    size_t p = text.std().rfind(part.std());
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString TFileControl::IncludeTrailingBackslash(const AnsiString& path) const {
    AnsiString r = path;
    // An empty path becomes "/"; for example, "/a//b" becomes "/a/b/".
    if (r.IsEmpty() || r[r.Length()] != '/') r += "/";
    return StringReplace(r, "//", "/", rfReplaceAll);
}

AnsiString TFileControl::ExcludeTrailingBackslash(const AnsiString& path) const {
    if (!path.IsEmpty() && path[path.Length()] == '/') return path.SubString(1, path.Length() - 1);
    return path;
}

AnsiString TFileControl::ExtractParentPath(const AnsiString& path) const {
    AnsiString p = ExcludeTrailingBackslash(path);
    int last = LastPos(p, "/");
    // For example, "/a" gives last 1 and the result "/", while "/" shrinks to "" and gives "".
    if (p.Length() <= MinPathLength || last == 0) return AnsiString();
    return p.SubString(1, last);
}

AnsiString TFileControl::ExtractName(const AnsiString& path) const {
    AnsiString p = ExcludeTrailingBackslash(path);
    // For example, "/" shrinks to "" and that "" is returned; "a" is returned as it is.
    if (p.Length() <= MinPathLength) return p;
    int last = LastPos(p, "/");
    if (last == 0) return AnsiString();
    return p.SubString(last + 1, p.Length());
}

bool TFileControl::HasInvalidChar(const AnsiString& text) const {
    for (int i = 1; i <= InvalidChars.Length(); ++i) {
        if (AnsiPos(AnsiString(InvalidChars[i]), text) > 0) return true;
    }
    return false;
}

bool TFileControl::CheckPath(const AnsiString& path) const {
    if (path.IsEmpty()) {
        Application->MessageBox("空文字のパスは不正です。", "不正なパス", MB_ICONINFORMATION);
        return false;
    }
    // The first character (1-based) must be the root "/".
    if (path[1] != '/') {
        Application->MessageBox("ドライブ名が不正です。", "不正なドライブ名", MB_ICONINFORMATION);
        return false;
    }
    // Starting the check after MinPathLength leaves the root itself out.
    if (HasInvalidChar(path.SubString(MinPathLength + 1, path.Length()))) {
        AnsiString text = "パスに " + InvalidChars + " の文字は使用できません";
        Application->MessageBox(text.c_str(), "不正なファイル名", MB_ICONINFORMATION);
        return false;
    }
    return true;
}
