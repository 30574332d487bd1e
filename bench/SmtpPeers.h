// What the SMTP benchmarks share: child programs read through a pipe,
// loopback ports, Postfix's smtp-sink as the server (counting the mails it
// received), a relay that delays every byte as a distant server's line
// would, processor time, and the peers that send the same mails to it in
// the same run (Postfix's smtp-source and Python's smtplib through
// bench/smtplib_send.py).
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "BenchPython.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"

namespace bench {


constexpr const char* kSmtpSink = "/usr/sbin/smtp-sink";
constexpr const char* kSmtpSource = "/usr/sbin/smtp-source";

// The source tree, as the build names it (__FILE__ may be relative to the
// build folder when a compiler cache rewrites paths).
inline std::string SourceDir() { return CORVANE_SOURCE_DIR; }

// The children still running (the sinks, the relays, the peers), ended
// on every way out of the benchmark: the objects' destructors on a normal
// return; exit() (a failed check), std::terminate (an exception nobody
// caught) and a fatal or terminating signal skip them, so an atexit
// handler, a terminate handler and signal handlers end what is left. The
// children's own parent-death signal does not cover smtp-sink: it drops
// its rights to "nobody" when run as root, which clears that signal.
class Children {
public:
    static void Add(pid_t pid) {
        Install();
        for (auto& slot : Slots()) {
            pid_t free = 0;
            if (slot.compare_exchange_strong(free, pid)) return;
        }
    }
    static void Remove(pid_t pid) {
        for (auto& slot : Slots()) {
            pid_t mine = pid;
            if (slot.compare_exchange_strong(mine, 0)) return;
        }
    }
    // In a child forked that runs on without exec (a relay): its parent's
    // children are not its own to end.
    static void Forget() {
        for (auto& slot : Slots()) slot.store(0);
        for (int signal : Signals()) ::signal(signal, SIG_DFL);
    }
    // Kills every child left (async-signal-safe).
    static void EndAll() {
        for (auto& slot : Slots()) {
            const pid_t pid = slot.exchange(0);
            if (pid > 0) kill(pid, SIGKILL);
        }
    }

private:
    static std::atomic<pid_t> (&Slots())[64] {
        static std::atomic<pid_t> pids[64];
        return pids;
    }
    static const int (&Signals())[9] {
        static const int fatal[9] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGINT, SIGTERM, SIGHUP, SIGQUIT};
        return fatal;
    }
    static void OnSignal(int signal) {
        EndAll();
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    static void Install() {
        static bool installed = false;
        if (installed) return;
        installed = true;
        std::atexit(EndAll);
        static std::terminate_handler next = std::set_terminate([] {
            EndAll();
            if (next) next();
            std::abort();
        });
        for (int signal : Signals()) {
            struct sigaction now {}, before {};
            if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_DFL) continue;
            now.sa_handler = OnSignal;
            sigemptyset(&now.sa_mask);
            sigaction(signal, &now, nullptr);
        }
    }
};

