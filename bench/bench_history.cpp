// The undo history's costs follow what a step changed, not the picture.
//   BM_DabStep: a whole 20-pixel ellipse gesture (press, move, release), history recording
//     included, on 256 x 256 and on 5120 x 2880 photograph pixels; the two should be about equal.
//   BM_UndoWholePicture / BM_RedoWholePicture / BM_RecordWholePicture: taking back, redoing and
//     recording a step that changed every pixel of the photograph, beside the floor: a memcpy
//     of the picture's bytes (memcpy_ms).
//   BM_HistoryMemory: the memory (counters, bytes) of 100 dab steps on the photograph and of one
//     whole-picture step, beside the picture's own size.
#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "platform/canvas.h"
#include "platform/parallel.h"
#include "surface/edit_commands.h"
#include "surface/history.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// The photograph (or its top-left w x h) as the surface's picture, the history empty.
void PhotoPicture(TzelDrawImage& s, int w, int h) {
  const TBitmap& p = Photo();
  s.Picture().SetPixelFormat(pf24bit);
  s.Picture().SetSize(w, h);
  const size_t n = static_cast<size_t>(std::min(w, p.Width())) * 3;
  for (int y = 0; y < std::min(h, p.Height()); ++y) std::memcpy(s.Picture().ScanLine(y), p.ScanLine(y), n);
  s.Picture().TakeChanged();
  s.Picture().TakeSizeChanged();
  s.ClearHistory();
}

// One dab step: a 20 x 20 ellipse dragged out at a place that walks over the picture's middle.
void Dab(TzelDrawImage& s, int i) {
  const int x = 40 + (i * 37) % 160, y = 40 + (i * 53) % 160;
  s.MouseDown(mbLeft, {}, x, y);
  s.MouseMove({}, x + 12, y + 15);
  s.MouseUp(mbLeft, {}, x + 20, y + 20);
}

void BM_DabStep(benchmark::State& state) {
  TzelDrawImage s;
  PhotoPicture(s, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  s.SetShape("ellipse");
  s.Canvas().Pen().SetWidth(3);
  s.History().SetBudget(int64_t(64) << 20);
  int i = 0;
  for (auto _ : state) {
    Dab(s, i++);
    benchmark::ClobberMemory();
  }
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_DabStep)->Args({256, 256})->Args({5120, 2880});

// Every byte of the picture inverted as one step (untimed by the callers).
void InvertStep(TzelDrawImage& s) {
  s.BeginStep("Invert");
  for (int y = 0; y < s.Picture().Height(); ++y) {
    uint8_t* r = s.Picture().ScanLine(y);
    for (int i = 0; i < s.Picture().Width() * s.Picture().BytesPerPixel(); ++i) r[i] = static_cast<uint8_t>(~r[i]);
  }
  s.Picture().MarkAllChanged();
}

// A step that changed every pixel of the photograph, freshly recorded (its tiles raw but for
// the sample's that paid), then taken back: the timed part is the undo only.
void BM_UndoWholePicture(benchmark::State& state) {
  TzelDrawImage s;
  PhotoPicture(s, kPhotoW, kPhotoH);
  s.History().SetBudget(0);
  for (auto _ : state) {
    state.PauseTiming();
    InvertStep(s);
    s.EndStep();
    state.ResumeTiming();
    s.Undo();
    benchmark::ClobberMemory();
  }
  state.counters["memcpy_ms"] = MemcpyFloorSeconds() * 1e3;
  state.counters["threads"] = ThreadCount();
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_UndoWholePicture)->Unit(benchmark::kMillisecond);

// The redo of that step after its undo (a redo always follows an undo, which left the tiles
// uncompressed).
void BM_RedoWholePicture(benchmark::State& state) {
  TzelDrawImage s;
  PhotoPicture(s, kPhotoW, kPhotoH);
  InvertStep(s);
  s.EndStep();
  for (auto _ : state) {
    state.PauseTiming();
    s.Undo();
    state.ResumeTiming();
    s.Redo();
    benchmark::ClobberMemory();
  }
  state.counters["memcpy_ms"] = MemcpyFloorSeconds() * 1e3;
  state.counters["threads"] = ThreadCount();
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_RedoWholePicture)->Unit(benchmark::kMillisecond);

// Recording the whole-picture step itself (compare, keep the old tiles; the photograph's
// tiles do not compress, so after the sample no compression is tried).
void BM_RecordWholePicture(benchmark::State& state) {
  TzelDrawImage s;
  PhotoPicture(s, kPhotoW, kPhotoH);
  s.History().SetBudget(0);
  for (auto _ : state) {
    state.PauseTiming();
    InvertStep(s);
    state.ResumeTiming();
    s.EndStep();
    benchmark::ClobberMemory();
  }
  state.counters["memcpy_ms"] = MemcpyFloorSeconds() * 1e3;
  state.counters["threads"] = ThreadCount();
}
BENCHMARK(BM_RecordWholePicture)->Unit(benchmark::kMillisecond);

void BM_HistoryMemory(benchmark::State& state) {
  int64_t dabs = 0, whole = 0, picture = 0, shadow = 0;
  for (auto _ : state) {
    TzelDrawImage s;
    PhotoPicture(s, kPhotoW, kPhotoH);
    picture = static_cast<int64_t>(s.Picture().RowStep()) * s.Picture().Height();
    s.SetShape("ellipse");
    s.Canvas().Pen().SetWidth(3);
    for (int i = 0; i < 100; ++i) Dab(s, i);
    dabs = s.History().StepBytes();
    shadow = s.History().ShadowBytes();
    PhotoPicture(s, kPhotoW, kPhotoH);
    RunEditCommand(s, TEditCommand::GrayScale);
    whole = s.History().StepBytes();
  }
  state.counters["dabs100_MB"] = static_cast<double>(dabs) / 1e6;
  state.counters["whole_step_MB"] = static_cast<double>(whole) / 1e6;
  state.counters["picture_MB"] = static_cast<double>(picture) / 1e6;
  state.counters["shadow_MB"] = static_cast<double>(shadow) / 1e6;
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
