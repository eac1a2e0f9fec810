// The main of the Qt benchmarks (bench_qt_*.cpp): an offscreen QApplication around the
// benchmark run.
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace vorbel::bench {

inline int RunQtBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vorbel::bench
