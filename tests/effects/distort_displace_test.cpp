// Displacement distortions: exact moves on small pictures, and the wings' fast positions
// proven equal to the plain per-pixel rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "fx_test_util.h"
#include "platform/random.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

// Pixel (x, y) holds (x, y, 7): every pixel says where it came from.
std::unique_ptr<TBitmap> Coded(int w, int h) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*bmp, x, y, Px{x, y, 7});
  return bmp;
}

// ---- Wave ----

TEST(Wave, PicturesOfAtMostThreeAmountsRowsStayUnchanged) {
  for (int kind : {0, 1, 2, 5})
    for (int a : {1, 4, 15}) {
      auto bmp = Noise(9, 3 * a, 1);
      const auto before = Bytes(*bmp);
      FX::Wave(*bmp, a, kind, 3);
      EXPECT_EQ(Bytes(*bmp), before) << kind << " " << a;
    }
}

// Column x of a coded picture moved down by shift: rows a .. H - 1 - 2a of the source land at
// y + shift; everything else keeps its value.
void ExpectColumnShift(const TBitmap& bmp, int x, int a, int shift) {
  const int h = bmp.Height();
  for (int y = 0; y < h; ++y) {
    const int from = y - shift;
    const bool moved = from >= a && from <= h - 1 - 2 * a;
    ASSERT_EQ(At(bmp, x, y), (Px{x, moved ? from : y, 7})) << "column " << x << " row " << y;
  }
}

TEST(Wave, NormalShiftsEachColumnByTheOffsetOfThePixelBefore) {
  // a = 10, f = pi / 20: offsets Round(10 sin(x f)) are 0, 2, 3 for x = 0, 1, 2.
  auto bmp = Coded(4, 40);
  FX::Wave(*bmp, 10, 0, 0);
  const int shifts[] = {10, 10, 12, 13};
  for (int x = 0; x < 4; ++x) ExpectColumnShift(*bmp, x, 10, shifts[x]);
}

TEST(Wave, EachOffsetIsRoundedToDoubleBeforeRounding) {
  // a = 27, x = 9: 27 sin(9 f) is 13.4999999999999998 in long double but 13.5 in double,
  // which rounds to the even 14: column 10 moves down by 27 + 14.
  auto bmp = Coded(11, 100);
  FX::Wave(*bmp, 27, 0, 0);
  ExpectColumnShift(*bmp, 10, 27, 41);
  ExpectColumnShift(*bmp, 0, 27, 27);
}

TEST(Wave, UnknownKindsShiftByTheAmountOnly) {
  auto bmp = Coded(5, 13);
  FX::Wave(*bmp, 3, 9, 0);
  for (int x = 0; x < 5; ++x) ExpectColumnShift(*bmp, x, 3, 3);
}

TEST(Wave, MatchesTheRuleOnRandomPictures) {
  std::mt19937 gen(3);
  for (int round = 0; round < 40; ++round) {
    const int w = 1 + gen() % 60, h = 1 + gen() % 60, a = 1 + gen() % 12, kind = round % 4, inf = gen() % 20;
    auto fast = Noise(w, h, round);
    auto plain = Noise(w, h, round);
    FX::Wave(*fast, a, kind, inf);
    reference::Wave(*plain, a, kind, inf);
    ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << w << " x " << h << " a " << a << " kind " << kind;
  }
}

TEST(Wave, ExtraAndInferenceStayInsideThePicture) {
  for (int kind : {1, 2}) {
    auto bmp = Coded(300, 40);
    FX::Wave(*bmp, 12, kind, 7);
    // Column 0 always moves by the amount alone.
    ExpectColumnShift(*bmp, 0, 12, 12);
  }
}

// ---- Wings ----

using WingsCase = reference::TWingsRule;
const std::vector<WingsCase>& AllWings() { return reference::WingsRules(); }

