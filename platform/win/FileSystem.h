// Files on disk under Shift_JIS path names. Every path handed to the
// system calls is converted here, nowhere else.
#pragma once
#include <string>
#include <string_view>

namespace winfs {

// The on-disk (UTF-8) name of a Shift_JIS path.
std::string NativePath(std::string_view cp932Path);
// The Shift_JIS form of an on-disk name.
std::string SystemPath(std::string_view nativePath);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(std::string_view cp932Path, std::string& out);
// Writes a whole file (created or truncated); false on any failure.
bool WriteWholeFile(std::string_view cp932Path, std::string_view data);

}  // namespace winfs
