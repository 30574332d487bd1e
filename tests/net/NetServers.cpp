/*
 * Starts and stops the real programs the network tests talk to. ChildProcess forks and execs a
 * program, optionally reads a "PORT <n>" line from its output, and ends it with SIGTERM and then
 * SIGKILL. SmtpServer and HttpServer each own a TempDir and a Python script from tests/support,
 * and read back the files that script writes there. PopServer writes a dovecot configuration,
 * passwd file and maildir, then waits for dovecot's greeting. TestCertificates and ReadWithPython
 * run one-shot programs through RunProgram.
 */
#include "NetServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* python = "/usr/bin/python3";

// The string values of a flat JSON object written by smtp_server.py:
// "key": "text", "key": ["a", "b"] or "key": null.
std::string JsonString(const std::string& json, size_t& pos) {
    std::string out;
    ++pos;  // opening quote
    while (pos < json.size() && json[pos] != '"') {
        if (json[pos] == '\\' && pos + 1 < json.size()) {
            ++pos;
            if (json[pos] == 'u') {
                out += static_cast<char>(std::stoi(json.substr(pos + 1, 4), nullptr, 16));
                pos += 4;
            } else {
                out += json[pos] == 'n' ? '\n' : json[pos] == 'r' ? '\r' : json[pos];
            }
        } else {
            out += json[pos];
        }
        ++pos;
    }
    ++pos;
    return out;
}

std::vector<std::string> JsonValue(const std::string& json, const std::string& key) {
    std::vector<std::string> values;
    // Takes the first "key": anywhere in the text; key.size() + 3 steps over the two quotes and
    // the colon. A string yields one value and an array yields its string elements. null or a
    // missing key yields an empty vector.
    size_t pos = json.find("\"" + key + "\":");
    if (pos == std::string::npos) return values;
    pos = json.find_first_not_of(' ', pos + key.size() + 3);
    if (json[pos] == '"') {
        values.push_back(JsonString(json, pos));
    } else if (json[pos] == '[') {
        ++pos;
        for (;;) {
            pos = json.find_first_not_of(", ", pos);
            if (json[pos] != '"') break;
            values.push_back(JsonString(json, pos));
        }
    }
    return values;
}

}  // namespace

