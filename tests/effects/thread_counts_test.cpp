// The effects give byte for byte the same pictures, and leave the random generator in the same
// state, on one thread (the sequential path) and on 4 and 16 threads (more than the cores), over
// parameters that reach their edges: depth 1 seams, one-pixel mosaics, blurs wider than the
// picture, pictures a few pixels high or wide.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/resample.h"
#include "effects/zelPaintFX.h"
#include "fx_test_util.h"
#include "platform/parallel.h"
#include "platform/random.h"

namespace vorbel {
namespace {

using FX = TzelPaintFX;
using TOp = std::function<void(TBitmap& pic, TBitmap& dst)>;

// One effect call on two pictures. An op that works in place ignores dst; the others read pic and
// write dst, and the test compares both bitmaps, so a case need not say where its result lands.
struct TCase {
  std::string name;
  TOp op;
};

// The lambdas run after this function has returned, so they capture loop values by copy; only add
// holds a reference, to the local list it fills.
std::vector<TCase> Cases() {
  std::vector<TCase> c;
  auto add = [&](std::string name, TOp op) { c.push_back({std::move(name), std::move(op)}); };
  // 17 is wider or taller than the two thin test pictures, and 200 exceeds every side of all
  // three.
  for (int a : {1, 2, 3, 5, 17, 200})
    add("SplitBlur " + std::to_string(a), [a](TBitmap& p, TBitmap&) { FX::SplitBlur(p, a); });
  // Amount n repeats SplitBlur 3 n + 1 times, so this runs three passes, each reading the one
  // before.
  add("GaussianBlur 2", [](TBitmap& p, TBitmap&) { FX::GaussianBlur(p, 2); });
  // The band is the side divided by depth: depth 1 spans the whole picture, while 100 on a 67x45
  // picture gives 67 / 100 = 0 and so no band.
  for (int d : {1, 2, 3, 7, 100})
    add("MakeSeamless " + std::to_string(d), [d](TBitmap& p, TBitmap&) { FX::MakeSeamless(p, d); });
  // 1000 is larger than every test picture, leaving a single block.
  for (int s : {2, 3, 16, 1000}) add("Mosaic " + std::to_string(s), [s](TBitmap& p, TBitmap&) { FX::Mosaic(p, s); });
  add("Triangles", [](TBitmap& p, TBitmap&) { FX::Triangles(p, 9); });
  add("Emboss", [](TBitmap& p, TBitmap&) { FX::Emboss(p); });
  add("ShadowUpLeft", [](TBitmap& p, TBitmap&) { FX::ShadowUpLeft(p); });
  add("ShadowUpRight", [](TBitmap& p, TBitmap&) { FX::ShadowUpRight(p); });
  add("ShadowDownLeft", [](TBitmap& p, TBitmap&) { FX::ShadowDownLeft(p); });
  add("ShadowDownRight", [](TBitmap& p, TBitmap&) { FX::ShadowDownRight(p); });
  add("Trace", [](TBitmap& p, TBitmap&) { FX::Trace(p); });
  add("AddColorNoise", [](TBitmap& p, TBitmap&) { FX::AddColorNoise(p, 77); });
  add("AddMonoNoise", [](TBitmap& p, TBitmap&) { FX::AddMonoNoise(p, 200); });
  add("Saturation", [](TBitmap& p, TBitmap&) { FX::Saturation(p, 300); });
  add("Posterize", [](TBitmap& p, TBitmap& d) { FX::Posterize(p, d, 37); });
  add("Blend", [](TBitmap& p, TBitmap& d) { FX::Blend(p, d, d, 0.37L); });
  for (int t : {1, 3, 40}) add("Twist " + std::to_string(t), [t](TBitmap& p, TBitmap& d) { FX::Twist(p, d, t); });
  add("FishEye", [](TBitmap& p, TBitmap& d) { FX::FishEye(p, d, 0.7L); });
  add("RotateBilinear", [](TBitmap& p, TBitmap& d) { FX::RotateBilinear(p, d, 3, 9, 33); });
  for (const char* f : {"Box", "Lanczos3", "Mitchell"})
    for (auto [w, h] : {std::pair{1, 1}, {3, 200}, {151, 2}, {40, 31}})
      add(std::string("StretchFiltered ") + f + " " + std::to_string(w) + "x" + std::to_string(h),
          [f, w = w, h = h](TBitmap& p, TBitmap& d) {
            // The target size comes from the case, not from the noise picture. On the 5x130
            // source, 3x200 shrinks the width while stretching the height.
            d.SetSize(w, h);
            // The result of FindFilter is dereferenced unchecked, so each name listed above must
            // exist in the filter table.
            StretchFiltered(p, d, FindFilter(f)->Filter, FindFilter(f)->Support);
          });
  // Every kind of offset table (its columns are computed in bands), and an unknown kind.
  for (int k : {0, 1, 2, 7}) add("Wave " + std::to_string(k), [k](TBitmap& p, TBitmap&) { FX::Wave(p, 3, k, 5); });
  add("RippleTooth", [](TBitmap& p, TBitmap&) { FX::RippleTooth(p, 7); });
  add("RippleWithDraws", [](TBitmap& p, TBitmap&) { fx::RippleWithDraws(p, 9); });
  add("HeightMap", [](TBitmap& p, TBitmap&) { FX::HeightMap(p, 20); });
  add("HeightMap sinking", [](TBitmap& p, TBitmap&) { FX::HeightMap(p, -20); });
  add("FlipDown", [](TBitmap& p, TBitmap&) { FX::FlipDown(p); });
  add("FlipRight", [](TBitmap& p, TBitmap&) { FX::FlipRight(p); });
  add("MirrorRight", [](TBitmap& p, TBitmap&) { FX::MirrorRight(p); });
  add("MirrorDown", [](TBitmap& p, TBitmap&) { FX::MirrorDown(p); });
  add("TurnRight", [](TBitmap& p, TBitmap& d) { FX::TurnRight(p, d); });
  for (int k : {7, 10, 13})
    add("Squeeze " + std::to_string(k), [k](TBitmap& p, TBitmap& d) { FX::Squeeze(p, d, k, 9); });
  add("Split", [](TBitmap& p, TBitmap& d) { FX::Split(p, d, 14, 5); });
  add("WingsWavy", [](TBitmap& p, TBitmap& d) { FX::WingsWavy(p, d, 30, 7); });
  add("Fractal", [](TBitmap& p, TBitmap&) { FX::Fractal(p, 60, -2, -1.2L, 1, 1.2L, true); });
  add("Julia", [](TBitmap& p, TBitmap&) { FX::Fractal(p, 60, -1.5L, -1, 1.5L, 1, false); });
  add("Plasma", [](TBitmap& p, TBitmap& d) { FX::Plasma(p, d, d, 30, 40); });
  add("TexturizeTile", [](TBitmap& p, TBitmap&) { FX::TexturizeTile(p, 13); });
  add("TexturizeOverlap", [](TBitmap& p, TBitmap&) { FX::TexturizeOverlap(p, 13); });
  return c;
}

TEST(ThreadCounts, EveryEffectGivesOnePictureAtEveryCount) {
  // The thin pictures have fewer columns (5) or rows (6) than the 16 threads asked for.
  for (auto [w, h] : {std::pair{67, 45}, {5, 130}, {130, 6}}) {
    auto pic = fxtest::Noise(w, h, 3);
    auto other = fxtest::Noise(w, h, 4);
    for (const TCase& c : Cases()) {
      // Holds the one-thread result, so 1 must stay first in the list of thread counts below.
      std::vector<uint8_t> first[2];
      uint32_t firstSeed = 0;
      for (int threads : {1, 4, 16}) {
        SetThreadCount(threads);
        // Fresh copies for each run, since many ops overwrite their input.
        TBitmap p, d;
        p.Assign(*pic);
        d.Assign(*other);
        // Without the same seed before each run, a later run would draw different numbers and
        // differ for that reason alone.
        SetRandSeed(777);
        c.op(p, d);
        const std::vector<uint8_t> out[2] = {fxtest::Bytes(p), fxtest::Bytes(d)};
        if (threads == 1) {
          first[0] = out[0];
          first[1] = out[1];
          // Read after the op, so a run that draws more or fewer numbers shows up even when the
          // pictures agree.
          firstSeed = RandSeed();
        } else {
          // EXPECT rather than ASSERT lets the remaining cases run and the thread count be reset
          // below.
          EXPECT_TRUE(out[0] == first[0] && out[1] == first[1] && RandSeed() == firstSeed)
              << c.name << " on " << w << "x" << h << " at " << threads << " threads";
        }
      }
      // Keeps the last count, 16, from carrying over into later tests.
      SetThreadCount(0);
    }
  }
}

}  // namespace
}  // namespace vorbel