TEST(Wings, DeepWithPeriodOneMovesEveryPixelByTheTurbulence) {
  auto src = Coded(6, 5);
  auto dst = Filled(6, 5, Grey(0));
  FX::WingsDeep(*src, *dst, 2, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool landed = x >= 2 && y >= 2;
      EXPECT_EQ(At(*dst, x, y), landed ? At(*src, x - 2, y - 2) : At(*src, x, y)) << x << ", " << y;
    }
}

TEST(Wings, HalvesRoundToEvenAndTheVisitingOrderDecidesCollisions) {
  // T = 1.5: x + 1.5 rounds to 2, 2, 4, 4, 6 for x = 0..4, so two columns land on 2 and on 4.
  auto src = Coded(7, 7);
  auto deep = Filled(7, 7, Grey(0));
  auto touche = Filled(7, 7, Grey(0));
  FX::WingsDeep(*src, *deep, 1.5L, 1);
  FX::WingsTouche(*src, *touche, 1.5L, 1);
  // Row 2 comes from rows 0 and 1; Deep visits row 1 last, Touche row 0.
  EXPECT_EQ(At(*deep, 2, 2), (Px{1, 1, 7}));
  EXPECT_EQ(At(*touche, 2, 2), (Px{0, 0, 7}));
  EXPECT_EQ(At(*deep, 4, 4), (Px{3, 3, 7}));
  EXPECT_EQ(At(*touche, 4, 4), (Px{2, 2, 7}));
  EXPECT_EQ(At(*deep, 3, 3), At(*src, 3, 3));  // nothing lands on odd places
}

TEST(Wings, DownFoldsPositionsLeftOfThePictureBack) {
  // Period 1, T = 2: nx = |x - 2|, ny = y + 2; x = 0, 1, 2, 3 land on 2, 1, 0, 1.
  auto src = Coded(6, 4);
  auto dst = Filled(6, 4, Grey(0));
  FX::WingsDown(*src, *dst, 2, 1);
  const int from[] = {2, 3, 4, 5};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*dst, x, 2), (Px{from[x], 0, 7})) << x;
  EXPECT_EQ(At(*dst, 4, 2), At(*src, 4, 2));
}

TEST(Wings, FastPositionsMatchThePlainRule) {
  std::mt19937 gen(7);
  const long double turbulences[] = {1, 1.5L, 2, 2.5L, 3, 7.25L, 0.5L, 40, 1e-3L};
  for (const WingsCase& c : AllWings())
    for (int round = 0; round < 24; ++round) {
      const int w = 1 + gen() % 30, h = 1 + gen() % 30;
      const long double T = round < 9 ? turbulences[round] : std::uniform_real_distribution<double>(1, 60)(gen);
      const int P = 1 + static_cast<int>(gen() % (round % 2 ? 5 : 50));
      auto src = Noise(w, h, gen());
      auto fast = Filled(1, 1, Grey(0));
      auto plain = Filled(1, 1, Grey(0));
      c.Fast(*src, *fast, T, P);
      reference::Wings(c, *src, *plain, T, P);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << c.Name << " T " << static_cast<double>(T) << " P " << P;
    }
}

TEST(Wings, WideRowsMatchThePlainRule) {
  // Rows wide enough for whole blocks of moves, periods from one pixel to beyond the width,
  // rows of one remainder sharing their moves, and a Dst of Src's size (which keeps its buffer)
  // as well as one of another size. Pictures many periods high and wide are gathered by pairs of
  // remainders inside a frame: among them a period beyond the width of a tall picture and one
  // beyond the height of a wide picture (no wrapping of columns or of rows), and moves of up to
  // 24 pixels folding over the top and left edges.
  struct Case {
    int w, h, P;
    long double T;
  };
  const Case cases[] = {{700, 41, 60, 8},    {1301, 23, 400, 8},  {613, 37, 1, 1},     {900, 19, 7, 2.5L},
                        {555, 30, 1000, 40}, {1024, 12, 3, 1.5L}, {800, 25, 97, 1e3L}, {517, 64, 5, 0.75L},
                        {640, 150, 30, 6},   {90, 1200, 100, 5},  {1200, 90, 100, 5},  {400, 300, 33, 12}};
  for (const WingsCase& c : AllWings())
    for (const Case& k : cases) {
      auto src = Noise(k.w, k.h, k.w + k.P);
      auto plain = Filled(1, 1, Grey(0));
      reference::Wings(c, *src, *plain, k.T, k.P);
      for (bool sameSize : {true, false}) {
        auto fast = sameSize ? Noise(k.w, k.h, 99) : Filled(3, 2, Grey(0));
        c.Fast(*src, *fast, k.T, k.P);
        ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << c.Name << " " << k.w << " x " << k.h << " P " << k.P << " T "
                                               << static_cast<double>(k.T) << (sameSize ? " same size" : "");
      }
    }
}

