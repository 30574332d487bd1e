// The Windows file calls the system makes beside the class library's file
// functions, on Shift_JIS paths (converted by FileSystem.h).
#pragma once
#include "WinDefs.h"

// The longest path the fixed-size buffers of the system hold.
constexpr UINT MAX_PATH = 260;

// Copies a file; with failIfExists an existing target makes it fail.
// The copy keeps the source's permission bits and modification time.
BOOL CopyFile(const char* existingFileName, const char* newFileName, BOOL failIfExists);
// Renames (moves) a file or folder; an existing target makes it fail.
BOOL MoveFile(const char* existingFileName, const char* newFileName);
