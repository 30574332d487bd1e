#include "SysUtils.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "FileSystem.h"
#include "WinDefs.h"

AnsiString IntToStr(int value) { return AnsiString(value); }
AnsiString IntToStr(long long value) { return AnsiString(value); }
AnsiString IntToHex(int value, int digits) { return AnsiString::IntToHex(value, digits); }
int StrToInt(const AnsiString& s) { return s.ToInt(); }
int StrToIntDef(const AnsiString& s, int defaultValue) { return s.ToIntDef(defaultValue); }
AnsiString FloatToStr(double value) { return AnsiString(value); }
double StrToFloat(const AnsiString& s) { return s.ToDouble(); }

AnsiString Trim(const AnsiString& s) { return s.Trim(); }
AnsiString TrimLeft(const AnsiString& s) { return s.TrimLeft(); }
AnsiString TrimRight(const AnsiString& s) { return s.TrimRight(); }
AnsiString LowerCase(const AnsiString& s) { return s.LowerCase(); }
AnsiString UpperCase(const AnsiString& s) { return s.UpperCase(); }
AnsiString AnsiLowerCase(const AnsiString& s) { return s.AnsiLowerCase(); }
AnsiString AnsiUpperCase(const AnsiString& s) { return s.AnsiUpperCase(); }
int CompareStr(const AnsiString& a, const AnsiString& b) { return a.std().compare(b.std()); }
int CompareText(const AnsiString& a, const AnsiString& b) { return a.LowerCase().std().compare(b.LowerCase().std()); }
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return a.AnsiCompare(b); }
int AnsiCompareText(const AnsiString& a, const AnsiString& b) { return a.AnsiCompareIC(b); }
bool SameText(const AnsiString& a, const AnsiString& b) { return CompareText(a, b) == 0; }
bool AnsiSameText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }
int Pos(const AnsiString& sub, const AnsiString& s) { return s.Pos(sub); }
int AnsiPos(const AnsiString& sub, const AnsiString& s) { return s.Pos(sub); }

AnsiString QuotedStr(const AnsiString& s) {
    std::string r = "'";
    for (char c : s.std()) {
        if (c == '\'') r += '\'';
        r += c;
    }
    r += '\'';
    return AnsiString(r);
}

AnsiString Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AnsiString r;
    r.vprintf(format, args);
    va_end(args);
    return r;
}

AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags) {
    if (oldPattern.IsEmpty()) return s;
    const std::string& text = s.std();
    const std::string hay = (flags & rfIgnoreCase) ? s.AnsiUpperCase().std() : text;
    const std::string pat = (flags & rfIgnoreCase) ? oldPattern.AnsiUpperCase().std() : oldPattern.std();
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    // One walk over the characters: a match never begins on a trail byte.
    for (size_t i = 0; i + pat.size() <= hay.size();) {
        if (hay.compare(i, pat.size(), pat) == 0) {
            result.append(text, copied, i - copied);
            result += newPattern.std();
            i += pat.size();
            copied = i;
            if (!(flags & rfReplaceAll)) break;
            continue;
        }
        i += IsDBCSLeadByte(static_cast<unsigned char>(hay[i])) ? 2 : 1;
    }
    result.append(text, copied, std::string::npos);
    return AnsiString(std::move(result));
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
    return fileName.SubString(1, fileName.LastDelimiter("/"));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
    int p = fileName.LastDelimiter("/");
    if (p > 1) return fileName.SubString(1, p - 1);
    return fileName.SubString(1, p);  // "/" stays the root
}

AnsiString ExtractFileName(const AnsiString& fileName) {
    return fileName.SubString(fileName.LastDelimiter("/") + 1, fileName.Length());
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
    int p = fileName.LastDelimiter("./");
    if (p > 0 && fileName[p] == '.') return fileName.SubString(p, fileName.Length());
    return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
    int p = fileName.LastDelimiter("./");
    if (p == 0 || fileName[p] != '.') p = fileName.Length() + 1;
    return fileName.SubString(1, p - 1) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
    if (!s.IsEmpty() && s.IsDelimiter("/", s.Length())) return s;
    return s + "/";
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
    if (s.Length() > 1 && s.IsDelimiter("/", s.Length())) return s.SubString(1, s.Length() - 1);
    return s;
}

AnsiString IncludeTrailingBackslash(const AnsiString& s) { return IncludeTrailingPathDelimiter(s); }
AnsiString ExcludeTrailingBackslash(const AnsiString& s) { return ExcludeTrailingPathDelimiter(s); }

bool FileExists(const AnsiString& fileName) {
    struct stat st;
    if (fileName.IsEmpty() || ::stat(winfs::NativePath(fileName.std()).c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& dirName) {
    struct stat st;
    if (dirName.IsEmpty() || ::stat(winfs::NativePath(dirName.std()).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode);
}
