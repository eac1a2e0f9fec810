// The copy tools: the range ("snapshot" selects it; "paste", "pastecolor", "pastecolorx" and
// "transcopy" place it at the release point; "rangemove" and "rangesmear" drag xor copies of
// it), the clone tools ("cloneall", "clonenottarget") that copy from a fixed offset to the
// mouse, and the symmetry tools ("sym" and the four mirrors) that repeat the pen's stroke.
//
// Every copy is trimmed to the pixels that can land on the picture before anything is sized
// or copied, with the arithmetic in 64 bits: far-off coordinates, a huge range or a huge pen
// width cost no more than the pixels actually painted and cannot overflow.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "effects/zelPaintFX.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// ---- Trimming ----

// Indices [Lo, Hi) of a run of n pixels; narrowed by each placement the run must stay inside.
struct TRun {
  int64_t Lo = 0, Hi = 0;
  explicit TRun(int64_t n) : Hi(n) {}
  // Keeps the indices i whose position Origin + i lies in [0, Size).
  TRun& Inside(int64_t Origin, int64_t Size) {
    Lo = std::max(Lo, -Origin);
    Hi = std::min(Hi, Size - Origin);
    return *this;
  }
  bool Empty() const { return Hi <= Lo; }
  int64_t Len() const { return Hi - Lo; }
};

// The part [Lo, Hi) of runs x and y, moved by (ox, oy), as a canvas box. Every caller has
// trimmed both runs to a bitmap first, so the box fits an int.
TRect BoxOf(const TRun& x, const TRun& y, int64_t ox, int64_t oy) {
  return TRect{static_cast<int>(ox + x.Lo), static_cast<int>(oy + y.Lo), static_cast<int>(ox + x.Hi),
               static_cast<int>(oy + y.Hi)};
}

// Picture coordinates can be anything an int holds; mirrored ones are kept inside it.
int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The range's size in pixels (Left..Right, Top..Bottom inclusive); zero or less when it was
// dragged up or to the left.
int64_t RangeWidth(const TRect& r) { return int64_t(r.Right) - r.Left + 1; }
int64_t RangeHeight(const TRect& r) { return int64_t(r.Bottom) - r.Top + 1; }

// Fills FClip with the part of the range's working copy whose pixels are columns [x.Lo, x.Hi)
// and rows [y.Lo, y.Hi) of the range: white where the range lies outside the picture, the
// picture's pixels combined in by ClipCopyMode elsewhere (exactly ClearClip(white) and
// ClipRange on that part of the range). The runs must already be trimmed to a picture-sized
// window.
void ClipRangePart(TzelDrawImage& S, const TRun& x, const TRun& y) {
  TStrokeState& st = S.Stroke;
  const TRect range = st.RangeRect;
  st.RangeRect = TRect{static_cast<int>(range.Left + x.Lo), static_cast<int>(range.Top + y.Lo),
                       static_cast<int>(range.Left + x.Hi - 1), static_cast<int>(range.Top + y.Hi - 1)};
  S.ClearClip(clWhite);
  S.ClipRange();
  st.RangeRect = range;
}

void EmptyClip(TzelDrawImage& S) {
  S.FClip.SetSize(0, 0);
  S.FClip.SetPixelFormat(pf24bit);
}

// Draws `src` at (x, y) combining by xor, then lets the canvas copy plainly as before.
void DrawXor(TCanvas& c, int64_t x, int64_t y, const TBitmap& src) {
  if (src.Width() == 0 || src.Height() == 0) return;
  const TBitmap& pic = c.Bitmap();
  // Off the picture (and beyond an int) nothing is drawn.
  if (x >= pic.Width() || y >= pic.Height() || x + src.Width() <= 0 || y + src.Height() <= 0) return;
  const TCopyMode mode = c.CopyMode();
  c.SetCopyMode(cmSrcInvert);
  c.Draw(static_cast<int>(x), static_cast<int>(y), src);
  c.SetCopyMode(mode);
}

