// Generators and textures of TzelPaintFX: Fractal with its palette, Plasma, and the two
// texturizers.
//
// Fractal works in double precision throughout (z, c and the squares are doubles, every
// operation rounded to double). Four pixels of a row iterate side by side in vector lanes; a
// lane that has escaped keeps its values, so every lane performs exactly the operations the
// one-pixel loop would.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/parallel.h"

namespace vorbel {

using fx::Ensure24;
using fx::IsEmpty;

namespace {

// ---- Fractal ----

typedef double V2d __attribute__((vector_size(16)));
typedef int64_t V2l __attribute__((vector_size(16)));

// Palette bytes (blue, green, red) of PaletteColor(0..15); indices past 15 take entry 15 (white).
struct TPaletteBytes {
  uint8_t bgr[16][3];
  TPaletteBytes() {
    for (int i = 0; i < 16; ++i) {
      const TColor c = ColorToRGB(TzelPaintFX::PaletteColor(i));
      bgr[i][0] = static_cast<uint8_t>(GetBValue(c));
      bgr[i][1] = static_cast<uint8_t>(GetGValue(c));
      bgr[i][2] = static_cast<uint8_t>(GetRValue(c));
    }
  }
};

// Palette index of a pixel whose loop ended with k (k >= 1): black when it never escaped,
// otherwise Round((k - 1) / (Count / 16)). An index beyond the palette is white, as
// PaletteColor gives for every index outside 0..14.
inline int FractalIndex(int64_t k, int64_t Count) {
  const int64_t n = k - 1;
  if (n == Count) return 0;
  const int64_t idx = Round(static_cast<extended>(n) / (static_cast<extended>(Count) / 16.0L));
  return idx < 0 || idx > 15 ? 15 : static_cast<int>(idx);
}

// Escape counts of four pixels in two pairs of lanes: z starts at (zre, zim) and c is
// (cre, cim) per lane.
struct TQuad {
  V2d zre[2], zim[2], cre[2], cim[2];
};
inline void Iterate(TQuad q, int64_t Count, int64_t (&out)[4]) {
  V2d zr2[2] = {{0, 0}, {0, 0}}, zi2[2] = {{0, 0}, {0, 0}};
  V2l k[2] = {{0, 0}, {0, 0}};
  const V2d four = {4, 4}, two = {2, 2};
  const V2l one = {1, 1};
  for (int64_t it = 0; it <= Count; ++it) {
    V2l active[2];
    for (int h = 0; h < 2; ++h) active[h] = (zr2[h] + zi2[h]) < four;  // -1 where the lane goes on
    if (!(active[0][0] | active[0][1] | active[1][0] | active[1][1])) break;
    for (int h = 0; h < 2; ++h) {
      const V2d nr2 = q.zre[h] * q.zre[h], ni2 = q.zim[h] * q.zim[h];
      const V2d nim = two * q.zre[h] * q.zim[h] + q.cim[h];
      const V2d nre = nr2 - ni2 + q.cre[h];
      zr2[h] = active[h] ? nr2 : zr2[h];
      zi2[h] = active[h] ? ni2 : zi2[h];
      q.zre[h] = active[h] ? nre : q.zre[h];
      q.zim[h] = active[h] ? nim : q.zim[h];
      k[h] += active[h] & one;
    }
  }
  out[0] = k[0][0];
  out[1] = k[0][1];
  out[2] = k[1][0];
  out[3] = k[1][1];
}

// The same for one pixel (the last pixels of a row).
inline int64_t IterateOne(double zre, double zim, double cre, double cim, int64_t Count) {
  double zr2 = 0, zi2 = 0;
  int64_t k = 0;
  while (k <= Count && zr2 + zi2 < 4) {
    zr2 = zre * zre;
    zi2 = zim * zim;
    zim = 2 * zre * zim + cim;
    zre = zr2 - zi2 + cre;
    ++k;
  }
  return k;
}

// ---- Texturizers ----

// Fills Bmp with the top-left step x step block of a c x c tile, repeated every step pixels
// across and down: the picture that drawing the tile at every multiple of step, row of tiles
// by row of tiles and left to right, leaves behind (a later tile covers all but the first
// step columns and rows of the one before it).
void RepeatTile(TBitmap& Bmp, const TBitmap& Tile, int step) {
  const int w = Bmp.Width(), h = Bmp.Height(), bpp = Bmp.BytesPerPixel();
  const size_t rowBytes = static_cast<size_t>(w) * bpp;
  const size_t blockBytes = static_cast<size_t>(std::min(step, w)) * bpp;
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = Bmp.ScanLine(y);
      std::memcpy(row, Tile.ScanLine(y % step), blockBytes);
      // Doubling copies: the filled prefix is a whole number of blocks.
      size_t filled = blockBytes;
      while (filled < rowBytes) {
        const size_t n = std::min(filled, rowBytes - filled);
        std::memcpy(row + filled, row, n);
        filled += n;
      }
    }
  });
  Bmp.MarkAllChanged();
}