TEST(Wings, OneBitmapAsSourceAndTargetReadsWhatEarlierMovesWrote) {
  for (const WingsCase& c : AllWings())
    for (int w : {9, 600}) {
      auto bmp = Noise(w, 21, w);
      auto plain = Noise(w, 21, w);
      c.Fast(*bmp, *bmp, 3, 7);
      reference::Wings(c, *plain, *plain, 3, 7);
      ASSERT_EQ(Bytes(*bmp), Bytes(*plain)) << c.Name << " " << w;
    }
}

TEST(Wings, HugeOrUndefinedTermsFollowTheRuleWithoutOverflow) {
  auto src = Noise(8, 6, 2);
  for (const WingsCase& c : AllWings())
    for (long double T : {1e30L, -1e30L, 0.0L, static_cast<long double>(NAN), static_cast<long double>(INFINITY)}) {
      auto fast = Filled(2, 2, Grey(0));
      auto plain = Filled(2, 2, Grey(0));
      c.Fast(*src, *fast, T, 3);
      reference::Wings(c, *src, *plain, T, 3);
      EXPECT_EQ(Bytes(*fast), Bytes(*plain)) << c.Name << " T " << static_cast<double>(T);
    }
  // Deep with a huge turbulence pushes every pixel out; Period 0 moves nothing.
  for (int period : {3, 0}) {
    auto dst = Filled(2, 2, Grey(0));
    FX::WingsDeep(*src, *dst, period ? 1e30L : 2.0L, period);
    EXPECT_EQ(Bytes(*dst), Bytes(*src)) << period;
  }
}

TEST(Wings, NegativePeriodActsAsItsMagnitude) {
  auto src = Noise(12, 9, 6);
  auto a = Filled(1, 1, Grey(0));
  auto b = Filled(1, 1, Grey(0));
  FX::WingsWavy(*src, *a, 3, 4);
  FX::WingsWavy(*src, *b, 3, -4);
  EXPECT_EQ(Bytes(*a), Bytes(*b));
}

// ---- Squeeze and Split ----

TEST(Squeeze, HorizontalWithAmountZeroCopies) {
  auto src = Noise(9, 6, 4);
  auto dst = Filled(9, 6, Grey(255));
  FX::Squeeze(*src, *dst, 7, 0);
  EXPECT_EQ(Bytes(*dst), Bytes(*src));
}

TEST(Squeeze, HalfTheWidthSqueezesEveryRowToNothing) {
  for (int amount : {4, 5, 1000}) {
    auto src = Noise(8, 5, 4);
    auto dst = Noise(8, 5, 99);
    const auto before = Bytes(*dst);
    FX::Squeeze(*src, *dst, 7, amount);
    EXPECT_EQ(Bytes(*dst), before) << amount;
  }
}

TEST(Squeeze, HorizontalStretchesEachRowIntoTheMiddle) {
  // Amount 2 on width 8: columns 2..5 take source columns (2d + 1) * 8 div (2 * 4) = 1, 3, 5, 7.
  auto src = Coded(8, 3);
  auto dst = Filled(8, 3, Grey(255));
  FX::Squeeze(*src, *dst, 7, 2);
  for (int y = 0; y < 3; ++y) {
    const int from[] = {1, 3, 5, 7};
    for (int d = 0; d < 4; ++d) EXPECT_EQ(At(*dst, 2 + d, y), (Px{from[d], y, 7}));
    for (int x : {0, 1, 6, 7}) EXPECT_EQ(At(*dst, x, y), Grey(255));
  }
}

