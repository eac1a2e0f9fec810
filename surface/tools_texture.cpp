// The texture tools: texlines, texrects, texovals, texpoly and texcurves cover the whole picture
// with random figures in tones of the pen colour, tiled in cells whose size is set by the drag;
// the blur variants paint the same texture and then soften the picture with a 5 x 5 ring filter
// (blurrects and blurovals after a Gaussian blur of the effects engine). All act at the release.
//
// The random draws happen in a fixed order (cells row by row from the top left, figures in
// turn, each figure's draws in the order below), so one seed always gives one picture. The
// figures are drawn on one thread in that order (later ones cover earlier ones); the filters of
// the blurred variants run in bands on the pool.
#include "surface/tools_texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "effects/zelPaintFX.h"
#include "platform/figures_back_to_front.h"
#include "platform/host.h"
#include "platform/numeric.h"
#include "platform/parallel.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

TColor MixPercent(TColor a, TColor b, int p) {
  const int64_t q = std::min<int64_t>(std::llabs(static_cast<int64_t>(p)), 100);
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  auto mix = [q](int64_t ca, int64_t cb) { return static_cast<int>(q * ca / 100 + cb * (100 - q) / 100); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// The tones are taken of the colour the pen really draws: a system colour is resolved first.
TColor LightTone(TColor c) {
  c = ColorToRGB(c);
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const int m = (r + g + b) / 3 + 510;
  return MixPercent(c, RGB((r + m) / 4, (g + m) / 4, (b + m) / 4), 36);
}

TColor DarkTone(TColor c) {
  c = ColorToRGB(c);
  auto dark = [](int v) { return static_cast<int>(Trunc(static_cast<extended>(v) * 0.82L)); };
  return MixPercent(c, RGB(dark(GetRValue(c)), dark(GetGValue(c)), dark(GetBValue(c))), 52);
}

void FillRingKernel(TBlurKernel& kernel) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) kernel[i][j] = (i == 0 || i == 4 || j == 0 || j == 4) ? 1 : 0;
}

void Convolve5x5(TBitmap& bitmap, const TBlurKernel& kernel) {
  if (bitmap.PixelFormat() != pf24bit) bitmap.SetPixelFormat(pf24bit);
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return;
  int sum = 0;
  bool negative = false;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      sum += kernel[i][j];
      negative |= kernel[i][j] < 0;
    }
  if (sum == 0) sum = 1;

  // The copy, each row padded with two repeats of its edge pixels on either side, so that
  // column x + i - 2 of the picture is padded column x + i.
  const size_t n = static_cast<size_t>(w) * 3, pn = n + 12;
  std::vector<uint8_t> copy(pn * static_cast<size_t>(h));
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      uint8_t* p = copy.data() + pn * y;
      const uint8_t* src = bitmap.ScanLine(y);
      std::memcpy(p + 6, src, n);
      for (int k = 0; k < 2; ++k) {
        std::memcpy(p + 3 * k, src, 3);
        std::memcpy(p + 6 + n + 3 * k, src + n - 3, 3);
      }
    }
  });

  // Totals of a non-negative kernel are non-negative: a power-of-two sum divides by a shift.
  int shift = -1;
  if (!negative && sum > 0 && (sum & (sum - 1)) == 0) shift = std::countr_zero(static_cast<unsigned>(sum));

  // Every row is computed from the copy: bands of rows on the pool.
  ParallelRows(0, h, [&](int yb, int ye) {
    std::vector<int32_t> acc(n);
    for (int y = yb; y < ye; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      for (int j = 0; j < 5; ++j) {
        const int row = std::clamp(y + j - 2, 0, h - 1);
        const uint8_t* p = copy.data() + pn * row;
        for (int i = 0; i < 5; ++i) {
          const int32_t k = kernel[i][j];
          if (k == 0) continue;
          const uint8_t* q = p + 3 * i;
          int32_t* a = acc.data();
          for (size_t e = 0; e < n; ++e) a[e] += k * q[e];
        }
      }
      uint8_t* d = bitmap.ScanLine(y);
      // Locals: the byte stores could change the captured values as far as the compiler knows.
      const size_t count = n;
      const int by = shift, total = sum;
      const int32_t* s = acc.data();
      if (by >= 0) {
        for (size_t e = 0; e < count; ++e) d[e] = TzelPaintFX::ClampByte(s[e] >> by);
      } else {
        for (size_t e = 0; e < count; ++e) d[e] = TzelPaintFX::ClampByte(s[e] / total);
      }
    }
  });
  bitmap.MarkAllChanged();
}