// ---- snapshot ----

void SnapshotPress(TzelDrawImage& S, const TToolEvent&) {
  TCanvas& c = S.Canvas();
  S.Stroke.SavedBrushStyle = c.Brush().Style();
  c.Brush().SetStyle(bsClear);
  S.Stroke.SavedPenWidth = c.Pen().Width();
  c.Pen().SetWidth(1);
}

void SnapshotMove(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::DottedRect, E.X, E.Y); }

// Erases the band the last move drew (the same as drawing the release rectangle once more when
// the release comes at the last move point, and it leaves no stray rectangle when it does not),
// then keeps the range as dragged. A release with no press of its own (Drawing clear) would
// restore a brush and pen saved by some older stroke, so it does nothing.
void SnapshotRelease(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  if (!st.Drawing) return;
  TCanvas& c = S.Canvas();
  S.DrawBand(TBandKind::DottedRect, st.StartPoint, st.LastPoint);  // leaves the pen solid
  st.RangeRect = TRect{st.StartPoint.X, st.StartPoint.Y, E.X, E.Y};
  c.Brush().SetStyle(st.SavedBrushStyle);
  c.Pen().SetWidth(st.SavedPenWidth);
  S.SetShape("");
}

// ---- paste ----

// The (Right - Left) x (Bottom - Top) block with top-left (Left, Top) copied plainly with its
// top-left at (X, Y). Parts outside the picture, on either side, are not copied; a range dragged
// up or to the left copies nothing, as in the other range tools.
void PasteAt(TzelDrawImage& S, int X, int Y) {
  const TRect& r = S.Stroke.RangeRect;
  const int W = S.Picture().Width(), H = S.Picture().Height();
  TRun x(int64_t(r.Right) - r.Left), y(int64_t(r.Bottom) - r.Top);
  x.Inside(r.Left, W).Inside(X, W);
  y.Inside(r.Top, H).Inside(Y, H);
  if (x.Empty() || y.Empty()) return;
  TCanvas& c = S.Canvas();
  c.CopyRect(BoxOf(x, y, X, Y), c, BoxOf(x, y, r.Left, r.Top));
}

void PasteMove(TzelDrawImage& S, const TToolEvent& E) {
  if (E.Shift.Shift()) PasteAt(S, E.X, E.Y);
}

void PasteRelease(TzelDrawImage& S, const TToolEvent& E) { PasteAt(S, E.X, E.Y); }

// ---- pastecolor, pastecolorx, transcopy ----

// The part of the range's plain working copy that lands on the picture when placed at (X, Y):
// FClip holds it, and (x.Lo, y.Lo) is its offset within the whole copy. False when nothing lands.
bool ClipPlacedRange(TzelDrawImage& S, int X, int Y, TRun& x, TRun& y) {
  S.Stroke.ClipCopyMode = cmSrcCopy;
  const TRect& r = S.Stroke.RangeRect;
  x = TRun(RangeWidth(r));
  y = TRun(RangeHeight(r));
  x.Inside(X, S.Picture().Width());
  y.Inside(Y, S.Picture().Height());
  if (x.Empty() || y.Empty()) {
    EmptyClip(S);
    return false;
  }
  ClipRangePart(S, x, y);
  return true;
}

// Only the pixels of exactly the brush colour (keep) or all others (not keep); black never.
template <bool Keep>
void PasteColorRelease(TzelDrawImage& S, const TToolEvent& E) {
  TRun x(0), y(0);
  if (!ClipPlacedRange(S, E.X, E.Y, x, y)) return;
  const TColor brush = S.Canvas().Brush().Color();
  if (Keep) S.FPaintFX->ExtractColor(S.FClip, brush);
  else S.FPaintFX->ExcludeColor(S.FClip, brush);
  S.Canvas().Draw(static_cast<int>(E.X + x.Lo), static_cast<int>(E.Y + y.Lo), S.FClip);
  S.FClip.SetTransparent(false);
}

