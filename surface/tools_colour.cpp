// The colour-adjust brushes: channel rules on a disc under the mouse, brightness, contrast and
// saturation discs re-rendered from the press's snapshot through the drag gesture, short
// gradients between two picture colours, and a freehand pen mixed from the picture.
//
// Every dab works on the part of its 2R by 2R square that lies on the picture: a move costs
// what the brush covers, never a copy of the whole picture. The disc is the filled ellipse of
// the square's box (0, 0, 2R - 1, 2R - 1) as the canvas draws it, computed only for the rows
// and columns on the picture. A dab pixel whose new value is pure white is not written (the
// square is drawn transparent on white), so the picture keeps its pixel there.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/zelPaintFX.h"
#include "platform/numeric.h"
#include "platform/raster.h"
#include "surface/distort_dab.h"
#include "surface/gradient_row.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// Largest disc radius: the mask's box 2R - 1 must be an int. Far beyond any picture.
constexpr int kMaxRadius = (1 << 30) - 1;

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

TRect BoundsOf(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

// The part of the 2R square with top-left (Left, Top) that lies on B (empty when none).
TRect SquareOnBitmap(const TBitmap& B, int64_t Left, int64_t Top, int R) {
  const int64_t l = std::max<int64_t>(Left, 0), t = std::max<int64_t>(Top, 0);
  const int64_t r = std::min<int64_t>(Left + 2 * int64_t(R), B.Width());
  const int64_t b = std::min<int64_t>(Top + 2 * int64_t(R), B.Height());
  if (r <= l || b <= t) return TRect{};
  return TRect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
}

// Work (24-bit, Win's size) receives the pixels of Win from Src.
void CopyWindow(const TBitmap& Src, const TRect& Win, TBitmap& Work) {
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(Win.Width(), Win.Height());
  const size_t bytes = static_cast<size_t>(Win.Width()) * 3;
  for (int y = 0; y < Win.Height(); ++y)
    std::memcpy(Work.ScanLine(y), Src.ScanLine(Win.Top + y) + static_cast<size_t>(Win.Left) * 3, bytes);
}

// Work holds the picture rectangle Win of a 2R square whose top-left is (SqLeft, SqTop).
// Whitens the pixels of Work outside the square's disc: the outline and fill of the ellipse
// (0, 0, 2R - 1, 2R - 1) in the square's own coordinates, as a black ellipse drawn with a
// one-pixel pen and a solid brush would cover them, computed for Win's rows and columns only.
void WhitenOutsideDisc(TBitmap& Work, const TRect& Win, int64_t SqLeft, int64_t SqTop, int R) {
  const TRect w{static_cast<int>(Win.Left - SqLeft), static_cast<int>(Win.Top - SqTop),
                static_cast<int>(Win.Right - SqLeft), static_cast<int>(Win.Bottom - SqTop)};
  const int box = 2 * R - 1;
  std::vector<TPoint> px;
  raster::EllipseOutlinePixels(px, raster::EllipseBox{0, 0, box, box}, w);
  raster::Spans disc = raster::FromPixels(px);
  for (raster::Span& s : disc) s = raster::Span{s.y - w.Top, s.x0 - w.Left, s.x1 - w.Left};
  // Shifting the box up by whole rows leaves every row's arithmetic exact, so the fill can be
  // asked for Win's rows alone; its columns stay in square coordinates.
  raster::Spans fill;
  raster::EllipseFill(fill, raster::EllipseBox{0, -w.Top, box, box - w.Top}, raster::Clip{w.Right, w.Height()});
  for (const raster::Span& s : fill) {
    const int x0 = std::max(s.x0 - w.Left, 0), x1 = s.x1 - w.Left;
    if (x0 < x1) disc.push_back(raster::Span{s.y, x0, x1});
  }
  raster::Normalize(disc);
  size_t i = 0;
  const int ww = Work.Width();
  for (int y = 0; y < Work.Height(); ++y) {
    uint8_t* row = Work.ScanLine(y);
    int x = 0;
    for (; i < disc.size() && disc[i].y == y; ++i) {
      std::memset(row + 3 * static_cast<size_t>(x), 255, 3 * static_cast<size_t>(disc[i].x0 - x));
      x = disc[i].x1;
    }
    std::memset(row + 3 * static_cast<size_t>(x), 255, 3 * static_cast<size_t>(ww - x));
  }
}

// ---- Channel rules ----

struct TRuleTables {
  uint8_t darker[256];   // Round(v * 10 / 11)
  uint8_t lighter[256];  // Round(v * 11 / 10), at most 255
  uint8_t gray[766];     // Round(sum / 3)
};
const TRuleTables& Tables() {
  static const TRuleTables t = [] {
    TRuleTables r;
    for (int v = 0; v < 256; ++v) {
      r.darker[v] = static_cast<uint8_t>(Round(static_cast<extended>(v * 10) / 11));
      r.lighter[v] = static_cast<uint8_t>(std::min<int64_t>(Round(static_cast<extended>(v * 11) / 10), 255));
    }
    for (int s = 0; s < 766; ++s) r.gray[s] = static_cast<uint8_t>(Round(static_cast<extended>(s) / 3));
    return r;
  }();
  return t;
}

// Round(Sum / 4), halves to even.
uint8_t RoundQuarter(int Sum) {
  int q = Sum >> 2;
  const int rem = Sum & 3;
  if (rem > 2 || (rem == 2 && (q & 1))) ++q;
  return static_cast<uint8_t>(q);
}

// Smoothing in place in visiting order: left and upper neighbours are already smoothed. The
// outer rows and columns of Work stay; Work ends at the picture's edges, so a brush over the
// edge leaves the edge pixels as they are instead of mixing in colour from beyond it.
void SmoothWork(TBitmap& Work) {
  const int w = Work.Width(), h = Work.Height();
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* up = Work.ScanLine(y - 1);
    uint8_t* p = Work.ScanLine(y);
    const uint8_t* down = Work.ScanLine(y + 1);
    for (int i = 3; i < 3 * (w - 1); ++i) p[i] = RoundQuarter(p[i - 3] + p[i + 3] + up[i] + down[i]);
  }
}

