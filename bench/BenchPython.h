// The one Python interpreter every benchmark compares against: Debian's
// /usr/bin/python3 (whatever python3 comes first on the PATH may be
// another build or version), and its version, printed with the results so
// that a figure against Python says which Python.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace bench {

inline const char* Python() { return "/usr/bin/python3"; }

// "Python 3.11.2"; "" when the interpreter does not run.
inline std::string PythonVersion() {
    std::string version;
    if (std::FILE* p = ::popen((std::string(Python()) + " --version 2>&1").c_str(), "r")) {
        char line[128] = {0};
        if (std::fgets(line, sizeof line, p)) version = line;
        if (::pclose(p) != 0) version.clear();
    }
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
    return version;
}

// Puts the interpreter and its version into the context printed before
// the results (call before RunSpecifiedBenchmarks).
inline void AddPythonContext() {
    const std::string version = PythonVersion();
    benchmark::AddCustomContext("python", std::string(Python()) + " (" + (version.empty() ? "missing" : version) + ")");
}

}  // namespace bench
