// Distortions on the 5120 x 2880 photograph (VORBEL_PHOTO; a generated picture of that size
// when it cannot be read). Floors measured in the same run: memcpy of the picture's bytes for
// the pixel movers, and, when OpenCV is available, its single-threaded bilinear warpAffine for
// RotateBilinear. Every benchmark reports pixels per second, so per-pixel costs compare
// directly (FishEye and Twist against RotateBilinear). The *Plain benchmarks run the reference
// library's per-pixel rules on a band of the photograph: how far the fast paths are ahead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/picture_io.h"

#ifdef VORBEL_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace vorbel;
using FX = TzelPaintFX;

namespace {

// The size of the generated picture only. A loaded photograph keeps its own size, so the
// benchmarks ask Photo() for width and height instead of using these.
constexpr int kW = 5120, kH = 2880;

// Smooth colour ramps with some noise, standing in for the photograph.
std::unique_ptr<TBitmap> Generated() {
  auto bmp = std::make_unique<TBitmap>(kW, kH, pf24bit);
  // The fixed seed gives the same noise in every run, so timings on the generated picture stay
  // comparable.
  std::mt19937 gen(1);
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      // One draw of 0 to 15 is shared by the three channels of a pixel.
      const int n = static_cast<int>(gen() % 16);
      // The ramp reaches 254 at x = 5119, so noise can push the sum past a byte: 254 + 15 = 269,
      // and the mask wraps it to 13.
      p[0] = static_cast<uint8_t>((x * 255 / kW + n) & 255);
      p[1] = static_cast<uint8_t>((y * 255 / kH + n) & 255);
      p[2] = static_cast<uint8_t>(((x + y) / 32 + n) & 255);
    }
  }
  return bmp;
}

// Loaded or generated once, on the first call, then shared by all benchmarks. That first call
// comes from the setup before a timing loop, so decoding is never timed.
const TBitmap& Photo() {
  static std::unique_ptr<TBitmap> photo = [] {
    const char* env = std::getenv("VORBEL_PHOTO");
    // An empty variable counts as unset.
    const std::string path = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
    auto bmp = std::make_unique<TBitmap>();
    try {
      LoadPicture(path, *bmp);
      // The code below relies on three bytes a pixel: the OpenCV views are CV_8UC3 and PlainBand
      // copies width * 3 bytes a row. A conversion that throws also ends in the fallback.
      bmp->SetPixelFormat(pf24bit);
    } catch (const std::exception&) {
      bmp = Generated();
    }
    // A load that ends without an exception but leaves an empty picture would give the benchmarks
    // no rows to work on, so it falls back too.
    if (bmp->Width() == 0 || bmp->Height() == 0) bmp = Generated();
    return bmp;
  }();
  return *photo;
}

std::unique_ptr<TBitmap> CopyOfPhoto() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->Assign(Photo());
  return bmp;
}

// Call it after the timing loop, when iterations() holds the final count. The library divides the
// total by the measured time. The product is formed in 64 bits: at 5120 x 2880, 146 iterations
// already pass the range of a 32-bit int.
void Pixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Photo().Width()) * Photo().Height());
}

// ---- Floors ----