std::string SupportFile(const char* name) { return std::string(CORVANE_SOURCE_DIR) + "/tests/support/" + name; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool readPort) {
    // out stays -1 unless readPort, and only then is the second pipe made.
    int in[2], out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (readPort && ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG took
    // effect; getppid then differs and the child exits.
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The child ends with the test process.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        ::dup2(in[0], 0);
        if (readPort) ::dup2(out[1], 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    stdinFd_ = in[1];
    if (!readPort) return;
    ::close(out[1]);
    std::string line;
    // Reads until a newline, end of file or 30 s; 100 ms polls keep the deadline checked while the
    // child stays quiet.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c[256];
        ssize_t n = ::read(out[0], c, sizeof(c));
        if (n <= 0) break;
        line.append(c, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Anything else, including nothing at all from a child that exited, stops the child and
    // throws; argv[1] is the script path in the Python commands.
    if (line.rfind("PORT ", 0) != 0) {
        Stop();
        throw std::runtime_error("server did not start: " + argv[1]);
    }
    // stoi stops at the newline: "PORT 8025\n" gives 8025.
    port_ = std::stoi(line.substr(5));
}

ChildProcess::~ChildProcess() { Stop(); }

// Closing stdin first lets a child that watches its input end on its own. Then SIGTERM, with up to
// 100 checks 50 ms apart (about 5 s), before SIGKILL and a blocking wait. Resetting both fields
// makes a second call do nothing.
void ChildProcess::Stop() {
    if (stdinFd_ >= 0) ::close(stdinFd_);
    stdinFd_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool ChildProcess::running() const {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG returns 0 while the child is alive, and its pid once it has exited.
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

// Port 0 lets the kernel choose; the number is read back and the socket closed, leaving the port
// for the caller to bind.
int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

bool WaitForPort(int port, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try uses a new socket, closed at once whether connect succeeded or not; a refusal
        // sleeps 50 ms before the next try.
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        ::close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool WaitForGreeting(int port, const std::string& start, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string heard;
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
            // A server that accepts but sends nothing, or closes early, leaves heard without a
            // newline, and the try fails; one deadline bounds both the tries and each read.
            while (heard.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
                pollfd p{s, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                char buf[256];
                ssize_t n = ::recv(s, buf, sizeof(buf), 0);
                if (n <= 0) break;
                heard.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(s);
        // Needs both the prefix and a whole line: "+OK ready\r\n" matches start "+OK".
        if (heard.compare(0, start.size(), start) == 0 && heard.find('\n') != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool RunProgram(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // stdin is always /dev/null, and stdout or stderr also go there when their name is empty;
        // named files are created with mode 0600 and truncated. A failed execv exits 127, and a
        // signal death is also false.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out.empty() ? null : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(err.empty() ? null : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- certificates ----

const TestCertificates& TestCertificates::Get() {
    // Built on the first call; later calls return the same object, and its TempDir lasts until the
    // process exits.
    static TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates() {
    const std::string openssl = "/usr/bin/openssl";
    // Every key is a new prime256v1 EC key without a passphrase (-nodes), so servers load it
    // without prompting.
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    caFile = dir_.file("ca.crt");
    serverCert = dir_.file("server.crt");
    serverKey = dir_.file("server.key");
    selfCert = dir_.file("self.crt");
    selfKey = dir_.file("self.key");
    auto req = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {openssl, "req"};
        argv.insert(argv.end(), ec.begin(), ec.end());
        argv.insert(argv.end(), args.begin(), args.end());
        if (!RunProgram(argv)) throw std::runtime_error("openssl req failed");
    };
    // The authority must exist before sign uses ca.key and caFile; CA:TRUE and keyCertSign let it
    // sign the others.
    req({"-x509", "-days", "2", "-keyout", dir_.file("ca.key"), "-out", caFile, "-subj", "/CN=Corvane Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    otherCert = dir_.file("other.crt");
    otherKey = dir_.file("other.key");
    // Certificates the authority signs, each for one name.
    auto sign = [&](const std::string& name, const std::string& cert, const std::string& key) {
        // x509 -req takes subjectAltName and the other extensions from the -extfile file, so each
        // signed certificate gets a request (.csr) and an .ext file; -CAcreateserial makes the
        // serial file on first use.
        req({"-keyout", key, "-out", dir_.file(name + ".csr"), "-subj", "/CN=" + name});
        WriteNative(dir_.file(name + ".ext"),
                    "subjectAltName=DNS:" + name + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        if (!RunProgram({openssl, "x509", "-req", "-days", "2", "-in", dir_.file(name + ".csr"), "-CA", caFile,
                         "-CAkey", dir_.file("ca.key"), "-CAcreateserial", "-out", cert, "-extfile",
                         dir_.file(name + ".ext")}))
            throw std::runtime_error("openssl x509 failed");
    };
    sign("localhost", serverCert, serverKey);
    sign("mail.example.test", otherCert, otherKey);
    // Names localhost like serverCert, but is signed by its own key, not by the test authority.
    req({"-x509", "-days", "2", "-keyout", selfKey, "-out", selfCert, "-subj", "/CN=localhost", "-addext",
         "subjectAltName=DNS:localhost"});
    // dovecot's own processes read them.
    ::chmod(dir_.path().c_str(), 0755);
    // 0644 on every file, keys included, so processes running as another user can read them.
    for (const std::string& f : {caFile, serverCert, serverKey, selfCert, selfKey, otherCert, otherKey})
        ::chmod(f.c_str(), 0644);
}

// ---- aiosmtpd ----

namespace {

std::vector<std::string> SmtpServerCommand(const std::string& dir, const std::string& refuseRecipient,
                                           bool pipelining) {
    // The --refuse-rcpt argument is passed even when refuseRecipient is empty.
    std::vector<std::string> command = {python, SupportFile("smtp_server.py"), "--dir", dir, "--refuse-rcpt",
                                        refuseRecipient};
    if (pipelining) command.push_back("--pipelining");
    return command;
}

}  // namespace

// dir_ is declared before process_, so it exists when its path goes into the command line.
SmtpServer::SmtpServer(const std::string& refuseRecipient, bool pipelining)
    : process_(SmtpServerCommand(dir_.path(), refuseRecipient, pipelining), true) {}

SmtpServer::SmtpServer(Tls tls, const std::string& cert, const std::string& key)
    : process_({python, SupportFile("smtp_server.py"), "--dir", dir_.path(), "--cert", cert, "--key", key, "--tls",
                tls == Tls::StartTls ? "starttls" : "implicit"},
               true) {}

std::vector<std::string> SmtpServer::AuthLog() const {
    std::vector<std::string> lines;
    // Before any authentication there is no auth.log; that gives an empty list, not an error.
    if (!fs::exists(dir_.file("auth.log"))) return lines;
    std::istringstream in(ReadNative(dir_.file("auth.log")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<SmtpServer::Message> SmtpServer::Messages() const {
    std::vector<Message> messages;
    // Messages are 0001.json with 0001.eml, then 0002 and so on from 1; the loop stops at the
    // first missing .json, so a gap ends the list.
    for (int i = 1;; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "%04d", i);
        std::string base = dir_.file(name);
        if (!fs::exists(base + ".json")) break;
        std::string json = ReadNative(base + ".json");
        Message m;
        std::vector<std::string> v = JsonValue(json, "from");
        m.from = v.empty() ? "" : v[0];
        m.to = JsonValue(json, "to");
        v = JsonValue(json, "login");
        m.login = v.empty() ? "" : v[0];
        v = JsonValue(json, "tls");
        // True only for the exact string "yes"; a missing key or null gives false.
        m.tls = !v.empty() && v[0] == "yes";
        m.data = ReadNative(base + ".eml");
        messages.push_back(m);
    }
    return messages;
}

// ---- dovecot ----

namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again: Replace("aXa", "a", "aa") gives "aaXaa".
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

void ChownTree(const std::string& root, uid_t uid, gid_t gid) {
    ::chown(root.c_str(), uid, gid);
    // Gives the root and every entry below it to uid and gid.
    for (const auto& e : fs::recursive_directory_iterator(root)) ::chown(e.path().c_str(), uid, gid);
}

}  // namespace

PopServer::PopServer(const std::vector<std::string>& messages, const std::string& cert, const std::string& key) {
    const std::string dir = dir_.path();
    // dovecot's own processes must be able to read the folder.
    ::chmod(dir.c_str(), 0755);
    std::string internalUser, loginUser, mailUser, mailGroup;
    uid_t uid;
    gid_t gid;
    if (::geteuid() == 0) {
        // dovecot's login processes refuse root: use Debian's users.
        internalUser = mailUser = "dovecot";
        loginUser = "dovenull";
        passwd* pw = ::getpwnam("dovecot");
        if (!pw) throw std::runtime_error("no user dovecot");
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        group* gr = ::getgrgid(gid);
        mailGroup = gr ? gr->gr_name : "dovecot";
    } else {
        // Without root, every dovecot role runs as the current user; the group's name fills
        // @MAIL_GROUP@, or its number when it has no name.
        passwd* pw = ::getpwuid(::geteuid());
        internalUser = loginUser = mailUser = pw->pw_name;
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        group* gr = ::getgrgid(gid);
        mailGroup = gr ? gr->gr_name : std::to_string(gid);
    }
    port_ = FreePort();
    std::string conf = ReadNative(SupportFile("dovecot.conf.in"));
    conf = Replace(conf, "@DIR@", dir);
    conf = Replace(conf, "@PORT@", std::to_string(port_));
    if (cert.empty()) {
        // Without a certificate, SSL is off, the pop3s placeholder is removed and tlsPort_ stays
        // 0.
        conf = Replace(conf, "@SSL@", "ssl = no");
        conf = Replace(conf, "@POP3S_LISTENER@", "");
    } else {
        // FreePort may hand out the just-released plain port again, so the TLS port is redrawn
        // until the two differ.
        do
            tlsPort_ = FreePort();
        while (tlsPort_ == port_);
        conf = Replace(conf, "@SSL@", "ssl = yes\nssl_cert = <" + cert + "\nssl_key = <" + key);
        conf = Replace(conf, "@POP3S_LISTENER@",
                       "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " + std::to_string(tlsPort_) +
                           "\n    ssl = yes\n  }\n");
    }
    conf = Replace(conf, "@INTERNAL_USER@", internalUser);
    conf = Replace(conf, "@LOGIN_USER@", loginUser);
    conf = Replace(conf, "@MAIL_USER@", mailUser);
    conf = Replace(conf, "@MAIL_GROUP@", mailGroup);
    WriteNative(dir_.file("dovecot.conf"), conf);
    // One user, test, with a plain-scheme password.
    WriteNative(dir_.file("passwd"), "test:{PLAIN}secret\n");
    fs::create_directories(dir + "/run");
    std::string maildir = dir + "/mail/test/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
    // Maildir file names must be unique; the index in each name makes them so. Files in new/ are
    // taken as unread.
    for (size_t i = 0; i < messages.size(); ++i)
        WriteNative(maildir + "/new/" + std::to_string(1700000000 + i) + ".M" + std::to_string(i) + "P1.test",
                  messages[i]);
    // Only the mail tree changes owner; the configuration and run directory stay as created.
    ChownTree(dir + "/mail", uid, gid);
    // A pointer, so the child starts only after port_ and the configuration exist; readPort is
    // false since dovecot prints no port line.
    process_ = new ChildProcess({"/usr/sbin/dovecot", "-F", "-c", dir_.file("dovecot.conf")}, false);
    // Ready when its login process greets (the listener takes connections
    // before that): the sessions of the tests start on a server that answers.
    if (!WaitForGreeting(port_, "+OK", 60000) || (tlsPort_ && !WaitForPort(tlsPort_, 20000))) {
        // A throwing constructor runs no destructor, so the child is stopped here, and dovecot's
        // log goes into the exception text.
        delete process_;
        process_ = nullptr;
        throw std::runtime_error("dovecot did not start: " + ReadNative(dir_.file("dovecot.log")));
    }
}

PopServer::~PopServer() { delete process_; }

std::string PopServer::Log() const {
    return fs::exists(dir_.file("dovecot.log")) ? ReadNative(dir_.file("dovecot.log")) : std::string();
}

int PopServer::StoredCount() const {
    int n = 0;
    // Counts entries in cur and new only, not tmp.
    for (const char* sub : {"cur", "new"})
        for (const auto& e : fs::directory_iterator(dir_.path() + "/mail/test/Maildir/" + sub)) {
            (void)e;
            ++n;
        }
    return n;
}

// ---- http.server ----

HttpServer::HttpServer(bool tls)
    : process_(tls ? std::vector<std::string>{python, SupportFile("http_server.py"), "--log", dir_.file("requests.log"),
                                              "--cert", SupportFile("selfsigned.crt"), "--key",
                                              SupportFile("selfsigned.key")}
                   : std::vector<std::string>{python, SupportFile("http_server.py"), "--log",
                                              dir_.file("requests.log")},
               true) {}

std::vector<std::string> HttpServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadNative(dir_.file("requests.log")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

namespace {

// Two hex digits per byte; an odd last digit is dropped: "41420" gives "AB".
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

std::vector<ReadMail> ReadWithPython(const SmtpServer& server) {
    TempDir dir;
    std::vector<SmtpServer::Message> messages = server.Messages();
    // Rewrites each message into a new TempDir in the layout Messages reads: a .json with only the
    // recipient list and an .eml with the data.
    for (size_t i = 0; i < messages.size(); ++i) {
        char base[32];
        std::snprintf(base, sizeof base, "%04zu", i + 1);
        std::string json = "{\"to\": [";
        for (size_t k = 0; k < messages[i].to.size(); ++k) json += (k ? ", \"" : "\"") + messages[i].to[k] + "\"";
        WriteNative(dir.file(std::string(base) + ".json"), json + "]}");
        WriteNative(dir.file(std::string(base) + ".eml"), messages[i].data);
    }
    const std::string out = dir.file("mails.txt"), err = dir.file("errors.txt");
    // EXPECT_TRUE records a failure with the script's errors but carries on, so the output read
    // below may be empty.
    EXPECT_TRUE(RunProgram({"/usr/bin/python3", SupportFile("road_mails.py"), dir.path()}, out, err))
        << ReadNative(err);
    std::vector<ReadMail> mails;
    std::istringstream lines(ReadNative(out));
    std::string line;
    // Each non-empty line is one mail of space-separated key=hex fields. Fields without '=' or
    // with an empty key are skipped, and a repeated key keeps its last value: "subject=4869" gives
    // subject "Hi".
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ReadMail mail;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ' ')) {
            const size_t eq = field.find('=');
            if (eq != std::string::npos && eq > 0) mail[field.substr(0, eq)] = FromHex(field.substr(eq + 1));
        }
        mails.push_back(mail);
    }
    return mails;
}
