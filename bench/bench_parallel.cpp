// Whole-picture operations on the 5120 x 2880 photograph, each timed on one thread and on all of
// the machine's cores in the same run: speed_up is the one-thread time over the all-cores time
// (cores beside it). The peers run on all cores too, and each of our operations that has one
// reports peer_one_ratio and peer_ratio, its time over the peer's on one thread and on all cores:
// OpenCV's GaussianBlur (sigma 3, which one SplitBlur(3) pass is: four pixels 3 apart on each
// axis), OpenCV's bilinear warpAffine by 30 degrees, cvtColor to grey and back to three channels
// (GrayScale), addWeighted (Blend of the photograph with itself upside down), remap with the map
// of FishEye and Twist given, and libvips' Mitchell resize to 1280 x 720.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "bench_vips.h"
#include "effects/fx_sampled.h"
#include "effects/resample.h"
#include "effects/zelPaintFX.h"
#include "platform/parallel.h"
#include "surface/edit_commands.h"
#include "surface/quick_backgrounds.h"

#ifdef VORBEL_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace vorbel;
using namespace vorbel::bench;
using FX = TzelPaintFX;

namespace {

// An operation on a copy of the photograph; Dst, where it has one, is a white bitmap of the
// photograph's size (or what the operation sizes it to).
using TOp = std::function<void(TBitmap& pic, TBitmap& dst)>;

// The peer's time of the same job on the given number of threads.
using TPeer = std::function<double(int threads)>;

// Best of at least `runs` runs, and of more (up to seven) while they take under half a second in
// all: the quick operations' times swing by tens of percent between runs on a shared machine.
double TimeOp(const TOp& op, int threads, int runs) {
  SetThreadCount(threads);
  TBitmap pic, dst;
  double best = 1e30, spent = 0;
  for (int i = 0; i < runs || (i < 7 && spent < 0.5); ++i) {
    pic.Assign(Photo());
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(Photo().Width(), Photo().Height());
    const auto t0 = Clock::now();
    op(pic, dst);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    best = std::min(best, t);
    spent += t;
  }
  SetThreadCount(0);
  return best;
}

void BM_Op(benchmark::State& state, const TOp& op, const TPeer& peer) {
  const int cores = ThreadCount();
  double one = 0, all = 0;
  for (auto _ : state) {
    one = TimeOp(op, 1, 2);
    all = TimeOp(op, cores, 3);
    state.SetIterationTime(all);
  }
  state.counters["one_ms"] = one * 1e3;
  state.counters["all_ms"] = all * 1e3;
  state.counters["speed_up"] = one / all;
  state.counters["cores"] = cores;
  if (peer) {
    const double p1 = peer(1), p = peer(cores);
    state.counters["peer_one_ms"] = p1 * 1e3;
    state.counters["peer_one_ratio"] = one / p1;
    state.counters["peer_ms"] = p * 1e3;
    state.counters["peer_ratio"] = all / p;
  }
  state.SetLabel(PhotoLabel());
}

// Blend's second picture: the photograph upside down, so that the two differ.
TBitmap& UpsideDown() {
  static TBitmap* flipped = [] {
    auto* b = new TBitmap;
    b->Assign(Photo());
    FX::FlipDown(*b);
    return b;
  }();
  return *flipped;
}

#ifdef VORBEL_HAVE_OPENCV
cv::Mat AsMat(TBitmap& b) { return cv::Mat(b.Height(), b.Width(), CV_8UC3, b.ScanLine(0), b.RowStep()); }

double CvGaussian(int threads) {
  cv::setNumThreads(threads);
  TBitmap src, dst(Photo().Width(), Photo().Height(), pf24bit);
  src.Assign(Photo());
  cv::Mat s = AsMat(src), d = AsMat(dst);
  return BestOf(3, [&] { cv::GaussianBlur(s, d, cv::Size(0, 0), 3.0); });
}

double CvRotate(int threads) {
  cv::setNumThreads(threads);
  TBitmap src, dst(Photo().Width(), Photo().Height(), pf24bit);
  src.Assign(Photo());
  cv::Mat s = AsMat(src), d = AsMat(dst);
  const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(src.Width() / 2.0f, src.Height() / 2.0f), -30, 1);
  return BestOf(3, [&] { cv::warpAffine(s, d, m, d.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT); });
}

// A grey picture in three channels, as GrayScale gives: to one channel and back.
double CvGray(int threads) {
  cv::setNumThreads(threads);
  TBitmap src;
  src.Assign(Photo());
  cv::Mat s = AsMat(src), grey;
  return BestOf(3, [&] {
    cv::cvtColor(s, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, s, cv::COLOR_GRAY2BGR);
  });
}

double CvBlend(int threads) {
  cv::setNumThreads(threads);
  TBitmap src, dst(Photo().Width(), Photo().Height(), pf24bit);
  src.Assign(Photo());
  cv::Mat s = AsMat(src), t = AsMat(UpsideDown()), d = AsMat(dst);
  return BestOf(3, [&] { cv::addWeighted(s, 0.7, t, 0.3, 0, d); });
}