// Rules 0..13 on every pixel of Work (B, G, R bytes).
void ApplyRule(TBitmap& Work, int Kind) {
  if (Kind == 13) {
    SmoothWork(Work);
    return;
  }
  const TRuleTables& t = Tables();
  for (int y = 0; y < Work.Height(); ++y) {
    uint8_t* p = Work.ScanLine(y);
    for (int x = 0; x < Work.Width(); ++x, p += 3) {
      switch (Kind) {
        case 0: p[1] = p[2] = 0; break;
        case 1: p[0] = p[2] = 0; break;
        case 2: p[0] = p[1] = 0; break;
        case 3: p[0] = 0; break;
        case 4: p[1] = 0; break;
        case 5: p[2] = 0; break;
        case 6: p[0] = static_cast<uint8_t>(p[0] * 9 / 10); break;
        case 7: p[1] = static_cast<uint8_t>(p[1] * 9 / 10); break;
        case 8: p[2] = static_cast<uint8_t>(p[2] * 9 / 10); break;
        case 9: p[0] = t.darker[p[0]], p[1] = t.darker[p[1]], p[2] = t.darker[p[2]]; break;
        case 10: p[0] = t.lighter[p[0]], p[1] = t.lighter[p[1]], p[2] = t.lighter[p[2]]; break;
        case 11: p[0] = p[1] = p[2] = t.gray[p[0] + p[1] + p[2]]; break;
        case 12: {
          const uint8_t b = p[0];
          p[0] = p[1];
          p[1] = p[2];
          p[2] = b;
          break;
        }
        default: break;
      }
    }
  }
}

// Copies Work's pixels that are not pure white into Bmp at Win (the transparent draw).
void WriteBackOpaque(const TBitmap& Work, TBitmap& Bmp, const TRect& Win) {
  for (int y = 0; y < Win.Height(); ++y) {
    const uint8_t* s = Work.ScanLine(y);
    uint8_t* d = Bmp.ScanLine(Win.Top + y) + static_cast<size_t>(Win.Left) * 3;
    for (int x = 0; x < Win.Width(); ++x, s += 3, d += 3)
      if ((s[0] & s[1] & s[2]) != 255) std::memcpy(d, s, 3);
  }
  Bmp.MarkChanged(Win);
}

// The radius of the channel brushes: the pen width, but at least 5.
int ChannelRadius(TzelDrawImage& S) { return std::clamp(S.Canvas().Pen().Width(), 5, kMaxRadius); }

