// Sends 2,000 small mails over one SMTP session (no pause between them) to
// aiosmtpd and reports mails per second, next to Python's smtplib sending
// the same mails to the same server in the same run.
//
// Needs Debian's /usr/bin/python3 with python3-aiosmtpd. Usage:
//   bench_smtp [count]   (2000 by default)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "SMTP.h"

namespace {

// The source tree, from this file's own path.
std::string SourceDir() {
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

// A program with its output read through a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;

    explicit Child(std::vector<std::string> argv) {
        int o[2], i[2];
        if (pipe2(o, O_CLOEXEC) != 0 || pipe2(i, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(i[0], 0);
            dup2(o[1], 1);
            execv(args[0], args.data());
            _exit(127);
        }
        close(o[1]);
        close(i[0]);
        out = o[0];
        in = i[1];
    }
    std::string ReadLine(int timeoutMs) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char c;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            if (read(out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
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

struct Mail {
    std::string to;
    std::vector<std::string> header, body;
};

// The same mails as smtplib_send.py.
Mail MakeMail(int i) {
    std::string n = std::to_string(i);
    return {"rcpt" + n + "@example.com",
            {"From: sender@example.com", "To: rcpt" + n + "@example.com", "Subject: Benchmark mail " + n,
             "Message-ID: <" + n + "@bench.corvane>"},
            {"Hello " + n + ",", "this is a small benchmark mail.", ".a line that begins with a dot", "Bye."}};
}

class BenchSMTP : public TSMTP {
public:
    int sent = 0, failed = 0, errors = 0;
    void OnSendSuccess(char*) override { ++sent; }
    void OnSendFailure(char*, int, char*) override { ++failed; }
    void OnError(AnsiString message) override {
        ++errors;
        std::fprintf(stderr, "error: %s\n", message.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A number among the arguments is the count; options of the other
    // benchmarks (--benchmark_filter=...) are ignored.
    int count = 2000;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] >= '1' && argv[i][0] <= '9') count = std::atoi(argv[i]);
    std::string dir = SourceDir();
    Child server({"/usr/bin/python3", dir + "/tests/support/smtp_server.py", "--dir", "/nonexistent", "--no-record"});
    std::string line = server.ReadLine(30000);
    if (line.rfind("PORT ", 0) != 0) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    int port = std::stoi(line.substr(5));

    std::vector<Mail> mails;
    for (int i = 0; i < count; ++i) mails.push_back(MakeMail(i));
    BenchSMTP* session = new BenchSMTP;
    size_t next = 0;
    session->SetServer("127.0.0.1", static_cast<WORD>(port), nullptr,
                       [&](char* sender, char* recipient, TStringList* header, TStringList* body) {
                           if (next >= mails.size()) return false;
                           const Mail& m = mails[next++];
                           std::snprintf(sender, 256, "sender@example.com");
                           std::snprintf(recipient, 256, "%s", m.to.c_str());
                           for (const std::string& h : m.header) header->Add(AnsiString(h));
                           for (const std::string& b : m.body) body->Add(AnsiString(b));
                           return true;
                       });
    session->Wait = 0;
    auto start = std::chrono::steady_clock::now();
    session->SMTPProcedure();
    double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int sent = session->sent, failed = session->failed;
    delete session;

    Child python({"/usr/bin/python3", dir + "/bench/smtplib_send.py", std::to_string(port), std::to_string(count)});
    std::string seconds = python.ReadLine(600000);
    double theirs = seconds.empty() ? 0 : std::atof(seconds.c_str());

    std::printf("SMTP: %d small mails over one session to aiosmtpd (loopback), no pause\n", count);
    std::printf("  Corvane TSMTP   %8.3f s  %8.1f mails/s  (%d accepted, %d failed)\n", ours, sent / ours, sent,
                failed);
    if (theirs > 0)
        std::printf("  Python smtplib  %8.3f s  %8.1f mails/s\n", theirs, count / theirs);
    else
        std::printf("  Python smtplib  failed\n");
    return sent == count ? 0 : 1;
}