TEST(Squeeze, RoundLeavesTheFirstAndLastRowsEmpty) {
  auto src = Noise(10, 7, 5);
  auto dst = Filled(10, 7, Grey(255));
  FX::Squeeze(*src, *dst, 12, 5);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(At(*dst, x, 0), Grey(255));
    EXPECT_EQ(At(*dst, x, 6), Grey(255));
  }
  // The middle row (sin = 1) spans c - 5 .. c + 5: the whole row, unchanged.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(At(*dst, x, 3), At(*src, x, 3));
}

TEST(Squeeze, TopAndBottomNarrowTowardTheirEdge) {
  // Top: m = Round(a (H - 1 - y) / H); with a = 4, H = 4: 3, 2, 1, 0.
  auto src = Coded(8, 4);
  auto top = Filled(8, 4, Grey(255));
  FX::Squeeze(*src, *top, 8, 4);
  const int marginTop[] = {3, 2, 1, 0};
  auto bottom = Filled(8, 4, Grey(255));
  FX::Squeeze(*src, *bottom, 9, 4);
  const int marginBottom[] = {0, 1, 2, 3};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(*top, x, y) == Grey(255), x < marginTop[y] || x >= 8 - marginTop[y]) << x << ", " << y;
      EXPECT_EQ(At(*bottom, x, y) == Grey(255), x < marginBottom[y] || x >= 8 - marginBottom[y]) << x << ", " << y;
    }
}

TEST(Squeeze, OneRowPicturesTakeTheStartOfTheCurve) {
  // Row 0 of the curve: diamond squeezes fully (cos 0 = 1), waste and the rounds not at all
  // (waste copies, the rounds draw nothing).
  auto src = Noise(6, 1, 8);
  for (int kind = 10; kind <= 13; ++kind) {
    auto dst = Filled(6, 1, Grey(255));
    FX::Squeeze(*src, *dst, kind, 3);
    EXPECT_EQ(Bytes(*dst), Bytes(kind == 11 ? *src : *Filled(6, 1, Grey(255)))) << kind;
  }
}

TEST(Squeeze, NegativeAmountsActAsTheirMagnitude) {
  auto src = Noise(12, 9, 3);
  for (int kind = 7; kind <= 13; ++kind) {
    auto a = Filled(12, 9, Grey(255));
    auto b = Filled(12, 9, Grey(255));
    FX::Squeeze(*src, *a, kind, 4);
    FX::Squeeze(*src, *b, kind, -4);
    EXPECT_EQ(Bytes(*a), Bytes(*b)) << kind;
  }
}

TEST(Split, AmountZeroCopies) {
  for (int kind : {14, 15}) {
    auto src = Noise(9, 6, 4);
    auto dst = Filled(9, 6, Grey(255));
    FX::Split(*src, *dst, kind, 0);
    EXPECT_EQ(Bytes(*dst), Bytes(*src));
  }
}

TEST(Split, HalvesGoToTheEdgesAndTheMiddleKeepsDst) {
  // Width 8, Amount 4, kind 15 (waste, cos): rows 0 and H - 1 take the halves whole, the
  // middle row of 5 (cos = 0) nothing.
  auto src = Coded(8, 5);
  auto dst = Filled(8, 5, Grey(255));
  FX::Split(*src, *dst, 15, 4);
  EXPECT_EQ(Bytes(*dst).size(), Bytes(*src).size());
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At(*dst, x, 0), At(*src, x, 0));
    EXPECT_EQ(At(*dst, x, 4), At(*src, x, 4));
    EXPECT_EQ(At(*dst, x, 2), Grey(255));
  }
  // Row 1: c = Round(4 cos(pi / 4)) = 3: columns 0..2 from 0..3, 5..7 from 4..7.
  EXPECT_EQ(At(*dst, 3, 1), Grey(255));
  EXPECT_EQ(At(*dst, 4, 1), Grey(255));
  EXPECT_EQ(At(*dst, 0, 1), (Px{0, 1, 7}));
  EXPECT_EQ(At(*dst, 7, 1), (Px{7, 1, 7}));
  // Negative amounts act as their magnitude.
  auto neg = Filled(8, 5, Grey(255));
  FX::Split(*src, *neg, 15, -4);
  EXPECT_EQ(Bytes(*neg), Bytes(*dst));
}

