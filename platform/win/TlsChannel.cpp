#include "TlsChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <mutex>

namespace winsock {

namespace {

typedef std::chrono::steady_clock Clock;

SSL* AsSsl(void* p) { return static_cast<SSL*>(p); }

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The reason of the oldest error OpenSSL queued, "" when there is none;
// the queue is emptied.
std::string QueuedReason() {
    unsigned long e = ERR_get_error();
    std::string reason;
    if (e != 0) {
        const char* text = ERR_reason_error_string(e);
        if (text) {
            reason = text;
        } else {
            char buffer[256];
            ERR_error_string_n(e, buffer, sizeof(buffer));
            reason = buffer;
        }
    }
    ERR_clear_error();
    return reason;
}

bool IsAddress(const std::string& host) {
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Adds every certificate of the PEM text to the store; false when the
// text holds none or cannot be read.
bool AddCertificates(X509_STORE* store, const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return false;
    int added = 0;
    bool ok = true;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
        X509_free(cert);
    }
    // The end of the text leaves a "no start line" error behind; anything
    // else means a broken certificate.
    unsigned long e = ERR_peek_last_error();
    if (e != 0 && ERR_GET_REASON(e) != PEM_R_NO_START_LINE) ok = false;
    ERR_clear_error();
    BIO_free(bio);
    return ok && added > 0;
}

// What to wait for after an SSL call returned r; Ok to try again, else
// how the call failed.
Result WaitAfter(SSL* ssl, int r, SOCKET s, int timeoutMs, const Pump& pump) {
    switch (SSL_get_error(ssl, r)) {
    case SSL_ERROR_WANT_READ:
        return WaitFor(s, POLLIN, timeoutMs, pump);
    case SSL_ERROR_WANT_WRITE:
        return WaitFor(s, POLLOUT, timeoutMs, pump);
    case SSL_ERROR_ZERO_RETURN:
        return Result::Closed;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        return (errno == 0 || errno == ECONNRESET || errno == EPIPE) ? Result::Closed : Result::Failed;
    default:
        ERR_clear_error();
        return Result::Failed;
    }
}

// The settings of every session with its trust store: the system's
// certificates and the extra ones. Reading the system's store takes a
// while, so the last one made is kept for the next session with the same
// extra certificates. The caller owns a reference; null (with the reason)
// when it cannot be made.
SSL_CTX* ContextFor(const std::string& extraCAs, std::string& reason) {
    static std::mutex mutex;
    static SSL_CTX* kept = nullptr;
    static std::string keptCAs;
    std::lock_guard<std::mutex> lock(mutex);
    if (kept && keptCAs == extraCAs) {
        SSL_CTX_up_ref(kept);
        return kept;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        reason = "cannot set up TLS: " + QueuedReason();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // A peer that drops the connection is a closed connection, as on a
    // plain socket.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
    if (!extraCAs.empty() && !AddCertificates(SSL_CTX_get_cert_store(ctx), extraCAs)) {
        SSL_CTX_free(ctx);
        reason = "the extra CA file holds no readable certificate";
        return nullptr;
    }
    if (kept) SSL_CTX_free(kept);
    kept = ctx;
    keptCAs = extraCAs;
    SSL_CTX_up_ref(ctx);
    return ctx;
}

}  // namespace

std::unique_ptr<TlsChannel> TlsChannel::Connect(SOCKET s, const std::string& host, const std::string& extraCAs,
                                                int timeoutMs, const Pump& pump, Result& result,
                                                std::string& reason) {
    Clock::time_point deadline = Now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    result = Result::Failed;
    reason.clear();
    ERR_clear_error();
    SSL_CTX* ctx = ContextFor(extraCAs, reason);
    if (!ctx) return nullptr;
    SSL* ssl = SSL_new(ctx);
    SSL_CTX_free(ctx);  // the SSL object keeps its own reference
    if (!ssl) {
        reason = "cannot set up TLS: " + QueuedReason();
        return nullptr;
    }
    std::unique_ptr<TlsChannel> channel(new TlsChannel(s, ssl));
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool named = IsAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1
                                 : SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                                       SSL_set1_host(ssl, host.c_str()) == 1;
    if (host.empty() || !named) {
        reason = "no host name to check the certificate against";
        return nullptr;
    }
    // Every wait is a poll of our own: the socket does not block.
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0 || SSL_set_fd(ssl, s) != 1) {
        reason = "cannot set up TLS on the connection";
        return nullptr;
    }
    for (;;) {
        ERR_clear_error();
        errno = 0;
        int r = SSL_connect(ssl);
        if (r == 1) break;
        int error = SSL_get_error(ssl, r);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            result = WaitFor(s, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, RemainingMs(deadline), pump);
            if (result == Result::Ok) continue;
            if (result == Result::TimedOut) reason = "the server did not complete the handshake in time";
            return nullptr;
        }
        long verify = SSL_get_verify_result(ssl);
        std::string queued = QueuedReason();
        if (verify != X509_V_OK) {
            result = Result::Failed;
            reason = std::string("certificate check failed: ") + X509_verify_cert_error_string(verify);
        } else if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && queued.empty()) ||
                   queued == "unexpected eof while reading") {
            result = Result::Closed;
            reason = "the server closed the connection during the handshake";
        } else {
            result = Result::Failed;
            reason = queued.empty() ? std::string("handshake failed") : "handshake failed: " + queued;
        }
        return nullptr;
    }
    // A chain that was not checked never gets here; make sure of it.
    if (SSL_get_verify_result(ssl) != X509_V_OK) {
        reason = "certificate check failed";
        return nullptr;
    }
    X509* peer = SSL_get1_peer_certificate(ssl);
    if (!peer) {
        reason = "the server sent no certificate";
        return nullptr;
    }
    X509_free(peer);
    result = Result::Ok;
    return channel;
}

TlsChannel::~TlsChannel() { SSL_free(AsSsl(ssl_)); }

std::string TlsChannel::Version() const { return SSL_get_version(AsSsl(ssl_)); }

Result TlsChannel::SendAll(const char* data, size_t n, int timeoutMs, const Pump& pump) {
    SSL* ssl = AsSsl(ssl_);
    size_t sent = 0;
    while (sent < n) {
        ERR_clear_error();
        errno = 0;
        size_t written = 0;
        int r = SSL_write_ex(ssl, data + sent, n - sent, &written);
        if (r == 1) {
            sent += written;
            continue;
        }
        Result w = WaitAfter(ssl, r, socket_, timeoutMs, pump);
        if (w != Result::Ok) return w;
    }
    return Result::Ok;
}

Result TlsChannel::Receive(char* buffer, size_t n, size_t& received, int timeoutMs, const Pump& pump) {
    SSL* ssl = AsSsl(ssl_);
    received = 0;
    Clock::time_point deadline = Now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        ERR_clear_error();
        errno = 0;
        int r = SSL_read_ex(ssl, buffer, n, &received);
        if (r == 1 && received > 0) return Result::Ok;
        Result w = WaitAfter(ssl, r, socket_, RemainingMs(deadline), pump);
        if (w != Result::Ok) return w;
    }
}

void TlsChannel::Shutdown() {
    ERR_clear_error();
    SSL_shutdown(AsSsl(ssl_));
    ERR_clear_error();
}

}  // namespace winsock