// cv::remap with its map given (computed before the clock starts) for the same source positions
// as the effect: bilinear, wrapping at the edges like the effect.
double CvRemap(int threads, const std::function<void(float dx, float dy, float& sx, float& sy)>& where, double ox,
               double oy) {
  cv::setNumThreads(threads);
  TBitmap src, dst(Photo().Width(), Photo().Height(), pf24bit);
  src.Assign(Photo());
  cv::Mat s = AsMat(src), d = AsMat(dst);
  cv::Mat mx(s.rows, s.cols, CV_32FC1), my(s.rows, s.cols, CV_32FC1);
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.cols; ++x)
      where(static_cast<float>(x - ox), static_cast<float>(y - oy), mx.at<float>(y, x), my.at<float>(y, x));
  return BestOf(3, [&] { cv::remap(s, d, mx, my, cv::INTER_LINEAR, cv::BORDER_WRAP); });
}

double CvTwist(int threads) {
  const int w = Photo().Width(), h = Photo().Height();
  const float cx = static_cast<float>((w - 1) / 2.0L), cy = static_cast<float>((h - 1) / 2.0L);
  return CvRemap(
      threads, [&](float dx, float dy, float& sx, float& sy) { fx::TwistSource(dx, dy, 10, cx, cy, true, sx, sy); }, cx,
      cy);
}

double CvFishEye(int threads) {
  const int w = Photo().Width(), h = Photo().Height();
  const float mx = static_cast<float>(w / 2.0L), my = static_cast<float>(h / 2.0L);
  const float f = static_cast<float>(w * 0.8L);
  return CvRemap(
      threads, [&](float dx, float dy, float& sx, float& sy) { fx::FishEyeSource(dx, dy, f, mx, my, true, sx, sy); },
      mx, my);
}
#endif

#ifdef VORBEL_HAVE_VIPS
double VipsShrink(int threads) { return VipsMitchellSeconds(threads, 1280); }
#endif

struct TEntry {
  const char* name;
  TOp op;
  TPeer peer;
};

