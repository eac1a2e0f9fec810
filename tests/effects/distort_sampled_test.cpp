// Sampled distortions: exact identities of the rotation, fixed pixels of the lens and the
// swirl, and the fast rotation proven equal to the plain long double rule on random input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "effects/fx_rows.h"
#include "effects/fx_sampled.h"
#include "effects/fx_sampled_rotate.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

TEST(PolarAngle, AxesAndQuadrants) {
  EXPECT_EQ(FX::PolarAngle(0, 0), static_cast<float>(-Pi / 2));
  EXPECT_EQ(FX::PolarAngle(0, 3), static_cast<float>(Pi / 2));
  EXPECT_EQ(FX::PolarAngle(0, -3), static_cast<float>(-Pi / 2));
  EXPECT_EQ(FX::PolarAngle(-1, 0), static_cast<float>(Pi));
  EXPECT_EQ(FX::PolarAngle(1, -1), static_cast<float>(-Pi / 4));
  EXPECT_EQ(FX::PolarAngle(-1, -1), static_cast<float>(Pi * 5 / 4));
}

TEST(RotateBilinear, AngleZeroAboutTheCentreReproducesTheSource) {
  for (auto [w, h] : {std::pair{8, 6}, std::pair{7, 5}, std::pair{1, 1}, std::pair{1, 9}}) {
    auto src = Noise(w, h, 11);
    auto dst = Filled(w, h, Grey(255));
    FX::RotateBilinear(*src, *dst, w / 2, h / 2, 0);
    EXPECT_EQ(Bytes(*dst), Bytes(*src)) << w << " x " << h;
  }
}

TEST(RotateBilinear, QuarterTurnOfASquareIsExact) {
  const int n = 8;
  auto src = Noise(n, n, 5);
  auto dst = Filled(n, n, Grey(255));
  FX::RotateBilinear(*src, *dst, n / 2, n / 2, 90);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ASSERT_EQ(At(*dst, x, y), At(*src, y, n - 1 - x)) << x << ", " << y;
}

TEST(RotateBilinear, FortyFiveDegreesKeepsTheCorners) {
  const int n = 20;
  auto src = Filled(n, n, Px{10, 20, 30});
  auto dst = Filled(n, n, Grey(255));
  FX::RotateBilinear(*src, *dst, n / 2, n / 2, 45);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{n - 1, 0}, std::pair{0, n - 1}, std::pair{n - 1, n - 1}})
    EXPECT_EQ(At(*dst, x, y), Grey(255)) << x << ", " << y;
  EXPECT_EQ(At(*dst, n / 2, n / 2), (Px{10, 20, 30}));
}

TEST(RotateBilinear, MatchesThePlainRuleOnRandomInput) {
  std::mt19937 gen(42);
  const long double angles[] = {0, 90, 180, 270, 360, -90, 45, 30, 60, 1e-7L, -0.5L, 1234.5L, 89.999999L};
  for (int round = 0; round < 160; ++round) {
    const int sw = 1 + gen() % 24, sh = 1 + gen() % 24;
    const int dw = round % 3 == 0 ? sw : 1 + static_cast<int>(gen() % 30);
    const int dh = round % 3 == 0 ? sh : 1 + static_cast<int>(gen() % 30);
    const int cx = static_cast<int>(gen() % 40) - 8, cy = static_cast<int>(gen() % 40) - 8;
    const long double angle = round < 13 ? angles[round] : std::uniform_real_distribution<double>(-720, 720)(gen);
    auto src = Noise(sw, sh, gen());
    // Smooth pictures give blends close to halves more often than noise does.
    if (round % 2) {
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) Put(*src, x, y, Px{x, y, x + y});
    }
    auto fast = Filled(dw, dh, Grey(200));
    auto plain = Filled(dw, dh, Grey(200));
    FX::RotateBilinear(*src, *fast, cx, cy, angle);
    reference::RotateBilinear(*src, *plain, cx, cy, angle);
    ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << "round " << round << " angle " << static_cast<double>(angle);
  }
}

TEST(RotateBilinear, MatchesThePlainRuleAcrossLongRows) {
  // Rows longer than the span the fast path computes in one go.
  auto src = Noise(700, 9, 17);
  for (long double angle : {0.0L, 0.3L, 30.0L, 90.0L, 179.9L}) {
    auto fast = Filled(700, 9, Grey(3));
    auto plain = Filled(700, 9, Grey(3));
    FX::RotateBilinear(*src, *fast, 350, 4, angle);
    reference::RotateBilinear(*src, *plain, 350, 4, angle);
    ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << static_cast<double>(angle);
  }
}

