// The benchmarks' private folder: made under $CORVANE_BENCH_DIR (or
// $TMPDIR, or /tmp) on first use and removed at exit.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace bench {

inline const std::string& Dir() {
    // Never destroyed, so that the clean-up at exit still finds it.
    static const std::string& dir = *new std::string([] {
        const char* base = std::getenv("CORVANE_BENCH_DIR");
        if (!base || !*base) base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Dir(), ec);
        });
        return tmpl;
    }());
    return dir;
}

}  // namespace bench
