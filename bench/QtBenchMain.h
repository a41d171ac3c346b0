#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <clocale>

// main() of a benchmark that needs a Qt application (AppClass: QApplication or
// QGuiApplication): offscreen unless a platform is set, Qt's own event dispatcher as the
// viewer runs it, numbers with "." whatever the locale.
#define KRV_BENCH_QT_MAIN(AppClass)                                       \
    int main(int argc, char** argv) {                                     \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))               \
            qputenv("QT_QPA_PLATFORM", "offscreen");                      \
        qputenv("QT_NO_GLIB", "1");                                       \
        AppClass app(argc, argv);                                         \
        std::setlocale(LC_NUMERIC, "C");                                  \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                              \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