TEST(RotateBilinear, FarCentresAndNonFiniteAnglesLeaveDst) {
  auto src = Noise(6, 6, 3);
  auto dst = Filled(6, 6, Grey(7));
  const auto before = Bytes(*dst);
  FX::RotateBilinear(*src, *dst, 2000000000, -2000000000, 30);
  FX::RotateBilinear(*src, *dst, 3, 3, INFINITY);
  FX::RotateBilinear(*src, *dst, 3, 3, NAN);
  EXPECT_EQ(Bytes(*dst), before);
  // A far centre is still a rotation: the plain rule agrees.
  auto plain = Filled(6, 6, Grey(7));
  FX::RotateBilinear(*src, *dst, 100000, 100000, 0.001L);
  reference::RotateBilinear(*src, *plain, 100000, 100000, 0.001L);
  EXPECT_EQ(Bytes(*dst), Bytes(*plain));
}

// Every quick span kernel the processor runs against the rule, pixel by pixel. Besides true
// rotations, the table has sine and cosine pairs that put positions a hair off halves (where
// the position check decides) and fractions a hair off quarters over a picture with steps of 2
// (blends a hair off halves, where the value check decides): a kernel that took a lane past
// either check would differ there. Rows are cut into spans of random lengths, done from the
// right, over a Dst full of a pattern: bytes a kernel writes past its span or to a pixel the
// rule leaves show.
TEST(RotateBilinear, SpanKernelsMatchTheRule) {
  struct TCase {
    int sw, sh, dw, dh;
    int64_t cx, cy;
    double s, c;
    bool steps;  // the picture of steps of 2, else noise
  };
  const auto turn = [](long double deg, int sw, int sh, int dw, int dh, int64_t cx, int64_t cy, bool steps) {
    const long double t = -deg * Pi / 180;
    return TCase{sw, sh, dw, dh, cx, cy, static_cast<double>(std::sin(t)), static_cast<double>(std::cos(t)), steps};
  };
  // Quarters a hair off: lost in double (2^-52: the double re-check must defer to the rule),
  // kept in double (2^-40), and far enough off for double but not for float (2^-20).
  const double up = 1 + 0x1p-52, quarter = 0.5 + 0x1p-40, nearQuarter = 0.5 + 0x1p-52, farQuarter = 0.5 + 0x1p-20;
  const TCase cases[] = {
      turn(30, 61, 47, 61, 47, 30, 23, false),      // rows padded
      turn(30, 64, 40, 64, 40, 32, 20, false),      // rows without padding: reads near the end
      turn(-17.25L, 64, 40, 80, 30, -5, 77, true),  // Dst wider and lower, centre outside
      turn(90, 40, 40, 40, 40, 20, 20, false),
      turn(180, 33, 20, 40, 24, 16, 10, true),
      turn(0, 24, 16, 24, 16, 12, 8, true),
      turn(1e-7L, 100, 12, 100, 12, 50, 6, true),
      turn(89.999999L, 48, 52, 52, 48, 24, 26, false),
      turn(1234.5L, 200, 30, 150, 50, 99, 14, false),  // Dst narrower than Src
      {64, 40, 64, 40, 32, 20, up, up, true},          // positions near halves
      {64, 40, 72, 44, 31, 19, up, -up, false},
      {64, 40, 64, 40, 32, 20, 0, quarter, true},  // blends near halves
      {64, 40, 64, 40, 7, 3, quarter, -quarter, true},
      {64, 40, 64, 40, 32, 20, 0, nearQuarter, true},
      {64, 40, 64, 40, 32, 20, farQuarter, 0, true},
      {64, 40, 64, 40, 32, 20, 0, 1, false},  // identity
      {2, 3, 20, 20, 1, 1, 0.3, 0.2, false},  // tiny Src, mostly outside
      {1, 1, 9, 9, 4, 4, 0, 0.1, false},      // too small for eight-byte reads
  };
  std::mt19937 gen(7);
  for (const TCase& t : cases) {
    auto src = Noise(t.sw, t.sh, gen());
    if (t.steps) {
      for (int y = 0; y < t.sh; ++y)
        for (int x = 0; x < t.sw; ++x) Put(*src, x, y, Px{(2 * x) & 255, (2 * y) & 255, (2 * x + 2 * y) & 255});
    }
    const fx::rotate::TRotation r{src.get(), t.sw, t.sh, t.s, t.c, t.cx, t.cy, (t.dw - t.sw) / 2, (t.dh - t.sh) / 2};
    const fx::rotate::TQuickRotation q = fx::rotate::QuickRotation(r, t.dw, t.dh);
    ASSERT_TRUE(q.usable);
    auto want = Noise(t.dw, t.dh, 99);
    for (int y = 0; y < t.dh; ++y)
      for (int x = 0; x < t.dw; ++x) fx::rotate::RotatePixelExact(r, x, y, want->ScanLine(y) + 3 * x);
    std::vector<std::pair<const char*, decltype(&fx::rotate::RotateSpanSse2)>> kernels{
        {"SSE2", fx::rotate::RotateSpanSse2}};
    if (fx::HasAvx2() && fx::rotate::FitsAvx2(*src)) kernels.emplace_back("AVX2", fx::rotate::RotateSpanAvx2);
    for (auto [name, kernel] : kernels) {
      auto got = Noise(t.dw, t.dh, 99);
      for (int y = 0; y < t.dh; ++y)
        for (int x1 = t.dw; x1 > 0;) {
          const int x0 = std::max(0, x1 - 1 - static_cast<int>(gen() % fx::rotate::kSpan));
          kernel(r, q, got->ScanLine(y) + 3 * x0, y, x0, x1);
          x1 = x0;
        }
      ASSERT_EQ(Bytes(*got), Bytes(*want)) << name << " " << t.sw << " x " << t.sh << " into " << t.dw << " x " << t.dh
                                           << ", S " << t.s << ", C " << t.c;
    }
  }
}

