// Waiting for another process to be blocked on a file lock.
//
// A test that shows a lock keeps another process out has to know that the
// other process has actually reached the lock; a pause gives no such
// knowledge on a busy machine. The kernel lists every process blocked on a
// POSIX record lock or a whole-file (flock) lock in /proc/locks, as a line
// "N: -> KIND ADVISORY TYPE PID MAJ:MIN:INODE START END", so a test can wait
// for exactly that. Held locks are listed there too, without the arrow.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace lockwaits {

// Whether the process pid waits for a lock now (waiting), or holds one
// (!waiting).
inline bool Listed(pid_t pid, bool waiting) {
    FILE* f = std::fopen("/proc/locks", "r");
    if (!f) return false;
    char line[512];
    bool found = false;
    const std::string mark = " " + std::to_string(static_cast<long>(pid)) + " ";
    while (!found && std::fgets(line, sizeof line, f)) {
        const char* arrow = std::strstr(line, "-> ");
        if ((arrow != nullptr) != waiting) continue;
        // "1: -> FLOCK  ADVISORY  WRITE 1234 fe:00:56 0 EOF" (waiting) or
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:56 0 EOF": the fourth field
        // after the number (and the arrow).
        const char* p = arrow ? arrow + 3 : std::strchr(line, ':');
        if (!arrow && p) {
            ++p;
            while (*p == ' ') ++p;
        }
        for (int field = 0; field < 3 && p; ++field) {
            p = std::strchr(p, ' ');
            while (p && *p == ' ') ++p;
        }
        if (p && std::strncmp(p - 1, mark.c_str(), mark.size()) == 0) found = true;
    }
    std::fclose(f);
    return found;
}

inline bool Blocked(pid_t pid) { return Listed(pid, true); }
inline bool Holds(pid_t pid) { return Listed(pid, false); }

// Waits until the process pid is blocked on a lock (true), or until
// orElse() is true or 30 seconds have gone (false). orElse lets the caller
// stop waiting when the process got on without waiting, so that a lock
// which keeps nobody out fails at once.
inline bool WaitUntilBlocked(pid_t pid, const std::function<bool()>& orElse = nullptr) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (Blocked(pid)) return true;
        if (orElse && orElse()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace lockwaits