// Rule Kind on the disc of radius R of the square (X - R, Y - R)..(X + R, Y + R) of the
// picture; the square stays where the mouse puts it. Returns the rectangle it wrote.
TRect ChannelDab(TzelDrawImage& S, int X, int Y, int Kind) {
  TBitmap& pic = S.Picture();
  pic.SetPixelFormat(pf24bit);
  const int R = ChannelRadius(S);
  const int64_t left = int64_t(X) - R, top = int64_t(Y) - R;
  const TRect win = SquareOnBitmap(pic, left, top, R);
  if (win.IsEmpty()) return win;
  TBitmap work;
  CopyWindow(pic, win, work);
  ApplyRule(work, Kind);
  WhitenOutsideDisc(work, win, left, top, R);
  WriteBackOpaque(work, pic, win);
  return win;
}

// Kinds 0..8: each event starts from the picture as it is.
template <int Kind>
void ChannelMove(TzelDrawImage& S, const TToolEvent& E) {
  ChannelDab(S, E.X, E.Y, Kind);
}

// Kinds 9..13 work in FClip from the press on, and FClip equals the picture after every event.
// The dab is applied to the picture itself and its square copied into FClip, which keeps that
// true at the cost of the square (and leaves the picture sound if no press took a snapshot).
void ClipPress(TzelDrawImage& S, const TToolEvent&) { S.ClipAll(); }

template <int Kind>
void ClipMove(TzelDrawImage& S, const TToolEvent& E) {
  const TRect win = ChannelDab(S, E.X, E.Y, Kind);
  TBitmap& pic = S.Picture();
  TBitmap& clip = S.FClip;
  if (win.IsEmpty() || clip.Width() != pic.Width() || clip.Height() != pic.Height()) return;
  clip.SetPixelFormat(pf24bit);
  const size_t bytes = static_cast<size_t>(win.Width()) * 3;
  for (int y = win.Top; y < win.Bottom; ++y)
    std::memcpy(clip.ScanLine(y) + static_cast<size_t>(win.Left) * 3,
                pic.ScanLine(y) + static_cast<size_t>(win.Left) * 3, bytes);
}

// ---- Brightness, contrast and saturation discs ----

// The snapshot stroke of the disc brushes, on a 24-bit picture so the rendered colours are
// stored exactly.
void AdjustPress(TzelDrawImage& S, const TToolEvent& E) {
  S.Picture().SetPixelFormat(pf24bit);
  DistortPress(S, E);
}

// One adjusted disc of radius R near (CX, CY) from the snapshot: the previous event's disc is
// taken off, the square is kept inside the snapshot as the distortion dabs keep theirs, and its
// part on the picture is adjusted, masked to the disc and drawn transparent on white.
void AdjustDab(TzelDrawImage& S, int CX, int CY, int Kind, int A, int R) {
  if (!SnapshotLive(S)) return;
  RestoreDab(S);
  const TBitmap& clip = S.FClip;
  if (R <= 0 || clip.Width() <= 0 || clip.Height() <= 0) return;
  const TDabSquare sq = KeepSquareInside(clip, CX, CY, R);
  const TRect win = IntersectRect(SquareOnBitmap(clip, sq.Rect.Left, sq.Rect.Top, sq.R), BoundsOf(S.Picture()));
  if (win.IsEmpty()) return;
  TBitmap work;
  CopyWindow(clip, win, work);
  // The colour operations are per pixel, so adjusting only the part on the picture gives what
  // adjusting the whole square would.
  switch (Kind) {
    case 0: TzelPaintFX::Lightness(work, A); break;
    case 1: TzelPaintFX::Contrast(work, A); break;
    case 2: TzelPaintFX::Saturation(work, A); break;
    default: break;
  }
  WhitenOutsideDisc(work, win, sq.Rect.Left, sq.Rect.Top, sq.R);
  work.SetTransparent(true);
  work.SetTransparentColor(clWhite);
  PlaceDab(S, work, win.Left, win.Top);
}

// The drag angle as an amount: right 0, down 50, left 100, up -50.
template <int Kind>
void AdjustMove(TzelDrawImage& S, const TToolEvent& E) {
  if (!SnapshotLive(S)) return;
  const TDragGesture g = DragGesture(S, E);
  AdjustDab(S, g.Centre.X, g.Centre.Y, Kind, static_cast<int>(Round(g.Theta * 100 / Pi)), g.R);
}

