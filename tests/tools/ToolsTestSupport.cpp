/*
 * Runs tool programs for tests and prepares their files. RunProgram forks and execs a program with
 * standard input and output on /dev/null, collects its standard error, and records how long it ran
 * and its exit code. WaitForFile polls until a file has content. CopyProgram copies an executable
 * and makes it runnable. RecorderScript builds a shell script that records how it was called.
 */
#include "ToolsTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"

namespace tools_test {

Result RunProgram(const Process& run) {
    Result r;
    int errPipe[2];
    // O_CLOEXEC keeps these ends out of the program; only the copy on descriptor 2 reaches it.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return r;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errPipe[1], 2);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
        }
        // Applied in the child only, on top of the inherited environment.
        for (const auto& kv : run.env) ::setenv(kv.first.c_str(), kv.second.c_str(), 1);
        // Exit code 126 marks a failed chdir or change of user, and 127 a failed exec.
        if (!run.workFolder.empty() && ::chdir(run.workFolder.c_str()) != 0) ::_exit(126);
        // The group is changed first, since after setuid leaves root setgid would no longer be
        // permitted; asUser serves as both ids.
        if (run.asUser >= 0 && (::setgid(run.asUser) != 0 || ::setuid(run.asUser) != 0)) ::_exit(126);
        std::vector<std::string> words{run.program};
        words.insert(words.end(), run.args.begin(), run.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        ::execv(run.program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    char buf[4096];
    // Standard error is read until every writer has closed it, before waitpid, so a child filling
    // the pipe cannot stall.
    for (;;) {
        ssize_t n = ::read(errPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        r.err.append(buf, static_cast<size_t>(n));
    }
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal leaves exitCode as Result set it.
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

std::string WaitForFile(const std::string& native, int milliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::string s = ReadNative(native);
        // Returns the first non-empty content, or whatever is read once the time has passed,
        // possibly "".
        if (!s.empty() || std::chrono::steady_clock::now() > until) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CopyProgram(const std::string& from, const std::string& to) {
    std::string bytes = ReadNative(from);
    // A failed ASSERT returns from this helper only.
    ASSERT_FALSE(bytes.empty()) << from;
    WriteNative(to, bytes);
    ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
}

// The script writes its working folder, the path it was called by, and each argument, one per
// line; recordFile is single-quoted, so it must not contain a single quote.
std::string RecorderScript(const std::string& recordFile) {
    // Written aside and renamed, so that a reader never sees half of it.
    return "#!/bin/sh\n"
           "{ pwd; echo \"$0\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
           recordFile + ".part' && mv '" + recordFile + ".part' '" + recordFile + "'\n";
}

}  // namespace tools_test
