// A move event of a disc brush costs what its disc covers, not what the picture holds: each
// brush below should take about the same time on 256 x 256 and on 5120 x 2880 (the press's
// snapshot is taken once, outside the timing). The floor, measured in the same run, is the
// brush's distortion alone on a bare 100 x 100 square. The zoom brushes redraw the whole
// picture by design (an enlarged view over all of it); their floor is a copy of the picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_photo.h"
#include "effects/zelPaintFX.h"
#include "surface/distort_dab.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using vorbel::bench::AlternateMoves;
using vorbel::bench::Fill;

namespace {

// Press at the centre of a 50-pixel radius; moves alternate between a drag to the right and
// one downward, so every event renders a new disc and takes the previous one off.
constexpr TPoint kPress{128, 128}, kA{178, 128}, kB{128, 178};

void MoveEvents(benchmark::State& state, const char* tool) {
  TzelDrawImage s;
  s.Picture().SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Fill(s.Picture());
  s.Canvas().Pen().SetWidth(50);  // radius of fisheyebrush and half size of the zoom view
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, kPress.X, kPress.Y);
  AlternateMoves(state, s, kB, kA);
  s.MouseUp(mbLeft, {}, kPress.X, kPress.Y);
}

#define DISC_BRUSH(fn, tool)                                    \
  void fn(benchmark::State& state) { MoveEvents(state, tool); } \
  BENCHMARK(fn)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);
DISC_BRUSH(BM_FishEyeBrushMove, "fisheyebrush")
DISC_BRUSH(BM_FishEyeFixBrushMove, "fisheyefixbrush")
DISC_BRUSH(BM_TwistBrushMove, "twistbrush")
DISC_BRUSH(BM_RotateBrushMove, "rotatebrush")
DISC_BRUSH(BM_RimpleBrushMove, "rimplebrush")
DISC_BRUSH(BM_ZoomBrushMove, "zoombrush")
DISC_BRUSH(BM_ZoomKeepBrushMove, "zoomkeepbrush")

// A disc far larger than the picture: on 2000 x 1500 a press far outside and a drag of 4000
// pixels make a work square of 8000 x 8000. Only its part inside the picture is computed, so
// a move should cost about what the same distortion of a 2000 x 1500 square does (the floor
// BM_SquareFloor with that size), not the 21 times more pixels of the square.
void FarMove(benchmark::State& state, const char* tool) {
  TzelDrawImage s;
  s.Picture().SetSize(2000, 1500);
  Fill(s.Picture());
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, 5000, -3000);
  AlternateMoves(state, s, TPoint{5000, 1000}, TPoint{1000, -3000});
  s.MouseUp(mbLeft, {}, 5000, 1000);
}
#define FAR_DISC(fn, tool)                                   \
  void fn(benchmark::State& state) { FarMove(state, tool); } \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(4);
FAR_DISC(BM_FarTwistBrushMove, "twistbrush")
FAR_DISC(BM_FarFishEyeFixBrushMove, "fisheyefixbrush")
FAR_DISC(BM_FarRotateBrushMove, "rotatebrush")
FAR_DISC(BM_FarRimpleBrushMove, "rimplebrush")

// Floors: the distortion of one square by itself, 100 x 100 for the moves above and the
// picture's 2000 x 1500 for the far moves.
void BM_SquareFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  TBitmap src(w, h, pf24bit), dst(w, h, pf24bit);
  Fill(src);
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (kind) {
      case 3: TzelPaintFX::FishEye(src, dst, 0.9L); break;
      case 4: TzelPaintFX::RotateBilinear(src, dst, w / 2, h / 2, 45); break;
      case 5: TzelPaintFX::Twist(src, dst, 13); break;
      case 6: RippleDisc(src, dst, 6); break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SquareFloor)->ArgsProduct({{3, 4, 5, 6}, {100}, {100}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareFloor)->ArgsProduct({{3, 4, 5, 6}, {2000}, {1500}})->Unit(benchmark::kMillisecond)->Iterations(4);

// Floor of the zoom brushes: one copy of the picture's bytes (32 bits per pixel).
void BM_PictureCopyFloor(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PictureCopyFloor)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