// The tile of both texturizers: the whole picture stretch-drawn into c x c pixels, c the
// smallest of Amount, W div 2 and H div 2. Returns c; below 1 nothing can be tiled.
int MakeTile(TBitmap& Bmp, int Amount, TBitmap& Tile) {
  const int c = std::min({Amount, Bmp.Width() / 2, Bmp.Height() / 2});
  if (c < 1) return c;
  Tile.SetPixelFormat(Bmp.PixelFormat());
  Tile.SetSize(c, c);
  Tile.Canvas().StretchDraw(TRect{0, 0, c, c}, Bmp);
  return c;
}

}  // namespace

TColor TzelPaintFX::PaletteColor(int Index) {
  static constexpr TColor kColors[15] = {clBlack, clNavy, clGreen, clAqua,  clRed,     clPurple, clMaroon, clSilver,
                                         clGray,  clBlue, clLime,  clOlive, clFuchsia, clTeal,   clYellow};
  return Index >= 0 && Index < 15 ? kColors[Index] : clWhite;
}

void TzelPaintFX::Fractal(TBitmap& Bmp, int Count, extended X1, extended Y1, extended X2, extended Y2,
                          bool Mandelbrot) {
  Fractal(Bmp, Count, X1, Y1, X2, Y2, Mandelbrot, TPart{0, 0, Bmp.Width(), Bmp.Height()});
}

void TzelPaintFX::Fractal(TBitmap& Bmp, int Count, extended X1, extended Y1, extended X2, extended Y2, bool Mandelbrot,
                          const TPart& Part) {
  Ensure24(Bmp);
  static const TPaletteBytes palette;
  const int64_t count = std::max(Count, 16);
  // The steps follow the whole picture; Bmp holds pixels Part.X .. and Part.Y .. of it.
  const int W = Part.FullW, H = Part.FullH;
  const int w = std::min(Bmp.Width(), W - Part.X), h = std::min(Bmp.Height(), H - Part.Y);
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || Part.X < 0 || Part.Y < 0) return;
  const double dx = static_cast<double>((X2 - X1) / W);
  const double dy = static_cast<double>((Y2 - Y1) / H);
  // z = (x dx + X1) + (y dy + Y1) i, each part rounded to double from the extended sum.
  std::vector<double> re(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    re[static_cast<size_t>(x)] = static_cast<double>(static_cast<extended>(Part.X + x) * dx + X1);

  // Palette entry per loop count, for the counts a picture can give (k runs 1 .. count + 1).
  std::vector<uint8_t> indexOf;
  if (count <= 65536) {
    indexOf.resize(static_cast<size_t>(count) + 2);
    for (int64_t k = 1; k <= count + 1; ++k)
      indexOf[static_cast<size_t>(k)] = static_cast<uint8_t>(FractalIndex(k, count));
  }
  auto put = [&](uint8_t* p, int64_t k) {
    const int i = indexOf.empty() ? FractalIndex(k, count) : indexOf[static_cast<size_t>(k)];
    p[0] = palette.bgr[i][0];
    p[1] = palette.bgr[i][1];
    p[2] = palette.bgr[i][2];
  };

  // Every pixel is computed on its own: bands of rows on the pool.
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = Bmp.ScanLine(y);
      const double im = static_cast<double>(static_cast<extended>(Part.Y + y) * dy + Y1);
      int x = 0;
      for (; x + 4 <= w; x += 4) {
        const V2d p0 = {re[x], re[x + 1]}, p1 = {re[x + 2], re[x + 3]};
        const V2d imv = {im, im}, zero = {0, 0}, one = {1, 1};
        int64_t k[4];
        if (Mandelbrot) Iterate(TQuad{{zero, zero}, {zero, zero}, {p0, p1}, {imv, imv}}, count, k);
        else Iterate(TQuad{{p0, p1}, {imv, imv}, {zero, zero}, {one, one}}, count, k);
        for (int l = 0; l < 4; ++l) put(row + static_cast<size_t>(x + l) * 3, k[l]);
      }
      for (; x < w; ++x) {
        const double r = re[static_cast<size_t>(x)];
        const int64_t k = Mandelbrot ? IterateOne(0, 0, r, im, count) : IterateOne(r, im, 0, 1, count);
        put(row + static_cast<size_t>(x) * 3, k);
      }
    }
  });
  Bmp.MarkAllChanged();
}

