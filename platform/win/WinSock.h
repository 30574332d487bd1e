// Windows Sockets for the mail sessions, on POSIX sockets: the start-up
// pair, host and service lookup, and the blocking calls of a TCP client
// (IPv4). Every call that waits does so in short slices (25 ms) and
// calls the given pump between them, so the windows stay alive (the pump
// itself decides how often it lets them run); each has a time-out.
#pragma once
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <functional>

#include "WinDefs.h"

typedef int SOCKET;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

// Always succeeds here (0); the version asked for is granted.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();

namespace winsock {

// Called between the slices of a wait.
typedef std::function<void()> Pump;

// ---- The clock of the time-outs ----
// Where the time-outs of the waits (here, in the TLS channel and in the
// sessions) read the time. An empty source restores the steady clock; a
// test installs one of its own so that a time-out passes without the
// real time passing. The slices themselves still wait on the real clock,
// so bytes that arrive are seen as ever.
typedef std::chrono::steady_clock::time_point TimePoint;
typedef std::function<TimePoint()> ClockSource;
void SetClock(ClockSource source);
TimePoint Now();

enum class Result {
    Ok,
    TimedOut,  // nothing happened within the time-out
    Closed,    // the peer closed the connection
    Failed     // a socket error (refused, reset...)
};

// The first IPv4 address of host (a name or a dotted quad); false when
// there is none. The lookup runs aside while the pump keeps running.
bool ResolveHost(const char* host, in_addr& address, const Pump& pump);
// The TCP port (host order) of a well-known service, from a table built
// into the program ("mail" and "smtp" 25, "pop3" 110, "http" 80, "https"
// 443...); 0 for a name it does not know.
int ServicePort(const char* name);

// A TCP socket whose reads wait one slice at most (the only kind Receive
// may be given besides a non-blocking one: a blocking socket without a
// receive time-out would hold Receive past its time-out).
SOCKET OpenSocket();
void CloseSocket(SOCKET s);
// Connects to address:port (host order).
Result Connect(SOCKET s, const in_addr& address, int port, int timeoutMs, const Pump& pump);
// Sends all n bytes, however many calls that takes; TimedOut when the
// peer takes nothing for timeoutMs.
Result SendAll(SOCKET s, const char* data, size_t n, int timeoutMs, const Pump& pump);
// Waits until one of the poll events (or an error or hang-up) is there on
// s; TimedOut after timeoutMs.
Result WaitFor(SOCKET s, short events, int timeoutMs, const Pump& pump);
// Receives what has arrived, at most n bytes (at least 1 on Ok), waiting
// at most timeoutMs for the first byte (with 0, takes what is already
// there without waiting).
Result Receive(SOCKET s, char* buffer, size_t n, size_t& received, int timeoutMs, const Pump& pump);

}  // namespace winsock
