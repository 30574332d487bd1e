// Free functions of the Str layer: the library's error boxes, number
// texts, command-line splitting, two file tests and a character-code
// sniffer. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "Str.h"

class StrList;

// The system box, no owner, topmost: caption "alert" with the information
// icon, or "error" with the exclamation icon.
void _Alert(Str text);
void _Error(Str text);

Str _IntToStr(int value);
// The value formatted with "%.<decimals>f".
Str _FloatToStr(double value, int decimals);
// 'A'..'Z' or 'a'..'z'.
bool _IsAlpha(char c);

// The blank-separated token at pos (quoted stretches keep their blanks and
// their quotes); pos ends on the byte after it.
Str _GetNextToken(int& pos, const Str& line);
// Every token of the line, double quotes removed.
void _SplitCommandLine(const Str& line, StrList& list);
// Token n of the program's own command line (0: the program path); the
// empty text when there are not that many. The arguments are re-joined into
// one line, an argument holding a blank (or an empty one) between double
// quotes.
Str _GetCommandLineArg(int n);
// Replaces the program's argument vector as _GetCommandLineArg sees it
// (arguments as the system passes them, UTF-8); an empty vector returns to
// the process's own arguments.
void _SetCommandLineArgs(std::vector<std::string> args);

// Something matches the path (the last part may hold the wildcards * and
// ?) and the first match is no folder.
bool _FileExists(const Str& path);
// The size of a file in bytes; 0 when it cannot be examined.
int _GetFileSize(const Str& path);

// 3: ISO-2022-JP (ESC seen), 10: Shift_JIS (a byte 0x81-0xA0 other than
// 0x8E seen), 2: anything else (EUC-JP or ASCII). Looks at 4,096 bytes at
// most.
int _DetectCharCode(const char* text);
