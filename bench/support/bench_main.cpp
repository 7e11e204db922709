/*
 * Runs every benchmark program the same way: the Qt platform is set to offscreen unless
 * QT_QPA_PLATFORM is already set, the QApplication is built before benchmark::Initialize reads the
 * arguments, and `after` runs only once the benchmarks have shut down.
 */
#include "support/bench_main.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int runBenchmarks(int argc, char** argv, const std::function<void()>& after) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}
