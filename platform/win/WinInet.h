// The WinINet calls of the HTTP downloader, on libcurl: connection state,
// a URL opened for reading (GET), a request on a connection (POST), reading
// the response piece by piece, and splitting a URL.
//
// Every request goes directly to the server (no proxy, whatever the
// environment says), checks the server's certificate on https, follows
// redirects and sends its path exactly as given. A response arrives as it
// is, whatever its status. Handles may be used from any one thread at a
// time.
#pragma once
#include <cstdint>

#include "WinDefs.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;
typedef std::uintptr_t DWORD_PTR;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD ICU_DECODE = 0x10000000;
constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
constexpr DWORD INTERNET_CONNECTION_OFFLINE = 0x20;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

enum INTERNET_SCHEME {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5
};

// The parts of a URL. For each part: a buffer and its size in, the length
// of the part out. A part whose buffer is null and whose size is not 0
// comes back as a pointer into the URL and its length; size 0 skips it.
struct URL_COMPONENTSA {
    DWORD dwStructSize;
    char* lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    char* lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    char* lpszUserName;
    DWORD dwUserNameLength;
    char* lpszPassword;
    DWORD dwPasswordLength;
    char* lpszUrlPath;
    DWORD dwUrlPathLength;
    char* lpszExtraInfo;  // "?query" and "#fragment"
    DWORD dwExtraInfoLength;
};

// A transfer that receives nothing for this long has failed (60 s unless
// set otherwise).
void SetInternetStallTimeout(int ms);

// Always connected unless SetInternetConnected(false) said otherwise.
BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);
void SetInternetConnected(bool connected);

// Dial-up. Linux has no dial-up connection to make: dialling succeeds and
// leaves the line connected, unless SetInternetDialRefused(true) makes it
// fail (the connection state is then unchanged), as a refused or cancelled
// dial does. A hang-up does nothing but is counted.
constexpr DWORD ERROR_SUCCESS_DIAL = 0;
constexpr DWORD ERROR_DIAL_CANCELLED = 1223;
constexpr DWORD INTERNET_AUTODIAL_FORCE_ONLINE = 1;
// 0 (ERROR_SUCCESS_DIAL) on success, ERROR_DIAL_CANCELLED when refused;
// *connection (when given) gets a non-zero handle on success.
DWORD InternetDial(void* parent, const char* connectionName, DWORD flags, DWORD_PTR* connection, DWORD reserved);
BOOL InternetAutodial(DWORD flags, void* parent);
BOOL InternetAutodialHangup(DWORD reserved);
// Test hooks: dialling fails while refused is true; the number of
// hang-ups since the last reset.
void SetInternetDialRefused(bool refused);
int InternetHangupCount();
void ResetInternetHangupCount();

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass, DWORD flags);
// Sends a GET of the URL with the additional header lines (CR LF
// separated; length -1: up to the NUL) and waits until the response has
// begun; null when the server cannot be reached.
HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context);
// Splits the URL (length 0: up to the NUL); with ICU_DECODE, %xx escapes
// of the parts are decoded. FALSE for a URL without a scheme and host, or
// a part longer than its buffer.
BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components);
HINTERNET InternetConnectA(HINTERNET internet, const char* server, INTERNET_PORT port, const char* user,
                           const char* password, DWORD service, DWORD flags, DWORD_PTR context);
// The request is sent by HttpSendRequestA; path "" asks for "/".
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* path, const char* version,
                           const char* referrer, const char** acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request with the header lines and the body and waits until
// the response has begun.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength, const void* body,
                      DWORD bodyLength);
// Reads up to toRead bytes of the response; *read is 0 at its end (TRUE)
// or when the transfer failed (FALSE): a body shorter than its
// Content-Length, a broken or stalled connection.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
BOOL InternetCloseHandle(HINTERNET handle);