namespace {

// What the drag sets: figure extents mag (across) and hr (down), and the cell size g x f.
struct TCells {
  int mag = 0, hr = 0;
  int64_t g = 1, f = 1;
};

// The drag measures in 64 bits, so drags between far-off points neither overflow nor divide by
// zero (the cells are at least minCell wide and high). Extents are capped so that every point
// of a figure, bevel offsets included, stays a valid coordinate.
TCells Measure(const TzelDrawImage& S, const TToolEvent& E, int minCell) {
  const int64_t dx = static_cast<int64_t>(E.X) - S.Stroke.StartPoint.X;
  const int64_t dy = static_cast<int64_t>(E.Y) - S.Stroke.StartPoint.Y;
  TCells c;
  c.g = std::max<int64_t>(std::llabs(dx), minCell);
  c.f = std::max<int64_t>(std::llabs(dy), minCell);
  const int64_t side = std::max<int64_t>({S.Width(), S.Height(), 0});
  const extended limit = static_cast<extended>(std::max<int64_t>(INT32_MAX - 8 - side, 0));
  const extended len = std::sqrt(static_cast<extended>(dx) * dx + static_cast<extended>(dy) * dy);
  const int64_t mag = Round(len);
  const extended hr = static_cast<extended>(c.f) / static_cast<extended>(c.g) * static_cast<extended>(mag);
  c.mag = static_cast<int>(std::min(static_cast<extended>(mag), limit));
  c.hr = static_cast<int>(Round(std::min(hr, limit)));
  return c;
}

// cell(tx, ty) for each cell origin, rows from the top, cells from the left.
template <class F>
void ForEachCell(const TzelDrawImage& S, const TCells& c, F cell) {
  const int64_t w = S.Width(), h = S.Height();
  for (int64_t ty = 0; ty <= h - 1; ty += c.f) {
    // Between rows of cells: a cancel of the release, and how far it got.
    CheckCancelled();
    ReportProgress(ty, h);
    for (int64_t tx = 0; tx <= w - 1; tx += c.g) cell(static_cast<int>(tx), static_cast<int>(ty));
  }
}

// Whether a figure whose points lie in the box (x0..x1, y0..y1) can reach the picture. Figures
// stay within their points' box widened by the pen, so skipping the others changes no pixel;
// it keeps long thin drags, whose figures mostly lie far outside, from costing their length.
class TCull {
 public:
  explicit TCull(TCanvas& k) {
    const int64_t m = std::max<int64_t>(std::llabs(static_cast<int64_t>(k.Pen().Width())), 1) + 2;
    l_ = -m;
    t_ = -m;
    r_ = k.Bitmap().Width() - 1 + m;
    b_ = k.Bitmap().Height() - 1 + m;
  }
  bool Visible(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return x1 >= l_ && x0 <= r_ && y1 >= t_ && y0 <= b_;
  }
  bool Visible(const TPoint (&p)[4]) const {
    int64_t x0 = p[0].X, x1 = p[0].X, y0 = p[0].Y, y1 = p[0].Y;
    for (const TPoint& q : p) {
      x0 = std::min<int64_t>(x0, q.X);
      x1 = std::max<int64_t>(x1, q.X);
      y0 = std::min<int64_t>(y0, q.Y);
      y1 = std::max<int64_t>(y1, q.Y);
    }
    return Visible(x0, y0, x1, y1);
  }

