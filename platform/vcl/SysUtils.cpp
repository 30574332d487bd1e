/*
 * Thin free functions over AnsiString for number conversion, trimming, case and comparison, plus
 * quoting, printf-style formatting, a pattern replacement that never matches inside a double-byte
 * character, and path helpers that treat "/" as the only delimiter. The existence checks stat the
 * path after winfs::NativePath maps it.
 */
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
// Lowercases both with LowerCase, not AnsiLowerCase, then compares bytewise; only the sign of the
// result is meaningful.
int CompareText(const AnsiString& a, const AnsiString& b) { return a.LowerCase().std().compare(b.LowerCase().std()); }
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return a.AnsiCompare(b); }
int AnsiCompareText(const AnsiString& a, const AnsiString& b) { return a.AnsiCompareIC(b); }
bool SameText(const AnsiString& a, const AnsiString& b) { return CompareText(a, b) == 0; }
bool AnsiSameText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }
int Pos(const AnsiString& sub, const AnsiString& s) { return s.Pos(sub); }
int AnsiPos(const AnsiString& sub, const AnsiString& s) { return s.Pos(sub); }

// Each single quote is doubled inside the quotes, so it's becomes 'it''s'.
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
    // An empty pattern would match at every position without advancing, so the input comes back
    // unchanged.
    if (oldPattern.IsEmpty()) return s;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    const std::string& text = s.std();
    std::string upper, upperPattern;
    if (ignoreCase) {
        upper = s.AnsiUpperCase().std();
        upperPattern = oldPattern.AnsiUpperCase().std();
    }
    // Matches are found in hay, but the copied pieces are taken from text at the same offsets, so
    // the original case survives outside replaced spans.
    const std::string& hay = ignoreCase ? upper : text;
    const std::string& pat = ignoreCase ? upperPattern : oldPattern.std();
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    // A walk over the characters where a match never begins on a trail
    // byte. Candidates come from find; whether one begins a character is
    // told by the run of possible lead bytes right before it, counted back
    // no further than a byte known to begin one (the text after a match
    // counts as beginning one).
    size_t known = 0;
    for (size_t at = 0;;) {
        const size_t c = hay.find(pat, at);
        if (c == std::string::npos) break;
        size_t j = c;
        while (j > known && IsDBCSLeadByte(static_cast<unsigned char>(hay[j - 1]))) --j;
        if ((c - j) % 2 != 0) {
            // c is a trail byte, so c + 1 begins a character and becomes the new known start.
            known = at = c + 1;
            continue;
        }
        result.append(text, copied, c - copied);
        result += newPattern.std();
        // The search resumes after the match, so matches never overlap and inserted text is never
        // searched again.
        known = at = copied = c + pat.size();
        // Without rfReplaceAll, only the first match that begins a character is replaced.
        if (!(flags & rfReplaceAll)) break;
    }
    result.append(text, copied, std::string::npos);
    return AnsiString(std::move(result));
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
    // Keeps the trailing slash: "/a/b.txt" gives "/a/". LastDelimiter returns 0 when there is no
    // slash, which gives an empty result.
    return fileName.SubString(1, fileName.LastDelimiter("/"));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
    int p = fileName.LastDelimiter("/");
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives "".
    if (p > 1) return fileName.SubString(1, p - 1);
    return fileName.SubString(1, p);  // "/" stays the root
}

AnsiString ExtractFileName(const AnsiString& fileName) {
    // With no slash, the position is 0 + 1, so the whole name is returned.
    return fileName.SubString(fileName.LastDelimiter("/") + 1, fileName.Length());
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
    // Searching for '.' and '/' together means a dot in a directory name is not taken as an
    // extension: "/x.d/f" gives "". The result includes the dot.
    int p = fileName.LastDelimiter("./");
    if (p > 0 && fileName[p] == '.') return fileName.SubString(p, fileName.Length());
    return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
    int p = fileName.LastDelimiter("./");
    // With no extension, the cut point is past the end, so "a" with ".txt" gives "a.txt".
    if (p == 0 || fileName[p] != '.') p = fileName.Length() + 1;
    return fileName.SubString(1, p - 1) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
    // An empty string becomes "/".
    if (!s.IsEmpty() && s.IsDelimiter("/", s.Length())) return s;
    return s + "/";
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
    // A length of 1 is left alone, so the root "/" is kept.
    if (s.Length() > 1 && s.IsDelimiter("/", s.Length())) return s.SubString(1, s.Length() - 1);
    return s;
}

AnsiString IncludeTrailingBackslash(const AnsiString& s) { return IncludeTrailingPathDelimiter(s); }
AnsiString ExcludeTrailingBackslash(const AnsiString& s) { return ExcludeTrailingPathDelimiter(s); }

bool FileExists(const AnsiString& fileName) {
    struct stat st;
    if (fileName.IsEmpty() || ::stat(winfs::NativePath(fileName.std()).c_str(), &st) != 0) return false;
    // Any stat failure counts as absent, and a directory does not count as a file.
    return !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& dirName) {
    struct stat st;
    if (dirName.IsEmpty() || ::stat(winfs::NativePath(dirName.std()).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode);
}
