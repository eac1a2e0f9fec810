// PNG and WebP speed against Pillow on the photograph, in the same run: PNG save at zlib level 6
// (both programs' default), PNG load of the same file, WebP lossy encode at the same quality
// and method. Pillow runs in a child process (scripts/pillow_codecs.py, /usr/bin/python3 with
// python3-pil) and each round runs Pillow once and ours once, so that both see the same load on
// the machine; each side's time is its fastest round. The "ratio" counters are our time over
// Pillow's (targets: PNG save and load at most 1, WebP at most 1.1). Without Pillow the ratios
// are 0 and the label says so.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_photo.h"
#include "platform/codecs.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "platform/png_parallel.h"
#ifdef VORBEL_HAVE_VIPS
#include "bench/bench_vips.h"
#endif

extern char** environ;

using namespace vorbel;
using namespace vorbel::bench;

namespace {

constexpr int kRounds = 5;
constexpr int kWebpQuality = 75;

const std::string& PngFile() {
  static const std::string path = [] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("vorbel-bench-" + std::to_string(::getpid()) + ".png")).string();
    std::vector<uint8_t> bytes = EncodePng(Photo());
    WriteFileAtomically(p, bytes.data(), bytes.size());
    return p;
  }();
  return path;
}

// Where Pillow writes the TIFF and GIF files that both sides open.
const std::string& Folder() {
  static const std::string path = [] {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vorbel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return path;
}

// The Pillow process: one measure a request.
class TPillow {
 public:
  TPillow() {
    const char* env = std::getenv("VORBEL_PHOTO");
    const std::string photo = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string script = VORBEL_SOURCE_DIR "/scripts/pillow_codecs.py", quality = std::to_string(kWebpQuality);
    const std::string folder = Folder();
    const char* argv[] = {"/usr/bin/python3", script.c_str(), photo.c_str(), PngFile().c_str(),
                          quality.c_str(),    folder.c_str(), nullptr};
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
    char ready[16] = "";
    if (pid_ < 0 || std::fscanf(from_, "%15s", ready) != 1 || std::string(ready) != "ready") ok_ = false;
  }
  ~TPillow() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // One run of the measure: seconds and bytes, or false when Pillow is not there.
  bool Run(const char* measure, double& seconds, double& bytes) {
    if (!ok_) return false;
    std::fprintf(to_, "%s\n", measure);
    std::fflush(to_);
    ok_ = std::fscanf(from_, "%lf %lf", &seconds, &bytes) == 2;
    return ok_;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool ok_ = true;
};

TPillow& Pillow() {
  static TPillow p;
  return p;
}

// Rounds of Pillow once, ours once; the fastest of each.
template <class F>
void Compare(benchmark::State& state, const char* measure, F ours) {
  double best = 1e30, peerBest = 1e30, bytes = 0, peerBytes = 0;
  bool peer = true;
  for (auto _ : state)
    for (int r = 0; r < kRounds; ++r) {
      double s = 0, n = 0;
      peer = peer && Pillow().Run(measure, s, n);
      if (peer) peerBest = std::min(peerBest, s), peerBytes = n;
      best = std::min(best, BestOf(1, [&] { bytes = static_cast<double>(ours()); }));
    }
  state.counters["ours_ms"] = best * 1000;
  state.counters["bytes"] = bytes;
  state.counters["pillow_ms"] = peer ? peerBest * 1000 : 0;
  state.counters["pillow_bytes"] = peer ? peerBytes : 0;
  state.counters["ratio"] = peer ? best / peerBest : 0;
  state.SetLabel(std::string(PhotoLabel()) + (peer ? "" : ", Pillow not found"));
}

void BM_PngSave(benchmark::State& state) {
  Compare(state, "png_save", [] { return EncodePng(Photo(), DefaultPngLevel).size(); });
}

// The photograph saved in parts on all cores against libvips' PNG save at level 6 (its default
// filter, none) on all cores, rounds of each alternating; vips_ratio is our time over libvips'
// (target at most 0.3). size_ratio is the file's size over the single stream's (libpng whole,
// level 6; target at most 1.01); one_thread_ms is the same save on one thread.
void BM_PngSaveInParts(benchmark::State& state) {
  const TBitmap& photo = Photo();
  double best = 1e30, one = 1e30, peer = 0;
  size_t bytes = 0;
#ifdef VORBEL_HAVE_VIPS
  TVipsSource src;
  vips_concurrency_set(0);
  peer = 1e30;
#endif
  for (auto _ : state)
    for (int r = 0; r < kRounds; ++r) {
#ifdef VORBEL_HAVE_VIPS
      peer = std::min(peer, BestOf(1, [&] {
                        VipsImage* in = vips_image_new_from_memory(src.rgb.data(), src.rgb.size(), src.w, src.h, 3,
                                                                   VIPS_FORMAT_UCHAR);
                        void* mem = nullptr;
                        size_t size = 0;
                        if (vips_pngsave_buffer(in, &mem, &size, "compression", 6, nullptr)) vips_error_exit(nullptr);
                        g_free(mem);
                        g_object_unref(in);
                      }));
#endif
      best = std::min(best, BestOf(1, [&] { bytes = EncodePng(photo, DefaultPngLevel).size(); }));
    }
  SetThreadCount(1);
  one = BestOf(2, [&] { benchmark::DoNotOptimize(EncodePng(photo, DefaultPngLevel).size()); });
  SetThreadCount(0);
  const size_t whole = EncodePngWhole(photo, DefaultPngLevel).size();
  state.counters["ours_ms"] = best * 1000;
  state.counters["one_thread_ms"] = one * 1000;
  state.counters["vips_ms"] = peer * 1000;
  state.counters["vips_ratio"] = peer > 0 ? best / peer : 0;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["size_ratio"] = static_cast<double>(bytes) / static_cast<double>(whole);
  state.counters["threads"] = ThreadCount();
  state.SetLabel(std::string(PhotoLabel()) + (peer > 0 ? "" : ", libvips not found"));
}

void BM_PngLoad(benchmark::State& state) {
  static const std::vector<uint8_t> file = ReadFileBytes(PngFile(), MaxPictureFileBytes());
  Compare(state, "png_load", [] {
    TBitmap out;
    DecodePng(file.data(), file.size(), out);
    return file.size();
  });
}

// TIFF (uncompressed, LZW) and GIF files Pillow wrote of the photograph, opened by both.
void OpenBoth(benchmark::State& state, const char* measure, const char* file, bool gif) {
  Pillow();  // writes the files
  const std::string path = Folder() + "/" + file;
  if (!std::filesystem::exists(path)) {
    for (auto _ : state) {}
    state.SetLabel("Pillow not found: no file to open");
    return;
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(path, MaxPictureFileBytes());
  Compare(state, measure, [&] {
    TBitmap out;
    if (gif) DecodeGif(bytes.data(), bytes.size(), out);
    else DecodeTiff(bytes.data(), bytes.size(), out);
    return bytes.size();
  });
  state.counters["threads"] = ThreadCount();
}
void BM_TiffOpenUncompressed(benchmark::State& state) { OpenBoth(state, "tiff_none_load", "photo-none.tif", false); }
void BM_TiffOpenLzw(benchmark::State& state) { OpenBoth(state, "tiff_lzw_load", "photo-lzw.tif", false); }
void BM_GifOpen(benchmark::State& state) { OpenBoth(state, "gif_load", "photo.gif", true); }

void BM_WebpLossyEncode(benchmark::State& state) {
  Compare(state, "webp_save", [] { return EncodeWebp(Photo(), kWebpQuality, false).size(); });
}

}  // namespace

BENCHMARK(BM_PngSave)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveInParts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffOpenUncompressed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffOpenLzw)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebpLossyEncode)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(PngFile());
  std::filesystem::remove_all(Folder());
  return 0;
}
