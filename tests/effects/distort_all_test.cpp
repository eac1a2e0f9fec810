// Every distortion on empty, one-pixel, one-row, one-column and small random pictures, with the
// amounts the window, the brushes and scripts can pass, extremes included. Under the sanitizer
// build this proves that no operation reads or writes outside a row.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "effects/zelPaintFX.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

// Each entry binds one distortion with fixed arguments to a common two-bitmap call, so both tests
// can run the whole list in one loop. Operations that work in place ignore the second bitmap. The
// name appears only in failure messages.
struct Operation {
  std::string name;
  std::function<void(TBitmap& src, TBitmap& dst)> run;
  bool sizesDst = false;  // TurnRight gives Dst the turned size
};

std::vector<Operation> AllOperations() {
  std::vector<Operation> ops;
  const int amounts[] = {INT_MIN, -300, -1, 0, 1, 2, 3, 15, 255, INT_MAX};
  // The names print these with six decimals, so 1e-300 shows as 0.000000, just like 0; a failure
  // message with that text can mean either. NAN makes every ordered comparison false, so a range
  // check written as a rejection lets it through.
  const long double reals[] = {-1e300L, -2.5L, 0, 0.55L, 0.6000000238L, 1, 1e-300L, 1e300L, INFINITY, NAN};
  for (long double r : reals) {
    ops.push_back(
        {"FishEye " + std::to_string(static_cast<double>(r)), [r](TBitmap& s, TBitmap& d) { FX::FishEye(s, d, r); }});
    ops.push_back({"Rotate " + std::to_string(static_cast<double>(r)), [r](TBitmap& s, TBitmap& d) {
                     FX::RotateBilinear(s, d, s.Width() / 2, s.Height() / 2, r);
                     // The second centre lies at the ends of the int range, where subtracting it
                     // from a pixel position in int would overflow.
                     FX::RotateBilinear(s, d, INT_MIN, INT_MAX, r);
                   }});
  }
  // INT_MIN is here because its magnitude does not fit in an int, so a plain negation would
  // overflow.
  for (int a : amounts) {
    const std::string n = " " + std::to_string(a);
    ops.push_back({"Twist" + n, [a](TBitmap& s, TBitmap& d) { FX::Twist(s, d, a); }});
    for (int kind = -1; kind <= 3; ++kind)
      ops.push_back({"Wave" + n + " kind " + std::to_string(kind), [a, kind](TBitmap& s, TBitmap&) {
                       FX::Wave(s, a, kind, a);
                       // Runs on the picture the call above has already changed.
                       FX::Wave(s, a, kind, INT_MIN);
                     }});
    // The range runs past both ends of the kinds and hands Squeeze and Split each other's kinds
    // too, so unmatched kinds are also exercised.
    for (int kind = 6; kind <= 16; ++kind) {
      ops.push_back({"Squeeze" + n + " kind " + std::to_string(kind),
                     [a, kind](TBitmap& s, TBitmap& d) { FX::Squeeze(s, d, kind, a); }});
      ops.push_back({"Split" + n + " kind " + std::to_string(kind),
                     [a, kind](TBitmap& s, TBitmap& d) { FX::Split(s, d, kind, a); }});
    }
    ops.push_back({"RippleTooth" + n, [a](TBitmap& s, TBitmap&) { FX::RippleTooth(s, a); }});
    ops.push_back({"RippleRandom" + n, [a](TBitmap& s, TBitmap&) { FX::RippleRandom(s, a); }});
    ops.push_back({"HeightMap" + n, [a](TBitmap& s, TBitmap&) { FX::HeightMap(s, a); }});
  }
  using WingsOp = void (*)(TBitmap&, TBitmap&, extended, int);
  const std::pair<const char*, WingsOp> wings[] = {
      {"WingsDeep", FX::WingsDeep},         {"WingsDown", FX::WingsDown},     {"WingsUp", FX::WingsUp},
      {"WingsFold", FX::WingsFold},         {"WingsTouche", FX::WingsTouche}, {"WingsFlyer", FX::WingsFlyer},
      {"WingsFlipover", FX::WingsFlipover}, {"WingsWavy", FX::WingsWavy}};
  // Eight wings, ten turbulences and seven periods give 560 operations. The structured binding is
  // captured as op = op because C++17 does not allow capturing it directly.
  for (auto [name, op] : wings)
    for (long double t : reals)
      for (int period : {INT_MIN, -7, 0, 1, 2, 400, INT_MAX})
        ops.push_back({std::string(name) + " " + std::to_string(static_cast<double>(t)) + " " + std::to_string(period),
                       [op = op, t, period](TBitmap& s, TBitmap& d) { op(s, d, t, period); }});
  ops.push_back({"FlipDown", [](TBitmap& s, TBitmap&) { FX::FlipDown(s); }});
  ops.push_back({"FlipRight", [](TBitmap& s, TBitmap&) { FX::FlipRight(s); }});
  ops.push_back({"MirrorRight", [](TBitmap& s, TBitmap&) { FX::MirrorRight(s); }});
  ops.push_back({"MirrorDown", [](TBitmap& s, TBitmap&) { FX::MirrorDown(s); }});
  ops.push_back({"TurnRight", [](TBitmap& s, TBitmap& d) { FX::TurnRight(s, d); }, true});
  return ops;
}

TEST(Distortions, EveryOperationOnEdgeSizedPictures) {
  const std::pair<int, int> sizes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 7}, {7, 1}, {2, 2}, {5, 3}, {9, 8}};
  const std::pair<int, int> dstSizes[] = {{-1, -1}, {0, 0}, {1, 1}, {12, 11}};  // -1: Src's size
  // Counting up gives each picture its own seed, and the fixed start makes a failure repeat with
  // the same seeds.
  uint32_t seed = 1;
  for (const Operation& op : AllOperations())
    for (auto [w, h] : sizes)
      for (auto [dw, dh] : dstSizes) {
        auto src = Noise(w, h, seed++);
        auto dst = Noise(dw < 0 ? w : dw, dh < 0 ? h : dh, seed++);
        op.run(*src, *dst);
        ASSERT_EQ(src->PixelFormat(), pf24bit) << op.name;
        ASSERT_EQ(dst->PixelFormat(), pf24bit) << op.name;
        // A 5 x 3 source must give a Dst 3 wide and 5 high, whatever size Dst had before.
        if (op.sizesDst) {
          ASSERT_EQ(dst->Width(), h) << op.name;
          ASSERT_EQ(dst->Height(), w) << op.name;
        }
      }
}

// Src must end up as 24 bits even where the amount is 0. Dst is not checked, since the in-place
// operations never touch it and it stays at 32 bits.
TEST(Distortions, BitmapsInOtherFormatsAreReadAs24Bit) {
  for (const Operation& op : AllOperations()) {
    // Made anew for each operation, because the run before has converted Src.
    TBitmap src(6, 5, pf8bit), dst(6, 5, pf32bit);
    op.run(src, dst);
    EXPECT_EQ(src.PixelFormat(), pf24bit) << op.name;
  }
}

}  // namespace
}  // namespace vorbel
