// Canvas speed against floors measured in the same run: FillRect against memset and Draw against
// memcpy of the same bytes, and a short line on a small and on a large picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"

using namespace vorbel;

namespace {

// At three bytes a pixel this is 44,236,800 bytes, before any row padding.
constexpr int kW = 5120, kH = 2880;

// Taken from RowStep and not from 3 * kW, so that row padding counts as well. The bitmap is made
// once and freed at once; only its size is kept.
size_t PictureBytes() {
  static const size_t bytes = [] {
    TBitmap b(kW, kH, pf24bit);
    return size_t(b.RowStep()) * kH;
  }();
  return bytes;
}

void BM_Memset(benchmark::State& state) {
  std::vector<uint8_t> buf(PictureBytes());
  int v = 0;
  for (auto _ : state) {
    // A new value on every pass, so no pass merely repeats the one before.
    std::memset(buf.data(), ++v & 255, buf.size());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond);

// The floor is BM_Memset. Setting the brush colour is inside the timed loop, but it is one call
// against a whole picture of pixels.
void BM_FillRect(benchmark::State& state) {
  TBitmap b(kW, kH, pf24bit);
  int v = 0;
  for (auto _ : state) {
    b.Canvas().Brush().SetColor(RGB(++v & 255, 40, 200));
    b.Canvas().FillRect(TRect{0, 0, kW, kH});
    benchmark::DoNotOptimize(b.ScanLine(0));
    benchmark::ClobberMemory();
  }
  // The same byte count as the floor's, so the two rates can be compared directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PictureBytes()));
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  // Both buffers are written when they are constructed, so their first touch falls outside the
  // timing.
  std::vector<uint8_t> src(PictureBytes(), 7), dst(PictureBytes());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state) {
  TBitmap src(kW, kH, pf24bit), dst(kW, kH, pf24bit);
  src.Canvas().Brush().SetColor(clRed);
  // Filled before the loop; only Draw is timed.
  src.Canvas().FillRect(TRect{0, 0, kW, kH});
  for (auto _ : state) {
    dst.Canvas().Draw(0, 0, src);
    benchmark::DoNotOptimize(dst.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PictureBytes()));
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

// Keyed and stretched copies take the byte-wise path: for reading against the plain Draw.
void BM_DrawTransparent(benchmark::State& state) {
  TBitmap src(kW, kH, pf24bit), dst(kW, kH, pf24bit);
  src.Canvas().Brush().SetColor(clRed);
  // Only the upper half is painted red, which never matches the white key set below, so those rows
  // are all copied. The lower half keeps what a new bitmap holds.
  src.Canvas().FillRect(TRect{0, 0, kW, kH / 2});
  src.SetTransparent(true);
  src.SetTransparentColor(clWhite);
  for (auto _ : state) {
    dst.Canvas().Draw(0, 0, src);
    benchmark::DoNotOptimize(dst.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PictureBytes()));
}
BENCHMARK(BM_DrawTransparent)->Unit(benchmark::kMillisecond);

void BM_StretchDrawMirrored(benchmark::State& state) {
  TBitmap src(kW, kH, pf24bit), dst(kW, kH, pf24bit);
  for (auto _ : state) {
    // Left is kW and right is 0: the swapped edges ask for the mirroring.
    dst.Canvas().StretchDraw(TRect{kW, 0, 0, kH}, src);  // mirrored, same size
    benchmark::DoNotOptimize(dst.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PictureBytes()));
}
BENCHMARK(BM_StretchDrawMirrored)->Unit(benchmark::kMillisecond);

// A 100-pixel line costs the same whatever the picture's size.
void BM_Line100(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  TBitmap b(w, h, pf24bit);
  TCanvas& c = b.Canvas();
  // This mode combines the pen with the pixels already there, so every pass has to read the
  // picture as well as write it. Drawing the same line again restores the pixels, so passes
  // alternate between drawing and erasing.
  c.Pen().SetMode(pmNotXor);
  for (auto _ : state) {
    // LineTo moves the pen position to its end, so each pass has to set the start again.
    c.MoveTo(20, 30);
    c.LineTo(120, 75);
    benchmark::DoNotOptimize(b.ScanLine(30));
  }
}
BENCHMARK(BM_Line100)->Args({256, 256})->Args({kW, kH});

// The same with a wide pen and a filled ellipse of fixed size.
void BM_WideLineAndEllipse(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  TBitmap b(w, h, pf24bit);
  TCanvas& c = b.Canvas();
  c.Pen().SetMode(pmNotXor);
  c.Pen().SetWidth(9);
  for (auto _ : state) {
    c.MoveTo(20, 30);
    c.LineTo(120, 75);
    // The box is 100 x 80 and lies inside the smaller 256 x 256 picture too, so both sizes draw
    // the same shape without clipping.
    c.Ellipse(30, 30, 130, 110);
    benchmark::DoNotOptimize(b.ScanLine(30));
  }
}
BENCHMARK(BM_WideLineAndEllipse)->Args({256, 256})->Args({kW, kH});

}  // namespace

BENCHMARK_MAIN();