// The whole operation on pictures wide enough for many eight-pixel groups, over a Dst full of a
// pattern, against the plain rule.
TEST(RotateBilinear, MatchesThePlainRuleOnLargerPictures) {
  struct TCase {
    int sw, sh, dw, dh, cx, cy;
    long double angle;
  };
  const TCase cases[] = {
      {160, 90, 160, 90, 80, 45, 30},     {160, 92, 200, 60, 81, 44, -123.75L}, {99, 70, 64, 128, -40, 200, 7.5L},
      {128, 64, 128, 64, 64, 32, 1e-12L}, {128, 64, 128, 64, 63, 31, 1e30L},    {128, 64, 128, 64, 64, 32, 270},
      {128, 64, 128, 64, 3, 3, NAN},      {128, 64, 128, 64, 3, 3, -INFINITY},  {300, 7, 300, 7, 150, 3, 0.02L},
  };
  for (const TCase& t : cases) {
    auto src = Noise(t.sw, t.sh, t.sw + t.cy);
    auto fast = Noise(t.dw, t.dh, 5);
    auto plain = Noise(t.dw, t.dh, 5);
    FX::RotateBilinear(*src, *fast, t.cx, t.cy, t.angle);
    reference::RotateBilinear(*src, *plain, t.cx, t.cy, t.angle);
    ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << t.sw << " x " << t.sh << " angle " << static_cast<double>(t.angle);
  }
}

TEST(FishEye, KeepsTheCentrePixel) {
  for (long double amount : {0.55L, 0.9L, 1.0L}) {
    auto src = Noise(16, 12, 9);
    auto dst = Filled(16, 12, Grey(255));
    FX::FishEye(*src, *dst, amount);
    EXPECT_EQ(At(*dst, 8, 6), At(*src, 8, 6));
  }
}

TEST(FishEye, ThePixelOnTheRimTakesTheCentre) {
  // Width 8 and Amount 0.5 put the rim at radius 4: pixel (0, 4) lies on it exactly.
  auto src = Noise(8, 8, 4);
  auto dst = Filled(8, 8, Grey(255));
  FX::FishEye(*src, *dst, 0.5L);
  EXPECT_EQ(At(*dst, 0, 4), At(*src, 4, 4));
  EXPECT_EQ(At(*dst, 4, 0), At(*src, 4, 4));
}

TEST(FishEye, EmptySourceLeavesDst) {
  TBitmap empty(0, 0);
  auto dst = Filled(3, 3, Grey(9));
  FX::FishEye(empty, *dst, 0.9L);
  EXPECT_EQ(Bytes(*dst), Bytes(*Filled(3, 3, Grey(9))));
}

