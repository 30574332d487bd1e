// Helpers of the mail-text tests: the ISO-2022-JP mode switches and a
// pinned time zone and clock.
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>

#include "SysDateTime.h"
#include "TestSupport.h"

// ESC $ B and ESC ( B: into and out of the double-byte mode of ISO-2022-JP.
inline const std::string KANJI_IN = "\x1B$B";
inline const std::string KANJI_OUT = "\x1B(B";

// Sets TZ for the life of the object (tzset applied), then restores it.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        env_.Set("TZ", zone);
        tzset();
    }
    ~ZoneGuard() {
        env_.Restore();
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    ScopedEnv env_;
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

// A random text: n of the pieces, each drawn by the next step of a linear
// congruential generator from seed (which moves on), one after another.
template <size_t N>
std::string JoinedPieces(const std::string (&pieces)[N], unsigned& seed, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 16) % N];
    }
    return text;
}