// Processor seconds (user and system) of this process (RUSAGE_SELF) or of
// its waited-for children (RUSAGE_CHILDREN) so far.
inline double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A program with its standard output read through a pipe (or thrown away
// when quiet, or written to outFile when one is named); ended with SIGTERM
// when it goes out of scope.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;

    explicit Child(std::vector<std::string> argv, bool quiet = false, const std::string& outFile = "") {
        int o[2], i[2];
        if (pipe2(o, O_CLOEXEC) != 0 || pipe2(i, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(i[0], 0);
            if (!outFile.empty())
                dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            else
                dup2(quiet ? open("/dev/null", O_WRONLY) : o[1], 1);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pid > 0) Children::Add(pid);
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
        Children::Remove(pid);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() {
        close(in);
        close(out);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            Children::Remove(pid);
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

// Postfix's smtp-sink on a free loopback port (backlog 256), counting the
// sessions and mails it received (-c: "sess=N quit=N mesg=N" after every
// mail and session, to a file of its own in folder). It offers PIPELINING
// unless told not to (-p), as servers that do not pipeline answer.
class Sink {
public:
    explicit Sink(const std::string& folder, bool pipelining = true)
        : port_(FreePort()),
          counts_(folder + (pipelining ? "/smtp-sink.counts" : "/smtp-sink-p.counts")),
          child_(Args(port_, pipelining), true, counts_) {}
    // False when it does not take connections within 10 s.
    bool Started() { return WaitForListener(port_, 10000); }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    struct Counts {
        long sessions = 0, mails = 0;
    };
    // The counts as last written.
    Counts Now() const {
        Counts c;
        FILE* f = std::fopen(counts_.c_str(), "rb");
        if (!f) return c;
        std::string tail(256, '\0');
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, size > 200 ? size - 200 : 0, SEEK_SET);
        tail.resize(std::fread(&tail[0], 1, tail.size(), f));
        std::fclose(f);
        size_t end = tail.rfind('\r');
        size_t start = end == std::string::npos ? std::string::npos : tail.rfind('\r', end - 1);
        std::string last = tail.substr(start == std::string::npos ? 0 : start + 1);
        long quits = 0;
        std::sscanf(last.c_str(), "sess=%ld quit=%ld mesg=%ld", &c.sessions, &quits, &c.mails);
        return c;
    }
    // The mails received since before: waits (up to 10 s) until the
    // session that sent them has ended at the sink, so that none is still
    // on its way.
    long MailsSince(const Counts& before, long sessions = 1) const {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        Counts c = Now();
        while (c.sessions < before.sessions + sessions && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c = Now();
        }
        return c.mails - before.mails;
    }

private:
    static std::vector<std::string> Args(int port, bool pipelining) {
        std::vector<std::string> args = {kSmtpSink, "-c"};
        if (!pipelining) args.push_back("-p");
        // smtp-sink refuses to keep super-user rights.
        if (geteuid() == 0) args.insert(args.end(), {"-u", "nobody"});
        args.insert(args.end(), {"127.0.0.1:" + std::to_string(port), "256"});
        return args;
    }
    int port_;
    std::string counts_;
    Child child_;
};

// A TCP relay in a process of its own between a loopback port and a
// server's port, which holds every byte for delayUs microseconds in each
// direction: the line to a distant server, with the round trip twice the
// delay. Its processor time is nobody's (it is waited for only when it
// ends). Made before any thread is started (it forks).
class DelayRelay {
public:
    DelayRelay(int serverPort, int delayUs) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("relay: no listening socket");
        port_ = ntohs(a.sin_port);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            Children::Forget();
            // The delays are kept to the microsecond, not to the default
            // 50 us of timer slack.
            prctl(PR_SET_TIMERSLACK, 1UL);
            Run(listener_, serverPort, delayUs);
            _exit(0);
        }
        if (pid_ > 0) Children::Add(pid_);
        close(listener_);
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;
    ~DelayRelay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            Children::Remove(pid_);
        }
    }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    typedef std::chrono::steady_clock::time_point Due;
    struct Piece {
        Due due;
        std::string bytes;  // empty: the end of the direction
    };
    struct Direction {
        int from = -1, to = -1;
        bool ended = false;      // from has closed its side
        bool delivered = false;  // and to has been told
        std::deque<Piece> queue;
    };
    struct Pair {
        Direction up, down;  // client to server, server to client
    };

    static void SendAll(int fd, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t r = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return;
            sent += static_cast<size_t>(r);
        }
    }

    [[noreturn]] static void Run(int listener, int serverPort, int delayUs) {
        const auto delay = std::chrono::microseconds(delayUs);
        std::vector<Pair> pairs;
        std::vector<char> buffer(1 << 16);
        for (;;) {
            auto now = std::chrono::steady_clock::now();
            // Deliver what is due; close a pair whose both ways ended.
            Due next = Due::max();
            for (Pair& p : pairs)
                for (Direction* d : {&p.up, &p.down}) {
                    while (!d->queue.empty() && d->queue.front().due <= now) {
                        if (d->queue.front().bytes.empty()) {
                            shutdown(d->to, SHUT_WR);
                            d->delivered = true;
                        } else {
                            SendAll(d->to, d->queue.front().bytes);
                        }
                        d->queue.pop_front();
                    }
                    if (!d->queue.empty() && d->queue.front().due < next) next = d->queue.front().due;
                }
            for (size_t i = pairs.size(); i-- > 0;)
                if (pairs[i].up.delivered && pairs[i].down.delivered) {
                    close(pairs[i].up.from);
                    close(pairs[i].up.to);
                    pairs.erase(pairs.begin() + static_cast<long>(i));
                }
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            std::vector<Direction*> of{nullptr};
            for (Pair& p : pairs)
                for (Direction* d : {&p.up, &p.down})
                    if (!d->ended) {
                        fds.push_back({d->from, POLLIN, 0});
                        of.push_back(d);
                    }
            timespec wait{};
            if (next != Due::max()) {
                auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count();
                if (left < 0) left = 0;
                wait.tv_sec = left / 1000000000;
                wait.tv_nsec = left % 1000000000;
            }
            int r = ppoll(fds.data(), fds.size(), next == Due::max() ? nullptr : &wait, nullptr);
            if (r <= 0) continue;
            now = std::chrono::steady_clock::now();
            if (fds[0].revents & POLLIN) {
                int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(static_cast<uint16_t>(serverPort));
                if (client >= 0 && server >= 0 &&
                    connect(server, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
                    int on = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                    Pair p;
                    p.up.from = p.down.to = client;
                    p.up.to = p.down.from = server;
                    pairs.push_back(std::move(p));
                } else {
                    if (client >= 0) close(client);
                    if (server >= 0) close(server);
                }
                // The pairs may have moved: poll again.
                continue;
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Direction* d = of[i];
                ssize_t n = recv(d->from, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (n <= 0) {
                    d->ended = true;
                    d->queue.push_back({now + delay, std::string()});
                } else {
                    d->queue.push_back({now + delay, std::string(buffer.data(), static_cast<size_t>(n))});
                }
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    pid_t pid_ = -1;
};

inline std::string WithoutCR(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r') r += c;
    return r;
}

// One sender's run: mails per second (0 on failure) and processor time
// per mail in microseconds.
struct Run {
    double rate = 0;
    double cpuUs = 0;
};

// The best of a sender's rounds: the highest rate and, apart from it, the
// least processor time per mail (a busy spell of the machine costs a
// round rather than the figure).
struct BestRun {
    double rate = 0;
    double cpuUs = 1e18;
    bool failed = false;
    void Add(const Run& r) {
        if (r.rate <= 0) failed = true;
        rate = std::max(rate, r.rate);
        cpuUs = std::min(cpuUs, r.cpuUs);
    }
    bool Ok() const { return !failed && rate > 0; }
};

// smtp-source sending count copies of the mail in lfFile (LF lines: it
// ends every line with CR LF itself) over one session, one mail at a time
// (-d: one session, -s 1, no pipelining).
inline Run SmtpSource(const std::string& address, int count, const std::string& lfFile, const std::string& sender,
                      const std::string& recipient) {
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto t = Clock::now();
    int rc = Child({kSmtpSource, "-d", "-s", "1", "-m", std::to_string(count), "-f", sender, "-t", recipient, "-F",
                    lfFile, address},
                   true)
                 .Wait();
    double seconds = Since(t);
    Run r;
    r.cpuUs = (CpuSeconds(RUSAGE_CHILDREN) - cpu) / count * 1e6;
    r.rate = rc == 0 && seconds > 0 ? count / seconds : 0;
    return r;
}

// Python's smtplib sending count mails over one session to the loopback
// port: the bytes of crlfFile each, or with "" the small mails of
// smtplib_send.py. The processor time is the session's own, without the
// interpreter's start.
inline Run Smtplib(int port, int count, const std::string& crlfFile) {
    std::vector<std::string> args = {Python(), SourceDir() + "/bench/smtplib_send.py",
                                     std::to_string(port), std::to_string(count)};
    if (!crlfFile.empty()) args.push_back(crlfFile);
    Child python(args);
    std::string took = python.ReadLine(1200000);
    double seconds = 0, cpu = 0;
    Run r;
    if (std::sscanf(took.c_str(), "%lf %lf", &seconds, &cpu) == 2 && seconds > 0) {
        r.rate = count / seconds;
        r.cpuUs = cpu / count * 1e6;
    }
    return r;
}

}  // namespace bench
