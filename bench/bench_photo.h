// The reference photograph of the benchmarks, timing helpers for ratios measured in the
// same run. The photograph is $VORBEL_PHOTO, by default the 5120 x 2880 SafeLanding wallpaper
// of Debian's plasma-workspace-wallpapers; when it cannot be read a generated picture of that
// size stands in (and the benchmarks label themselves so).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/bitmap.h"
#include "platform/picture_io.h"
#include "surface/zelDrawImage.h"

namespace vorbel::bench {

constexpr int kPhotoW = 5120, kPhotoH = 2880;
using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

inline bool& PhotoGenerated() {
  static bool generated = false;
  return generated;
}

// 24-bit; gradients with noise when the photograph is missing.
inline const TBitmap& Photo() {
  static TBitmap photo;
  static bool ready = false;
  if (ready) return photo;
  ready = true;
  const char* env = std::getenv("VORBEL_PHOTO");
  const std::string path = env && *env ? env : "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg";
  try {
    LoadPicture(path, photo);
  } catch (...) {}
  photo.SetPixelFormat(pf24bit);
  if (photo.Width() < 64 || photo.Height() < 64) {
    PhotoGenerated() = true;
    photo.SetSize(kPhotoW, kPhotoH);
    std::mt19937 gen(1);
    for (int y = 0; y < kPhotoH; ++y) {
      uint8_t* p = photo.ScanLine(y);
      for (int x = 0; x < kPhotoW; ++x, p += 3) {
        const int n = static_cast<int>(gen() % 24);
        p[0] = static_cast<uint8_t>((x / 20 + n) & 255);
        p[1] = static_cast<uint8_t>((y / 12 + n) & 255);
        p[2] = static_cast<uint8_t>(((x + y) / 32 + n) & 255);
      }
    }
  }
  return photo;
}

// A byte pattern over every row, so that brushes have something to move.
inline void Fill(TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < b.Width() * b.BytesPerPixel(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
  }
}

// One mouse move per iteration, to `first`, then `second`, then `first` again and so on.
inline void AlternateMoves(benchmark::State& state, TzelDrawImage& s, TPoint first, TPoint second) {
  bool flip = false;
  for (auto _ : state) {
    const TPoint p = flip ? second : first;
    flip = !flip;
    s.MouseMove({}, p.X, p.Y);
    benchmark::ClobberMemory();
  }
}

inline const char* PhotoLabel() { return PhotoGenerated() ? "generated picture" : "photograph"; }

// The fastest of a few runs of f, in seconds.
template <class F>
double BestOf(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

// Runs op on a fresh copy of the photograph each iteration, timing only op (manual time);
// returns the mean seconds per iteration.
template <class F>
double TimeOnPhotoCopies(benchmark::State& state, F&& op) {
  TBitmap work;
  double total = 0;
  for (auto _ : state) {
    work.Assign(Photo());
    const auto t0 = Clock::now();
    op(work);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    total += t;
  }
  return total / static_cast<double>(state.iterations());
}

// memcpy of the photograph's bytes: the floor of whole-picture work.
inline double MemcpyFloorSeconds() {
  static const double floor = [] {
    const TBitmap& p = Photo();
    TBitmap dst(p.Width(), p.Height(), pf24bit);
    const size_t n = static_cast<size_t>(p.RowStep()) * p.Height();
    return BestOf(7, [&] { std::memcpy(dst.ScanLine(0), p.ScanLine(0), n); });
  }();
  return floor;
}

}  // namespace vorbel::bench
