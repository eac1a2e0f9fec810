// Painting the slider and the colour grid into their off-screen bitmaps, and a whole drag step
// of a shown slider (move handler, Qt paint event, blit). Each should cost well under a
// millisecond; the floor is a memcpy of the control's pixel bytes in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "controls/zelColorListBox.h"
#include "controls/zelTracker.h"

using namespace vorbel;

namespace {

void BM_SliderPaint(benchmark::State& state) {
  TzelTracker t;
  int v = 0;
  for (auto _ : state) {
    t.SetValue(v = (v + 7) % 101);
    t.Paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SliderPaint);

// A drag step on a shown slider: the move handler, then the repaint of that control alone.
void BM_SliderDragRepaint(benchmark::State& state) {
  QWidget window;
  window.resize(300, 200);
  auto* t = new TzelTracker(&window);
  window.show();
  QApplication::processEvents();
  int x = 15;
  for (auto _ : state) {
    x = x == 134 ? 15 : x + 1;
    t->MouseMove(Qt::LeftButton, Qt::NoModifier, x, 12);
    t->repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SliderDragRepaint);

void BM_GridPaint(benchmark::State& state) {
  TzelColorGrid g;
  for (auto _ : state) {
    g.Paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GridPaint);

// Floor: copying the control's 32-bit pixels once (150 x 24 for the slider, 145 x 145 for the grid).
void BM_MemcpyFloor(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFloor)->Args({150, 24})->Args({145, 145});

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
