// What Launch and setuprun share: their own folder and the one kind of
// message they show (they start Setup with winproc::StartProgram).
#pragma once
#include <string>

namespace companion {

// The running program's folder as an on-disk (UTF-8) path with a
// trailing "/"; "" when it cannot be found.
std::string OwnFolder();

// The Shift_JIS form of an on-disk path; false when the path has a
// character with no Shift_JIS form (it could not name the same file).
bool ToSystemPath(const std::string& native, std::string& cp932);

// Shows a Shift_JIS text with an empty caption and the information icon:
// a message box where a display can show one, else a line on standard
// error.
void ShowInfo(const char* text);

}  // namespace companion
