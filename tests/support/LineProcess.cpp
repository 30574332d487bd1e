/*
 * Runs a program as a child process and talks to it a line at a time through pipes on its standard
 * input and output. The constructor builds the child's environment and argument arrays, then forks
 * and execs. Send writes to the input pipe and ReadLine reads the output pipe. Kill and Wait reap
 * the child and set ended_, so the destructor kills only a child nobody has reaped.
 */
#include "LineProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

LineProcess::LineProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    int in[2], out[2];
    // O_CLOEXEC keeps these pipe ends out of the executed program; the copies that dup2 puts on 0
    // and 1 do not carry the flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> vars;
    // True when the environment entry v belongs to the variable that e names, whether e is
    // "HOME=/x" or just "HOME": "HOME=" must start v, so "HOME=/root" matches and "HOMEDIR=1" does
    // not.
    auto named = [](const std::string& v, const std::string& e) {
        const std::string name = e.substr(0, e.find('='));
        return v.compare(0, name.size() + 1, name + "=") == 0;
    };
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return named(v, x); })) vars.push_back(v);
    }
    // Only entries with '=' are added back, so a bare name just drops the inherited variable.
    for (const std::string& e : env)
        if (e.find('=') != std::string::npos) vars.push_back(e);
    // These pointers point into the strings of vars and all, which must not change until execve.
    std::vector<char*> envp, argv;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execve(argv[0], argv.data(), envp.data());
        // When execve fails, Wait reports 127.
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

LineProcess::~LineProcess() {
    if (pid_ > 0 && !ended_) Kill();
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
}

std::string LineProcess::ReadLine() {
    std::string line;
    char c;
    while (true) {
        pollfd p{from_, POLLIN, 0};
        // After 60000 ms of silence, or on an error, the partial line read so far is returned.
        if (::poll(&p, 1, 60000) <= 0) return line;
        // A single byte per read means nothing past the newline is taken from the pipe and lost
        // before the next call.
        if (::read(from_, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

bool LineProcess::Send(const std::string& text) {
    // True only when one write call takes every byte.
    return ::write(to_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void LineProcess::Kill() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    Wait();
}

int LineProcess::Wait() {
    int status = 0;
    // A wait interrupted by a signal is retried.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // A child ended by a signal, such as Kill's SIGKILL, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
