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
#include <sstream>
#include <string>
#include <thread>

namespace lockwaits {

// Whether the kernel's lock table can be read here.
inline bool LockTableReadable() {
    FILE* f = std::fopen("/proc/locks", "r");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Whether the process pid waits for a lock now (waiting), or holds one
// (!waiting); with an inode, a lock on the file of that inode only.
inline bool Listed(pid_t pid, bool waiting, unsigned long long inode = 0) {
    FILE* f = std::fopen("/proc/locks", "r");
    if (!f) return false;
    char line[512];
    bool found = false;
    const std::string owner = std::to_string(static_cast<long>(pid));
    const std::string file = ":" + std::to_string(inode);
    while (!found && std::fgets(line, sizeof line, f)) {
        // "1: -> FLOCK  ADVISORY  WRITE 1234 fe:00:56 0 EOF" (waiting) or
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:56 0 EOF".
        std::istringstream in(line);
        std::string number, first, kind, advisory, type, who, device;
        in >> number >> first;
        const bool arrow = first == "->";
        if (arrow != waiting) continue;
        if (arrow) in >> kind;
        in >> advisory >> type >> who >> device;
        if (who != owner) continue;
        if (inode != 0 && (device.size() < file.size() ||
                           device.compare(device.size() - file.size(), file.size(), file) != 0))
            continue;
        found = true;
    }
    std::fclose(f);
    return found;
}

inline bool Blocked(pid_t pid, unsigned long long inode = 0) { return Listed(pid, true, inode); }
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