// ---- Ripples ----

TEST(RippleTooth, ShiftsColumnsDownInASawTooth) {
  const int w = 6, h = 12;
  auto bmp = Coded(w, h);
  FX::RippleTooth(*bmp, 3);
  const int b = 3, shift[w] = {0, 1, 2, 3, 0, 1};
  for (int x = 0; x < w; ++x) {
    const int s = shift[x];
    for (int y = 0; y < h; ++y) {
      const bool moved = y >= s && y - s <= h - 1 - b;
      ASSERT_EQ(At(*bmp, x, y), (Px{x, moved ? y - s : y, 7})) << x << ", " << y;
    }
  }
}

TEST(RippleTooth, AmountIsHeldAtHalfTheHeightAndBelowZeroMovesNothing) {
  auto a = Coded(9, 6);
  auto b = Coded(9, 6);
  FX::RippleTooth(*a, 3);
  FX::RippleTooth(*b, 100);
  EXPECT_EQ(Bytes(*a), Bytes(*b));
  auto c = Coded(9, 6);
  FX::RippleTooth(*c, -5);
  EXPECT_EQ(Bytes(*c), Bytes(*Coded(9, 6)));
}

TEST(RippleTooth, MatchesTheRuleOnRandomPictures) {
  const int sizes[][2] = {{1, 1}, {1, 9}, {7, 1}, {5, 8}, {31, 40}, {67, 41}};
  int seed = 0;
  for (auto [w, h] : sizes)
    for (int a : {INT_MIN, -1, 0, 1, 2, 3, 7, 20, INT_MAX}) {
      auto fast = Noise(w, h, ++seed);
      auto plain = Noise(w, h, seed);
      FX::RippleTooth(*fast, a);
      reference::RippleTooth(*plain, a);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << w << " x " << h << " a " << a;
    }
}

// Wide pictures on the pool cut into bands of whole cache lines, two or more per thread (64 and
// 256 pixels at 16 and 4 threads here, a last band narrower): the columns move as the rule says.
TEST(ShiftColumns, CacheLineBandsOnThePoolMatchTheRule) {
  int seed = 70;
  for (int w : {2117, 4100})
    for (int threads : {1, 4, 16})
      for (int kind : {0, 2, -1}) {  // -1: RippleTooth
        auto fast = Noise(w, 50, ++seed);
        auto plain = Noise(w, 50, seed);
        SetThreadCount(threads);
        if (kind < 0) FX::RippleTooth(*fast, 9);
        else FX::Wave(*fast, 6, kind, 3);
        SetThreadCount(0);
        if (kind < 0) reference::RippleTooth(*plain, 9);
        else reference::Wave(*plain, 6, kind, 3);
        ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << w << " kind " << kind << " threads " << threads;
      }
}

TEST(RippleRandom, MovesEachPixelDownByLessThanTheAmount) {
  const int w = 40, h = 30, b = 5;
  auto bmp = Coded(w, h);
  FX::RippleRandom(*bmp, b);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const Px p = At(*bmp, x, y);
      ASSERT_EQ(p.b, x);
      ASSERT_TRUE(p.g <= y && y - p.g < b) << x << ", " << y << " from row " << p.g;
    }
  // Pixel 0 of every row stays in place.
  for (int y = 0; y < h; ++y) EXPECT_EQ(At(*bmp, 0, y), (Px{0, y, 7}));
}

