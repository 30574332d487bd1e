/*
 * Starts a program file with an argument vector, either detached through a double fork or through
 * posix_spawn and waited for. For the detached start, a close-on-exec pipe carries errno back from
 * the failed step, and the intermediate child's exit status reports whether the grandchild could
 * be forked. The caller only ever reaps the short-lived intermediate child, never the program
 * itself.
 */
#include "ProgramStart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the program gets this process's environment.
extern char** environ;

namespace winproc {

bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workFolder,
                  std::string* error, const std::function<void()>& afterEnd) {
    // argv[0] is the program path itself; the char pointers point into words and stay valid only
    // while words is not changed.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // The exec's failure comes back through a pipe closed by a good exec.
    int pipefd[2];
    // O_CLOEXEC closes the write end in a process that execs successfully. The parent's read then
    // sees end of file, not an errno.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        if (error) *error = std::strerror(e);
        return false;
    }
    if (child == 0) {
        ::close(pipefd[0]);
        ::setsid();
        // A grandchild runs the program, so that nothing is left to reap.
        pid_t grandchild = ::fork();
        // The intermediate child ends here, so the grandchild is reparented and the caller's
        // waitpid returns at once.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        if (afterEnd) {
            // The grandchild stays to wait for the program, which runs in
            // a process of its own.
            pid_t program = ::fork();
            if (program < 0) {
                int e = errno;
                ssize_t w = ::write(pipefd[1], &e, sizeof e);
                (void)w;
                ::_exit(127);
            }
            // In the waiter, program is positive; the forked program process sees 0 and falls
            // through to the chdir and exec below.
            if (program > 0) {
                ::close(pipefd[1]);
                // It says nothing, and holds no caller's output open.
                const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
                if (devnull >= 0) {
                    ::dup2(devnull, 0);
                    ::dup2(devnull, 1);
                    ::dup2(devnull, 2);
                    ::close(devnull);
                }
                int status = 0;
                while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
                }
                // Runs only after the program has ended, whatever its status, in this process with
                // its output sent to /dev/null.
                afterEnd();
                ::_exit(0);
            }
        }
        int e = 0;
        // A failed chdir skips the exec and reports its own errno, for example ENOENT for a
        // missing folder.
        if (!workFolder.empty() && ::chdir(workFolder.c_str()) != 0) e = errno;
        if (e == 0) {
            ::execv(argv[0], argv.data());
            e = errno;
        }
        ssize_t w = ::write(pipefd[1], &e, sizeof e);
        (void)w;
        ::_exit(127);
    }
    ::close(pipefd[1]);
    int status = 0;
    // Waits only for the intermediate child, which exits right after its fork.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t got;
    do {
        // This blocks until every write end is closed: by exec, by _exit, or by the waiter closing
        // its copy. Reading exactly sizeof e bytes means an errno was sent.
        got = ::read(pipefd[0], &e, sizeof e);
    } while (got < 0 && errno == EINTR);
    ::close(pipefd[0]);
    if (got == static_cast<ssize_t>(sizeof e)) {
        if (error) *error = std::strerror(e);
        return false;
    }
    // A nonzero exit means the intermediate child could not fork the grandchild.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error) *error = "fork failed";
        return false;
    }
    return true;
}

bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workFolder) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With the _np chdir action, the spawned program starts in workFolder.
    if (!workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    pid_t child = 0;
    // posix_spawn does not search PATH, so program must be a path to the file.
    int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True once the child has been spawned and reaped; its exit status is not looked at.
    return true;
}

}  // namespace winproc
