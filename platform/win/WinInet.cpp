/*
 * Emulates the WinINet calls on libcurl. Every handle is a heap object tagged with its kind,
 * checked by As before use and freed by InternetCloseHandle. A Session holds the user agent,
 * InternetConnectA adds a Connection for a host and port, HttpOpenRequestA builds a Request URL
 * from it and HttpSendRequestA starts it, while InternetOpenUrlA creates and starts a Request in
 * one call. Each Request owns its own curl multi handle and is driven by the calling thread, in
 * Start and InternetReadFile, with received body bytes buffered in pending. Connected state, dial
 * refusal, the hang-up count and the stall time-out are process-wide atomics.
 */
#include "WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Reported by InternetGetConnectedState; set true by a granted dial or autodial and set either way
// by SetInternetConnected.
std::atomic<bool> connectedState{true};
// How long a Request may go without body bytes before Drive fails it; SetInternetStallTimeout
// keeps it at least 1.
std::atomic<int> stallMs{60000};

// Runs curl_global_init once per process, on the first Start; call_once makes concurrent first
// callers wait for it.
void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Kind { Session, Connection, Request };

// The kind tag lets As refuse a handle of the wrong sort before casting down, and the virtual
// destructor lets InternetCloseHandle delete any kind through the base.
struct InetHandle {
    explicit InetHandle(Kind k) : kind(k) {}
    virtual ~InetHandle() = default;
    Kind kind;
};

struct Session : InetHandle {
    Session() : InetHandle(Kind::Session) {}
    std::string agent;
};

// session is not owned; HttpOpenRequestA reads its agent, so the Session must still be open when a
// request is opened on this connection.
struct Connection : InetHandle {
    Connection() : InetHandle(Kind::Connection) {}
    Session* session = nullptr;
    std::string host;
    INTERNET_PORT port = 0;
};

struct Request : InetHandle {
    Request() : InetHandle(Kind::Request) {}
    // The easy handle is taken out of the multi handle before either is cleaned up, and the header
    // list is freed after the easy handle that refers to it.
    ~Request() override {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }
    std::string agent;
    std::string url;
    std::string verb = "GET";
    std::string body;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    // Body bytes curl has delivered and InternetReadFile has not yet handed out.
    std::string pending;  // received, not yet read
    bool started = false;
    bool done = false;
    std::chrono::steady_clock::time_point lastProgress;  // when bytes last came
    CURLcode result = CURLE_OK;
};

// The curl write callback. Returning the full size*count tells curl every byte was taken; each
// chunk also restarts the stall clock Drive checks.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Request* r = static_cast<Request*>(user);
    r->pending.append(data, size * count);
    r->lastProgress = std::chrono::steady_clock::now();
    return size * count;
}

// A length of (DWORD)-1 means a NUL-terminated string. Lines split on CR or LF and empty pieces
// are skipped, so "A: 1\r\nB: 2" adds "A: 1" and "B: 2".
void AddHeaderLines(Request* r, const char* headers, DWORD length) {
    if (!headers) return;
    std::string text = length == static_cast<DWORD>(-1) ? std::string(headers) : std::string(headers, length);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) r->headers = curl_slist_append(r->headers, text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// One step of the transfer: waits up to 100 ms for the socket, then lets
// curl work. Sets done with the result at the end; a server that sends
// nothing for the stall time-out ends the transfer as failed.
void Drive(Request* r) {
    // Checked first, so a server that holds the connection open but sends nothing ends after
    // stallMs even while curl still counts the transfer as running.
    if (std::chrono::steady_clock::now() - r->lastProgress > std::chrono::milliseconds(stallMs.load())) {
        r->result = CURLE_OPERATION_TIMEDOUT;
        r->done = true;
        return;
    }
    int running = 0;
    curl_multi_perform(r->multi, &running);
    // No running transfer means it ended; its CURLMSG_DONE message carries the final code.
    if (running == 0) {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(r->multi, &left))
            if (m->msg == CURLMSG_DONE) r->result = m->data.result;
        r->done = true;
        return;
    }
    // Waits up to 100 ms for socket activity so the callers' loops do not spin.
    curl_multi_poll(r->multi, nullptr, 0, 100, nullptr);
}