// `ripple` against the rule on noise, picture and generator state alike. Sizes around the
// eight-pixel groups and the column bands (a multiple of eight, fewer columns for larger amounts,
// the last band of a row narrower); amounts from none to half the height.
void ExpectRippleMatchesTheRule(const std::function<void(TBitmap&, int)>& ripple, const char* path) {
  const int sizes[][2] = {{1, 1}, {1, 12}, {9, 1}, {40, 30}, {17, 40}, {130, 120}, {333, 64}, {1100, 9}, {7, 301}};
  const int amounts[] = {-2, 1, 2, 3, 5, 50, 150, INT_MAX};
  int seed = 0;
  for (auto [w, h] : sizes)
    for (int a : amounts) {
      auto fast = Noise(w, h, ++seed);
      auto plain = Noise(w, h, seed);
      SetRandSeed(1000u * seed);
      ripple(*fast, a);
      const uint32_t after = RandSeed();
      SetRandSeed(1000u * seed);
      reference::RippleRandom(*plain, a);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << path << ": " << w << " x " << h << ", amount " << a;
      ASSERT_EQ(after, RandSeed()) << path << ": " << w << " x " << h << ", amount " << a;
    }
}

TEST(RippleRandom, MatchesTheRuleDrawForDraw) {
  ExpectRippleMatchesTheRule([](TBitmap& b, int a) { fx::RippleWithDraws(b, a); }, "chosen path");
}

// The plain path runs only where the processor lacks AVX2; the AVX2 path only where it has it.
TEST(RippleRandom, EachPathMatchesTheRule) {
  ExpectRippleMatchesTheRule([](TBitmap& b, int a) { fx::RippleWithDrawsOn(b, a, false); }, "plain");
#if VORBEL_X86
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
#else
  GTEST_SKIP() << "no AVX2 on this processor";
#endif
  ExpectRippleMatchesTheRule([](TBitmap& b, int a) { fx::RippleWithDrawsOn(b, a, true); }, "AVX2");
}

TEST(RippleRandom, AmountsOfOneOrLessMoveNothing) {
  for (int a : {1, 0, -3}) {
    auto bmp = Coded(10, 8);
    FX::RippleRandom(*bmp, a);
    EXPECT_EQ(Bytes(*bmp), Bytes(*Coded(10, 8))) << a;
  }
}

// ---- HeightMap ----

TEST(HeightMap, MatchesTheRuleOnRandomPictures) {
  // Sizes up to several column bands; amounts beyond the height too.
  const int sizes[][2] = {{1, 1}, {1, 9}, {7, 1}, {5, 8}, {31, 40}, {67, 41}, {2100, 6}, {259, 57}, {45, 300}};
  const int amounts[] = {INT_MIN, -300, -7, -1, 0, 1, 3, 10, 40, 50, 255, INT_MAX};
  int seed = 0;
  for (auto [w, h] : sizes)
    for (int a : amounts) {
      auto fast = Noise(w, h, ++seed);
      auto plain = Noise(w, h, seed);
      FX::HeightMap(*fast, a);
      reference::HeightMap(*plain, a);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << w << " x " << h << " a " << a;
    }
}

TEST(HeightMap, AmountZeroChangesNothing) {
  auto bmp = Noise(9, 7, 3);
  const auto before = Bytes(*bmp);
  FX::HeightMap(*bmp, 0);
  EXPECT_EQ(Bytes(*bmp), before);
}

TEST(HeightMap, AWhitePixelRisesByTheAmount) {
  auto bmp = Filled(2, 20, Grey(0));
  Put(*bmp, 1, 15, Grey(255));
  FX::HeightMap(*bmp, 10);
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(At(*bmp, 0, y), Grey(0));
    EXPECT_EQ(At(*bmp, 1, y), Grey(y == 5 || y == 15 ? 255 : 0)) << y;
  }
}

