// The HTTP downloader against Python's http.server (plain and https).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "HTTPASyncFileDownloader.h"
#include "NetServers.h"

namespace {

// Records what the callbacks saw. The counters and flags are atomic because a callback or the
// destructor may run on the worker thread while the test reads them.
struct Outcome {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::intptr_t tag = 0;
    std::string data;
    // Stays -1 until the success callback runs, so "no call" can be told apart from an empty body,
    // which gives 0.
    int size = -1;
    bool nulBehind = false;
    std::atomic<bool> onMainThread{false};
    std::atomic<bool> destroyed{false};
};

class Downloader : public THTTPASyncFileDownloader {
public:
    // Every downloader carries tag 4711, which the tests look for in o.tag. Both callbacks hold o
    // by reference, so the Outcome must outlive the downloader.
    Downloader(const std::string& url, Outcome& o, bool throwInCallback = false)
        : THTTPASyncFileDownloader(
              "CorvaneTest/1.0", url.c_str(), 4711,
              [&o, throwInCallback](std::intptr_t tag, char* data, int size) {
                  o.tag = tag;
                  o.size = size;
                  o.data.assign(data, static_cast<size_t>(size));
                  // Reads one byte past the body to check that a NUL follows it; for an empty body
                  // that byte is data[0].
                  o.nulBehind = data[size] == '\0';
                  o.onMainThread = IsMainThread();
                  ++o.successes;
                  // Counted before throwing, so a test can see the call happened even though the
                  // exception escapes.
                  if (throwInCallback) throw std::runtime_error("owner failed");
              },
              [&o, throwInCallback](std::intptr_t tag) {
                  o.tag = tag;
                  o.onMainThread = IsMainThread();
                  ++o.failures;
                  if (throwInCallback) throw std::runtime_error("owner failed");
              }),
          outcome_(o) {}
    // This flag is the only sign that the self-deleting object is gone; Download and the tests
    // poll it.
    ~Downloader() override { outcome_.destroyed = true; }

private:
    Outcome& outcome_;
};

// Starts the download and runs the main thread's share until the object
// has freed itself.
bool Download(Downloader* d, Outcome& o, int timeoutMs = 20000) {
    // Same pattern as RunThreaded: callbacks queued for the main thread run inside
    // CheckSynchronize. False means the deadline passed first.
    d->Resume();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!o.destroyed) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        CheckSynchronize(10);
    }
    return true;
}

std::string Url(const HttpServer& s, const std::string& path, const char* scheme = "http") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(s.port()) + path;
}

// The value of a header in the server's JSON echo ("" when absent).
std::string EchoHeader(const std::string& json, const std::string& name) {
    // Matches a header pair in the echo's JSON list, such as ["X-Test", "yes"]. The name must
    // match case exactly, and only the first occurrence counts.
    std::string key = "[\"" + name + "\", \"";
    size_t p = json.find(key);
    if (p == std::string::npos) return "";
    p += key.size();
    // Takes the text up to the next quote. With no closing quote, find gives npos and substr
    // returns the rest.
    return json.substr(p, json.find('"', p) - p);
}

}  // namespace

TEST(HTTPDownloader, GetDeliversTheBodyOnTheMainThreadWithAgentAndExtraHeader) {
    HttpServer server;
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/echo?q=1&r=%41"), o);
    // Two headers joined by CR LF; each must reach the server as a separate header.
    d->ExtraHeader = "X-Test: yes\r\nX-Other: two";
    ASSERT_TRUE(Download(d, o));
    ASSERT_EQ(o.successes, 1);
    EXPECT_EQ(o.failures, 0);
    EXPECT_EQ(o.tag, 4711);
    EXPECT_TRUE(o.onMainThread);
    EXPECT_TRUE(o.nulBehind);
    EXPECT_NE(o.data.find("\"method\": \"GET\""), std::string::npos);
    // The %41 in the query must reach the server unchanged, not decoded.
    EXPECT_NE(o.data.find("\"path\": \"/echo?q=1&r=%41\""), std::string::npos);
    EXPECT_EQ(EchoHeader(o.data, "User-Agent"), "CorvaneTest/1.0");
    EXPECT_EQ(EchoHeader(o.data, "X-Test"), "yes");
    EXPECT_EQ(EchoHeader(o.data, "X-Other"), "two");
}

