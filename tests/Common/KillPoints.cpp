/*
 * Runs an operation in a forked child traced with ptrace, stopping it at every system call entry
 * and exit. Each entry is looked up in a table of file-changing calls and described by its paths
 * or descriptor target. Entries that count are numbered, and the child is killed at the entry
 * whose number was asked for. SweepKills builds on Run: one untouched run counts the calls and
 * gives the new state. A killed run then follows for each count, each on a fresh folder, and the
 * state it leaves is compared with the old and new states.
 */
#include "KillPoints.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "FileSystem.h"

namespace killpoints {
namespace {

// How a call names what it changes.
enum class Kind {
    OpenFlags,  // open-like: changes only with a writing flag
    Fd,         // works on a descriptor: counts on a regular file or folder
    Path,       // works on paths: always counts
    FdPair,     // copy_file_range / sendfile: the target descriptor
};

// One table row: the call's number on this architecture, its name for messages, and how Classify
// reads its arguments.
struct Call {
    long nr;
    const char* name;
    Kind kind;
    int a;  // OpenFlags: flags argument; Fd, FdPair: descriptor argument; Path: first path argument
    int b;  // OpenFlags: path argument; Path: second path argument (-1 none)
};

// A call whose SYS_ number this architecture lacks drops out through its #ifdef. A call not in the
// table is never counted or killed before, since FindCall then returns null. For symlink and
// symlinkat the link path is a and the target b, so they read "symlink link -> target".
const Call kCalls[] = {
#ifdef SYS_open
    {SYS_open, "open", Kind::OpenFlags, 1, 0},
#endif
#ifdef SYS_creat
    {SYS_creat, "creat", Kind::Path, 0, -1},
#endif
    {SYS_openat, "openat", Kind::OpenFlags, 2, 1},
#ifdef SYS_openat2
    {SYS_openat2, "openat2", Kind::Path, 1, -1},
#endif
    {SYS_write, "write", Kind::Fd, 0, -1},
    {SYS_pwrite64, "pwrite64", Kind::Fd, 0, -1},
    {SYS_writev, "writev", Kind::Fd, 0, -1},
    {SYS_pwritev, "pwritev", Kind::Fd, 0, -1},
#ifdef SYS_pwritev2
    {SYS_pwritev2, "pwritev2", Kind::Fd, 0, -1},
#endif
    {SYS_ftruncate, "ftruncate", Kind::Fd, 0, -1},
    {SYS_truncate, "truncate", Kind::Path, 0, -1},
    {SYS_fallocate, "fallocate", Kind::Fd, 0, -1},
    {SYS_fsync, "fsync", Kind::Fd, 0, -1},
    {SYS_fdatasync, "fdatasync", Kind::Fd, 0, -1},
    {SYS_sync_file_range, "sync_file_range", Kind::Fd, 0, -1},
    {SYS_fchmod, "fchmod", Kind::Fd, 0, -1},
    {SYS_fchown, "fchown", Kind::Fd, 0, -1},
    {SYS_copy_file_range, "copy_file_range", Kind::FdPair, 2, -1},
    {SYS_sendfile, "sendfile", Kind::FdPair, 0, -1},
#ifdef SYS_rename
    {SYS_rename, "rename", Kind::Path, 0, 1},
#endif
#ifdef SYS_renameat
    {SYS_renameat, "renameat", Kind::Path, 1, 3},
#endif
    {SYS_renameat2, "renameat2", Kind::Path, 1, 3},
#ifdef SYS_link
    {SYS_link, "link", Kind::Path, 0, 1},
#endif
    {SYS_linkat, "linkat", Kind::Path, 1, 3},
#ifdef SYS_symlink
    {SYS_symlink, "symlink", Kind::Path, 1, 0},
#endif
    {SYS_symlinkat, "symlinkat", Kind::Path, 2, 0},
#ifdef SYS_unlink
    {SYS_unlink, "unlink", Kind::Path, 0, -1},
#endif
    {SYS_unlinkat, "unlinkat", Kind::Path, 1, -1},
#ifdef SYS_rmdir
    {SYS_rmdir, "rmdir", Kind::Path, 0, -1},
#endif
#ifdef SYS_mkdir
    {SYS_mkdir, "mkdir", Kind::Path, 0, -1},
#endif
    {SYS_mkdirat, "mkdirat", Kind::Path, 1, -1},
#ifdef SYS_mknod
    {SYS_mknod, "mknod", Kind::Path, 0, -1},
#endif
    {SYS_mknodat, "mknodat", Kind::Path, 1, -1},
#ifdef SYS_chmod
    {SYS_chmod, "chmod", Kind::Path, 0, -1},
#endif
    {SYS_fchmodat, "fchmodat", Kind::Path, 1, -1},
#ifdef SYS_chown
    {SYS_chown, "chown", Kind::Path, 0, -1},
#endif
#ifdef SYS_lchown
    {SYS_lchown, "lchown", Kind::Path, 0, -1},
#endif
    {SYS_fchownat, "fchownat", Kind::Path, 1, -1},
    {SYS_utimensat, "utimensat", Kind::Path, 1, -1},
#ifdef SYS_utimes
    {SYS_utimes, "utimes", Kind::Path, 0, -1},
#endif
#ifdef SYS_utime
    {SYS_utime, "utime", Kind::Path, 0, -1},
#endif
};

// Linear scan that returns the first row with this number, or null when the call is not one that
// changes files.
const Call* FindCall(long nr) {
    for (const Call& c : kCalls)
        if (c.nr == nr) return &c;
    return nullptr;
}

// A NUL-terminated string of the child's memory ("?" when unreadable).
std::string ChildString(pid_t pid, unsigned long long address) {
    // A null pointer argument is reported, not read.
    if (address == 0) return "(null)";
    std::string s;
    char buf[256];
    // Strings are read at most 4096 bytes far; a longer one comes back cut there, without a NUL.
    while (s.size() < 4096) {
        struct iovec local = {buf, sizeof buf};
        struct iovec remote = {reinterpret_cast<void*>(address + s.size()), sizeof buf};
        // A 256-byte block read can fail when it runs past the end of the child's mapped memory,
        // though the string itself ends earlier.
        ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (n <= 0) {
            // The last page may end inside the buffer: read byte by byte.
            struct iovec one = {buf, 1};
            struct iovec r1 = {reinterpret_cast<void*>(address + s.size()), 1};
            // Even one byte unreadable: what was read so far, or "?" when nothing was.
            if (::process_vm_readv(pid, &one, 1, &r1, 1, 0) != 1) return s.empty() ? "?" : s;
            n = 1;
        }
        const void* nul = std::memchr(buf, '\0', static_cast<size_t>(n));
        // The NUL may lie anywhere in the n bytes read; only the part before it is kept.
        if (nul) return s + std::string(buf, static_cast<const char*>(nul) - buf);
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

// The child's descriptor, named by the /proc link's target. readlink writes no NUL, so its length
// n builds the string; a failed read gives "fd N".
std::string FdPath(pid_t pid, long long fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%lld", static_cast<int>(pid), fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "fd " + std::to_string(fd);
}

// Whether the child's descriptor is a regular file or a folder.
bool FdIsFile(pid_t pid, long long fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%lld", static_cast<int>(pid), fd);
    struct stat st;
    if (::stat(link, &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// Whether the call at this entry changes a file; what it is, readable.
bool Classify(pid_t pid, const __ptrace_syscall_info& info, std::string& what) {
    const Call* c = FindCall(static_cast<long>(info.entry.nr));
    if (!c) return false;
    const auto& args = info.entry.args;
    what = c->name;
    switch (c->kind) {
    case Kind::OpenFlags: {
        long long flags = static_cast<long long>(args[c->a]);
        // O_RDONLY is 0, so a plain reading open has none of these bits and is skipped. O_CREAT or
        // O_TRUNC counts even without write access.
        if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) == 0) return false;
        what += " " + ChildString(pid, args[c->b]);
        return true;
    }
    case Kind::Fd:
    case Kind::FdPair: {
        // Descriptors are int arguments: the low 32 bits are taken as signed, so -1 stays -1
        // rather than a large register value.
        long long fd = static_cast<long long>(static_cast<int>(args[c->a]));
        if (!FdIsFile(pid, fd)) return false;
        what += " " + FdPath(pid, fd);
        return true;
    }
    case Kind::Path:
        what += " " + ChildString(pid, args[c->a]);
        // b below 0 marks a call with a single path.
        if (c->b >= 0) what += " -> " + ChildString(pid, args[c->b]);
        return true;
    }
    // Reached only for a kind the switch does not handle.
    return false;
}

// Retries only on EINTR. __WALL waits for the child whatever kind of child it is. Other failures
// return -1 with errno set.
int WaitFor(pid_t pid, int* status) {
    for (;;) {
        pid_t r = ::waitpid(pid, status, __WALL);
        if (r >= 0 || errno != EINTR) return static_cast<int>(r);
    }
}

// The child's exit code when PTRACE_TRACEME fails. It can only be seen before op runs, since a
// traced child stops first.
constexpr int kTraceRefused = 120;

}  // namespace

Outcome Run(const std::function<int()>& op, int killBefore) {
    Outcome out;
    // Flushed before fork, so output still buffered is not written a second time from the child's
    // copy.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        out.error = std::string("fork: ") + std::strerror(errno);
        return out;
    }
    if (pid == 0) {
        // The child stops itself before op, so the parent sets its options before any call is
        // counted.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kTraceRefused);
        ::raise(SIGSTOP);
        int rc = 3;
        try {
            rc = op();
        } catch (...) {
            rc = 3;
        }
        // No exit handlers: the parent's (a leak check among them) are not
        // the child's to run.
        ::_exit(rc);
    }
    int status = 0;
    // This first wait is expected to see the child's SIGSTOP.
    if (WaitFor(pid, &status) != pid) {
        out.error = std::string("waitpid: ") + std::strerror(errno);
        ::kill(pid, SIGKILL);
        WaitFor(pid, &status);
        return out;
    }
    // Exited instead of stopping: either tracing was refused or the stop never came.
    if (WIFEXITED(status)) {
        out.error = WEXITSTATUS(status) == kTraceRefused ? "ptrace(PTRACE_TRACEME) refused" : "child ended untraced";
        return out;
    }
    // TRACESYSGOOD sets bit 0x80 in the stop signal of system call stops, telling them apart from
    // a real SIGTRAP. EXITKILL kills the child should the tracer end first.
    if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) !=
        0) {
        out.error = std::string("PTRACE_SETOPTIONS: ") + std::strerror(errno);
        ::kill(pid, SIGKILL);
        WaitFor(pid, &status);
        return out;
    }
    // The signal handed to the child on the next resume; 0 for none. It is cleared after each
    // resume so a signal is delivered once.
    int deliver = 0;
    for (;;) {
        // Resumes the child until its next system call entry or exit, or its next signal.
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) {
            out.error = std::string("PTRACE_SYSCALL: ") + std::strerror(errno);
            ::kill(pid, SIGKILL);
            WaitFor(pid, &status);
            return out;
        }
        deliver = 0;
        if (WaitFor(pid, &status) != pid) {
            out.error = std::string("waitpid: ") + std::strerror(errno);
            ::kill(pid, SIGKILL);
            return out;
        }
        if (WIFEXITED(status)) {
            out.completed = true;
            out.exitCode = WEXITSTATUS(status);
            return out;
        }
        if (WIFSIGNALED(status)) {
            out.error = std::string("child died of signal ") + strsignal(WTERMSIG(status));
            return out;
        }
        if (!WIFSTOPPED(status)) continue;
        const int sig = WSTOPSIG(status);
        // Every stop that is not a system call stop is resumed at once, uncounted.
        if (sig != (SIGTRAP | 0x80)) {
            // A signal of the child's own: handed on.
            if (sig != SIGTRAP) deliver = sig;
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) {
            out.error = std::string("PTRACE_GET_SYSCALL_INFO: ") + std::strerror(errno);
            ::kill(pid, SIGKILL);
            WaitFor(pid, &status);
            return out;
        }
        // Each call stops twice, at entry and exit. Only entries count, so each call is counted
        // once and a kill always lands before the call runs.
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        std::string what;
        if (!Classify(pid, info, what)) continue;
        ++out.calls;
        // killBefore 0 never matches, since the count starts at 1. A child making fewer calls than
        // killBefore runs to its end.
        if (out.calls == killBefore) {
            // Killed in the entry stop: the call is never carried out.
            out.killedAt = what;
            ::kill(pid, SIGKILL);
            WaitFor(pid, &status);
            return out;
        }
    }
}