void BM_MemcpyFloor(benchmark::State& state) {
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  // One memcpy covers the whole picture, any row padding included. This needs rows that lie one
  // after another from ScanLine(0) on, with the same step in both bitmaps.
  const size_t n = static_cast<size_t>(src->RowStep()) * src->Height();
  for (auto _ : state) {
    std::memcpy(dst->ScanLine(0), src->ScanLine(0), n);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);

#ifdef VORBEL_HAVE_OPENCV
void BM_OpenCVWarpAffine30(benchmark::State& state) {
  // The setting holds for the whole process. Without it OpenCV may spread the work over several
  // cores, and the floor would no longer be a single-threaded one.
  cv::setNumThreads(1);
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  // Both Mats are views of the bitmaps' memory and own nothing, so the bitmaps must outlive them.
  // Passing the row step lets rows carry padding.
  const cv::Mat s(src->Height(), src->Width(), CV_8UC3, src->ScanLine(0), src->RowStep());
  cv::Mat d(dst->Height(), dst->Width(), CV_8UC3, dst->ScanLine(0), dst->RowStep());
  const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(src->Width() / 2.0f, src->Height() / 2.0f), -30, 1);
  for (auto _ : state) {
    // d already has the requested size and type, so OpenCV writes into dst's memory and allocates
    // no new image. With BORDER_TRANSPARENT, pixels whose source lies outside the picture keep
    // their old value.
    cv::warpAffine(s, d, m, d.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}
BENCHMARK(BM_OpenCVWarpAffine30)->Unit(benchmark::kMillisecond);
#endif

// ---- Sampled ----

void BM_RotateBilinear30(benchmark::State& state) {
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  for (auto _ : state) {
    FX::RotateBilinear(*src, *dst, src->Width() / 2, src->Height() / 2, 30);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}
BENCHMARK(BM_RotateBilinear30)->Unit(benchmark::kMillisecond);

void BM_FishEye(benchmark::State& state) {
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  for (auto _ : state) {
    FX::FishEye(*src, *dst, 0.6L);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}
BENCHMARK(BM_FishEye)->Unit(benchmark::kMillisecond);

void BM_Twist(benchmark::State& state) {
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  for (auto _ : state) {
    FX::Twist(*src, *dst, 200);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}
BENCHMARK(BM_Twist)->Unit(benchmark::kMillisecond);

// ---- Displacement ----

// An in-place operation run again and again on one copy of the photograph.
template <class F>
void InPlace(benchmark::State& state, F f) {
  // The copy is not restored between iterations, since that would be timed as well. From the
  // second iteration on, f reads its own earlier output, which matters for an effect whose cost
  // depends on the content.
  auto bmp = CopyOfPhoto();
  for (auto _ : state) {
    f(*bmp);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}

// For effects that write into a second bitmap. The rate counts the photograph's pixels, whatever
// size dst ends up with.
template <class F>
void SrcToDst(benchmark::State& state, F f) {
  auto src = CopyOfPhoto();
  auto dst = CopyOfPhoto();
  // One call before timing: Dst takes its final size (TurnRight) and its memory is touched, so
  // the loop measures the operation rather than one reallocation spread over a few iterations.
  f(*src, *dst);
  for (auto _ : state) {
    f(*src, *dst);
    benchmark::ClobberMemory();
  }
  Pixels(state);
}

void BM_FlipDown(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::FlipDown(b); });
}
void BM_FlipRight(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::FlipRight(b); });
}
void BM_MirrorRight(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::MirrorRight(b); });
}
void BM_MirrorDown(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::MirrorDown(b); });
}
void BM_TurnRight(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::TurnRight(a, b); });
}
void BM_WaveNormal(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::Wave(b, 15, 0, 0); });
}
// Differs from BM_WaveNormal in the last two arguments alone, so the gap between the two is their
// cost.
void BM_WaveInference(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::Wave(b, 15, 2, 5); });
}
void BM_WingsDeep(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::WingsDeep(a, b, 8, 60); });
}
void BM_WingsTouche(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::WingsTouche(a, b, 8, 60); });
}
void BM_WingsWavy(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::WingsWavy(a, b, 8, 400); });
}
// The same effect as BM_WingsDeep with both numbers at 1, to show how the cost depends on them.
void BM_WingsPeriod1(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::WingsDeep(a, b, 1, 1); });
}
void BM_SqueezeRound(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::Squeeze(a, b, 12, 255); });
}
// Only the third argument, 7 instead of 12, sets this apart from BM_SqueezeRound.
void BM_SqueezeHorizontal(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::Squeeze(a, b, 7, 255); });
}
void BM_SplitRound(benchmark::State& s) {
  SrcToDst(s, [](TBitmap& a, TBitmap& b) { FX::Split(a, b, 14, 255); });
}
void BM_RippleTooth(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::RippleTooth(b, 50); });
}
void BM_RippleRandom(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::RippleRandom(b, 50); });
}
// BM_HeightMapPlain passes the same 50; change both together or their rates no longer compare.
void BM_HeightMap(benchmark::State& s) {
  InPlace(s, [](TBitmap& b) { FX::HeightMap(b, 50); });
}

// A benchmark function without a line like this compiles but does not run.
BENCHMARK(BM_FlipDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveInference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WingsDeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WingsTouche)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WingsWavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WingsPeriod1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqueezeRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqueezeHorizontal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleTooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightMap)->Unit(benchmark::kMillisecond);

// ---- The plain rules, on the top 128 rows ----

template <class F>
void PlainBand(benchmark::State& state, F f) {
  TBitmap src(Photo().Width(), std::min(128, Photo().Height()), pf24bit), dst;
  // Copying row by row, pixel bytes only, works even if the two bitmaps differ in row step.
  for (int y = 0; y < src.Height(); ++y)
    std::memcpy(src.ScanLine(y), Photo().ScanLine(y), static_cast<size_t>(src.Width()) * 3);
  dst.Assign(src);
  for (auto _ : state) {
    f(src, dst);
    benchmark::ClobberMemory();
  }
  // Counts the band's pixels, not the photograph's: 5120 x 128 = 655,360 an iteration at full
  // width. The rate can then be set beside that of the fast version.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src.Width()) * src.Height());
}

void BM_RotateBilinear30Plain(benchmark::State& s) {
  PlainBand(s, [](TBitmap& a, TBitmap& b) { reference::RotateBilinear(a, b, a.Width() / 2, a.Height() / 2, 30); });
}
void BM_TurnRightPlain(benchmark::State& s) {
  PlainBand(s, [](TBitmap& a, TBitmap& b) { reference::TurnRight(a, b); });
}
// The first entry of WingsRules() is taken as the counterpart of FX::WingsDeep, so this depends on
// the order of that table. The 8 and 60 match BM_WingsDeep.
void BM_WingsDeepPlain(benchmark::State& s) {
  PlainBand(s, [](TBitmap& a, TBitmap& b) { reference::Wings(reference::WingsRules()[0], a, b, 8, 60); });
}
void BM_HeightMapPlain(benchmark::State& s) {
  // The reference works in place, so dst is ignored and the band changes from one iteration to the
  // next, as in InPlace.
  PlainBand(s, [](TBitmap& a, TBitmap&) { reference::HeightMap(a, 50); });
}
BENCHMARK(BM_RotateBilinear30Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnRightPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WingsDeepPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeightMapPlain)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main and the library's flags; --benchmark_filter=Plain, for instance, runs just the
// four reference benchmarks.
BENCHMARK_MAIN();
