// The script runner's cost over direct surface calls: a 1000-step freehand drag on a
// 5120 x 2880 picture (the photograph from VORBEL_PHOTO when it can be read).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "cli/runner.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture_io.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

void PreparePhoto(TzelDrawImage& art) {
  const char* photo = std::getenv("VORBEL_PHOTO");
  try {
    if (photo) {
      LoadPicture(photo, art.Picture());
      return;
    }
  } catch (...) {}
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(5120, 2880);
}

constexpr int Steps = 1000;

TPoint StepPoint(int i) {
  // A zig-zag across the picture, as the script's drag spaces its moves.
  return TPoint{static_cast<int>(std::nearbyint(100 + 4900.0 * i / Steps)),
                static_cast<int>(std::nearbyint(100 + 2600.0 * i / Steps))};
}

void BM_FreehandDirect(benchmark::State& state) {
  TzelDrawImage art;
  PreparePhoto(art);
  art.SetShape("freehand");
  for (auto _ : state) {
    art.MouseDown(mbLeft, {}, 100, 100);
    for (int i = 1; i <= Steps; ++i) {
      TPoint p = StepPoint(i);
      art.MouseMove({}, p.X, p.Y);
    }
    art.MouseUp(mbLeft, {}, 5000, 2700);
  }
}
BENCHMARK(BM_FreehandDirect)->Unit(benchmark::kMillisecond);

void BM_FreehandScript(benchmark::State& state) {
  TzelDrawImage art;
  PreparePhoto(art);
  std::ostringstream out, err;
  script::TScriptSession session(art, out);
  session.Run("shape freehand\n", err);
  const std::string drag = "drag 100 100 5000 2700 steps=" + std::to_string(Steps) + "\n";
  for (auto _ : state) session.Run(drag, err);
}
BENCHMARK(BM_FreehandScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
