/*
 * Moves pixels of 24-bit bitmaps one at a time, for waves, wings, ripples, height maps, rotation
 * and quarter turns, with the geometry of the curved and rotated effects worked out in long
 * double. The bitmap effects first force the 24-bit format, because At and Put step three bytes
 * per pixel. Most push each source pixel to a computed place, so where two meet the later write
 * wins; RotateBilinear instead looks up a source point for each target pixel. Effects working in
 * place either read from a copy or depend on their scan order.
 */
#include "effects/reference/fx_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/zelPaintFX.h"
#include "platform/numeric.h"
#include "platform/random.h"

namespace vorbel::reference {

namespace {

using FX = TzelPaintFX;
using L = long double;

struct Px {
  int b, g, r;
};

// Nothing is checked here or in Put: callers keep x and y inside the bitmap.
Px At(const TBitmap& bmp, long long x, long long y) {
  const uint8_t* p = bmp.ScanLine(static_cast<int>(y)) + x * 3;
  return Px{p[0], p[1], p[2]};
}

void Put(TBitmap& bmp, long long x, long long y, Px c) {
  uint8_t* p = bmp.ScanLine(static_cast<int>(y)) + x * 3;
  p[0] = static_cast<uint8_t>(c.b);
  p[1] = static_cast<uint8_t>(c.g);
  p[2] = static_cast<uint8_t>(c.r);
}

void Ensure24(TBitmap& bmp) {
  if (bmp.PixelFormat() != pf24bit) bmp.SetPixelFormat(pf24bit);
}

}  // namespace

void Wave(TBitmap& bmp, int a, int kind, int inference) {
  Ensure24(bmp);
  const int W = bmp.Width(), H = bmp.Height();
  // H > 3a leaves at least one row to move. With a = 10 and H = 100, rows 10 to 79 shift by 0 to
  // 20 and land within 10 to 99.
  if (a < 1 || H <= 3 * static_cast<long long>(a)) return;
  TBitmap c;
  c.Assign(bmp);
  const double f = static_cast<double>((Pi / 2) / a);
  for (int y = H - 1 - 2 * a; y >= a; --y) {
    int d = 0;
    for (int x = 0; x < W; ++x) {
      // d still holds the value worked out at the previous column, so column 0 always moves by
      // exactly a.
      Put(bmp, x, y + a + d, At(c, x, y));
      const L xf = x * static_cast<L>(f);
      double s;
      if (kind == 0) s = static_cast<double>(sinl(xf));
      else if (kind == 1) s = static_cast<double>(sinl(xf) * cosl(xf));
      else if (kind == 2) s = static_cast<double>(sinl(xf) * sinl(inference * static_cast<L>(f) * x));
      else continue;
      d = static_cast<int>(llrint(static_cast<double>(a * static_cast<L>(s))));
    }
  }
}

// Every curve divides by T; at T = 0 they give NaN, and Wings then moves nothing.
const std::vector<TWingsRule>& WingsRules() {
  static const std::vector<TWingsRule> rules = {
      {"Deep", FX::WingsDeep, [](L T, L p) { return T * cosl(p / T); }, [](L T, L q) { return -T * sinl(q / T); }, 1, 1,
       1, 1, false},
      {"Down", FX::WingsDown, [](L T, L p) { return T * cosl(p / T); }, [](L T, L q) { return -T * sinl(q / T); }, 1,
       -1, 1, -1, false},
      {"Up", FX::WingsUp, [](L T, L p) { return T * cosl(p / T); }, [](L T, L q) { return -T * sinl(q / T); }, -1, 1,
       -1, 1, false},
      {"Fold", FX::WingsFold, [](L T, L p) { return T * sinl(p / T); }, [](L T, L q) { return -T * cosl(q / T); }, 1, 1,
       1, 1, false},
      {"Touche", FX::WingsTouche, [](L T, L p) { return T * cosl(p / T); }, [](L T, L q) { return -T * sinl(q / T); },
       1, 1, 1, 1, true},
      {"Flyer", FX::WingsFlyer, [](L T, L p) { return T * cosl(p / T); }, [](L T, L q) { return -tanl(q / T) / T; }, 1,
       1, 1, 1, false},
      {"Flipover", FX::WingsFlipover, [](L T, L p) { return T * sinl(p / T); },
       [](L T, L q) { return -tanl(q / T) / (T * T); }, 1, 1, 1, 1, false},
      {"Wavy", FX::WingsWavy, [](L T, L p) { return T * sinl(p / T) * cosl(1.5L * p / T); },
       [](L T, L q) { return -T * sinl(2 * q / T) * cosl(q / T); }, 1, 1, 1, 1, false},
  };
  return rules;
}

// Places where nothing lands keep the source pixel. When src and dst are one bitmap, later reads
// see pixels already moved, so the scan direction set by Backward affects what is read as well as
// which write wins.
void Wings(const TWingsRule& c, TBitmap& src, TBitmap& dst, L T, int P) {
  Ensure24(src);
  if (&dst != &src) dst.Assign(src);
  const int W = src.Width(), H = src.Height();
  if (P == 0) return;
  // x % P and y % P below keep the sign of x and y: a negative period acts as its magnitude.
  const long long period = P;
  for (int i = 0; i < H; ++i) {
    const int y = c.Backward ? H - 1 - i : i;
    const L ry = c.Row(T, static_cast<L>(y % period));
    for (int j = 0; j < W; ++j) {
      const int x = c.Backward ? W - 1 - j : j;
      const L cx = c.Col(T, static_cast<L>(x % period));
      // The absolute value folds landings past the left or top edge back inside: -3 becomes 3.
      const L fx = fabsl((x + c.xc * cx) + c.xr * ry), fy = fabsl((y + c.yr * ry) + c.yc * cx);
      // Written as a negation so that NaN is dropped too, before llrintl gets a value it cannot
      // convert.
      if (!(fx < W && fy < H)) continue;
      const long long nx = llrintl(fx), ny = llrintl(fy);
      // Rounding can still step over the edge: with W = 100, 99.7 passes the first test but rounds
      // to 100.
      if (nx < W && ny < H) Put(dst, nx, ny, At(src, x, y));
    }
  }
}

// Shifts columns down by a repeating 0..b, for b = 3 by 0, 1, 2, 3, 0 and so on. Going from the
// bottom up is what allows working in place: writes never reach a row still to be read.
void RippleTooth(TBitmap& bmp, int a) {
  Ensure24(bmp);
  const int w = bmp.Width(), h = bmp.Height();
  const int b = std::max(0, std::min(h / 2, a));
  for (int y = h - 1 - b; y >= 0; --y)
    for (int x = 0; x < w; ++x) Put(bmp, x, y + x % (b + 1), At(bmp, x, y));
}

void RippleRandom(TBitmap& bmp, int amount) {
  Ensure24(bmp);
  const int W = bmp.Width(), H = bmp.Height();
  const int b = std::max(0, std::min(H / 2, amount));
  for (int y = H - 1 - b; y >= 0; --y) {
    int offset = 0;
    for (int x = 0; x < W; ++x) {
      Put(bmp, x, y + offset, At(bmp, x, y));
      // Drawn after the write, so column 0 stays put and each row uses up W draws.
      offset = Random(b);
    }
  }
}

void HeightMap(TBitmap& bmp, int amount) {
  Ensure24(bmp);
  TBitmap c;
  c.Assign(bmp);
  const int W = bmp.Width(), H = bmp.Height();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = c.ScanLine(y) + 3 * x;
      const L sum = p[0] + p[1] + p[2];
      // Brightness lifts the pixel: with amount 10, a grey of 51 rises 2 rows, white rises 10 and
      // black stays. A negative amount moves pixels down.
      const long long ny = y - llrintl(sum / 3 / 255 * amount);
      if (ny >= 0 && ny < H) Put(bmp, x, ny, At(c, x, y));
    }
}

void RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, L Angle) {
  Ensure24(Src);
  Ensure24(Dst);
  const int SW = Src.Width(), SH = Src.Height();
  if (SW <= 0 || SH <= 0) return;
  const L t = -Angle * Pi / 180;
  const double S = static_cast<double>(sinl(t)), C = static_cast<double>(cosl(t));
  const int ox = (Dst.Width() - SW) / 2, oy = (Dst.Height() - SH) / 2;
  for (int y = 0; y < Dst.Height(); ++y)
    for (int x = 0; x < Dst.Width(); ++x) {
      // u and v are twice the offset of the pixel's centre from CX and CY, hence the + 1 here and
      // the - 1 below. At angle 0 they cancel, leaving sx = x - ox.
      const L u = 2.0L * (x - static_cast<L>(CX)) + 1;
      const L v = 2.0L * (y - static_cast<L>(CY)) + 1;
      const L sx = (u * C - v * S - 1) / 2 + CX - ox;
      const L sy = (u * S + v * C - 1) / 2 + CY - oy;
      if (!(fabsl(sx) < 1e15L && fabsl(sy) < 1e15L)) continue;
      const long long ix = llrintl(sx), iy = llrintl(sy);
      if (ix < 0 || iy < 0 || ix >= SW || iy >= SH) continue;
      // ix and iy are the nearest pixel, so fx and fy run from -0.5 to 0.5: sx = 4.75 gives ix = 5
      // and fx = -0.25. Negative weights can carry a blend outside 0..255, hence the clamp.
      const L fx = sx - ix, fy = sy - iy;
      const int ix1 = FX::ClampInt(static_cast<int>(ix) + 1, 0, SW - 1);
      const int iy1 = FX::ClampInt(static_cast<int>(iy) + 1, 0, SH - 1);
      const Px c00 = At(Src, ix, iy), c10 = At(Src, ix1, iy), c01 = At(Src, ix, iy1), c11 = At(Src, ix1, iy1);
      auto blend = [&](int a, int b, int c, int d) {
        const L top = fx * (b - a) + a, bottom = fx * (d - c) + c;
        return FX::ClampByte(static_cast<int>(llrintl(top + fy * (bottom - top))));
      };
      Put(Dst, x, y,
          Px{blend(c00.b, c10.b, c01.b, c11.b), blend(c00.g, c10.g, c01.g, c11.g), blend(c00.r, c10.r, c01.r, c11.r)});
    }
}

// Source pixel (x, y) goes to row x, column h - 1 - y, a clockwise quarter turn. dst needs w rows
// of 3 * h bytes and must not overlap src.
void TurnPixels(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(dst + x * dstStep + 3 * (h - 1 - y), src + y * srcStep + 3 * x, 3);
}

void TurnRight(TBitmap& Src, TBitmap& Dst) {
  Ensure24(Src);
  TBitmap copy;
  // Copied before Dst is resized, so Src and Dst may be the same bitmap.
  copy.Assign(Src);
  const int w = copy.Width(), h = copy.Height();
  Dst.SetPixelFormat(pf24bit);
  Dst.SetSize(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(Dst, h - 1 - y, x, At(copy, x, y));
}

}  // namespace vorbel::reference