TEST(HTTPDownloader, ResponseOf600000BytesArrivesWhole) {
    HttpServer server;
    Outcome o;
    ASSERT_TRUE(Download(new Downloader(Url(server, "/size/600000"), o), o));
    ASSERT_EQ(o.successes, 1);
    ASSERT_EQ(o.size, 600000);
    EXPECT_TRUE(o.nulBehind);
    bool same = true;
    // Expects byte i to equal i % 251; the && same condition stops the loop at the first mismatch.
    for (int i = 0; i < 600000 && same; ++i) same = static_cast<unsigned char>(o.data[i]) == i % 251;
    EXPECT_TRUE(same);
}

TEST(HTTPDownloader, EmptyBodyGivesSizeZeroAndASingleNul) {
    HttpServer server;
    Outcome o;
    ASSERT_TRUE(Download(new Downloader(Url(server, "/empty"), o), o));
    ASSERT_EQ(o.successes, 1);
    EXPECT_EQ(o.size, 0);
    EXPECT_TRUE(o.nulBehind);
}

// The query part of the URL is dropped for POST, and Requests shows exactly one request, with the
// bare path.
TEST(HTTPDownloader, PostSendsTheTextWithItsContentTypeToThePathAlone) {
    HttpServer server;
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/form/send.cgi?dropped=1"), o);
    d->SetPostData("name=%A5%C6&mail=a@example.com");
    ASSERT_TRUE(Download(d, o));
    ASSERT_EQ(o.successes, 1);
    EXPECT_NE(o.data.find("\"method\": \"POST\""), std::string::npos);
    EXPECT_NE(o.data.find("\"path\": \"/form/send.cgi\""), std::string::npos);
    EXPECT_EQ(EchoHeader(o.data, "Content-Type"), "text/html; charset=euc-jp");
    EXPECT_EQ(EchoHeader(o.data, "User-Agent"), "CorvaneTest/1.0");
    EXPECT_NE(o.data.find("\"body\": \"name=%A5%C6&mail=a@example.com\""), std::string::npos);
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"POST /form/send.cgi"}));
}

// The encoded CR LF must be sent as written. Decoding it would split the request line and give the
// server an X-Injected header, so the echo must not have one.
TEST(HTTPDownloader, PostPathGoesOutAsGivenWithoutDecodingItsEscapes) {
    HttpServer server;
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/a%0D%0AX-Injected:%20yes/b%20c"), o);
    d->SetPostData("x=1");
    ASSERT_TRUE(Download(d, o));
    ASSERT_EQ(o.successes, 1);
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"POST /a%0D%0AX-Injected:%20yes/b%20c"}));
    EXPECT_EQ(EchoHeader(o.data, "X-Injected"), "");
}

// The server speaks plain HTTP, notes the TLS hello and drops it; the https URL must therefore
// fail rather than fall back to plain HTTP.
TEST(HTTPDownloader, HttpsUsesASecureConnection) {
    HttpServer server;  // plain: it notes a TLS handshake and drops it
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/form", "https"), o);
    d->SetPostData("x=1");
    ASSERT_TRUE(Download(d, o));
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.successes, 0);
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"TLS-HELLO"}));
}

// Both GET and POST must fail. The empty request list shows that no request got past the
// handshake.
TEST(HTTPDownloader, UntrustedCertificateIsRefused) {
    HttpServer server(true);  // https with a self-signed certificate
    for (bool post : {false, true}) {
        Outcome o;
        Downloader* d = new Downloader(Url(server, "/echo", "https"), o);
        if (post) d->SetPostData("x=1");
        ASSERT_TRUE(Download(d, o));
        EXPECT_EQ(o.failures, 1) << post;
        EXPECT_EQ(o.successes, 0) << post;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HTTPDownloader, WithoutAnInternetConnectionOnlyTheFailureCallbackRuns) {
    HttpServer server;
    // Restored before the asserts, so a failing check does not leave later tests offline.
    SetInternetConnected(false);
    Outcome o;
    bool done = Download(new Downloader(Url(server, "/echo"), o), o);
    SetInternetConnected(true);
    ASSERT_TRUE(done);
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.successes, 0);
    EXPECT_EQ(o.tag, 4711);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HTTPDownloader, UnreachableServerFails) {
    Outcome o;
    // Nothing is started on the port from FreePort, so the connection is refused.
    ASSERT_TRUE(Download(new Downloader("http://127.0.0.1:" + std::to_string(FreePort()) + "/", o), o));
    EXPECT_EQ(o.failures, 1);
}

