// The main function of the benchmarks that show windows: an application
// object on the offscreen platform (unless one is named), then Google
// Benchmark as its own main would run it.
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

inline int QtBenchMain(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