 private:
  int64_t l_, t_, r_, b_;
};

// A line that leaves the pen at its end, drawn only where it can show (a line of no length
// draws nothing).
void Line(TCanvas& k, const TCull& cull, int x1, int y1, int x2, int y2) {
  if ((x1 != x2 || y1 != y2) && cull.Visible(x1, y1, x2, y2)) {
    k.MoveTo(x1, y1);
    k.LineTo(x2, y2);
  } else {
    k.MoveTo(x2, y2);
  }
}

// texlines with cells whose figures all have no length: the cells' draws are taken in bulk,
// and the pen ends where the last cell's last dark line ends.
void ZeroLengthLines(TzelDrawImage& S, const TCells& c) {
  const int64_t w = S.Width(), h = S.Height();
  if (w <= 0 || h <= 0) return;
  const int64_t cols = (w - 1) / c.g + 1, rows = (h - 1) / c.f + 1;
  int64_t draws = cols * rows * 40;
  int buf[4096];
  while (draws > 0) {
    CheckCancelled();
    const int64_t n = std::min<int64_t>(draws, std::size(buf));
    RandomFill(1, buf, static_cast<size_t>(n));
    draws -= n;
  }
  S.Canvas().MoveTo(static_cast<int>((cols - 1) * c.g + 1), static_cast<int>((rows - 1) * c.f + 1));
}

// Ten lines per cell, each with a light copy one pixel up and left and a dark one down and right.
void TexLines(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& k = S.Canvas();
  const TColor c = k.Pen().Color(), light = LightTone(c), dark = DarkTone(c);
  const TCells cells = Measure(S, E, 1);
  if (cells.mag <= 1 && cells.hr <= 1) {
    // Every draw is 0: all lines have no length. Only the draws and the pen's last move remain.
    ZeroLengthLines(S, cells);
    return;
  }
  const TCull cull(k);
  ForEachCell(S, cells, [&](int tx, int ty) {
    for (int n = 0; n < 10; ++n) {
      const int h = Random(cells.mag);
      const int m = Random(cells.hr);
      const int o = Random(cells.mag);
      const int l = Random(cells.hr);
      const int x1 = tx + h, y1 = ty + m, x2 = tx + o, y2 = ty + l;
      k.Pen().SetColor(c);
      Line(k, cull, x1, y1, x2, y2);
      k.Pen().SetColor(light);
      Line(k, cull, x1 - 1, y1 - 1, x2 - 1, y2 - 1);
      k.Pen().SetColor(dark);
      Line(k, cull, x1 + 1, y1 + 1, x2 + 1, y2 + 1);
    }
  });
  k.Pen().SetColor(c);
}

// The three figures of a cell's n-th draw of p1 (h, y1) and p2 (m, l), in the order drawn.
inline void CellFigures(int tx, int ty, int h, int y1, int m, int l, const TColor (&tones)[3], TFigure (&out)[3]) {
  const TPoint p1{tx + h, ty + y1}, p2{tx + m, ty + l};
  out[0] = {p1.X, p1.Y, p2.X + 2, p2.Y + 2, tones[0]};
  out[1] = {p1.X - 2, p1.Y - 2, p2.X, p2.Y, tones[1]};
  out[2] = {p1.X, p1.Y, p2.X, p2.Y, tones[2]};
}

// The figures of TexBoxes from the last to the first, each under those after it: what a wide
// pen's later figures cover is never drawn. The random draws of a row of cells come from the
// generator's state leapt to that row; afterwards the generator stands where drawing in order
// leaves it.
template <bool Ovals>
void TexBoxesBackToFront(TzelDrawImage& S, const TCells& cells, const TColor (&tones)[3], const TCull& cull) {
  const int64_t w = S.Width(), h = S.Height();
  const int64_t cols = (w - 1) / cells.g + 1, rows = (h - 1) / cells.f + 1;
  constexpr int kDraws = 12;  // per cell: three times p1 and p2
  const uint32_t start = RandSeed();
  const TRandomLeap step = RandomLeap(1);
  TFiguresBackToFront painter(S.Canvas());
  std::vector<uint32_t> states(static_cast<size_t>(cols) * kDraws);
  for (int64_t row = rows - 1; row >= 0 && !painter.Covered(); --row) {
    CheckCancelled();
    ReportProgress(rows - 1 - row, rows);
    uint32_t state = RandomLeap(static_cast<uint64_t>(row * cols) * kDraws).From(start);
    for (uint32_t& s : states) s = state = step.From(state);
    const int ty = static_cast<int>(row * cells.f);
    for (int64_t col = cols - 1; col >= 0; --col) {
      const int tx = static_cast<int>(col * cells.g);
      for (int n = 2; n >= 0; --n) {
        const uint32_t* d = states.data() + col * kDraws + 4 * n;
        TFigure f[3];
        CellFigures(tx, ty, RandomDrawAt(d[0], cells.mag), RandomDrawAt(d[1], cells.hr), RandomDrawAt(d[2], cells.mag),
                    RandomDrawAt(d[3], cells.hr), tones, f);
        for (int i = 2; i >= 0; --i) {
          f[i].oval = Ovals;
          if (cull.Visible(f[i].l, f[i].t, f[i].r, f[i].b)) painter.Paint(f[i]);
        }
      }
    }
  }
  SetRandSeed(RandomLeap(static_cast<uint64_t>(rows * cols) * kDraws).From(start));
}

// Three bevelled figures per cell: dark shifted down-right, light up-left, then the colour.
// With a wide copying pen the figures go back to front (the same pixels, each written once).
template <bool Ovals>
void TexBoxes(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& k = S.Canvas();
  const TColor kept = k.Brush().Color();
  const TColor c = k.Pen().Color(), light = LightTone(c), dark = DarkTone(c);
  const TColor tones[3] = {dark, light, c};
  k.Brush().SetColor(c);
  k.Brush().SetStyle(bsSolid);
  const TCull cull(k);
  const TCells cells = Measure(S, E, 3);
  if (S.Width() > 0 && S.Height() > 0 && TFiguresBackToFront::Applies(k)) {
    TexBoxesBackToFront<Ovals>(S, cells, tones, cull);
  } else {
    auto figure = [&](const TFigure& f) {
      k.Pen().SetColor(f.colour);
      if (!cull.Visible(f.l, f.t, f.r, f.b)) return;
      k.Brush().SetColor(f.colour);
      if constexpr (Ovals) k.Ellipse(f.l, f.t, f.r, f.b);
      else k.Rectangle(f.l, f.t, f.r, f.b);
    };
    ForEachCell(S, cells, [&](int tx, int ty) {
      for (int n = 0; n < 3; ++n) {
        const int h = Random(cells.mag);
        const int y1 = Random(cells.hr);
        const int m = Random(cells.mag);
        const int l = Random(cells.hr);
        TFigure f[3];
        CellFigures(tx, ty, h, y1, m, l, tones, f);
        for (const TFigure& one : f) figure(one);
      }
    });
  }
  k.Pen().SetColor(c);
  k.Brush().SetColor(kept);
}

// Ten open four-point polylines or cubic curves per cell in the pen colour.
template <bool Curves>
void TexPaths(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& k = S.Canvas();
  const TCells cells = Measure(S, E, 3);
  const TCull cull(k);
  ForEachCell(S, cells, [&](int tx, int ty) {
    for (int n = 0; n < 10; ++n) {
      TPoint p[4];
      for (TPoint& q : p) {
        q.X = tx + Random(cells.mag);
        q.Y = ty + Random(cells.hr);
      }
      if (!cull.Visible(p)) continue;
      if constexpr (Curves) k.PolyBezier(std::span<const TPoint>(p, 4));
      else k.Polyline(std::span<const TPoint>(p, 4));
    }
  });
}

// The texture, then on a copy of the whole picture the optional Gaussian blur and the ring
// filter; the copy becomes the picture.
template <TToolHandler Texture, bool Gaussian>
void Blurred(TzelDrawImage& S, const TToolEvent& E) {
  Texture(S, E);
  S.ClipAll();
  if constexpr (Gaussian) S.FPaintFX->GaussianBlur(S.FClip, 4);
  FillRingKernel(S.Stroke.BlurKernel);
  Convolve5x5(S.FClip, S.Stroke.BlurKernel);
  S.Picture().Assign(S.FClip);
}

// A texture's release through the host's Compute: in the program it runs off the window's
// thread once the gesture has ended, drawing on the picture itself while the view goes on
// showing the picture as it was. A cancel puts back the picture and the canvas's pen, brush and
// pen position as they were at the release.
template <TToolHandler Texture>
void Released(TzelDrawImage& S, const TToolEvent& E) {
  const TWork what{TWorkKind::Picture, static_cast<int64_t>(S.Picture().Width()) * S.Picture().Height(), true};
  if (!Host().MayCancel(what)) {
    Texture(S, E);
    return;
  }
  TBitmap before;
  before.Assign(S.Picture());
  TCanvas& k = S.Canvas();
  const TPen pen = k.Pen();
  const TBrush brush = k.Brush();
  const TPoint at = k.PenPos();
  try {
    Host().Compute(what, [&] { Texture(S, E); });
  } catch (const ECancelled&) {
    S.Picture().Assign(std::move(before));
    S.Picture().MarkAllChanged();
    k.Pen() = pen;
    k.Brush() = brush;
    k.SetPenPos(at);
  }
}

}  // namespace

void RegisterTextureTools(TToolRegistry& reg) {
  reg.Register("texlines", {.Release = &Released<&TexLines>});
  reg.Register("texrects", {.Release = &Released<&TexBoxes<false>>});
  reg.Register("texovals", {.Release = &Released<&TexBoxes<true>>});
  reg.Register("texpoly", {.Release = &Released<&TexPaths<false>>});
  reg.Register("texcurves", {.Release = &Released<&TexPaths<true>>});
  reg.Register("blurlines", {.Release = &Released<&Blurred<&TexLines, false>>});
  reg.Register("blurrects", {.Release = &Released<&Blurred<&TexBoxes<false>, true>>});
  reg.Register("blurovals", {.Release = &Released<&Blurred<&TexBoxes<true>, true>>});
  reg.Register("blurpoly", {.Release = &Released<&Blurred<&TexPaths<false>, false>>});
  reg.Register("blurcurves", {.Release = &Released<&Blurred<&TexPaths<true>, false>>});
}

}  // namespace vorbel
