// What Launch and setuprun share: their own folder, the start of a
// program with an argument vector (never through a command shell) and the
// one kind of message they show.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace companion {

// The running program's folder as an on-disk (UTF-8) path with a
// trailing "/"; "" when it cannot be found.
std::string OwnFolder();

// The Shift_JIS form of an on-disk path; false when the path has a
// character with no Shift_JIS form (it could not name the same file).
bool ToSystemPath(const std::string& native, std::string& cp932);

// Starts the program file (on-disk path) with the arguments after its
// own name and the working folder, detached from this process. False,
// with the reason in *error, when it could not be started.
// With afterEnd, a process of its own stays behind to wait for the
// program to end and then runs afterEnd (in that process); this call still
// returns as soon as the program has started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workFolder,
                  std::string* error, const std::function<void()>& afterEnd = nullptr);

// Shows a Shift_JIS text with an empty caption and the information icon:
// a message box where a display can show one, else a line on standard
// error.
void ShowInfo(const char* text);

}  // namespace companion
