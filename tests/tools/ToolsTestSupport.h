// Running a program of the build as a process: its arguments, working
// folder and extra environment, its exit code and standard error.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tools_test {

struct Result {
    int exitCode = -1;  // -1 when it did not end normally
    std::string err;    // standard error (UTF-8)
    double seconds = 0;
};

struct Process {
    std::string program;  // on-disk path
    std::vector<std::string> args;
    std::string workFolder;  // "" = this process's
    std::vector<std::pair<std::string, std::string>> env;  // set or replaced
    int asUser = -1;  // a user id to run as (only when running as root)
};

Result RunProgram(const Process& run);

// Waits up to the time for the file to exist with content; its content
// ("" when it never came).
std::string WaitForFile(const std::string& native, int milliseconds);

// A file of the build copied to a path, with the owner's execute bit.
void CopyProgram(const std::string& from, const std::string& to);

// A stand-in for Setup: a script that writes its working folder, its own
// path and its arguments, one per line, into the record file.
std::string RecorderScript(const std::string& recordFile);

}  // namespace tools_test
