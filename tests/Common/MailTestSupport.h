// Helpers of the mail-text tests: a pinned time zone and clock, and
// readable hex dumps of byte strings.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "SysDateTime.h"

// Sets TZ for the life of the object (tzset applied), then restores it.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Now() answers a fixed time for the life of the object.
class ClockGuard {
public:
    explicit ClockGuard(TDateTime at) {
        SetNowSource([at] { return at; });
    }
    ~ClockGuard() { SetNowSource(nullptr); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

inline std::string HexOf(const std::string& s) {
    std::string r;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        r += buf;
    }
    if (!r.empty()) r.pop_back();
    return r;
}
