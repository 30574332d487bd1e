// Real servers for the session tests, each started on a free loopback port
// by its constructor and stopped by its destructor (also when a test
// fails): aiosmtpd, dovecot (POP3) and Python's http.server. A server
// also ends when the test process dies: its standard input closes, or it
// gets SIGTERM when its parent goes away.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

// A program run with an argument vector (no shell). With readPort, its
// first line of output must be "PORT <n>".
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, bool readPort);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    int port() const { return port_; }
    bool running() const;

private:
    void Stop();
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

// A loopback port that nothing listens on (bound, read back, released).
int FreePort();
// Waits until something accepts connections on the loopback port.
bool WaitForPort(int port, int timeoutMs);
// Waits until a connection to the loopback port is greeted with a line
// beginning with start (each try connects, reads the line, closes).
bool WaitForGreeting(int port, const std::string& start, int timeoutMs);
// The path of a file in tests/support.
std::string SupportFile(const char* name);

// Runs a program with an argument vector (no shell) and waits for it;
// true when it exited with 0. Its output and errors go to the files
// named (made anew), else nowhere.
bool RunProgram(const std::vector<std::string>& argv, const std::string& out = "", const std::string& err = "");

// A throwaway certificate authority and certificates for one test run,
// made with the openssl program: the authority's certificate (ca.crt), a
// server certificate for "localhost" it signed, and a certificate for
// "localhost" signed by itself, and one for "mail.example.test" the
// authority signed.
class TestCertificates {
public:
    // Made once per test process.
    static const TestCertificates& Get();
    std::string caFile;
    std::string serverCert, serverKey;
    std::string selfCert, selfKey;
    std::string otherCert, otherKey;

private:
    TestCertificates();
    TempDir dir_;
};

// aiosmtpd with AUTH PLAIN and LOGIN (user "test", password "secret")
// recording every message it accepts.
class SmtpServer {
public:
    // With pipelining, its EHLO reply offers PIPELINING.
    explicit SmtpServer(const std::string& refuseRecipient = "", bool pipelining = false);
    enum class Tls { StartTls, Implicit };
    // With TLS: STARTTLS (required before anything else, AUTH included) or
    // TLS from the first byte, with the certificate and key given.
    SmtpServer(Tls tls, const std::string& cert, const std::string& key);
    int port() const { return process_.port(); }
    struct Message {
        std::string from;
        std::vector<std::string> to;
        std::string login;  // "" when the session did not authenticate
        std::string data;   // the bytes as received, dots undoubled
        bool tls = false;   // it came over TLS
    };
    // Every message received so far, in order.
    std::vector<Message> Messages() const;
    // One line per authentication attempt: "tls user" or "plain user".
    std::vector<std::string> AuthLog() const;

private:
    TempDir dir_;
    ChildProcess process_;
};

// One received mail as Python's email package reads it
// (tests/support/road_mails.py): key -> value (Shift_JIS texts, raw
// attachment bytes).
using ReadMail = std::map<std::string, std::string>;
// Every message the server holds, read by road_mails.py in arrival order
// (a failure of the script fails the test).
std::vector<ReadMail> ReadWithPython(const SmtpServer& server);

// dovecot's POP3 server with one user "test" / "secret" whose maildir
// holds the given messages.
class PopServer {
public:
    // With a certificate and key the server offers STLS on port() and
    // speaks TLS from the first byte on tlsPort().
    explicit PopServer(const std::vector<std::string>& messages, const std::string& cert = "",
                       const std::string& key = "");
    ~PopServer();
    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    // What dovecot logged so far.
    std::string Log() const;
    // Messages still in the maildir.
    int StoredCount() const;

private:
    TempDir dir_;
    int port_;
    int tlsPort_ = 0;
    ChildProcess* process_ = nullptr;
};

// Python's http.server (see tests/support/http_server.py); https with the
// self-signed certificate of tests/support when tls is true.
class HttpServer {
public:
    explicit HttpServer(bool tls = false);
    int port() const { return process_.port(); }
    // One line per request: method and raw path, or "TLS-HELLO".
    std::vector<std::string> Requests() const;

private:
    TempDir dir_;
    ChildProcess process_;
};
