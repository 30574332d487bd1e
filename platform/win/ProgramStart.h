// Starting a program file directly with an argument vector (never
// through a command shell): detached from this process, or waited for.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace winproc {

// Starts the program file (on-disk path) with the arguments after its
// own name and the working folder (on-disk path, "" for this process's),
// detached from this process: nothing is left for it to reap. False,
// with the reason in *error, when it could not be started (the program
// missing or not executable, the folder missing).
// With afterEnd, a process of its own stays behind to wait for the
// program to end and then runs afterEnd (in that process, with no
// output); this call still returns as soon as the program has started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workFolder,
                  std::string* error, const std::function<void()>& afterEnd = nullptr);

// Runs the program file (on-disk path) with the arguments after its own
// name in the working folder (on-disk path, "" for this process's) and
// waits for it to end, whatever its exit status; false when it could not
// be started.
bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workFolder);

}  // namespace winproc