TEST(Twist, AVeryLargeAmountIsAQuarterTurn) {
  const int n = 9;
  auto src = Noise(n, n, 8);
  auto dst = Filled(n, n, Grey(255));
  FX::Twist(*src, *dst, 1000000000);
  // Away from the edges, where a position just below 0 would wrap to the next column.
  for (int y = 1; y < n - 1; ++y)
    for (int x = 1; x < n - 1; ++x) ASSERT_EQ(At(*dst, x, y), At(*src, n - 1 - y, x)) << x << ", " << y;
  EXPECT_EQ(At(*dst, 4, 4), At(*src, 4, 4));
}

TEST(Twist, WritesOnlyThePixelsDstHas) {
  auto src = Noise(9, 7, 2);
  auto small = Filled(4, 3, Grey(1));
  FX::Twist(*src, *small, 3);
  EXPECT_EQ(small->Width(), 4);
  auto big = Filled(12, 10, Grey(1));
  FX::Twist(*src, *big, 3);
  EXPECT_EQ(At(*big, 11, 9), Grey(1));
  EXPECT_EQ(At(*big, 9, 0), Grey(1));
}

}  // namespace
}  // namespace vorbel

namespace vorbel {
namespace {

// Runs op on copies of src into dst-sized white bitmaps with the quick paths on and off.
template <class Op>
void ExpectQuickEqualsPlain(const TBitmap& src, int dw, int dh, Op op, const std::string& what) {
  std::vector<uint8_t> out[2];
  const bool was = fx::QuickPaths();
  for (bool quick : {false, true}) {
    fx::SetQuickPaths(quick);
    TBitmap s;
    s.Assign(src);
    auto d = fxtest::Filled(dw, dh, fxtest::Grey(255));
    op(s, *d);
    out[quick] = fxtest::Bytes(*d);
  }
  fx::SetQuickPaths(was);
  ASSERT_EQ(out[1], out[0]) << what;
}

// Sizes from 1 pixel up, odd and even centres, destinations larger and smaller than the source;
// amounts across the bars' ranges and beyond (Twist 0 and negative turns, FishEye rims inside
// the picture, beyond it and reversed).
TEST(QuickSampling, TwistAndFishEyeMatchThePlainRuleOnRandomInput) {
  std::mt19937 gen(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int trial = 0; trial < 60; ++trial) {
    const int w = trial < 4 ? trial + 1 : pick(1, 260), h = trial < 4 ? 5 - trial : pick(1, 200);
    const int dw = std::max(1, w + pick(-20, 20)), dh = std::max(1, h + pick(-20, 20));
    auto src = fxtest::Noise(w, h, static_cast<uint32_t>(trial));
    const int twist = trial % 10 == 0 ? pick(-3, 0) : pick(1, 60);
    ExpectQuickEqualsPlain(
        *src, dw, dh, [&](TBitmap& s, TBitmap& d) { FX::Twist(s, d, twist); },
        "Twist " + std::to_string(twist) + " on " + std::to_string(w) + "x" + std::to_string(h));
    const long double lens = trial % 7 == 0 ? std::uniform_real_distribution<double>(-2, 3)(gen)
                                            : std::uniform_real_distribution<double>(0.55, 1)(gen);
    ExpectQuickEqualsPlain(
        *src, dw, dh, [&](TBitmap& s, TBitmap& d) { FX::FishEye(s, d, lens); },
        "FishEye " + std::to_string(static_cast<double>(lens)) + " on " + std::to_string(w) + "x" + std::to_string(h));
  }
}

// Parts of the result (the brushes' dabs compute the shown part of their square): a window of
// the whole result at an offset, quick against plain.
TEST(QuickSampling, PartsMatchThePlainRule) {
  std::mt19937 gen(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int trial = 0; trial < 20; ++trial) {
    const int n = pick(8, 180);
    auto src = fxtest::Noise(n, n, static_cast<uint32_t>(100 + trial));
    const FX::TPart part{pick(0, n / 2), pick(0, n / 2), n, n};
    const int pw = pick(1, n - part.X), ph = pick(1, n - part.Y);
    const int twist = pick(1, 40);
    const long double lens = std::uniform_real_distribution<double>(0.55, 0.99)(gen);
    ExpectQuickEqualsPlain(
        *src, pw, ph, [&](TBitmap& s, TBitmap& d) { FX::Twist(s, d, twist, part); },
        "Twist part " + std::to_string(trial));
    ExpectQuickEqualsPlain(
        *src, pw, ph, [&](TBitmap& s, TBitmap& d) { FX::FishEye(s, d, lens, part); },
        "FishEye part " + std::to_string(trial));
  }
}

}  // namespace
}  // namespace vorbel

