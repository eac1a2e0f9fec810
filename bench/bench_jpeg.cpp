// JPEG speed: TJPEGImage against bare libjpeg calls on the same data, in the same run. Each
// iteration runs the bare call and ours one after the other; the "ratio" counter is our time
// over the bare time (target: at most 1.15).
//
// The picture is the photograph named by VORBEL_PHOTO (default: the 5120 x 2880 wallpaper of
// Debian's plasma-workspace-wallpapers); without it, a generated 5120 x 2880 picture.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "platform/picture_io.h"
#include "surface/picture_commands.h"

using namespace vorbel;

namespace {

struct Fixture {
  std::string source;
  std::vector<uint8_t> jpeg;  // compressed photograph
  TBitmap picture;            // the same, decoded to 24 bits
};

// Smooth shading with some texture, so that compression works as on a photograph.
void Generate(TBitmap& b) {
  b.SetSize(5120, 2880);
  uint32_t seed = 12345;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      int n = static_cast<int>((seed >> 16) & 15) - 8;
      row[3 * x] = static_cast<uint8_t>(std::clamp(x / 24 + n, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y / 12 + n, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(((x + y) / 31) % 256 + n, 0, 255));
    }
  }
}

void Load(Fixture* fx) {
  const char* env = std::getenv("VORBEL_PHOTO");
  std::string path = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
  if (std::filesystem::exists(path)) {
    fx->source = path;
    TJPEGImage j;
    j.LoadFromFile(path);
    fx->jpeg = j.Data();
    j.DecodeTo(fx->picture);
  } else {
    fx->source = "generated 5120 x 2880 picture";
    Generate(fx->picture);
    TJPEGImage j;
    j.SetCompressionQuality(90);
    j.Assign(fx->picture);
    fx->jpeg = j.Data();
  }
  std::fprintf(stderr, "bench_jpeg: %s, %d x %d, %zu bytes\n", fx->source.c_str(), fx->picture.Width(),
               fx->picture.Height(), fx->jpeg.size());
}

Fixture& Data() {
  static Fixture f;
  static bool loaded = (Load(&f), true);
  (void)loaded;
  return f;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Bare libjpeg: decode into a buffer of 4-byte aligned B, G, R rows.
size_t BareDecode(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, data.data(), data.size());
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  size_t stride = (static_cast<size_t>(c.output_width) * 3 + 3) & ~size_t(3);
  auto buf = std::make_unique_for_overwrite<uint8_t[]>(stride * c.output_height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[16];
    JDIMENSION n = std::min<JDIMENSION>(16, c.output_height - c.output_scanline);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = buf.get() + (c.output_scanline + i) * stride;
    jpeg_read_scanlines(&c, rows, n);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  benchmark::DoNotOptimize(buf.get());
  return stride * c.output_height;
}

// Bare libjpeg: encode the bitmap's rows straight from memory.
size_t BareEncode(const TBitmap& b, int quality, std::vector<uint8_t>* out = nullptr) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(b.Width());
  c.image_height = static_cast<JDIMENSION>(b.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[16];
    JDIMENSION n = std::min<JDIMENSION>(16, c.image_height - c.next_scanline);
    for (JDIMENSION i = 0; i < n; ++i)
      rows[i] = const_cast<uint8_t*>(b.ScanLine(static_cast<int>(c.next_scanline + i)));
    jpeg_write_scanlines(&c, rows, n);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  if (out) out->assign(mem, mem + size);
  std::free(mem);
  return size;
}

void Report(benchmark::State& state, double bare, double ours) {
  state.counters["bare_ms"] = benchmark::Counter(1000 * bare / state.iterations());
  state.counters["ours_ms"] = benchmark::Counter(1000 * ours / state.iterations());
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}

void BM_JpegDecode(benchmark::State& state) {
  Fixture& f = Data();
  double bare = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    BareDecode(f.jpeg);
    auto t1 = Clock::now();
    TJPEGImage j;
    j.LoadFromMemory(f.jpeg.data(), f.jpeg.size());
    TBitmap b;
    j.DecodeTo(b);
    benchmark::DoNotOptimize(b.ScanLine(0));
    auto t2 = Clock::now();
    bare += Seconds(t0, t1);
    ours += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t1, t2));
  }
  Report(state, bare, ours);
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseManualTime();

// Bare encode and ours in turn; ours runs compress(image, picture).
template <void (*compress)(TJPEGImage&, const TBitmap&)>
void EncodeAgainstBare(benchmark::State& state) {
  Fixture& f = Data();
  const int quality = static_cast<int>(state.range(0));
  double bare = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(BareEncode(f.picture, quality));
    auto t1 = Clock::now();
    TJPEGImage j;
    j.SetCompressionQuality(quality);
    compress(j, f.picture);
    benchmark::DoNotOptimize(j.Size());
    auto t2 = Clock::now();
    bare += Seconds(t0, t1);
    ours += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t1, t2));
  }
  Report(state, bare, ours);
}

// Assign + Compress: the picture is copied first, so that quality and grey can still change.
void AssignThenCompress(TJPEGImage& j, const TBitmap& b) {
  j.Assign(b);
  j.Compress();
}
void BM_JpegEncode(benchmark::State& state) { EncodeAgainstBare<AssignThenCompress>(state); }
BENCHMARK(BM_JpegEncode)->Arg(25)->Arg(90)->Unit(benchmark::kMillisecond)->UseManualTime();

// Compress(bitmap): straight from the bitmap's rows, no copy kept (the save path).
void CompressDirect(TJPEGImage& j, const TBitmap& b) { j.Compress(b); }
void BM_JpegEncodeDirect(benchmark::State& state) { EncodeAgainstBare<CompressDirect>(state); }
BENCHMARK(BM_JpegEncodeDirect)->Arg(25)->Arg(90)->Unit(benchmark::kMillisecond)->UseManualTime();

// One step of the JPEG window's quality bar: encode the picture in memory and decode what was
// written, against the bare encode + decode of the same picture at the same quality.
void BM_JpegWindowStep(benchmark::State& state) {
  Fixture& f = Data();
  const int quality = static_cast<int>(state.range(0));
  double bare = 0, ours = 0;
  std::vector<uint8_t> written;
  for (auto _ : state) {
    auto t0 = Clock::now();
    BareEncode(f.picture, quality, &written);
    BareDecode(written);
    auto t1 = Clock::now();
    TBitmap shown;
    benchmark::DoNotOptimize(JpegPreview(f.picture, quality, false, shown));
    auto t2 = Clock::now();
    bare += Seconds(t0, t1);
    ours += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t1, t2));
  }
  Report(state, bare, ours);
}
BENCHMARK(BM_JpegWindowStep)->Arg(10)->Arg(90)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