TEST(HTTPDownloader, TerminateWhileReadingEndsWithTheFailureCallback) {
    HttpServer server;
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/slow"), o);
    d->Resume();
    // The response trickles in for five seconds from the request on: once
    // the server has the request, the worker is reading. The object lives
    // at least until its callback has run here on the main thread.
    auto asked = [&] {
        const std::vector<std::string> requests = server.Requests();
        return std::find(requests.begin(), requests.end(), "GET /slow") != requests.end();
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!asked() && std::chrono::steady_clock::now() < until) CheckSynchronize(10);
    EXPECT_TRUE(asked());
    // The worker must end with the failure callback, not a success with a partial body.
    d->Terminate();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!o.destroyed && std::chrono::steady_clock::now() < deadline) CheckSynchronize(10);
    ASSERT_TRUE(o.destroyed);
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.successes, 0);
}

TEST(HTTPDownloader, CallbacksRunOnTheWorkerWhenAskedAndTheirExceptionsAreDropped) {
    HttpServer server;
    Outcome o;
    Downloader* d = new Downloader(Url(server, "/empty"), o, true);
    // The wait loop below only sleeps and never calls CheckSynchronize, so the callbacks can only
    // have run on the worker. The callback throws, yet the object still deletes itself.
    d->CallbacksOnMainThread = false;
    d->Resume();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!o.destroyed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(o.destroyed);
    EXPECT_EQ(o.successes, 1);
    EXPECT_FALSE(o.onMainThread);
}

TEST(WinInet, CrackUrlSplitsAndDecodesOnlyWhenAsked) {
    const char* url = "https://user:pw@host.example.com:8443/p%41th/x?q=%41#frag";
    char scheme[64], host[64], user[64], password[64], path[64], extra[64];
    // Aggregate order of URL_COMPONENTSA: size, then each buffer with its 64-byte length, scheme
    // number and port. The structure is built afresh for each call because the call overwrites the
    // lengths.
    URL_COMPONENTSA uc{sizeof(URL_COMPONENTSA), scheme, 64, INTERNET_SCHEME_UNKNOWN, host, 64, 0, user, 64,
                       password, 64, path, 64, extra, 64};
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &uc));
    EXPECT_STREQ(scheme, "https");
    EXPECT_EQ(uc.nScheme, INTERNET_SCHEME_HTTPS);
    EXPECT_STREQ(host, "host.example.com");
    EXPECT_EQ(uc.nPort, 8443);
    EXPECT_STREQ(user, "user");
    EXPECT_STREQ(password, "pw");
    EXPECT_STREQ(path, "/p%41th/x");
    // Nine characters: the undecoded "/p%41th/x".
    EXPECT_EQ(uc.dwUrlPathLength, 9u);
    EXPECT_STREQ(extra, "?q=%41#frag");
    URL_COMPONENTSA decoded{sizeof(URL_COMPONENTSA), scheme, 64, INTERNET_SCHEME_UNKNOWN, host, 64, 0, user, 64,
                            password, 64, path, 64, extra, 64};
    ASSERT_TRUE(InternetCrackUrlA(url, 0, ICU_DECODE, &decoded));
    // ICU_DECODE turns %41 into A in the path.
    EXPECT_STREQ(path, "/pAth/x");
    URL_COMPONENTSA plain{sizeof(URL_COMPONENTSA), scheme, 64, INTERNET_SCHEME_UNKNOWN, host, 64, 0, user, 64,
                          password, 64, path, 64, extra, 64};
    ASSERT_TRUE(InternetCrackUrlA("http://example.com", 0, 0, &plain));
    // The port comes from the scheme when the URL has none, and a URL without a path gives an
    // empty path.
    EXPECT_EQ(plain.nPort, 80);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(InternetCrackUrlA("not a url", 0, 0, &plain));
}

TEST(HTTPDownloader, BodyCutShortOrStalledIsAFailure) {
    HttpServer server;
    // A one-second stall limit lets "/stall" fail quickly; four runs cover each path with GET and
    // with POST.
    SetInternetStallTimeout(1000);
    for (const char* path : {"/short", "/stall"}) {
        for (bool post : {false, true}) {
            Outcome o;
            Downloader* d = new Downloader(Url(server, path), o);
            if (post) d->SetPostData("x=1");
            ASSERT_TRUE(Download(d, o)) << path;
            EXPECT_EQ(o.failures, 1) << path << post;
            EXPECT_EQ(o.successes, 0) << path << post;
        }
    }
    // Put back for the tests that follow.
    SetInternetStallTimeout(60000);
}