TEST(HeightMap, LowerSourcePixelsWinAndNegativeAmountsSink) {
  // Grey 128 rises Round(128 / 255 * 10) = 5 rows, from row 9 to row 4; white from row 14 lands
  // there too and, coming later, wins.
  auto bmp = Filled(1, 16, Grey(0));
  Put(*bmp, 0, 9, Grey(128));
  Put(*bmp, 0, 14, Grey(255));
  FX::HeightMap(*bmp, 10);
  EXPECT_EQ(At(*bmp, 0, 4), Grey(255));
  // Amount -4: white sinks 4 rows, from the picture as it was (2 to 6, 6 to 10); from row 10
  // it would leave the picture and is dropped.
  auto sink = Filled(1, 12, Grey(0));
  for (int y : {2, 6, 10}) Put(*sink, 0, y, Grey(255));
  FX::HeightMap(*sink, -4);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(At(*sink, 0, y), Grey(y == 2 || y == 6 || y == 10 ? 255 : 0)) << y;
  const auto before = Bytes(*sink);
  FX::HeightMap(*sink, INT_MIN);
  EXPECT_EQ(Bytes(*sink), before);
}

// ---- Flips, mirrors, quarter turn ----

TEST(Flip, DownAndRightReverseAndUndoThemselves) {
  auto bmp = Coded(3, 2);
  FX::FlipDown(*bmp);
  EXPECT_EQ(At(*bmp, 0, 0), (Px{0, 1, 7}));
  EXPECT_EQ(At(*bmp, 2, 1), (Px{2, 0, 7}));
  FX::FlipRight(*bmp);
  EXPECT_EQ(At(*bmp, 0, 0), (Px{2, 1, 7}));
  EXPECT_EQ(At(*bmp, 1, 0), (Px{1, 1, 7}));
  for (auto [w, h] : {std::pair{7, 5}, std::pair{8, 4}, std::pair{1, 1}}) {
    auto pic = Noise(w, h, 12);
    const auto before = Bytes(*pic);
    FX::FlipRight(*pic);
    FX::FlipRight(*pic);
    FX::FlipDown(*pic);
    FX::FlipDown(*pic);
    EXPECT_EQ(Bytes(*pic), before);
  }
}

TEST(Mirror, RightReflectsTheLeftHalf) {
  auto even = FromPixels(4, 1, {Grey(1), Grey(2), Grey(3), Grey(4)});
  FX::MirrorRight(*even);
  EXPECT_EQ(Bytes(*even), Bytes(*FromPixels(4, 1, {Grey(1), Grey(2), Grey(2), Grey(1)})));
  auto odd = FromPixels(3, 1, {Grey(1), Grey(2), Grey(3)});
  FX::MirrorRight(*odd);
  EXPECT_EQ(Bytes(*odd), Bytes(*FromPixels(3, 1, {Grey(1), Grey(2), Grey(1)})));
}

TEST(Mirror, DownReflectsTheTopHalf) {
  auto even = FromPixels(1, 4, {Grey(1), Grey(2), Grey(3), Grey(4)});
  FX::MirrorDown(*even);
  EXPECT_EQ(Bytes(*even), Bytes(*FromPixels(1, 4, {Grey(1), Grey(2), Grey(2), Grey(1)})));
  auto odd = FromPixels(2, 3, {Grey(1), Grey(5), Grey(2), Grey(6), Grey(3), Grey(7)});
  FX::MirrorDown(*odd);
  EXPECT_EQ(Bytes(*odd), Bytes(*FromPixels(2, 3, {Grey(1), Grey(5), Grey(2), Grey(6), Grey(1), Grey(5)})));
}

TEST(Flip, RowOperationsMatchThePlainRuleForEveryWidth) {
  for (int w = 1; w <= 21; ++w) {
    auto src = Noise(w, 2, w);
    auto flipped = Noise(w, 2, w);
    auto mirrored = Noise(w, 2, w);
    FX::FlipRight(*flipped);
    FX::MirrorRight(*mirrored);
    auto plainMirror = Noise(w, 2, w);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x <= w / 2; ++x) Put(*plainMirror, w - 1 - x, y, At(*plainMirror, x, y));
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(*flipped, x, y), At(*src, w - 1 - x, y)) << w;
    }
    ASSERT_EQ(Bytes(*mirrored), Bytes(*plainMirror)) << w;
  }
}

