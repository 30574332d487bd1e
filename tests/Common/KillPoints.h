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
#include <string>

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

}  // namespace killpoints
