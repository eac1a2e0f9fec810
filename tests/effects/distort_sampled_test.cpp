// Sampled distortions: exact identities of the rotation, fixed pixels of the lens and the
// swirl, and the fast rotation proven equal to the plain long double rule on random input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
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