std::vector<TEntry> Entries() {
  TPeer gaussian, rotate, shrink, gray, blend, twist, fisheye;
#ifdef VORBEL_HAVE_OPENCV
  gaussian = CvGaussian;
  rotate = CvRotate;
  gray = CvGray;
  blend = CvBlend;
  twist = CvTwist;
  fisheye = CvFishEye;
#endif
#ifdef VORBEL_HAVE_VIPS
  shrink = VipsShrink;
#endif
  auto edit = [](TEditCommand c) {
    return [c](TBitmap& pic, TBitmap&) {
      TzelDrawImage art;
      art.Picture().Assign(pic);
      RunEditCommand(art, c);
    };
  };
  return {
      // Memory floors: the least an in-place pass and a copy into Dst cost, with their speed-up, which
      // bounds that of every operation limited by memory bandwidth rather than arithmetic.
      {"FloorInPlace",
       [](TBitmap& p, TBitmap&) {
         const size_t n = static_cast<size_t>(p.Width()) * 3;
         ParallelRows(0, p.Height(), [&p, n](int b, int e) {
           for (int y = b; y < e; ++y) {
             uint8_t* r = p.ScanLine(y);
             // Eight bytes at a time, so that the pass is as quick as the memory allows.
             size_t i = 0;
             for (; i + 8 <= n; i += 8) {
               uint64_t w;
               std::memcpy(&w, r + i, 8);
               w = ~w;
               std::memcpy(r + i, &w, 8);
             }
             for (; i < n; ++i) r[i] = static_cast<uint8_t>(~r[i]);
           }
         });
       },
       {}},
      {"FloorCopy",
       [](TBitmap& p, TBitmap& d) {
         const size_t n = static_cast<size_t>(p.Width()) * 3;
         ParallelRows(0, p.Height(), [&p, &d, n](int b, int e) {
           for (int y = b; y < e; ++y) std::memcpy(d.ScanLine(y), p.ScanLine(y), n);
         });
       },
       {}},
      // A copy into new memory and a resize that keeps the pixels: their page faults included.
      {"AssignNew",
       [](TBitmap& p, TBitmap&) {
         TBitmap copy;
         copy.Assign(p);
         benchmark::DoNotOptimize(copy.ScanLine(0));
       },
       {}},
      {"SetSizeKeeping", [](TBitmap&, TBitmap& d) { d.SetSize(d.Width() + 1, d.Height() + 1); }, {}},
      {"Contrast", [](TBitmap& p, TBitmap&) { FX::Contrast(p, 50); }, {}},
      {"Saturation", [](TBitmap& p, TBitmap&) { FX::Saturation(p, 200); }, {}},
      {"Lightness", [](TBitmap& p, TBitmap&) { FX::Lightness(p, 50); }, {}},
      {"GrayScale", [](TBitmap& p, TBitmap&) { FX::GrayScale(p); }, gray},
      {"AddColorNoise", [](TBitmap& p, TBitmap&) { FX::AddColorNoise(p, 100); }, {}},
      {"AddMonoNoise", [](TBitmap& p, TBitmap&) { FX::AddMonoNoise(p, 100); }, {}},
      {"FilterRed", [](TBitmap& p, TBitmap&) { FX::FilterRed(p, 50, 200); }, {}},
      {"Solarize", [](TBitmap& p, TBitmap& d) { FX::Solarize(p, d, 128); }, {}},
      {"Posterize", [](TBitmap& p, TBitmap& d) { FX::Posterize(p, d, 40); }, {}},
      {"Blend", [](TBitmap& p, TBitmap& d) { FX::Blend(p, UpsideDown(), d, 0.3L); }, blend},
      {"SplitBlur3", [](TBitmap& p, TBitmap&) { FX::SplitBlur(p, 3); }, {}},
      {"GaussianBlur0", [](TBitmap& p, TBitmap&) { FX::GaussianBlur(p, 0); }, gaussian},
      {"FishEye", [](TBitmap& p, TBitmap& d) { FX::FishEye(p, d, 0.8L); }, fisheye},
      {"Twist10", [](TBitmap& p, TBitmap& d) { FX::Twist(p, d, 10); }, twist},
      {"RotateBilinear30", [](TBitmap& p, TBitmap& d) { FX::RotateBilinear(p, d, p.Width() / 2, p.Height() / 2, 30); },
       rotate},
      {"StretchFilteredMitchell1280x720",
       [](TBitmap& p, TBitmap& d) {
         d.SetSize(1280, 720);
         const TFilterEntry& m = *FindFilter("Mitchell");
         StretchFiltered(p, d, m.Filter, m.Support);
       },
       shrink},
      {"Emboss", [](TBitmap& p, TBitmap&) { FX::Emboss(p); }, {}},
      {"Mosaic8", [](TBitmap& p, TBitmap&) { FX::Mosaic(p, 8); }, {}},
      {"Triangles", [](TBitmap& p, TBitmap&) { FX::Triangles(p, 11); }, {}},
      {"MakeSeamless4", [](TBitmap& p, TBitmap&) { FX::MakeSeamless(p, 4); }, {}},
      {"ShadowDownRight", [](TBitmap& p, TBitmap&) { FX::ShadowDownRight(p); }, {}},
      {"Trace", [](TBitmap& p, TBitmap&) { FX::Trace(p); }, {}},
      {"WaveNormal", [](TBitmap& p, TBitmap&) { FX::Wave(p, 60, 0, 0); }, {}},
      {"RippleTooth", [](TBitmap& p, TBitmap&) { FX::RippleTooth(p, 50); }, {}},
      {"RippleRandom", [](TBitmap& p, TBitmap&) { FX::RippleRandom(p, 50); }, {}},
      {"FlipDown", [](TBitmap& p, TBitmap&) { FX::FlipDown(p); }, {}},
      {"FlipRight", [](TBitmap& p, TBitmap&) { FX::FlipRight(p); }, {}},
      {"MirrorRight", [](TBitmap& p, TBitmap&) { FX::MirrorRight(p); }, {}},
      {"MirrorDown", [](TBitmap& p, TBitmap&) { FX::MirrorDown(p); }, {}},
      {"TurnRight", [](TBitmap& p, TBitmap& d) { FX::TurnRight(p, d); }, {}},
      {"Mandelbrot", [](TBitmap& p, TBitmap&) { FX::Fractal(p, 100, -2, -1.2L, 1, 1.2L, true); }, {}},
      {"Julia", [](TBitmap& p, TBitmap&) { FX::Fractal(p, 100, -1.6L, -1, 1.6L, 1, false); }, {}},
      {"Plasma", [](TBitmap& p, TBitmap& d) { FX::Plasma(p, p, d, 40, 30); }, {}},
      {"TexturizeTile", [](TBitmap& p, TBitmap&) { FX::TexturizeTile(p, 100); }, {}},
      {"StretchDrawHalf",
       [](TBitmap& p, TBitmap& d) {
         d.Canvas().StretchDraw(TRect{0, 0, p.Width() / 2, p.Height() / 2}, p);
       },
       {}},
      {"QuickBackground",
       [](TBitmap& p, TBitmap&) {
         TQuickBackState s;
         s.RedFormula = 5;
         s.GreenFormula = 17;
         s.BlueFormula = 30;
         RenderQuickBack(s, p.Width(), p.Height(), p);
       },
       {}},
      {"EditGrayScale", edit(TEditCommand::GrayScale), {}},
      {"EditTrace", edit(TEditCommand::Trace), {}},
      {"EditTurnRight", edit(TEditCommand::TurnRight), {}},
  };
}

const bool kRegistered = [] {
  for (const TEntry& e : Entries())
    benchmark::RegisterBenchmark(e.name, [e](benchmark::State& s) { BM_Op(s, e.op, e.peer); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
