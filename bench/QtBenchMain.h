// The main function of the benchmarks that show windows: an application
// object on the offscreen platform (unless one is named), then Google
// Benchmark as its own main would run it.
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "Forms.h"

namespace bench {

inline int QtBenchMain(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The forms a benchmark left to the program object (windows closed and
    // waiting for their deletion, or never closed) go while the
    // application object is still there: deleted after it, at the end of
    // the program, their widgets' timers would belong to no event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Application->DestroyComponents();
    return 0;
}

}  // namespace bench
