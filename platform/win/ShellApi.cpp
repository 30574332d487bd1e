#include "ShellApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <string>
#include <vector>

#include "Cp932.h"

namespace {

ShellOpener installed;
int openerWaitMs = 1500;

// The opener's status, as the middle process reports it through the pipe.
constexpr char kExecFailed = 1;
constexpr char kOpenerFailed = 2;

// A program file is started itself with the parameters as its arguments;
// anything else goes to "xdg-open <file>". Started detached (a grandchild,
// so that no child is left to reap); true when it could be started.
bool desktopOpen(const std::string& Operation, const std::string& File, const std::string& Parameters,
                 const std::string& Directory) {
    (void)Operation;
    std::string target = cp932::toUtf8(File);
    std::string dir = cp932::toUtf8(Directory);
    struct stat st;
    bool program = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(target.c_str(), X_OK) == 0;
    std::vector<std::string> words;
    if (program) {
        words.push_back(target.find('/') == std::string::npos ? "./" + target : target);
        for (const std::string& a : SplitParameters(Parameters)) words.push_back(cp932::toUtf8(a));
    } else {
        words = {"xdg-open", target};
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return false;
    }
    if (child == 0) {
        close(pipefd[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild < 0) _exit(1);
        if (grandchild == 0) {
            if (!dir.empty() && chdir(dir.c_str()) != 0) {
                // The working folder is only a preference; the opener runs anyway.
            }
            execvp(argv[0], argv.data());
            char failed = kExecFailed;
            ssize_t n = write(pipefd[1], &failed, 1);
            (void)n;
            _exit(127);
        }
        // The desktop's opener ends at once when it finds nothing to open
        // the address with ("xdg-open" says so in its status); one that
        // opened it ends at once too, or goes on as the browser itself.
        // So its status is awaited for a moment, and an opener still
        // running then is taken as having opened the address.
        if (!program) {
            struct timespec step = {0, 10 * 1000 * 1000};
            for (int waited = 0; openerWaitMs < 0 || waited < openerWaitMs; waited += 10) {
                int status = 0;
                const pid_t done = waitpid(grandchild, &status, WNOHANG);
                if (done == grandchild) {
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                        char failed = kOpenerFailed;
                        ssize_t n = write(pipefd[1], &failed, 1);
                        (void)n;
                    }
                    break;
                }
                if (done < 0) break;
                nanosleep(&step, nullptr);
            }
        }
        _exit(0);
    }
    close(pipefd[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // The pipe closes on a successful exec (close-on-exec) and carries a
    // byte when the exec failed or the opener said it opened nothing.
    char failed = 0;
    ssize_t n = read(pipefd[0], &failed, 1);
    close(pipefd[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace

void SetShellOpener(ShellOpener opener) { installed = std::move(opener); }

void SetOpenerWait(int milliseconds) { openerWaitMs = milliseconds; }

std::intptr_t ShellExecute(HWND Owner, const char* Operation, const char* File, const char* Parameters,
                           const char* Directory, int ShowCmd) {
    (void)Owner;
    (void)ShowCmd;
    const std::string op = Operation ? Operation : "open";
    const std::string file = File ? File : "";
    const std::string params = Parameters ? Parameters : "";
    const std::string dir = Directory ? Directory : "";
    bool ok = installed ? installed(op, file, params, dir) : desktopOpen(op, file, params, dir);
    return ok ? 42 : 2;
}

std::vector<std::string> SplitParameters(const std::string& text) {
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, inArg = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}
