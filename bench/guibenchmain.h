#pragma once

// The main of a benchmark program that writes pictures through Qt (offscreen)
// and builds its fixture once, before the first timing.

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace zav::bench {

inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& build,
                            const std::function<void()>& destroy)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    build();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    destroy();
    return 0;
}

}  // namespace zav::bench
