// A move event of a morph brush costs what its square covers, not what the picture holds: each
// brush below should take about the same time on 256 x 256 and on 5120 x 2880 (the press's
// snapshot is taken once, outside the timing). The floors, measured in the same run, are the
// brush's own work on a bare 100 x 100 square: the band stretched by the filter, the squeeze
// or the split.
#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "effects/resample.h"
#include "effects/zelPaintFX.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using vorbel::bench::AlternateMoves;
using vorbel::bench::Fill;

namespace {

// Press at (128, 128); moves alternate between a drag of 50 to the right and one of 50 down,
// so every event renders a new square of radius 50 with another strength.
constexpr TPoint kPress{128, 128}, kA{178, 128}, kB{128, 178};

void MoveEvents(benchmark::State& state, const char* tool) {
  TzelDrawImage s;
  s.Picture().SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Fill(s.Picture());
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, kPress.X, kPress.Y);
  AlternateMoves(state, s, kB, kA);
  s.MouseUp(mbLeft, {}, kPress.X, kPress.Y);
}

#define MORPH_BRUSH(fn, tool)                                   \
  void fn(benchmark::State& state) { MoveEvents(state, tool); } \
  BENCHMARK(fn)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);
MORPH_BRUSH(BM_VerBoxMove, "mbVerBox")
MORPH_BRUSH(BM_HorOvalMove, "mbHorOval")
MORPH_BRUSH(BM_HorMove, "mbHor")
MORPH_BRUSH(BM_RoundMove, "mbRound")
MORPH_BRUSH(BM_SplitRoundMove, "mbSplitRound")

// Floors on one 100 x 100 square: 0 the 10-row band (a drag to the right) stretched over it,
// 7 and 12 squeezes, 14 a split, all with the amounts of a drag down (90).
void BM_SquareFloor(benchmark::State& state) {
  TBitmap square(100, 100, pf24bit), band(100, 10, pf24bit), dst(100, 100, pf24bit);
  Fill(square);
  Fill(band);
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (kind) {
      case 0: StretchFiltered(band, dst, MitchellFilter, 2.0f); break;
      case 7:
      case 12: TzelPaintFX::Squeeze(square, dst, kind, 90); break;
      case 14: TzelPaintFX::Split(square, dst, kind, 90); break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SquareFloor)->Arg(0)->Arg(7)->Arg(12)->Arg(14)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
