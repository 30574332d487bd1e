// A benchmark prints a figure only for work it checked was done: when a
// run did not do what it times (members not written, bytes not equal, a
// peer that failed), the program says what and ends with a failure
// status, before any figure of that run is printed.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

[[noreturn]] inline void Fail(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "BENCHMARK FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(1);
}

inline void Check(bool done, const std::string& what) {
    if (!done) Fail(what);
}

}  // namespace bench