void TzelPaintFX::Plasma(TBitmap& Src1, TBitmap& Src2, TBitmap& Dst, extended Scale, extended Turbulence) {
  Ensure24(Src1);
  Ensure24(Src2);
  Ensure24(Dst);
  if (Turbulence < 10) Turbulence = 10;
  if (Scale < 5) Scale = 5;
  // Offsets far beyond any picture (or not numbers at all) all mean "outside".
  auto offset = [](extended v) -> int {
    constexpr extended lim = 1 << 30;
    if (!(v > -lim)) return -(1 << 30);
    if (v > lim) return 1 << 30;
    return static_cast<int>(Round(v));
  };
  int DX[256], DY[256];
  for (int i = 0; i < 256; ++i) {
    const extended a = static_cast<extended>(i) / Turbulence;
    long double s, c;
    ::sincosl(a, &s, &c);
    DX[i] = offset(-Scale * s);
    DY[i] = offset(Scale * c);
  }
  const int w = Src1.Width(), h = Src1.Height();
  // Pixels are written where all three bitmaps have them.
  const int cw = std::min({w, Src2.Width(), Dst.Width()});
  const int ch = std::min({h, Src2.Height(), Dst.Height()});
  auto rows = [&](int yb, int ye) {
    // Locals, beyond the reach of the byte stores.
    const int width = w, height = h, n = cw;
    const uint8_t* const src = Src1.ScanLine(0);
    const ptrdiff_t step = Src1.RowStep();
    for (int y = yb; y < ye; ++y) {
      const uint8_t* map = Src2.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      for (int x = 0; x < n; ++x) {
        const int k = map[x * 3];
        const int64_t sx = static_cast<int64_t>(x) + DX[k], sy = static_cast<int64_t>(y) + DY[k];
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
        const uint8_t* s = src + sy * step + sx * 3;
        d[x * 3] = s[0];
        d[x * 3 + 1] = s[1];
        d[x * 3 + 2] = s[2];
      }
    }
  };
  // Into a picture of its own every pixel is computed on its own; in place (Dst is Src1) a
  // pixel may read one already moved, so the rows go in order.
  if (&Dst == &Src1) rows(0, ch);
  else ParallelRows(0, ch, rows);
  Dst.MarkAllChanged();
}

void TzelPaintFX::TexturizeTile(TBitmap& Bmp, int Amount) {
  TBitmap tile;
  const int c = MakeTile(Bmp, Amount, tile);
  if (c < 1) return;
  RepeatTile(Bmp, tile, c);
}

void TzelPaintFX::TexturizeOverlap(TBitmap& Bmp, int Amount) {
  TBitmap tile;
  const int c = MakeTile(Bmp, Amount, tile);
  if (c < 1) return;
  const int d = static_cast<int>(Round(2.0L * c / 3.0L));
  RepeatTile(Bmp, tile, d);
}

}  // namespace vorbel
