// The selection and Image menu on the 5120 x 2880 photograph.
//
// BM_ScalePicture: Image > Scale to 1280 x 720 with Mitchell (the picture copied, resampled and
// replaced, one step of the history) at one thread and at all cores (ThreadCount(); state the
// core count beside the figure). With libvips (VORBEL_HAVE_VIPS) vips_ratio is its time over
// libvips' resize with the Mitchell kernel of the same picture at the same thread count,
// measured in the same run (best of three, operation cache off); goal <= 1.
//
// BM_Resample: the resampler alone on the same picture (StretchFiltered, Mitchell, 24-bit in
// and out) at the same thread counts, against the same libvips figure.
//
// BM_MoveSelection: one mouse move of a floating selection of N x N pixels (a few pixels each
// way, inside a step as a drag is), against one copy of those N x N pixels within the picture
// (copy_ratio, goal <= 2); ns_per_pixel of the 100 and 2000 runs side by side shows the cost
// following the area moved.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_photo.h"
#include "bench_vips.h"
#include "effects/resample.h"
#include "platform/parallel.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// The photograph as the picture of a fresh surface, with no history to carry.
void LoadPhoto(TzelDrawImage& art) {
  art.Picture().Assign(Photo());
  art.NotifyChanges();
  art.ClearHistory();
}

// Arg: threads (0: all cores).
void BM_ScalePicture(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  const int threads = ThreadCount();
  TzelDrawImage art;
  double best = 1e30;
  for (auto _ : state) {
    LoadPhoto(art);
    const auto t0 = Clock::now();
    ScalePicture(art, 1280, 720, "mitchell");
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters["threads"] = threads;
#ifdef VORBEL_HAVE_VIPS
  state.counters["vips_ratio"] = best / VipsMitchellSeconds(threads, 1280);
  state.counters["limit"] = 1;
#else
  state.counters["floor_ratio"] = best / MemcpyFloorSeconds();
#endif
  state.SetLabel(PhotoLabel());
  SetThreadCount(0);
}
BENCHMARK(BM_ScalePicture)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  const int threads = ThreadCount();
  TBitmap src, dst(1280, 720, pf24bit);
  src.Assign(Photo());
  const TFilterEntry& mitchell = *FindFilter("Mitchell");
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    StretchFiltered(src, dst, mitchell.Filter, mitchell.Support);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters["threads"] = threads;
#ifdef VORBEL_HAVE_VIPS
  state.counters["vips_ratio"] = best / VipsMitchellSeconds(threads, 1280);
  state.counters["limit"] = 1;
#else
  state.counters["floor_ratio"] = best / MemcpyFloorSeconds();
#endif
  state.SetLabel(PhotoLabel());
  SetThreadCount(0);
}
BENCHMARK(BM_Resample)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg: the side of the square selection.
void BM_MoveSelection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TzelDrawImage art;
  LoadPhoto(art);
  SelectBox(art, TRect{1000, 400, 1000 + n, 400 + n});
  art.BeginStep("Move");  // a drag: every move inside one step, as the tool does it
  LiftSelection(art, false);
  // Moves of a few pixels each way, as a mouse gives them, going round a small square.
  const TPoint path[] = {{3, 0}, {3, 2}, {0, 3}, {-3, 2}, {-3, 0}, {-3, -2}, {0, -3}, {3, -2}};
  size_t i = 0;
  double total = 0;
  for (auto _ : state) {
    const TRect r = art.Selection().Rect();
    const TPoint d = path[i++ % std::size(path)];
    const auto t0 = Clock::now();
    MoveSelectionTo(art, TPoint{r.Left + d.X, r.Top + d.Y});
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    total += t;
  }
  art.EndStep();
  // The floor: one copy of N x N pixels from a bitmap of their own into the picture, row by
  // row, as often as the moves ran and timed the same way (the mean).
  TBitmap block(n, n, pf24bit);
  TBitmap& pic = art.Picture();
  const size_t rowBytes = static_cast<size_t>(n) * 3;
  const int runs = static_cast<int>(std::min<int64_t>(state.iterations(), 2000));
  double copyTotal = 0;
  for (int k = 0; k < runs; ++k) {
    const TPoint d = path[k % std::size(path)];
    const auto t0 = Clock::now();
    for (int y = 0; y < n; ++y)
      std::memcpy(pic.ScanLine(400 + 3 + d.Y + y) + 3 * (1000 + 3 + d.X), block.ScanLine(y), rowBytes);
    benchmark::ClobberMemory();
    copyTotal += Seconds(t0, Clock::now());
  }
  const double copy = copyTotal / runs;
  const double perMove = total / static_cast<double>(state.iterations());
  state.counters["copy_ratio"] = perMove / copy;
  state.counters["limit"] = 2;
  state.counters["ns_per_pixel"] = perMove * 1e9 / (static_cast<double>(n) * n);
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_MoveSelection)->Arg(100)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
