// Kill points: runs an operation in a child process traced with ptrace(2)
// and kills it (SIGKILL) at the entry of its nth file-changing system call,
// so that the call and everything after it never happen, as when power
// fails or the process is killed at that instant.
//
// File-changing calls: opens for writing, creating or truncating; writes of
// every kind; truncation and allocation; renames, links, symbolic links and
// removals; folder creation and removal; syncs; changes of mode, owner and
// times. Writes, syncs and the like count only on a regular file or a
// folder (not on a pipe, a terminal or an event descriptor).
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace killpoints {

// Whether this process can trace a child of its own; when not, why.
bool Available(std::string* why);

struct Outcome {
    bool completed = false;  // the child ran to its end
    int exitCode = -1;       // the child's exit code when completed
    int calls = 0;           // file-changing calls seen (entered, or killed before)
    std::string killedAt;    // the call killed before, readable ("renameat a -> b")
    std::string error;       // a failure of the tracing itself
};

// Runs op in a child (whose exit code is op's result; 3 for an exception).
// killBefore 0 lets it run to its end; n >= 1 kills it at the entry of its
// nth file-changing call (when it makes that many).
Outcome Run(const std::function<int()>& op, int killBefore);

// One store operation: the store as it is before (made here), the
// operation (in the child; 0 for success) and the store's state as a fresh
// open of it shows it (here).
struct StoreCase {
    const char* name;
    std::function<void(const std::string& dir)> setup;
    std::function<int(const std::string& dir)> op;
    std::function<std::string(const std::string& dir)> state;
    // The store's open removes what a killed writer left beside its files.
    bool openCleansUp;
};

inline void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

struct Sweep {
    std::string error;  // the sweep itself could not run
    int calls = 0;      // file-changing calls of the untouched operation
    int kills = 0;
    std::vector<std::string> faults;  // one per kill that left a wrong state
};

// Runs the case untouched, then killed before each of its file-changing
// calls in turn, each time on a fresh copy of the old store in a folder of
// its own below base, and judges every state left: the old one or the new
// one, and (with openCleansUp) no name that neither has.
Sweep SweepKills(const StoreCase& c, const std::string& base);

}  // namespace killpoints
