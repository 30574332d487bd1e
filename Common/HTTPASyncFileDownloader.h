// THTTPASyncFileDownloader: fetches one URL into memory on its own worker
// thread (a GET, or a POST of a form text) and hands the bytes to its owner
// through one of two callbacks, by default on the main thread.
//
// Use: create (suspended), optionally SetPostData, set ExtraHeader or
// CallbacksOnMainThread, then Resume. The object calls exactly one
// callback and then frees itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Str.h"
#include "Thread.h"
#include "WinInet.h"

// data points to size bytes followed by a NUL, valid while the call runs.
typedef std::function<void(std::intptr_t tag, char* data, int size)> TDownloadSuccessEvent;
typedef std::function<void(std::intptr_t tag)> TDownloadFailureEvent;

class THTTPASyncFileDownloader : public TThread {
public:
    enum { RequestGet = 0, RequestPost = 1 };

    THTTPASyncFileDownloader(const char* agent, const char* url, std::intptr_t tag,
                             TDownloadSuccessEvent onSuccess, TDownloadFailureEvent onFailure);
    ~THTTPASyncFileDownloader() override;
    AnsiString ClassName() const override { return "THTTPASyncFileDownloader"; }

    // Makes the request a POST of text (before the thread starts).
    void SetPostData(const char* text);

    // Header lines added to a GET (CR LF between them).
    Str ExtraHeader;
    // The callbacks run on the main thread (through Synchronize); false
    // runs them on the worker.
    bool CallbacksOnMainThread = true;

protected:
    void Execute() override;

private:
    bool GetByURL();
    bool PostToURL();
    bool ReceiveBody(HINTERNET request);

    int requestKind_ = RequestGet;
    int receivedSize_ = 0;
    char* receivedData_ = nullptr;
    std::string agent_;
    std::string url_;
    std::intptr_t tag_;
    std::string postText_;
    TDownloadSuccessEvent onSuccess_;
    TDownloadFailureEvent onFailure_;
};
