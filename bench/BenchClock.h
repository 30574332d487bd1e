// The benchmarks' clock: the steady clock, seconds since a point of it,
// and the best time of a number of runs.
#pragma once
#include <algorithm>
#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The least time in seconds of runs calls of f.
template <class F>
double Best(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t = Clock::now();
        f();
        best = std::min(best, Since(t));
    }
    return best;
}

}  // namespace bench
