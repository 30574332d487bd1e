// The SysUtils functions of the class library, on Shift_JIS AnsiStrings.
#pragma once
#include "AnsiString.h"
#include "Exceptions.h"

AnsiString IntToStr(int value);
AnsiString IntToStr(long long value);
AnsiString IntToHex(int value, int digits);
int StrToInt(const AnsiString& s);                 // EConvertError
int StrToIntDef(const AnsiString& s, int defaultValue);
AnsiString FloatToStr(double value);
double StrToFloat(const AnsiString& s);            // EConvertError

AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
AnsiString UpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
AnsiString AnsiUpperCase(const AnsiString& s);
int CompareStr(const AnsiString& a, const AnsiString& b);
int CompareText(const AnsiString& a, const AnsiString& b);
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const AnsiString& a, const AnsiString& b);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
// 1-based position of sub in s (double-byte safe); 0 when absent.
int Pos(const AnsiString& sub, const AnsiString& s);
int AnsiPos(const AnsiString& sub, const AnsiString& s);
AnsiString QuotedStr(const AnsiString& s);
AnsiString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
typedef int TReplaceFlags;
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags);

// Paths: "/" is the delimiter on this platform.
constexpr char PathDelim = '/';
AnsiString ExtractFilePath(const AnsiString& fileName);   // up to and with the last "/"
AnsiString ExtractFileDir(const AnsiString& fileName);    // without the last "/"
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);    // with the "."
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
AnsiString IncludeTrailingBackslash(const AnsiString& s);
AnsiString ExcludeTrailingBackslash(const AnsiString& s);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);
bool FileExists(const AnsiString& fileName);       // a file, not a folder
bool DirectoryExists(const AnsiString& dirName);
