// Path texts and path checks, without touching the file system. Paths are
// Shift_JIS with "/" between folders; a folder path usually ends with "/";
// an absolute path begins with "/". Positions are 1-based.
#pragma once
#include "Classes.h"

class TFileControl : public TObject {
public:
    TFileControl();
    AnsiString ClassName() const override { return "TFileControl"; }

    // Position of the last occurrence of part in text; 0 when absent.
    int LastPos(const AnsiString& text, const AnsiString& part) const;
    // Appends "/" when the path does not end with one, then replaces every
    // pair of adjacent "/" by one in a single pass from the left.
    AnsiString IncludeTrailingBackslash(const AnsiString& path) const;
    // Removes one trailing "/".
    AnsiString ExcludeTrailingBackslash(const AnsiString& path) const;
    // The parent folder with its trailing "/" ('/a/b/' gives '/a/', '/a'
    // gives '/'); "" for the root, a path of MinPathLength characters or
    // less, or a path without "/".
    AnsiString ExtractParentPath(const AnsiString& path) const;
    // The last part of the path ('/a/b.txt' gives 'b.txt', '/a/' gives
    // 'a'); "" when a path longer than MinPathLength has no "/"; a shorter
    // path is its own name.
    AnsiString ExtractName(const AnsiString& path) const;
    // Whether the text holds one of InvalidChars (never matched on the
    // trail byte of a double-byte character).
    bool HasInvalidChar(const AnsiString& text) const;
    // Whether the path is usable: not empty, absolute, no invalid character
    // after the root. Each failure shows its box and gives false.
    bool CheckPath(const AnsiString& path) const;

protected:
    // The length of the shortest path, the root "/".
    int MinPathLength;
    // Characters never allowed in a file or folder name.
    AnsiString InvalidChars;
};
