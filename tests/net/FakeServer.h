// A scripted server on a loopback port for what real servers do not do on
// demand: replies in pieces, odd replies, silence, a closed connection.
// It accepts one connection and plays its script on its own thread (an
// Accept step takes the client's next connection); after the script it
// keeps reading (and recording) without answering until the client closes
// the connection.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WinSock.h"

class FakeServer {
public:
    struct Step {
        enum Kind { Say, Hear, HearData, Pause, Close, Trickle, Accept } kind;
        std::string text;
        int ms = 0;
    };
    static Step Say(const std::string& text) { return {Step::Say, text, 0}; }
    // Reads one line.
    static Step Hear() { return {Step::Hear, "", 0}; }
    // Reads lines up to and with the line ".".
    static Step HearData() { return {Step::HearData, "", 0}; }
    static Step Pause(int ms) { return {Step::Pause, "", ms}; }
    // Sends the text one byte at a time, ms milliseconds apart.
    static Step Trickle(const std::string& text, int ms) { return {Step::Trickle, text, ms}; }
    // Closes the connection at once (the script ends there unless an
    // Accept follows).
    static Step Close() { return {Step::Close, "", 0}; }
    // Takes the client's next connection (the one before closed): the
    // steps after it play on that one.
    static Step Accept() { return {Step::Accept, "", 0}; }

    explicit FakeServer(std::vector<Step> script);
    // Stops (closing the connection if the client has not) and joins.
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    // Every line received so far, without its CR LF.
    std::vector<std::string> Heard() const;
    // Every byte received so far.
    std::string Received() const;
    // For every Say step: how many bytes it had received and not yet read
    // as lines when it spoke.
    std::vector<size_t> UnreadAtSay() const;
    // Waits until the client closed the connection (or the server did);
    // false after timeoutMs.
    bool WaitClosed(int timeoutMs) const;
    // True while the server says nothing whatever the client does (in a
    // pause, or its script over) and the client has sent something since
    // the server last spoke, so it has had the server's last words.
    bool Silent() const { return silent_ && heardSinceSay_; }

private:
    void Run();
    // Waits for the next connection; false when the server is stopping.
    bool AcceptNext();
    bool ReadLine(std::string& line);

    std::vector<Step> script_;
    int listen_ = -1;
    int conn_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> heardSinceSay_{true};
    mutable std::mutex mutex_;
    std::string received_;
    std::string pending_;
    std::vector<std::string> heard_;
    std::vector<size_t> unreadAtSay_;
    std::thread thread_;
};

// The clock of the socket layer's time-outs while it lives
// (winsock::SetClock): it stands still while the server plays its script
// and leaps a minute at every reading once the server is silent, so that
// a time-out passes at once, and only where the server will not answer,
// however slow the machine.
class SilenceClock {
public:
    explicit SilenceClock(const FakeServer& server);
    ~SilenceClock();
    SilenceClock(const SilenceClock&) = delete;
    SilenceClock& operator=(const SilenceClock&) = delete;
    // The time the clock shows now (without a leap).
    winsock::TimePoint Shown() const;

private:
    const winsock::TimePoint start_;
    std::atomic<long long> leapt_{0};  // milliseconds
};
