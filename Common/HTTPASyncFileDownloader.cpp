/*
 * Downloads one URL on a worker thread and hands the body to the owner's callbacks. Execute checks
 * for a connection, then runs GetByURL or, after SetPostData, PostToURL; both read the response
 * through ReceiveBody into receivedData_. Then exactly one callback runs, on the main thread
 * through Synchronize when CallbacksOnMainThread is set. The object frees itself once Execute
 * ends.
 */
#include "HTTPASyncFileDownloader.h"

#include <cstring>
#include <vector>

#include "BufferStream.h"

// The thread is created suspended, so SetPostData, ExtraHeader and CallbacksOnMainThread can be
// set before it is started.
THTTPASyncFileDownloader::THTTPASyncFileDownloader(const char* agent, const char* url, std::intptr_t tag,
                                                   TDownloadSuccessEvent onSuccess,
                                                   TDownloadFailureEvent onFailure)
    : TThread(true),
      agent_(agent ? agent : ""),
      url_(url ? url : ""),
      tag_(tag),
      onSuccess_(std::move(onSuccess)),
      onFailure_(std::move(onFailure)) {
    // Because the object deletes itself after Execute, the destructor frees the data pointer given
    // to onSuccess as soon as the callback returns; the owner must copy whatever it keeps.
    FreeOnTerminate = true;
}

THTTPASyncFileDownloader::~THTTPASyncFileDownloader() { delete[] receivedData_; }

void THTTPASyncFileDownloader::SetPostData(const char* text) {
    requestKind_ = RequestPost;
    postText_ = text ? text : "";
}

void THTTPASyncFileDownloader::Execute() {
    bool ok = false;
    DWORD state = 0;
    // When no connected state is reported, no request is made and the failure callback runs.
    if (InternetGetConnectedState(&state, 0)) ok = requestKind_ == RequestGet ? GetByURL() : PostToURL();
    TThreadMethod call = [this, ok] {
        try {
            if (ok) {
                if (onSuccess_) onSuccess_(tag_, receivedData_, receivedSize_);
            } else {
                if (onFailure_) onFailure_(tag_);
            }
        } catch (...) {
            // The owner's exception is dropped; the object still ends.
        }
    };
    // Synchronize waits until the main thread has run the call, so the received data is still
    // alive while the call runs.
    if (CallbacksOnMainThread)
        Synchronize(call);
    else
        call();
}

bool THTTPASyncFileDownloader::GetByURL() {
    receivedSize_ = 0;
    bool result = false;
    HINTERNET internet = InternetOpenA(agent_.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!internet) return false;
    HINTERNET url = nullptr;
    try {
        std::string headers;
        if (ExtraHeader.Length() > 0) {
            // The blank line that ends a header block is appended before the header is passed on.
            ExtraHeader = ExtraHeader + "\r\n\r\n";
            headers = ExtraHeader.c_str();
        }
        // INTERNET_FLAG_RELOAD fetches from the server rather than from the cache.
        url = InternetOpenUrlA(internet, url_.c_str(), headers.empty() ? nullptr : headers.c_str(),
                               static_cast<DWORD>(headers.size()), INTERNET_FLAG_RELOAD, 0);
        if (url) result = ReceiveBody(url);
    } catch (...) {
        result = false;
    }
    if (url) InternetCloseHandle(url);
    InternetCloseHandle(internet);
    return result;
}

bool THTTPASyncFileDownloader::PostToURL() {
    // Each part gets a buffer as long as the whole URL, so no part is cut.
    size_t size = url_.size() + 1;
    std::vector<char> scheme(size), host(size), user(size), password(size), path(size), extra(size);
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme.data();
    parts.dwSchemeLength = static_cast<DWORD>(size);
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(size);
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = static_cast<DWORD>(size);
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = static_cast<DWORD>(size);
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(size);
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(size);
    // The path goes out exactly as the URL has it: decoding its escapes
    // would let a %0D%0A into the request line.
    if (!InternetCrackUrlA(url_.c_str(), 0, 0, &parts)) return false;

    bool result = false;
    HINTERNET internet = InternetOpenA(agent_.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    if (internet)
        connection = InternetConnectA(internet, host.data(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connection) {
        // Only a scheme of exactly "https" turns on a secure connection.
        DWORD flags = std::strcmp(scheme.data(), "https") == 0 ? INTERNET_FLAG_SECURE : 0;
        request = HttpOpenRequestA(connection, "POST", path.data(), nullptr, nullptr, nullptr, flags, 0);
    }
    if (request) {
        // The body is postText_ sent as raw bytes, labeled as EUC-JP HTML.
        static const char contentType[] = "Content-Type:text/html; charset=euc-jp";
        if (HttpSendRequestA(request, contentType, static_cast<DWORD>(std::strlen(contentType)), postText_.data(),
                             static_cast<DWORD>(postText_.size())))
            result = ReceiveBody(request);
    }
    // Handles close child first: the request, then the connection, then the session.
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    if (internet) InternetCloseHandle(internet);
    return result;
}

bool THTTPASyncFileDownloader::ReceiveBody(HINTERNET request) {
    BufferStream buffer(262144);
    buffer.Clear();
    bool result = true;
    char piece[1024];
    for (;;) {
        // Termination is noticed between 1,024-byte pieces and fails the download.
        if (Terminated) {
            result = false;
            break;
        }
        DWORD read = 0;
        // A failed read (a body cut short, a broken or stalled transfer)
        // fails the download: the bytes so far are not the response.
        if (!InternetReadFile(request, piece, sizeof(piece), &read)) {
            result = false;
            break;
        }
        // A successful read of 0 bytes marks the end of the body.
        if (read == 0) break;
        buffer.Add(piece, static_cast<int>(read));
    }
    // The earlier data is replaced whatever the outcome, so after a failure receivedData_ holds
    // the partial bytes.
    delete[] receivedData_;
    receivedSize_ = buffer.GetLength();
    // One byte more than the body is allocated, so an empty body still gives a non-null pointer.
    receivedData_ = new char[receivedSize_ + 1];
    int length = 0;
    buffer.GetData(receivedData_, length);
    return result;
}
