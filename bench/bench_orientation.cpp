// Opening a JPEG stored turned: LoadPicture of the photograph as it is against the same file
// with an EXIF Orientation tag of 6 (a quarter turn) and 3 (a half turn) put in front, in the
// same run, the opens interleaved. Counters: the best open of each in ms and the ratios to the
// plain open (target: at most 1.05). The argument is the thread count (1 and all cores).
//
// The picture is the photograph named by VORBEL_PHOTO (default: the 5120 x 2880 wallpaper of
// Debian's plasma-workspace-wallpapers); without it, a generated 5120 x 2880 picture compressed
// at quality 90. For steady figures: --benchmark_min_time=3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_photo.h"
#include "platform/jpeg.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// An APP1 segment holding only a little-endian TIFF header and IFD0 with the Orientation tag.
std::vector<uint8_t> ExifSegment(int orientation) {
  const uint8_t tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0,                                 // header, IFD0 at 8
                          1,    0,                                                       // one entry
                          0x12, 0x01, 3,  0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0,  // SHORT value
                          0,    0,    0,  0};                                            // no next IFD
  std::vector<uint8_t> s = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  s.insert(s.end(), std::begin(tiff), std::end(tiff));
  const size_t len = s.size() - 2;
  s[2] = uint8_t(len >> 8), s[3] = uint8_t(len & 255);
  return s;
}

struct TFiles {
  std::string plain, turned6, turned3;
  std::string source;
};

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const TFiles& Files() {
  static TFiles f = [] {
    TFiles f;
    std::vector<uint8_t> jpeg;
    if (!PhotoGenerated() && Photo().Width() > 0) {
      const char* env = std::getenv("VORBEL_PHOTO");
      f.source = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
      std::ifstream in(f.source, std::ios::binary);
      jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
      f.source = "generated 5120 x 2880 picture";
      TJPEGImage j;
      j.SetCompressionQuality(90);
      j.Assign(Photo());
      jpeg = j.Data();
    }
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/vorbel_bench_orientation_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    f.plain = dir + "/plain.jpg", f.turned6 = dir + "/turned6.jpg", f.turned3 = dir + "/turned3.jpg";
    Write(f.plain, jpeg);
    for (auto [o, path] : {std::pair{6, &f.turned6}, std::pair{3, &f.turned3}}) {
      std::vector<uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
      const std::vector<uint8_t> app1 = ExifSegment(o);
      tagged.insert(tagged.end(), app1.begin(), app1.end());
      tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());
      Write(*path, tagged);
    }
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Files().plain).parent_path()); });
    return f;
  }();
  return f;
}

void BM_OpenTurnedJpeg(benchmark::State& state) {
  const TFiles& f = Files();
  SetThreadCount(static_cast<int>(state.range(0)));
  TBitmap b;
  double plain = 1e30, turned6 = 1e30, turned3 = 1e30;
  auto time = [&](const std::string& path, double& best) {
    const auto t0 = Clock::now();
    LoadPicture(path, b);
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(t0, Clock::now()));
  };
  bool flip = false;
  for (auto _ : state) {
    // The order alternates, so that neither open always follows the other.
    if (flip) time(f.turned6, turned6), time(f.plain, plain), time(f.turned3, turned3);
    else time(f.plain, plain), time(f.turned3, turned3), time(f.turned6, turned6);
    flip = !flip;
  }
  SetThreadCount(0);
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["turn6_ms"] = turned6 * 1e3;
  state.counters["turn3_ms"] = turned3 * 1e3;
  state.counters["ratio6"] = turned6 / plain;
  state.counters["ratio3"] = turned3 / plain;
  state.SetLabel(f.source + ", " + std::to_string(state.range(0)) + " thread(s) of " + std::to_string(ThreadCount()) +
                 " cores");
}
BENCHMARK(BM_OpenTurnedJpeg)->Arg(1)->Arg(ThreadCount())->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
