#include "WinSock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (data) {
        std::memset(data, 0, sizeof(*data));
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    return 0;
}

int WSACleanup() { return 0; }

namespace winsock {

namespace {

constexpr int sliceMs = 25;

typedef std::chrono::steady_clock Clock;

// The installed source (none: the steady clock); read by every wait of
// every session thread, so swapped whole.
std::shared_ptr<const ClockSource> clockSource;

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

void SetClock(ClockSource source) {
    std::shared_ptr<const ClockSource> next;
    if (source) next = std::make_shared<const ClockSource>(std::move(source));
    std::atomic_store(&clockSource, next);
}

TimePoint Now() {
    std::shared_ptr<const ClockSource> source = std::atomic_load(&clockSource);
    return source ? (*source)() : Clock::now();
}

// Waits for events on s in slices, pumping between them. Ok when one of
// the events (or an error or hang-up) is there.
Result WaitFor(SOCKET s, short events, int timeoutMs, const Pump& pump) {
    Clock::time_point deadline = Now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int left = RemainingMs(deadline);
        pollfd p{s, events, 0};
        int r = ::poll(&p, 1, left < sliceMs ? left : sliceMs);
        if (r > 0) return Result::Ok;
        if (r < 0 && errno != EINTR) return Result::Failed;
        if (left == 0) return Result::TimedOut;
        if (pump) pump();
    }
}

bool ResolveHost(const char* host, in_addr& address, const Pump& pump) {
    if (!host || !*host) return false;
    if (::inet_pton(AF_INET, host, &address) == 1) return true;
    std::string name(host);
    std::future<bool> lookup = std::async(std::launch::async, [name, &address] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
        address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
        ::freeaddrinfo(list);
        return true;
    });
    while (lookup.wait_for(std::chrono::milliseconds(sliceMs)) != std::future_status::ready)
        if (pump) pump();
    return lookup.get();
}

int ServicePort(const char* name) {
    static const struct {
        const char* name;
        int port;
    } services[] = {{"mail", 25}, {"smtp", 25}, {"submission", 587}, {"pop3", 110}, {"pop-3", 110},
                    {"http", 80}, {"www", 80},  {"https", 443},      {"pop3s", 995}, {"smtps", 465}};
    if (!name) return 0;
    for (const auto& s : services)
        if (std::strcmp(s.name, name) == 0) return s.port;
    return 0;
}

SOCKET OpenSocket() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return INVALID_SOCKET;
    // A dialogue of short lines: each goes out at once instead of waiting
    // for the peer to acknowledge the one before.
    int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Receive waits in recv for one slice at most, then lets the windows
    // run.
    timeval slice{0, sliceMs * 1000};
    if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof(slice)) != 0) {
        ::close(s);
        return INVALID_SOCKET;
    }
    return s;
}

void CloseSocket(SOCKET s) {
    if (s != INVALID_SOCKET) ::close(s);
}

Result Connect(SOCKET s, const in_addr& address, int port, int timeoutMs, const Pump& pump) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr = address;
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return Result::Failed;
    Result result = Result::Ok;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        if (errno != EINPROGRESS) {
            result = Result::Failed;
        } else {
            result = WaitFor(s, POLLOUT, timeoutMs, pump);
            if (result == Result::Ok) {
                int error = 0;
                socklen_t len = sizeof(error);
                if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) result = Result::Failed;
            }
        }
    }
    ::fcntl(s, F_SETFL, flags);
    return result;
}

Result SendAll(SOCKET s, const char* data, size_t n, int timeoutMs, const Pump& pump) {
    size_t sent = 0;
    while (sent < n) {
        ssize_t r = ::send(s, data + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Result w = WaitFor(s, POLLOUT, timeoutMs, pump);
            if (w != Result::Ok) return w;
            continue;
        }
        return (r < 0 && errno == EPIPE) ? Result::Closed : Result::Failed;
    }
    return Result::Ok;
}

Result Receive(SOCKET s, char* buffer, size_t n, size_t& received, int timeoutMs, const Pump& pump) {
    received = 0;
    // A socket of OpenSocket waits inside recv itself, one slice at most
    // (its receive time-out): a reply on its way costs one call instead of
    // three (a refused read, a poll, the read). With less than a slice
    // left the read does not wait; a non-blocking socket never does.
    const Clock::time_point deadline = Now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool inRecv = timeoutMs >= sliceMs;
    for (;;) {
        ssize_t r = ::recv(s, buffer, n, inRecv ? 0 : MSG_DONTWAIT);
        if (r > 0) {
            received = static_cast<size_t>(r);
            return Result::Ok;
        }
        if (r == 0) return Result::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Result::Failed;
        const int left = RemainingMs(deadline);
        if (left == 0) return Result::TimedOut;
        Result w = WaitFor(s, POLLIN, left, pump);
        if (w != Result::Ok) return w;
        // Never past the time-out by more than the read itself.
        inRecv = RemainingMs(deadline) >= sliceMs;
    }
}

}  // namespace winsock
