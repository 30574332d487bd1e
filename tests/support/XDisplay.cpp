/*
 * Gives tests a private X display. spawn starts children that die with the test process, and run
 * collects a child's output and exit status. XDisplay launches Xvfb, reads the display number Xvfb
 * picks, points DISPLAY at it and waits until openbox marks the root window. RunTestUnderX runs
 * the current gtest test again in a child of the test program on that display. The X helpers query
 * or drive the display with xprop and xdotool.
 */
#include "XDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Starts argv with extra environment variables; the child dies with this
// process. keepFd stays open in the child (-1: none). Output goes to
// outFd when >= 0, else to /dev/null. The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd, int outFd) {
    // The parent's pid is read before the fork, so the child can tell whether the parent died
    // before prctl took effect.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal only covers a parent that dies later; a parent already gone leaves the
    // child reparented, so it leaves at once.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(outFd >= 0 ? outFd : null, 2);
    // Descriptors 3 to 1023 other than keepFd are closed, so a child keeps no stray pipe ends that
    // would hold back another reader's end of file.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
    // putenv keeps pointers into env's strings, which stay valid in the forked copy until exec.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Sends SIGTERM and reaps the child; setting pid to -1 makes a later stop, as in the destructor
// after a failed start, do nothing.
void stop(int& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Later calls return at once because pid is now -1.
    pid = -1;
}

// Runs argv to its end; its output (and errors), or "" when it failed.
bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& out) {
    out.clear();
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_t pid = spawn(argv, env, -1, fds[1]);
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // Output is read to end of file before waiting, so a child that writes more than the pipe
    // holds does not block forever.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window ids after the "#" of xprop's line ("... window id # 0x1a, 0x2b").
std::vector<unsigned long> windowIds(const std::string& line) {
    std::vector<unsigned long> ids;
    size_t at = line.find('#');
    if (at == std::string::npos) return ids;
    const char* p = line.c_str() + at + 1;
    for (;;) {
        while (*p == ' ' || *p == ',') ++p;
        if (!*p || *p == '\n') break;
        char* end = nullptr;
        unsigned long id = std::strtoul(p, &end, 16);
        if (end == p) break;
        ids.push_back(id);
        p = end;
    }
    return ids;
}

std::vector<unsigned long> rootProperty(const char* name) {
    std::string out;
    // A failed xprop gives no ids.
    if (!run({"xprop", "-root", "-notype", name}, {}, out)) return {};
    return windowIds(out);
}

}  // namespace

XDisplay::XDisplay() {
    // Xvfb picks a free display number and writes it to the pipe.
    int fds[2];
    if (::pipe(fds) != 0) {
        why_ = "no pipe for Xvfb";
        return;
    }
    // Xvfb gets the number of the write end as -displayfd, and keepFd keeps that descriptor open
    // through spawn's closing loop.
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                  {}, fds[1], -1);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads one byte at a time until the newline, polling in 100 ms steps so the deadline is
    // checked; end of file stops early.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        why_ = "no X server: Xvfb did not start (Debian package xvfb)";
        stop(xvfb_);
        return;
    }
    // For example, "1\n" gives ":1".
    name_ = ":" + number.substr(0, number.find('\n'));
    ::setenv("DISPLAY", name_.c_str(), 1);
    wm_ = spawn({"openbox", "--sm-disable"}, {}, -1, -1);
    // The window manager runs once it has put its check window on the root.
    std::string out;
    // This wait shares the 30-second deadline with the Xvfb start.
    while (std::chrono::steady_clock::now() < end) {
        if (run({"xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"}, {}, out) && !windowIds(out).empty()) {
            ready_ = true;
            break;
        }
        int status = 0;
        // Stops early when openbox could not be spawned or has already exited; WNOHANG keeps the
        // check from blocking.
        if (wm_ < 0 || ::waitpid(wm_, &status, WNOHANG) == wm_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ready_) {
        why_ = "no window manager on the X server: openbox (Debian package openbox) or xprop (x11-utils) missing";
        stop(wm_);
        stop(xvfb_);
    }
}

XDisplay::~XDisplay() {
    stop(wm_);
    stop(xvfb_);
}

bool RunTestUnderX(std::string& why) {
    why.clear();
    // The child sees CORVANE_UNDER_X=1 and goes on with the test itself.
    const char* under = std::getenv("CORVANE_UNDER_X");
    if (under && std::strcmp(under, "1") == 0) return true;
    std::string probe;
    // xdotool is checked before any server is started.
    if (!run({"xdotool", "--version"}, {}, probe)) {
        why = "no X input: xdotool (Debian package xdotool) missing";
        return false;
    }
    // XDisplay sets DISPLAY in this process, so the old value is saved here and put back below.
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    XDisplay display;
    if (!display.Ready()) {
        why = display.Why();
    } else {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The filter selects just the current test, as "Suite.Name".
        const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        std::string out;
        // /proc/self/exe runs this test program again, with the display's variables added through
        // spawn.
        const bool ok = run({"/proc/self/exe", filter},
                            {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb", "CORVANE_UNDER_X=1"}, out);
        // The child's failures are this test's.
        if (!ok) ADD_FAILURE() << "under X (" << display.Name() << "):\n" << out;
        else if (out.find("[  PASSED  ] 1 test") == std::string::npos)
            ADD_FAILURE() << "the test did not run under X:\n" << out;
    }
    if (saved) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    else ::unsetenv("DISPLAY");
    // The parent always returns false, so the macro returns and skips only when why is non-empty.
    return false;
}

unsigned long XActiveWindow() {
    std::vector<unsigned long> ids = rootProperty("_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : ids[0];
}

std::vector<unsigned long> XStacking() { return rootProperty("_NET_CLIENT_LIST_STACKING"); }

void XKeys(const std::vector<std::string>& keys) {
    // --clearmodifiers keeps modifier keys held elsewhere from altering the keys sent.
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    std::string out;
    if (!run(argv, {}, out)) ADD_FAILURE() << "xdotool key: " << out;
}

void XClick(unsigned long window, int x, int y) {
    std::string out;
    if (!run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
              "1"},
             {}, out))
        ADD_FAILURE() << "xdotool click: " << out;
}

std::string XWindowProperty(unsigned long window, const char* name) {
    std::string out;
    if (!run({"xprop", "-id", std::to_string(window), "-notype", name}, {}, out)) return std::string();
    // xprop prints "NAME = value"; output without " = " yields "".
    const size_t at = out.find(" = ");
    if (at == std::string::npos) return std::string();
    std::string value = out.substr(at + 3);
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}