// Starts the transfer and waits until the response has begun (its first
// bytes or its end). False when it failed before any byte arrived.
bool Start(Request* r) {
    InitCurl();
    r->easy = curl_easy_init();
    r->multi = curl_multi_init();
    // The caller deletes the Request on false, and the destructor frees whichever handle was
    // created.
    if (!r->easy || !r->multi) return false;
    CURL* e = r->easy;
    curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // direct, never a proxy from the environment
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Sends the path as given, without curl resolving "/../" segments.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!r->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, r->agent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
    if (r->verb == "POST") {
        // The empty "Expect:" drops curl's 100-continue header. The size is set before
        // COPYPOSTFIELDS so curl copies exactly body.size() bytes, NULs included, instead of
        // measuring with strlen.
        r->headers = curl_slist_append(r->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r->body.c_str());
    } else if (r->verb != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
    }
    if (r->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
    curl_multi_add_handle(r->multi, e);
    // Set before any waiting so HttpSendRequestA refuses a second send on the same request.
    r->started = true;
    // The stall clock starts here, so connecting and waiting for the first byte count against it
    // too.
    r->lastProgress = std::chrono::steady_clock::now();
    while (!r->done && r->pending.empty()) Drive(r);
    // True when curl finished with CURLE_OK (an HTTP error status still counts) or bytes arrived;
    // a failure after the first bytes surfaces later in InternetReadFile.
    return r->result == CURLE_OK || !r->pending.empty();
}

// Null for a null handle or one of another kind; any non-null value is taken as an InetHandle, so
// only handles from these calls may be passed.
template <class T>
T* As(HINTERNET h, Kind kind) {
    InetHandle* base = static_cast<InetHandle*>(h);
    return base && base->kind == kind ? static_cast<T*>(base) : nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX only when both hex digits are valid: "a%2Fb" gives "a/b", while "%4" and "%zz" stay
// as written.
std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Copies one part into the caller's buffer (or points into the URL).
bool PutPart(const std::string& part, const char* url, size_t offset, char*& buffer, DWORD& length) {
    if (length == 0 && !buffer) return true;
    if (!buffer) {
        buffer = const_cast<char*>(url + offset);
        length = static_cast<DWORD>(part.size());
        return true;
    }
    if (part.size() + 1 > length) {
        length = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    std::memcpy(buffer, part.c_str(), part.size() + 1);
    length = static_cast<DWORD>(part.size());
    return true;
}

}  // namespace

void SetInternetConnected(bool connected) { connectedState = connected; }

namespace {
std::atomic<bool> dialRefused{false};
std::atomic<int> hangups{0};
}  // namespace

void SetInternetDialRefused(bool refused) { dialRefused = refused; }
int InternetHangupCount() { return hangups; }
void ResetInternetHangupCount() { hangups = 0; }

// The connection id is cleared first so a refused dial leaves 0; a granted one marks the line
// connected and returns id 1.
DWORD InternetDial(void*, const char*, DWORD, DWORD_PTR* connection, DWORD) {
    if (connection) *connection = 0;
    if (dialRefused) return ERROR_DIAL_CANCELLED;
    connectedState = true;
    if (connection) *connection = 1;
    return ERROR_SUCCESS_DIAL;
}

BOOL InternetAutodial(DWORD, void*) {
    if (dialRefused) return FALSE;
    connectedState = true;
    return TRUE;
}

// Only counts hang-ups; the connected state is left as it is.
BOOL InternetAutodialHangup(DWORD) {
    ++hangups;
    return TRUE;
}

void SetInternetStallTimeout(int ms) { stallMs = ms < 1 ? 1 : ms; }

BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
    bool connected = connectedState;
    if (flags) *flags = connected ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
    return connected ? TRUE : FALSE;
}

// Never fails; a null agent is stored as empty, so Start sets no user agent.
HINTERNET InternetOpenA(const char* agent, DWORD, const char*, const char*, DWORD) {
    Session* s = new Session;
    s->agent = agent ? agent : "";
    return s;
}

HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers, DWORD headersLength, DWORD,
                           DWORD_PTR) {
    Session* s = As<Session>(internet, Kind::Session);
    if (!s || !url) return nullptr;
    Request* r = new Request;
    r->agent = s->agent;
    r->url = url;
    AddHeaderLines(r, headers, headersLength);
    if (!Start(r)) {
        delete r;
        return nullptr;
    }
    return r;
}

BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* uc) {
    if (!url || !uc) return FALSE;
    std::string u = urlLength == 0 ? std::string(url) : std::string(url, urlLength);
    size_t colon = u.find("://");
    if (colon == std::string::npos || colon == 0) return FALSE;
    std::string scheme = u.substr(0, colon);
    size_t authStart = colon + 3;
    size_t authEnd = u.find_first_of("/?#", authStart);
    if (authEnd == std::string::npos) authEnd = u.size();
    std::string authority = u.substr(authStart, authEnd - authStart);
    std::string user, password, hostPort;
    size_t userOffset = authStart, passwordOffset = authStart, hostOffset = authStart;
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        std::string credentials = authority.substr(0, at);
        size_t c = credentials.find(':');
        user = credentials.substr(0, c);
        if (c != std::string::npos) {
            password = credentials.substr(c + 1);
            passwordOffset = authStart + c + 1;
        }
        hostPort = authority.substr(at + 1);
        hostOffset = authStart + at + 1;
    } else {
        hostPort = authority;
    }
    std::string host = hostPort;
    INTERNET_PORT port = 0;
    size_t portColon = hostPort.rfind(':');
    // A colon followed by ']' lies inside an IPv6 literal, so "[::1]" keeps its colons and
    // "[::1]:8080" splits off 8080. The port must be one to five digits and at most 65535.
    if (portColon != std::string::npos && hostPort.find(']', portColon) == std::string::npos) {
        host = hostPort.substr(0, portColon);
        std::string digits = hostPort.substr(portColon + 1);
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return FALSE;
        unsigned long p = std::stoul(digits);
        if (p > 65535) return FALSE;
        port = static_cast<INTERNET_PORT>(p);
    }
    if (host.empty()) return FALSE;
    size_t pathEnd = u.find_first_of("?#", authEnd);
    if (pathEnd == std::string::npos) pathEnd = u.size();
    std::string path = u.substr(authEnd, pathEnd - authEnd);
    std::string extra = u.substr(pathEnd);

    // Scheme matching ignores case, but the scheme part handed back keeps its original case.
    std::string lower = scheme;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    uc->nScheme = lower == "http"    ? INTERNET_SCHEME_HTTP
                  : lower == "https" ? INTERNET_SCHEME_HTTPS
                  : lower == "ftp"   ? INTERNET_SCHEME_FTP
                  : lower == "file"  ? INTERNET_SCHEME_FILE
                                     : INTERNET_SCHEME_UNKNOWN;
    // Without an explicit port, http and https take their defaults and other schemes get 0.
    if (port == 0)
        port = uc->nScheme == INTERNET_SCHEME_HTTPS  ? INTERNET_DEFAULT_HTTPS_PORT
               : uc->nScheme == INTERNET_SCHEME_HTTP ? INTERNET_DEFAULT_HTTP_PORT
                                                     : 0;
    uc->nPort = port;
    if (flags & ICU_DECODE) {
        user = Decode(user);
        password = Decode(password);
        path = Decode(path);
        extra = Decode(extra);
    }
    // PutPart runs before "&& ok", so every part is filled or sized even after one buffer proves
    // too small.
    bool ok = PutPart(scheme, url, 0, uc->lpszScheme, uc->dwSchemeLength);
    ok = PutPart(host, url, hostOffset, uc->lpszHostName, uc->dwHostNameLength) && ok;
    ok = PutPart(user, url, userOffset, uc->lpszUserName, uc->dwUserNameLength) && ok;
    ok = PutPart(password, url, passwordOffset, uc->lpszPassword, uc->dwPasswordLength) && ok;
    ok = PutPart(path, url, authEnd, uc->lpszUrlPath, uc->dwUrlPathLength) && ok;
    ok = PutPart(extra, url, pathEnd, uc->lpszExtraInfo, uc->dwExtraInfoLength) && ok;
    return ok ? TRUE : FALSE;
}

// Accepts only the HTTP service and does no network work; the host and port are kept for
// HttpOpenRequestA.
HINTERNET InternetConnectA(HINTERNET internet, const char* server, INTERNET_PORT port, const char*, const char*,
                           DWORD service, DWORD, DWORD_PTR) {
    Session* s = As<Session>(internet, Kind::Session);
    if (!s || !server || !*server || service != INTERNET_SERVICE_HTTP) return nullptr;
    Connection* c = new Connection;
    c->session = s;
    c->host = server;
    c->port = port;
    return c;
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* path, const char*, const char*,
                           const char**, DWORD flags, DWORD_PTR) {
    Connection* c = As<Connection>(connection, Kind::Connection);
    if (!c) return nullptr;
    bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    INTERNET_PORT port = c->port;
    // The invalid-port value picks the default port for the secure flag.
    if (port == INTERNET_INVALID_PORT_NUMBER) port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    Request* r = new Request;
    r->agent = c->session->agent;
    r->verb = verb && *verb ? verb : "GET";
    std::string host = c->host.find(':') != std::string::npos && c->host[0] != '[' ? "[" + c->host + "]" : c->host;
    r->url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
             (path && *path ? (path[0] == '/' ? path : "/" + std::string(path)) : std::string("/"));
    return r;
}

BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength, const void* body,
                      DWORD bodyLength) {
    Request* r = As<Request>(request, Kind::Request);
    // A request can be sent only once; one from InternetOpenUrlA is already started.
    if (!r || r->started) return FALSE;
    AddHeaderLines(r, headers, headersLength);
    if (body && bodyLength) r->body.assign(static_cast<const char*>(body), bodyLength);
    return Start(r) ? TRUE : FALSE;
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
    Request* r = As<Request>(request, Kind::Request);
    if (read) *read = 0;
    if (!r || !r->started || !buffer) return FALSE;
    while (r->pending.empty() && !r->done) Drive(r);
    size_t n = std::min<size_t>(toRead, r->pending.size());
    std::memcpy(buffer, r->pending.data(), n);
    r->pending.erase(0, n);
    if (read) *read = static_cast<DWORD>(n);
    // Bytes received before a failure are still handed out first; FALSE comes once nothing is left
    // and the transfer failed.
    return (n > 0 || r->result == CURLE_OK) ? TRUE : FALSE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    if (!handle) return FALSE;
    // Any kind is deleted; closing a Request also tears down its curl handles.
    delete static_cast<InetHandle*>(handle);
    return TRUE;
}
