// What the SMTP benchmarks share: child programs read through a pipe,
// loopback ports, Postfix's smtp-sink as the server, and the peers that
// send the same mails to it in the same run (Postfix's smtp-source and
// Python's smtplib through bench/smtplib_send.py).
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchClock.h"

namespace bench {


constexpr const char* kSmtpSink = "/usr/sbin/smtp-sink";
constexpr const char* kSmtpSource = "/usr/sbin/smtp-source";

// The source tree, as the build names it (__FILE__ may be relative to the
// build folder when a compiler cache rewrites paths).
inline std::string SourceDir() { return CORVANE_SOURCE_DIR; }

// A program with its standard output read through a pipe (or thrown away
// when quiet); ended with SIGTERM when it goes out of scope.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;

    explicit Child(std::vector<std::string> argv, bool quiet = false) {
        int o[2], i[2];
        if (pipe2(o, O_CLOEXEC) != 0 || pipe2(i, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(i[0], 0);
            dup2(quiet ? open("/dev/null", O_WRONLY) : o[1], 1);
            execv(args[0], args.data());
            _exit(127);
        }
        close(o[1]);
        close(i[0]);
        out = o[0];
        in = i[1];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its output ("" when none came in time).
    std::string ReadLine(int timeoutMs) {
        std::string line;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        char c;
        while (Clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            if (read(out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    // Waits for its end; its exit status (-1 when it did not exit).
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() {
        close(in);
        close(out);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A loopback TCP port that was free a moment ago.
inline int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    close(s);
    return ntohs(a.sin_port);
}

// True once something accepts connections on the loopback port.
inline bool WaitForListener(int port, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        close(s);
        if (ok) return true;
        usleep(20000);
    }
    return false;
}

inline bool HavePostfixTools() { return access(kSmtpSink, X_OK) == 0 && access(kSmtpSource, X_OK) == 0; }

// Postfix's smtp-sink on a free loopback port (backlog 256).
class Sink {
public:
    Sink() : port_(FreePort()), child_(Args(port_)) {}
    // False when it does not take connections within 10 s.
    bool Started() { return WaitForListener(port_, 10000); }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    static std::vector<std::string> Args(int port) {
        std::vector<std::string> args = {kSmtpSink};
        // smtp-sink refuses to keep super-user rights.
        if (geteuid() == 0) args.insert(args.end(), {"-u", "nobody"});
        args.insert(args.end(), {"127.0.0.1:" + std::to_string(port), "256"});
        return args;
    }
    int port_;
    Child child_;
};

inline std::string WithoutCR(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r') r += c;
    return r;
}

// smtp-source sending count copies of the mail in lfFile (LF lines: it
// ends every line with CR LF itself) over one session, one mail at a time
// (-d: one session, -s 1, no pipelining); mails per second, 0 on failure.
inline double SmtpSourceRate(const std::string& address, int count, const std::string& lfFile,
                             const std::string& sender, const std::string& recipient) {
    auto t = Clock::now();
    int rc = Child({kSmtpSource, "-d", "-s", "1", "-m", std::to_string(count), "-f", sender, "-t", recipient, "-F",
                    lfFile, address},
                   true)
                 .Wait();
    double seconds = Since(t);
    return rc == 0 && seconds > 0 ? count / seconds : 0;
}

// Python's smtplib sending count mails over one session to the loopback
// port: the bytes of crlfFile each, or with "" the small mails of
// smtplib_send.py. Mails per second, 0 on failure.
inline double SmtplibRate(int port, int count, const std::string& crlfFile) {
    std::vector<std::string> args = {"/usr/bin/python3", SourceDir() + "/bench/smtplib_send.py",
                                     std::to_string(port), std::to_string(count)};
    if (!crlfFile.empty()) args.push_back(crlfFile);
    Child python(args);
    std::string took = python.ReadLine(600000);
    double seconds = took.empty() ? 0 : std::atof(took.c_str());
    return seconds > 0 ? count / seconds : 0;
}

}  // namespace bench