// The range one to one with its pixels of TransCopyColor replaced by the brush (left out when
// the brush is clear).
void TransCopyRelease(TzelDrawImage& S, const TToolEvent& E) {
  TRun x(0), y(0);
  if (!ClipPlacedRange(S, E.X, E.Y, x, y)) return;
  const TRect all{0, 0, S.FClip.Width(), S.FClip.Height()};
  const TRect dest{static_cast<int>(E.X + x.Lo), static_cast<int>(E.Y + y.Lo), static_cast<int>(E.X + x.Hi),
                   static_cast<int>(E.Y + y.Hi)};
  S.Canvas().BrushCopy(dest, S.FClip, all, S.Stroke.TransCopyColor);
}

// ---- rangemove, rangesmear ----
//
// The working copy is the range inverted (white xor picture) where it lies on the picture and
// white where it does not. FClip keeps only the first part; the second is drawn as a white
// block, which has the same effect under xor, so a range reaching far past the picture needs no
// bitmap of its size.

// Where the part of the range on the picture sits within the whole range.
struct TRangeOnPicture {
  bool Valid = false;    // the range is not dragged up or to the left
  int64_t W = 0, H = 0;  // size of the whole range
  TRun X{0}, Y{0};       // columns and rows of the range that lie on the picture
};

TRangeOnPicture RangeOnPicture(const TzelDrawImage& S) {
  const TRect& r = S.Stroke.RangeRect;
  TRangeOnPicture p;
  p.W = RangeWidth(r);
  p.H = RangeHeight(r);
  p.Valid = p.W > 0 && p.H > 0;
  if (!p.Valid) return p;
  p.X = TRun(p.W);
  p.Y = TRun(p.H);
  p.X.Inside(r.Left, S.Picture().Width());
  p.Y.Inside(r.Top, S.Picture().Height());
  return p;
}

// Xors a white block over the picture's part of (l, t, r, b).
void XorWhite(TzelDrawImage& S, int64_t l, int64_t t, int64_t r, int64_t b) {
  TRun x(r - l), y(b - t);
  x.Inside(l, S.Picture().Width());
  y.Inside(t, S.Picture().Height());
  if (x.Empty() || y.Empty()) return;
  TBitmap white(static_cast<int>(x.Len()), static_cast<int>(y.Len()), pf24bit);  // new bitmaps are white
  DrawXor(S.Canvas(), l + x.Lo, t + y.Lo, white);
}

// One xor copy of the working copy with its top-left at (X, Y).
void DrawRangeCopy(TzelDrawImage& S, int X, int Y) {
  const TRangeOnPicture p = RangeOnPicture(S);
  if (!p.Valid) return;
  const int64_t x0 = X, y0 = Y, x1 = x0 + p.W, y1 = y0 + p.H;
  if (p.X.Empty() || p.Y.Empty()) {  // the range lies wholly off the picture: all white
    XorWhite(S, x0, y0, x1, y1);
    return;
  }
  const int64_t il = x0 + p.X.Lo, it = y0 + p.Y.Lo, ir = x0 + p.X.Hi, ib = y0 + p.Y.Hi;
  DrawXor(S.Canvas(), il, it, S.FClip);
  XorWhite(S, x0, y0, x1, it);  // above the picture's part
  XorWhite(S, x0, ib, x1, y1);  // below it
  XorWhite(S, x0, it, il, ib);  // left of it
  XorWhite(S, ir, it, x1, ib);  // right of it
}

void RangePress(TzelDrawImage& S, const TToolEvent& E) {
  S.Stroke.ClipCopyMode = cmSrcInvert;
  const TRangeOnPicture p = RangeOnPicture(S);
  if (p.Valid && !p.X.Empty() && !p.Y.Empty()) {
    ClipRangePart(S, p.X, p.Y);
    // In the picture's own format every move's xor is a plain byte loop; the values are those
    // the canvas would convert each pixel to anyway.
    S.FClip.SetPixelFormat(S.Picture().PixelFormat());
  } else {
    EmptyClip(S);
  }
  DrawRangeCopy(S, E.X, E.Y);
}

