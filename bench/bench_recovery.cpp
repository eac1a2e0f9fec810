// Autosave of the photograph: what the window's thread pays, what the writer thread pays.
//   BM_RecoverySnapshot: taking the snapshot of the history's tiles (all the window's thread
//     does for a copy), beside memcpy_ms, a memcpy of the picture's bytes.
//   BM_RecoveryWrite: encoding and writing the recovery file (temporary file, flush, rename), on
//     one thread as the writer does; counters: the file's size and its share of the raw bytes.
//   BM_RecoveryRead: reading it back at the next start.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench_photo.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/history.h"
#include "surface/recovery_file.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// The photograph with its history: the shadow holds its tiles.
struct TPhotoHistory {
  TBitmap pic;
  THistory history{pic};
  TPhotoHistory() {
    pic.Assign(Photo());
    history.Reset();
  }
};

TPhotoHistory& PhotoHistory() {
  static TPhotoHistory h;
  return h;
}

std::string RecoveryPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_recovery_" + std::to_string(::getpid()) + ".vorbel-recovery"))
          .string();
  return path;
}

void Floor(benchmark::State& state) {
  state.counters["memcpy_ms"] = MemcpyFloorSeconds() * 1e3;
  state.SetLabel(PhotoLabel());
}

void BM_RecoverySnapshot(benchmark::State& state) {
  THistory& h = PhotoHistory().history;
  for (auto _ : state) {
    TTileSnapshot s = h.Snapshot();
    benchmark::DoNotOptimize(s.Tiles.data());
  }
  Floor(state);
}
BENCHMARK(BM_RecoverySnapshot)->Unit(benchmark::kMillisecond);

void BM_RecoveryWrite(benchmark::State& state) {
  const TTileSnapshot s = PhotoHistory().history.Snapshot();
  // The writer runs beside the pool, not on it.
  TJobScope noJob(nullptr);
  for (auto _ : state) WriteRecoveryFile(RecoveryPath(), s, TRecoveryInfo{"/pictures/photo.jpg", "photo.jpg", 0});
  const double size = static_cast<double>(std::filesystem::file_size(RecoveryPath()));
  const double raw = static_cast<double>(Photo().Width()) * Photo().Height() * 3;
  state.counters["file_MB"] = size / 1e6;
  state.counters["of_raw"] = size / raw;
  Floor(state);
}
BENCHMARK(BM_RecoveryWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecoveryRead(benchmark::State& state) {
  WriteRecoveryFile(RecoveryPath(), PhotoHistory().history.Snapshot(), TRecoveryInfo{});
  TBitmap back;
  for (auto _ : state) ReadRecoveryFile(RecoveryPath(), back);
  std::filesystem::remove(RecoveryPath());
  Floor(state);
}
BENCHMARK(BM_RecoveryRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
