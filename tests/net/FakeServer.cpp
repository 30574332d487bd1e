/*
 * Runs a scripted TCP peer on a loopback port. The constructor binds a port the kernel picks and
 * starts Run on its own thread. Run accepts a connection, walks the script step by step, reads
 * client lines through ReadLine and writes replies straight to the socket. Only that thread
 * touches pending_ and conn_. What tests read back (heard_, received_, unreadAtSay_) is guarded by
 * mutex_, and the flags other threads read are atomics. SilenceClock reads Silent() on every clock
 * reading to decide whether time leaps.
 */
#include "FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

FakeServer::FakeServer(std::vector<Step> script) : script_(std::move(script)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zeroed address, lets the kernel choose a free port; getsockname then
    // reads the chosen number back into a.sin_port.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(listen_, 1) != 0)
        throw std::runtime_error("fake server cannot listen");
    socklen_t len = sizeof(a);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, once listen_, port_ and script_ are all in place for Run to use.
    thread_ = std::thread(&FakeServer::Run, this);
}

FakeServer::~FakeServer() {
    // Run checks stop_ between its short polls and sleeps, so setting it before join lets the
    // thread leave whatever loop it is in.
    stop_ = true;
    thread_.join();
    if (conn_ >= 0) ::close(conn_);
    ::close(listen_);
}

std::vector<std::string> FakeServer::Heard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
}

std::string FakeServer::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<size_t> FakeServer::UnreadAtSay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unreadAtSay_;
}

bool FakeServer::WaitClosed(int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls closed_ every 5 ms; the deadline is checked only while the connection is open, so an
    // already closed one returns true even with timeoutMs 0.
    while (!closed_) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One line from the client (recorded); false when it closed the
// connection or the server is stopping.
bool FakeServer::ReadLine(std::string& line) {
    for (;;) {
        // A line already buffered is served before reading more, so one recv holding several lines
        // yields them one per call; for "HELO x\r\n", line becomes "HELO x" and 8 bytes leave
        // pending_.
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            line = pending_.substr(0, lf);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, lf + 1);
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.push_back(line);
            return true;
        }
        if (stop_) return false;
        pollfd p{conn_, POLLIN, 0};
        // The 20 ms poll keeps the loop coming back to the stop_ check.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(conn_, buf, sizeof(buf), 0);
        if (n <= 0) return false;
        // Any byte counts as the client having spoken since the last Say, even a partial line.
        heardSinceSay_ = true;
        pending_.append(buf, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<size_t>(n));
    }
}

bool FakeServer::AcceptNext() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            return conn_ >= 0;
        }
    }
    return false;
}

void FakeServer::Run() {
    if (!AcceptNext()) return;
    std::string line;
    for (size_t at = 0; at < script_.size(); ++at) {
        const Step& step = script_[at];
        switch (step.kind) {
        case Step::Say:
            // Cleared before sending, so Silent() stays false until the client sends something
            // after these words.
            heardSinceSay_ = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Counts bytes the client sent ahead of what the script has read so far, such as a
                // pipelined command still waiting in pending_.
                unreadAtSay_.push_back(pending_.size());
            }
            ::send(conn_, step.text.data(), step.text.size(), MSG_NOSIGNAL);
            break;
        case Step::Hear:
            if (!ReadLine(line)) {
                closed_ = true;
                return;
            }
            break;
        case Step::HearData:
            do {
                if (!ReadLine(line)) {
                    closed_ = true;
                    return;
                }
            } while (line != ".");
            break;
        case Step::Pause:
            // Nothing is read during a pause: arriving bytes stay in the socket, so poll keeps
            // reporting them, and the 10 ms sleep keeps that from spinning; each round counts as
            // 10 ms of the pause.
            silent_ = true;
            for (int waited = 0; waited < step.ms && !stop_; waited += 10) {
                // Bytes from the client, left unread: it has spoken.
                pollfd p{conn_, POLLIN, 0};
                if (::poll(&p, 1, 10) > 0) {
                    heardSinceSay_ = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            silent_ = false;
            break;
        case Step::Trickle:
            heardSinceSay_ = false;
            for (size_t i = 0; i < step.text.size() && !stop_; ++i) {
                // A failed send ends the trickle, and the script goes on with its next step.
                if (::send(conn_, step.text.data() + i, 1, MSG_NOSIGNAL) != 1) break;
                for (int waited = 0; waited < step.ms && !stop_; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        case Step::Close:
            ::shutdown(conn_, SHUT_RDWR);
            closed_ = true;
            // closed_ stays true until the next connection is accepted.
            if (at + 1 == script_.size() || script_[at + 1].kind != Step::Accept) return;
            break;
        case Step::Accept:
            ::close(conn_);
            conn_ = -1;
            // Unread bytes of the old connection are dropped so they are not taken as lines of the
            // new one.
            pending_.clear();
            if (!AcceptNext()) return;
            closed_ = false;
            break;
        }
    }
    // The script is over: listen without a word until the client leaves.
    silent_ = true;
    // ReadLine still records, so Heard() includes what the client sends after the script.
    while (ReadLine(line)) {
    }
    closed_ = true;
}

// Each reading taken while the server is silent adds 60000 ms to leapt_ before returning start_
// plus all leaps so far; at any other time the shown time stands still. Three silent readings, for
// example, show start_ plus 180 s.
SilenceClock::SilenceClock(const FakeServer& server) : start_(std::chrono::steady_clock::now()) {
    winsock::SetClock([this, &server] {
        if (server.Silent()) leapt_ += 60000;
        return Shown();
    });
}

// The installed clock refers to this object and to server, so it is cleared before they go.
SilenceClock::~SilenceClock() { winsock::SetClock(nullptr); }

winsock::TimePoint SilenceClock::Shown() const { return start_ + std::chrono::milliseconds(leapt_.load()); }