void RangeMoveMove(TzelDrawImage& S, const TToolEvent& E) {
  DrawRangeCopy(S, S.Stroke.LastPoint.X, S.Stroke.LastPoint.Y);  // undoes the previous copy
  DrawRangeCopy(S, E.X, E.Y);
}

void RangeSmearMove(TzelDrawImage& S, const TToolEvent& E) { DrawRangeCopy(S, E.X, E.Y); }

// ---- cloneall, clonenottarget ----

// Pen width 0 or less counts as 1, as it does for drawing.
int64_t CloneSize(const TzelDrawImage& S) { return std::max(S.Picture().Canvas().Pen().Width(), 1); }

// The source point: where the anchor lies relative to the press point, from the mouse.
void CloneSource(const TzelDrawImage& S, const TToolEvent& E, int64_t& sx, int64_t& sy) {
  const TStrokeState& st = S.Stroke;
  sx = int64_t(E.X) + st.AnchorPoint.X - st.StartPoint.X;
  sy = int64_t(E.Y) + st.AnchorPoint.Y - st.StartPoint.Y;
}

// The n x n square at the source, copied one to one to the mouse; only pixels whose source and
// target both lie on the picture (a source off the picture clones nothing).
bool CloneRuns(const TzelDrawImage& S, const TToolEvent& E, int64_t n, TRun& x, TRun& y, int64_t& sx, int64_t& sy) {
  CloneSource(S, E, sx, sy);
  const int W = S.Picture().Width(), H = S.Picture().Height();
  x = TRun(n);
  y = TRun(n);
  x.Inside(sx, W).Inside(E.X, W);
  y.Inside(sy, H).Inside(E.Y, H);
  return !x.Empty() && !y.Empty();
}

// The source is the picture as it is now, so pixels cloned earlier in the stroke clone again.
void CloneAllMove(TzelDrawImage& S, const TToolEvent& E) {
  TRun x(0), y(0);
  int64_t sx, sy;
  if (!CloneRuns(S, E, CloneSize(S), x, y, sx, sy)) return;
  TCanvas& c = S.Canvas();
  c.CopyRect(BoxOf(x, y, E.X, E.Y), c, BoxOf(x, y, sx, sy));
}

// The (w + 1) x (w + 1) square at the source with every pixel of the anchor pixel's current
// colour left out. An anchor off the picture has no colour, so nothing is left out.
void CloneNotTargetMove(TzelDrawImage& S, const TToolEvent& E) {
  TRun x(0), y(0);
  int64_t sx, sy;
  if (!CloneRuns(S, E, CloneSize(S) + 1, x, y, sx, sy)) return;
  TBitmap& pic = S.Picture();
  TBitmap& clip = S.FClip;
  // ClipSquare: the square in the picture's own format, copied plainly. The clip is emptied
  // first so that changing its format converts no old pixels.
  clip.SetSize(0, 0);
  clip.SetPixelFormat(pic.PixelFormat());
  clip.SetSize(static_cast<int>(x.Len()), static_cast<int>(y.Len()));
  clip.Canvas().BitBlt(0, 0, clip.Width(), clip.Height(), pic.Canvas(), static_cast<int>(sx + x.Lo),
                       static_cast<int>(sy + y.Lo), cmSrcCopy);
  const TColor key = S.Canvas().Pixels(S.Stroke.AnchorPoint.X, S.Stroke.AnchorPoint.Y);
  clip.SetTransparent(key != TColor(-1));
  clip.SetTransparentColor(key);
  S.Canvas().Draw(static_cast<int>(E.X + x.Lo), static_cast<int>(E.Y + y.Lo), clip);
  clip.SetTransparent(false);
}

// ---- sym ----

