// TLS for the mail sessions, on OpenSSL's libssl: a client channel over a
// connected socket. The server's certificate chain is checked against the
// system's trust store (and the extra CA certificates given, if any) and
// its name against the host the account gives. Its calls wait as the
// socket calls do: in short slices, calling the pump between them, within
// a time-out.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "WinSock.h"

namespace winsock {

class TlsChannel {
public:
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Runs the handshake on the connected socket s, within timeoutMs as a
    // whole. host is the name (or address) the certificate must carry;
    // extraCAs holds PEM certificates trusted beside the system's ("" for
    // none). On failure: null, result says how it failed and reason why
    // (plain ASCII, OpenSSL's own words where it has them).
    static std::unique_ptr<TlsChannel> Connect(SOCKET s, const std::string& host, const std::string& extraCAs,
                                               int timeoutMs, const Pump& pump, Result& result,
                                               std::string& reason);

    // As the socket calls of the same names.
    Result SendAll(const char* data, size_t n, int timeoutMs, const Pump& pump);
    Result Receive(char* buffer, size_t n, size_t& received, int timeoutMs, const Pump& pump);
    // Says goodbye to the peer (without waiting for its answer).
    void Shutdown();

    // The protocol agreed on ("TLSv1.3"...).
    std::string Version() const;

private:
    TlsChannel(SOCKET s, void* ssl) : socket_(s), ssl_(ssl) {}
    SOCKET socket_;
    void* ssl_;  // SSL*
};

}  // namespace winsock