// ---- Gradient and mix brushes ----

// The picture's colour at a point given in 64 bits: the nearest edge pixel outside it.
TColor Sample(const TzelDrawImage& S, int64_t x, int64_t y) { return S.PixelClamped(ClampToInt(x), ClampToInt(y)); }

void GradientPress(TzelDrawImage& S, const TToolEvent&) { S.Picture().SetPixelFormat(pf24bit); }

// Three gradient lines between the colours pen-width to the left and right of the mouse (rows
// Y, Y + 1, Y + 2), or with Alt above and below it (columns X, X - 1, X - 2). Both colours are
// read before anything is drawn.
void GradientMove(TzelDrawImage& S, const TToolEvent& E) {
  TBitmap& pic = S.Picture();
  const int64_t w = S.Canvas().Pen().Width(), x = E.X, y = E.Y;
  if (!E.Shift.Alt()) {
    const TColor c1 = Sample(S, x - w, y), c2 = Sample(S, x + w, y);
    for (int k = 0; k < 3; ++k)
      if (y + k <= INT_MAX) DrawGradientRow(pic, static_cast<int>(y + k), x - w, x + w, c1, c2);
  } else {
    const TColor c1 = Sample(S, x, y - w), c2 = Sample(S, x, y + w);
    for (int k = 0; k < 3; ++k)
      if (x - k >= INT_MIN) DrawGradientColumn(pic, static_cast<int>(x - k), y - w, y + w, c1, c2);
  }
}

// The pen takes the mix of the pixels pen-width to the left and right of the press (above and
// below with Alt) and keeps it after the stroke.
void MixPress(TzelDrawImage& S, const TToolEvent& E) {
  TPen& pen = S.Canvas().Pen();
  const int64_t w = pen.Width(), x = E.X, y = E.Y;
  pen.SetColor(E.Shift.Alt() ? TzelDrawImage::MixColors(Sample(S, x, y - w), Sample(S, x, y + w))
                             : TzelDrawImage::MixColors(Sample(S, x - w, y), Sample(S, x + w, y)));
}

void MixMove(TzelDrawImage& S, const TToolEvent& E) { S.Canvas().LineTo(E.X, E.Y); }

}  // namespace

void RegisterColourTools(TToolRegistry& reg) {
  reg.Register("bluebrush", {.Move = &ChannelMove<0>});
  reg.Register("greenbrush", {.Move = &ChannelMove<1>});
  reg.Register("redbrush", {.Move = &ChannelMove<2>});
  reg.Register("notbluebrush", {.Move = &ChannelMove<3>});
  reg.Register("notgreenbrush", {.Move = &ChannelMove<4>});
  reg.Register("notredbrush", {.Move = &ChannelMove<5>});
  reg.Register("halfbluebrush", {.Move = &ChannelMove<6>});
  reg.Register("halfgreenbrush", {.Move = &ChannelMove<7>});
  reg.Register("halfredbrush", {.Move = &ChannelMove<8>});
  reg.Register("darkerbrush", {.Press = &ClipPress, .Move = &ClipMove<9>});
  reg.Register("lighterbrush", {.Press = &ClipPress, .Move = &ClipMove<10>});
  reg.Register("graybrush", {.Press = &ClipPress, .Move = &ClipMove<11>});
  reg.Register("rollmixbrush", {.Press = &ClipPress, .Move = &ClipMove<12>});
  reg.Register("smoothbrush", {.Press = &ClipPress, .Move = &ClipMove<13>});
  reg.Register("brightnessbrush", {.Press = &AdjustPress, .Move = &AdjustMove<0>, .Release = &DistortRelease});
  reg.Register("contrastbrush", {.Press = &AdjustPress, .Move = &AdjustMove<1>, .Release = &DistortRelease});
  reg.Register("saturationbrush", {.Press = &AdjustPress, .Move = &AdjustMove<2>, .Release = &DistortRelease});
  reg.Register("gradientbrush", {.Press = &GradientPress, .Move = &GradientMove});
  reg.Register("mixbrush", {.Press = &MixPress, .Move = &MixMove});
}

}  // namespace vorbel