// A traced empty operation run to its end proves that fork, PTRACE_TRACEME, the options and the
// stop loop all work here.
bool Available(std::string* why) {
    Outcome o = Run([] { return 0; }, 0);
    if (o.completed && o.exitCode == 0) return true;
    if (why) *why = o.error.empty() ? "the traced child failed" : o.error;
    return false;
}

namespace {

std::set<std::string> NameSet(const std::string& dir) {
    std::vector<std::string> names;
    winfs::ListFolder(dir, names);
    std::set<std::string> r(names.begin(), names.end());
    r.erase(".");
    r.erase("..");
    return r;
}

}  // namespace

// Each run gets its own folder below base, made and set up anew by the case's setup, so every kill
// starts from the same old store.
Sweep SweepKills(const StoreCase& c, const std::string& base) {
    Sweep r;
    auto prepared = [&](const std::string& name) {
        std::string dir = base + "/" + name;
        winfs::MakeFolder(dir);
        c.setup(dir);
        return dir;
    };
    // dir is captured by value, so the child's operation keeps its folder after the caller's
    // string is gone.
    auto op = [&c](const std::string& dir) { return [&c, dir] { return c.op(dir); }; };

    // This folder is never operated on: it fixes the old state and the old names.
    const std::string before = prepared("before");
    const std::string oldState = c.state(before);
    const std::set<std::string> oldNames = NameSet(before);

    const std::string after = prepared("after");
    killpoints::Outcome full = killpoints::Run(op(after), 0);
    if (!full.completed) r.error = "untouched run: " + full.error;
    else if (full.exitCode != 0) r.error = "the operation failed untouched (" + std::to_string(full.exitCode) + ")";
    const std::string newState = c.state(after);
    const std::set<std::string> newNames = NameSet(after);
    // An operation that leaves the state as it was, or makes no counted call, would make every
    // kill pass, so the sweep refuses to judge it.
    if (r.error.empty() && oldState == newState) r.error = "the operation changed nothing";
    if (r.error.empty() && full.calls == 0) r.error = "the operation changed no file";
    if (!r.error.empty()) return r;
    r.calls = full.calls;

    // One run past the counted calls: with 3 calls, runs kill1 to kill4 are made, and kill4 is
    // expected to complete.
    for (int n = 1; n <= full.calls + 1; ++n) {
        const std::string dir = prepared("kill" + std::to_string(n));
        killpoints::Outcome o = killpoints::Run(op(dir), n);
        if (!o.error.empty()) {
            r.error = "run " + std::to_string(n) + ": " + o.error;
            return r;
        }
        const std::string state = c.state(dir);
        // A run may make fewer calls than the untouched one and complete before its kill point. It
        // must then end as the untouched run did, and the sweep stops there.
        if (o.completed) {
            // Fewer calls than the first run: the rest needs no kill.
            if (o.exitCode != 0 || state != newState)
                r.faults.push_back("completed after " + std::to_string(o.calls) + " calls with exit code " +
                                   std::to_string(o.exitCode) + "\n  state: " + state + "\n  new:   " + newState);
            break;
        }
        ++r.kills;
        const std::string where = "killed before call " + std::to_string(n) + " (" + o.killedAt + ")";
        // A kill may leave either whole state, old or new, but nothing in between.
        if (state != oldState && state != newState)
            r.faults.push_back(where + "\n  state: " + state + "\n  old:   " + oldState + "\n  new:   " + newState);
        // Names are judged against both untouched folders. A name neither has is a leftover of the
        // killed writer that the store's own open should have removed.
        if (c.openCleansUp) {
            // What the killed writer left went with the open.
            for (const std::string& name : NameSet(dir))
                if (!oldNames.count(name) && !newNames.count(name))
                    r.faults.push_back(where + ": " + name + " left after the open");
        }
    }
    return r;
}

}  // namespace killpoints