TEST(Flip, RowReversalOnEveryPathMatchesThePlainRule) {
  // Widths around the five-pixel groups of the shuffled path; the row sits at the end of its
  // buffer so that a read past the last pixel would show under the address checker.
  std::vector<bool> paths{false};
#if VORBEL_X86
  if (__builtin_cpu_supports("ssse3")) paths.push_back(true);
#endif
  for (bool shuffles : paths) {
    for (int w = 1; w <= 40; ++w) {
      std::vector<uint8_t> row(3 * static_cast<size_t>(w));
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + w);
      std::vector<uint8_t> out(row.size() + 16);
      fx::ReversePixels(out.data(), row.data(), w, shuffles);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(out[3 * x + c], row[3 * (w - 1 - x) + c]) << w << " " << shuffles;
    }
  }
}

TEST(TurnRight, QuarterTurnClockwiseAndSizesDst) {
  // a b c / d e f turns into d a / e b / f c.
  auto src = Coded(3, 2);
  TBitmap dst(5, 5);
  FX::TurnRight(*src, dst);
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 3);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(At(dst, 0, x), (Px{x, 1, 7}));
    EXPECT_EQ(At(dst, 1, x), (Px{x, 0, 7}));
  }
  // Four turns give the picture back, across tile borders too.
  auto big = Noise(1100, 7, 5);
  TBitmap a, b;
  FX::TurnRight(*big, a);
  FX::TurnRight(a, b);
  FX::TurnRight(b, a);
  FX::TurnRight(a, b);
  EXPECT_EQ(Bytes(b), Bytes(*big));
  // Turning a bitmap into itself works from a copy.
  auto self = Coded(3, 2);
  FX::TurnRight(*self, *self);
  EXPECT_EQ(Bytes(*self), Bytes(dst));
}

TEST(TurnRight, MatchesThePlainRuleOnRandomPictures) {
  const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}, {63, 64}, {64, 65}, {67, 41}, {130, 71}, {520, 13}};
  int seed = 0;
  for (auto [w, h] : sizes) {
    auto src = Noise(w, h, ++seed);
    TBitmap dst;
    FX::TurnRight(*src, dst);
    ASSERT_EQ(dst.Width(), h);
    ASSERT_EQ(dst.Height(), w);
    TBitmap plain;
    reference::TurnRight(*src, plain);
    ASSERT_EQ(Bytes(dst), Bytes(plain)) << w << " x " << h;
  }
}

TEST(TurnRight, WritesEveryByteOfWhateverDstHeld) {
  // Odd turned widths leave row padding, which must stay zero whatever pixels Dst held before:
  // none, others of the turned size (24 or 32 bits), or another size.
  for (auto [w, h] : {std::pair{5, 3}, {700, 501}}) {
    auto src = Noise(w, h, w);
    TBitmap plain;
    reference::TurnRight(*src, plain);
    const size_t n = static_cast<size_t>(plain.RowStep()) * plain.Height();
    const std::vector<uint8_t> want(plain.ScanLine(0), plain.ScanLine(0) + n);
    struct Before {
      int w, h;
      TPixelFormat pf;
    };
    for (Before b : {Before{0, 0, pf24bit}, {h, w, pf24bit}, {h, w, pf32bit}, {w, h, pf24bit}, {3, 2, pf8bit}}) {
      TBitmap dst(b.w, b.h, b.pf);
      for (int y = 0; y < b.h; ++y) std::memset(dst.ScanLine(y), 0xA5, static_cast<size_t>(b.w) * dst.BytesPerPixel());
      FX::TurnRight(*src, dst);
      ASSERT_EQ(dst.PixelFormat(), pf24bit);
      ASSERT_EQ(dst.RowStep(), plain.RowStep());
      ASSERT_EQ(dst.Height(), w);
      EXPECT_EQ(std::vector<uint8_t>(dst.ScanLine(0), dst.ScanLine(0) + n), want) << w << " " << b.w << "x" << b.h;
    }
  }
}

}  // namespace
}  // namespace vorbel
