// PNG and WebP speed against Pillow on the photograph, in the same run: PNG save at zlib level 6
// (both programs' default), PNG load of the same file, WebP lossy encode at the same quality
// and method. Pillow runs in a child process (scripts/pillow_codecs.py, /usr/bin/python3 with
// python3-pil); each side's time is the fastest of a few runs. The "ratio" counters are our time
// over Pillow's (targets: PNG save and load at most 1, WebP at most 1.1). Without Pillow the
// ratios are 0 and the label says so.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_photo.h"
#include "platform/codecs.h"
#include "platform/picture_io.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

constexpr int kRuns = 3;
constexpr int kWebpQuality = 75;

struct Peer {
  double seconds = 0;
  double bytes = 0;
};

// Pillow's figures, measured once; empty when Pillow cannot run.
const std::map<std::string, Peer>& Pillow(const std::string& png) {
  static std::map<std::string, Peer> peer;
  static bool ran = false;
  if (ran) return peer;
  ran = true;
  const char* env = std::getenv("VORBEL_PHOTO");
  const std::string photo = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
  const std::string cmd = "/usr/bin/python3 " VORBEL_SOURCE_DIR "/scripts/pillow_codecs.py '" + photo + "' '" + png + "' " +
                          std::to_string(kWebpQuality) + " " + std::to_string(kRuns) + " 2>/dev/null";
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char name[32];
    double s = 0, n = 0;
    while (std::fscanf(p, "%31s %lf %lf", name, &s, &n) == 3) peer[name] = {s, n};
    ::pclose(p);
  }
  return peer;
}

const std::string& PngFile() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / ("vorbel-bench-" + std::to_string(::getpid()) + ".png")).string();
    std::vector<uint8_t> bytes = EncodePng(Photo());
    WriteFileAtomically(p, bytes.data(), bytes.size());
    return p;
  }();
  return path;
}

void Report(benchmark::State& state, const char* name, double ours, double bytes) {
  const auto& peer = Pillow(PngFile());
  auto it = peer.find(name);
  state.counters["ours_ms"] = ours * 1000;
  state.counters["bytes"] = bytes;
  state.counters["pillow_ms"] = it == peer.end() ? 0 : it->second.seconds * 1000;
  state.counters["pillow_bytes"] = it == peer.end() ? 0 : it->second.bytes;
  state.counters["ratio"] = it == peer.end() ? 0 : ours / it->second.seconds;
  state.SetLabel(std::string(PhotoLabel()) + (it == peer.end() ? ", Pillow not found" : ""));
}

void BM_PngSave(benchmark::State& state) {
  const TBitmap& photo = Photo();
  size_t size = 0;
  double t = 0;
  for (auto _ : state) t = BestOf(kRuns, [&] { size = EncodePng(photo, DefaultPngLevel).size(); });
  Report(state, "png_save", t, static_cast<double>(size));
}

void BM_PngLoad(benchmark::State& state) {
  std::vector<uint8_t> file = ReadFileBytes(PngFile(), MaxPictureFileBytes());
  TBitmap out;
  double t = 0;
  for (auto _ : state) t = BestOf(kRuns, [&] { DecodePng(file.data(), file.size(), out); });
  Report(state, "png_load", t, static_cast<double>(file.size()));
}

void BM_WebpLossyEncode(benchmark::State& state) {
  const TBitmap& photo = Photo();
  size_t size = 0;
  double t = 0;
  for (auto _ : state) t = BestOf(kRuns, [&] { size = EncodeWebp(photo, kWebpQuality, false).size(); });
  Report(state, "webp_save", t, static_cast<double>(size));
}

}  // namespace

BENCHMARK(BM_PngSave)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebpLossyEncode)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(PngFile());
  return 0;
}