namespace vorbel {
namespace {

// The vector spans around pixels of the photograph's size whose positions lie next to a float's
// rounding edge (those of the test below), and along rows whose samples wrap or fall on the last
// row and column: every pixel as the rule gives it, one by one.
TEST(QuickSampling, VectorSpansMatchThePlainRuleNearRoundingEdges) {
  auto src = fxtest::Noise(5120, 2880, 5);
  const float cx = 5119 / 2.0f, cy = 2879 / 2.0f, mx = 2560, my = 1440;
  struct Case {
    bool twist;
    int amount, x, y;
  };
  const Case cases[] = {{true, 2, 1622, 1033},   {true, 5, 3498, 285},    {true, 11, 1439, 502}, {true, 24, 3139, 2785},
                        {true, 31, 1551, 2816},  {true, 28, 3563, 2593},  {true, 1, 0, 2879},    {true, 7, 5119, 0},
                        {false, 2, 690, 593},    {false, 7, 574, 400},    {false, 7, 4814, 384}, {false, 0, 0, 0},
                        {false, 50, 2500, 2879}, {false, -30, 5100, 1440}};
  for (const Case& c : cases) {
    const float f = static_cast<float>(5120 * (c.amount / 50.0L * 0.45L + 0.55L));
    const fx::TSampledSpan span{src.get(), c.twist, c.twist ? cx : mx, c.twist ? cy : my, f, c.amount};
    const int x0 = std::max(0, c.x - 70), x1 = std::min(5120, c.x + 70);
    std::vector<uint8_t> got(3 * (x1 - x0)), want(got.size());
    fx::SampledSpan(span, c.y, x0, x1, got.data());
    for (int x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x - static_cast<long double>(span.CX));
      const float dy = static_cast<float>(c.y - static_cast<long double>(span.CY));
      float sx, sy;
      if (c.twist) fx::TwistSource(dx, dy, c.amount, span.CX, span.CY, false, sx, sy);
      else fx::FishEyeSource(dx, dy, f, span.CX, span.CY, false, sx, sy);
      fx::SampleWrapped(*src, sx, sy, want.data() + 3 * (x - x0));
    }
    EXPECT_EQ(got, want) << (c.twist ? "Twist " : "FishEye ") << c.amount << " at " << c.x << ", " << c.y;
  }
}

// Pixels of the 5120 x 2880 photograph where the positions computed plainly in double (without
// the quick path's checks) differ from the rule's: the checks must send them to the rule.
TEST(QuickSampling, PositionsNearARoundingBoundaryFollowTheRule) {
  const float cx = 5119 / 2.0f, cy = 2879 / 2.0f, mx = 2560, my = 1440;
  struct Case {
    int amount, x, y;
  };
  const Case twist[] = {{2, 1622, 1033},  {2, 3458, 970},  {5, 3498, 285},   {7, 4842, 2656},
                        {11, 1439, 502},  {16, 625, 2663}, {21, 240, 2756},  {21, 404, 2369},
                        {24, 3139, 2785}, {28, 3805, 652}, {31, 1551, 2816}, {28, 3563, 2593}};
  for (const Case& c : twist) {
    const float dx = c.x - cx, dy = c.y - cy;
    float qx, qy, px, py;
    fx::TwistSource(dx, dy, c.amount, cx, cy, true, qx, qy);
    fx::TwistSource(dx, dy, c.amount, cx, cy, false, px, py);
    EXPECT_TRUE(qx == px && qy == py) << "Twist " << c.amount << " at " << c.x << ", " << c.y;
  }
  // FishEye bar position a: the rim at 5120 (a / 50 0.45 + 0.55).
  const Case lens[] = {{2, 690, 593}, {2, 4430, 593}, {7, 574, 400}, {7, 4546, 400}, {7, 306, 384}, {7, 4814, 384}};
  for (const Case& c : lens) {
    const float f = static_cast<float>(5120 * (c.amount / 50.0L * 0.45L + 0.55L));
    const float dx = c.x - mx, dy = c.y - my;
    float qx, qy, px, py;
    fx::FishEyeSource(dx, dy, f, mx, my, true, qx, qy);
    fx::FishEyeSource(dx, dy, f, mx, my, false, px, py);
    EXPECT_TRUE(qx == px && qy == py) << "FishEye " << c.amount << " at " << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace vorbel