// starpoints copies, at most the 13 that StarVertices holds; fewer than one is the stroke alone.
int SymCopies(const TzelDrawImage& S) {
  return std::clamp(S.starpoints(), 1, static_cast<int>(std::size(S.Stroke.StarVertices)));
}

TPoint SymCentre(const TzelDrawImage& S) { return TPoint{S.Picture().Width() / 2, S.Picture().Height() / 2}; }

double SymStep(int n) { return static_cast<double>(2 * Pi / n); }

// Each copy is the previous, already rounded one turned by 360 / n degrees clockwise.
void SymStart(TzelDrawImage& S, const TToolEvent& E) {
  const int n = SymCopies(S);
  const TPoint c = SymCentre(S);
  const double a = SymStep(n);
  TPoint* v = S.Stroke.StarVertices;
  v[0] = TPoint{E.X, E.Y};
  for (int k = 1; k < n; ++k) v[k] = TzelDrawImage::RotatePoint(c, v[k - 1], a);
}

void SymMove(TzelDrawImage& S, const TToolEvent& E) {
  const int n = SymCopies(S);
  const TPoint c = SymCentre(S);
  const double a = SymStep(n);
  TCanvas& cv = S.Canvas();
  TPoint* v = S.Stroke.StarVertices;
  TPoint p{E.X, E.Y};
  for (int k = 0; k < n; ++k) {
    cv.MoveTo(v[k].X, v[k].Y);
    cv.LineTo(p.X, p.Y);
    v[k] = p;
    p = TzelDrawImage::RotatePoint(c, p, a);
  }
}

// ---- mirrors ----

// The mirror of x is W - x, so column 0 maps to W, just off the picture.
enum TMirror { mirrorV = 1, mirrorH = 2 };

void Segment(TCanvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  c.MoveTo(ClampToInt(x0), ClampToInt(y0));
  c.LineTo(ClampToInt(x1), ClampToInt(y1));
}

// The segments of each mirror in `Order` (bit mirrorV flips x, mirrorH flips y), then the
// stroke's own segment.
template <int... Order>
void MirrorMove(TzelDrawImage& S, const TToolEvent& E) {
  const int64_t W = S.Width(), H = S.Height();
  const TPoint L = S.Stroke.LastPoint;
  TCanvas& c = S.Canvas();
  auto mx = [&](int m, int64_t x) { return m & mirrorV ? W - x : x; };
  auto my = [&](int m, int64_t y) { return m & mirrorH ? H - y : y; };
  for (int m : {Order...}) Segment(c, mx(m, L.X), my(m, L.Y), mx(m, E.X), my(m, E.Y));
  Segment(c, L.X, L.Y, E.X, E.Y);
}

}  // namespace

void RegisterCopyTools(TToolRegistry& reg) {
  reg.Register("snapshot", {.Press = &SnapshotPress, .Move = &SnapshotMove, .Release = &SnapshotRelease});
  reg.Register("paste", {.Move = &PasteMove, .Release = &PasteRelease});
  reg.Register("pastecolor", {.Release = &PasteColorRelease<true>});
  reg.Register("pastecolorx", {.Release = &PasteColorRelease<false>});
  reg.Register("transcopy", {.Release = &TransCopyRelease});
  reg.Register("rangemove", {.Press = &RangePress, .Move = &RangeMoveMove});
  reg.Register("rangesmear", {.Press = &RangePress, .Move = &RangeSmearMove});
  reg.Register("cloneall", {.Move = &CloneAllMove});
  reg.Register("clonenottarget", {.Move = &CloneNotTargetMove});
  reg.Register("sym", {.Press = &SymStart, .Move = &SymMove});
  reg.Register("vmirror", {.Move = &MirrorMove<mirrorV>});
  reg.Register("hmirror", {.Move = &MirrorMove<mirrorH>});
  reg.Register("cmirror", {.Move = &MirrorMove<mirrorV | mirrorH>});
  reg.Register("mirror4", {.Move = &MirrorMove<mirrorV | mirrorH, mirrorV, mirrorH>});
}

}  // namespace vorbel
