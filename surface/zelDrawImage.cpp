// The surface core: creation, properties, clip operations, helpers and change notification.
// The mouse frame is in surface_mouse.cpp, the registry in tool_registry.cpp.
#include "surface/zelDrawImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "surface/kwAirBrush.h"
#include "effects/zelPaintFX.h"
#include "platform/host.h"
#include "platform/numeric.h"
#include "platform/parallel.h"
#include "surface/selection.h"

namespace vorbel {

namespace {

// The selectable tools in the order the shapes list shows them.
const char* const kShapeNames[] = {"airbrush",
                                   "arc",
                                   "bars",
                                   "bezier",
                                   "blocks",
                                   "bluebrush",
                                   "blurcurves",
                                   "blurlines",
                                   "blurovals",
                                   "blurpoly",
                                   "blurrects",
                                   "border",
                                   "brightnessbrush",
                                   "chord",
                                   "cloneall",
                                   "clonenottarget",
                                   "cmirror",
                                   "cone",
                                   "contrastbrush",
                                   "cube",
                                   "darkerbrush",
                                   "decobar",
                                   "decooval",
                                   "dropletsphere",
                                   "ellipse",
                                   "fisheyebrush",
                                   "fisheyefixbrush",
                                   "floodfill",
                                   "freehand",
                                   "globe",
                                   "gradientbrush",
                                   "graybrush",
                                   "greenbrush",
                                   "halfbluebrush",
                                   "halfgreenbrush",
                                   "halfredbrush",
                                   "hmirror",
                                   "intercolumn",
                                   "interprect",
                                   "intersphere",
                                   "lighterbrush",
                                   "line",
                                   "maze",
                                   "mbBottom",
                                   "mbDiamond",
                                   "mbHor",
                                   "mbHorBox",
                                   "mbHorOval",
                                   "mbRound",
                                   "mbRound2",
                                   "mbSplitRound",
                                   "mbSplitWaste",
                                   "mbTop",
                                   "mbVerBox",
                                   "mbVerOval",
                                   "mbWaste",
                                   "mirror4",
                                   "mixbrush",
                                   "multisphere",
                                   "notbluebrush",
                                   "notgreenbrush",
                                   "notredbrush",
                                   "paintpick",
                                   "paste",
                                   "pastecolor",
                                   "pastecolorx",
                                   "pie",
                                   "polybezier",
                                   "polygon",
                                   "polyline",
                                   "rangemove",
                                   "rangesmear",
                                   "rectangle",
                                   "redbrush",
                                   "rimplebrush",
                                   "risingwavesphere",
                                   "rollmixbrush",
                                   "rotatebrush",
                                   "roundrect",
                                   "saturationbrush",
                                   "skewrect",
                                   "sline",
                                   "smoothbrush",
                                   "snapshot",
                                   "spiral",
                                   "spiro",
                                   "star",
                                   "sym",
                                   "texcurves",
                                   "texlines",
                                   "texovals",
                                   "texpoly",
                                   "texrects",
                                   "transcopy",
                                   "triangle",
                                   "twistbrush",
                                   "vmirror",
                                   "wavesphere",
                                   "zoombrush",
                                   "zoomkeepbrush"};
// Adding or dropping a name stops the build until this count is changed as well.
static_assert(std::size(kShapeNames) == 100);

// Combines src's pixels (sx, sy, w, h) into dst at (dx, dy), both 24-bit or 32-bit rows;
// xorMode xors instead of copying. The caller keeps every rectangle inside its bitmap.
void CombineRows(const TBitmap& src, int sx, int sy, int w, int h, TBitmap& dst, int dx, int dy, bool xorMode) {
  // Each bitmap keeps its own pixel step, so a 32-bit picture can be combined into a 24-bit clip:
  // the source advances by 4 bytes and the destination by 3.
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  // Rows are independent (src and dst are different bitmaps): large copies run in bands.
  MemoryRows(0, h, static_cast<size_t>(w) * db * h, [&](int jb, int je) {
    // Each band works out its row pointers from j alone and writes only its own destination rows,
    // so the bands need no locking.
    for (int j = jb; j < je; ++j) {
      const uint8_t* s = src.ScanLine(sy + j) + static_cast<size_t>(sx) * sb;
      uint8_t* d = dst.ScanLine(dy + j) + static_cast<size_t>(dx) * db;
      // Equal depths allow whole rows to be copied at once, which also carries the fourth byte of
      // 32-bit pixels. The loop below moves only the three colour bytes and leaves a fourth
      // destination byte as it was.
      if (!xorMode && sb == db) {
        std::memcpy(d, s, static_cast<size_t>(w) * sb);
        continue;
      }
      for (int i = 0; i < w; ++i, s += sb, d += db) {
        if (xorMode) {
          d[0] ^= s[0];
          d[1] ^= s[1];
          d[2] ^= s[2];
        } else {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
  });
}

// The rectangle part copy of ClipRange / SaveZoomSource: src rectangle at dst (dx, dy),
// clipped to both bitmaps. dst must be 24-bit.
void CopyInto(const TBitmap& src, TRect from, TBitmap& dst, int dx, int dy, bool xorMode) {
  // The source is clipped first. The amount cut off at the left and top then moves the destination
  // by the same distance, so every pixel keeps its place relative to the requested rectangle. With
  // from.Left = -10 and dx = 0, s.Left becomes 0 and dx becomes 10, and columns 0 to 9 of dst stay
  // untouched.
  TRect s = IntersectRect(from, TRect{0, 0, src.Width(), src.Height()});
  if (s.IsEmpty()) return;
  dx += s.Left - from.Left;
  dy += s.Top - from.Top;
  TRect d = IntersectRect(TRect{dx, dy, dx + s.Width(), dy + s.Height()}, TRect{0, 0, dst.Width(), dst.Height()});
  if (d.IsEmpty()) return;
  // Clipping against dst may cut the left or top again, and the source start must follow. If dx is
  // -5, d.Left is 0 and reading starts 5 columns further into the source.
  const int sx = s.Left + (d.Left - dx), sy = s.Top + (d.Top - dy);
  // CombineRows needs at least three colour bytes per pixel, so an 8-bit source is first turned
  // into 24-bit colours through GetPixel. The temporary holds just the clipped part, which is why
  // it is read from 0, 0 and not from sx, sy.
  if (src.PixelFormat() == pf8bit) {
    TBitmap tmp(d.Width(), d.Height(), pf24bit);
    MemoryRows(0, d.Height(), static_cast<size_t>(d.Width()) * 3 * d.Height(), [&](int jb, int je) {
      for (int j = jb; j < je; ++j)
        for (int i = 0; i < d.Width(); ++i) tmp.SetPixel(i, j, src.GetPixel(sx + i, sy + j));
    });
    CombineRows(tmp, 0, 0, d.Width(), d.Height(), dst, d.Left, d.Top, xorMode);
  } else {
    CombineRows(src, sx, sy, d.Width(), d.Height(), dst, d.Left, d.Top, xorMode);
  }
  // CombineRows writes through ScanLine, so the changed area has to be marked by hand.
  dst.MarkChanged(d);
}

}  // namespace

TzelDrawImage::TzelDrawImage() : TzelDrawImage(TCreateOnly{}) { Loaded(); }

// Announces nothing and leaves AutoSize off; both change in Loaded.
TzelDrawImage::TzelDrawImage(TCreateOnly) { Create(); }

// Defined here and not in the header, because the unique_ptr members need the complete types of
// the airbrush, effects and selection classes, which the header only declares.
TzelDrawImage::~TzelDrawImage() = default;

// Builds the parts in dependency order: the picture comes first, and the history is made from it
// last, after the picture's marks have been emptied.
void TzelDrawImage::Create() {
  // The picture as the layout stores it: 256 x 256 white at 32 bits per pixel.
  FPicture = std::make_unique<TBitmap>(256, 256, pf32bit);
  // These stored sizes are what Width and Height return while AutoSize is off.
  FWidth = 256;
  FHeight = 256;
  FAirBrush = std::make_unique<TkwAirBrush>();
  FPaintFX = std::make_unique<TzelPaintFX>();
  FSelection = std::make_unique<TSelection>();

  Stroke = TStrokeState{};  // AnchorPoint, SpiroTurns, TransCopyColor, ZoomRect, RangeRect, ...
  FSpirals = 3;
  FStarPoints = 5;
  FStars = 1;
  FBlocks = 32;
  SetShape("line");

  // A quarter sine wave that lifts the middle tones and keeps both ends: 0 stays 0, 128 becomes
  // 181 and 255 stays 255.
  for (int i = 0; i < 256; ++i)
    FLightTable[i] =
        static_cast<uint8_t>(RoundViaDouble(255.0L * std::sin(static_cast<extended>(i) / 255.0L * Pi / 2.0L)));

  ShapeList.assign(std::begin(kShapeNames), std::end(kShapeNames));
  // Taking the marks and dropping the results keeps the creation of the picture from being
  // reported as a change later.
  FPicture->TakeChanged();
  FPicture->TakeSizeChanged();
  FHistory = std::make_unique<THistory>(*FPicture);
}

void TzelDrawImage::Loaded() {
  FAutoSize = true;
  TBitmap& pic = *FPicture;
  TCanvas& c = pic.Canvas();
  pic.SetHeight(256);
  pic.SetWidth(256);
  c.Brush().SetColor(clWhite);
  c.FillRect(TRect{0, 0, pic.Width(), pic.Height()});
  // The brush turns clear only after the fill, which needs a brush that paints.
  c.Brush().SetStyle(bsClear);
  // The loaded control's picture is where the history starts.
  Announce(false);
  // The white fill was announced without being recorded, so it cannot be undone.
  ClearHistory();
}

// Looks the tool up once per change of name. An unknown name is still stored, but FTool is then
// null, so code using FTool must test it. The pointer stays valid because registry entries do not
// move.
void TzelDrawImage::SetShape(std::string_view value) {
  FShape.assign(value);
  FTool = ToolRegistry().Find(FShape);
}

int TzelDrawImage::Width() const { return FAutoSize ? FPicture->Width() : FWidth; }
int TzelDrawImage::Height() const { return FAutoSize ? FPicture->Height() : FHeight; }

// While AutoSize is set these values are kept but not reported by Width and Height; they show once
// it is switched off.
void TzelDrawImage::SetBounds(int w, int h) {
  FWidth = w;
  FHeight = h;
}

// ---- Clip operations ----

void TzelDrawImage::ClearClip(TColor Color) {
  // Both edges belong to the range, hence the + 1: the initial range 0, 0, 256, 256 gives a clip
  // of 257 x 257.
  const TRect& r = Stroke.RangeRect;
  // Widths below one (an inverted range) give an empty clip.
  FClip.SetSize(std::max(r.Right - r.Left + 1, 0), std::max(r.Bottom - r.Top + 1, 0));
  FClip.Canvas().Brush().SetColor(Color);
  FClip.Canvas().FillRect(TRect{0, 0, FClip.Width(), FClip.Height()});
}

void TzelDrawImage::ClipRange() {
  const TRect& r = Stroke.RangeRect;
  // CopyInto requires a 24-bit destination, so the format is settled before any pixels are
  // combined.
  FClip.SetPixelFormat(pf24bit);
  FClip.SetSize(std::max(r.Right - r.Left + 1, 0), std::max(r.Bottom - r.Top + 1, 0));
  // CopyInto does not read this mode, since it gets its own xor flag; the setting stays on the
  // clip's canvas afterwards.
  FClip.Canvas().SetCopyMode(Stroke.ClipCopyMode);
  if (FClip.Width() == 0 || FClip.Height() == 0) return;
  // CopyInto takes a rectangle whose right and bottom edges are excluded, so the inclusive range
  // grows by one: 10..19 becomes 10..20, ten columns. For a range starting at -3, the picture's
  // column 0 lands in clip column 3.
  CopyInto(*FPicture, TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1}, FClip, 0, 0, Stroke.ClipCopyMode == cmSrcInvert);
}

void TzelDrawImage::ClipAll() {
  // Overwrites the shared range and copy mode without restoring them, so a caller that still needs
  // its own values must save them first. An empty picture gives a right and bottom of -1 and
  // therefore an empty clip.
  Stroke.RangeRect = TRect{0, 0, FPicture->Width() - 1, FPicture->Height() - 1};
  Stroke.ClipCopyMode = cmSrcCopy;
  // As ClearClip(clWhite) then ClipRange, without ClearClip's fill: the copy overwrites every
  // pixel of the clip, so only the brush colour it leaves stays.
  FClip.Canvas().Brush().SetColor(clWhite);
  ClipRange();
}

// Both bitmaps have the same size here, so nothing is clipped and each pixel keeps its
// coordinates.
void TzelDrawImage::SaveZoomSource() {
  FZoomSource.SetSize(FPicture->Width(), FPicture->Height());
  FZoomSource.SetPixelFormat(pf24bit);
  CopyInto(*FPicture, TRect{0, 0, FPicture->Width(), FPicture->Height()}, FZoomSource, 0, 0, false);
}

void TzelDrawImage::ShowEffects() { Host().ShowToolWindow(TToolWindow::Effects); }
void TzelDrawImage::ShowBackgrounds() { Host().ShowToolWindow(TToolWindow::Backgrounds); }

void TzelDrawImage::DoColorPicked(TColor Color) {
  if (FOnColorPicked) FOnColorPicked(*this, Color);
}

// ---- Change notification ----

void TzelDrawImage::NotifyChanges() { Announce(true); }

// Passes one batch of marks to the selection, then to the history if it is recording, and last to
// the listener, which therefore runs after the history has been updated. With record false the
// selection and the listener are still told.
void TzelDrawImage::Announce(bool record) {
  TPictureChange ch;
  // Both marks are taken before the test below, so neither is left over for the next call.
  ch.Rect = FPicture->TakeChanged();
  ch.SizeChanged = FPicture->TakeSizeChanged();
  if (ch.Rect.IsEmpty() && !ch.SizeChanged) return;
  SelectionSawChange(*this, ch.SizeChanged);
  if (record) {
    // Inside an open step, changes gather in that step and the history listener is called only for
    // the first one. Touched is read before Touch so that the first change can be recognised.
    if (FHistory->Open()) {
      const bool first = !FHistory->Touched();
      FHistory->Touch(ch.Rect, ch.SizeChanged);
      if (first) FireHistory();
    } else {
      // A change outside any step becomes a complete step of its own, so it can be undone
      // separately.
      FHistory->Begin("Change");
      FHistory->Touch(ch.Rect, ch.SizeChanged);
      FHistory->End();
      FireHistory();
    }
  }
  if (FOnChange) FOnChange(ch);
}

// ---- Helpers ----

TColor TzelDrawImage::MixColors(TColor a, TColor b) {
  // Both colours are resolved to RGB before their channels are taken apart, since a system colour
  // does not hold its channels directly.
  const TColor x = ColorToRGB(a), y = ColorToRGB(b);
  // The sums are formed as int, so they cannot overflow a byte, and halves round down: 255 and 0
  // give 127.
  return RGB((GetRValue(x) + GetRValue(y)) >> 1, (GetGValue(x) + GetGValue(y)) >> 1,
             (GetBValue(x) + GetBValue(y)) >> 1);
}

namespace {
// Polar form of P about C in double precision; a dx of 0 counts as 0.001 (sign kept).
void Polar(TPoint C, TPoint P, double& a, double& r) {
  const double dx = double(P.X) - C.X, dy = double(P.Y) - C.Y;  // no int overflow for far points
  r = std::sqrt(dx * dx + dy * dy);
  // Only the angle uses the adjusted x; the distance keeps the true dx. For a point straight below
  // the centre the sideways error is about 0.001 pixel, which rounding removes when the angle is
  // unchanged. When P equals C, the angle and the distance are both 0.
  double x = dx;
  if (dx >= 0 && dx < 0.001) x = 0.001;
  else if (dx < 0 && dx > -0.001) x = -0.001;
  a = std::atan2(dy, x);
}
// Coordinates beyond the int range saturate.
int SaturatedRound(double v) {
  // Only NaN differs from itself. It has to be caught here because clamping would let it through,
  // and converting it to int is undefined.
  if (!(v == v)) return 0;
  // Clamping comes before the cast, since a double outside the int range has no defined
  // conversion. In the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
  return static_cast<int>(std::clamp<double>(std::rint(v), INT_MIN, INT_MAX));  // Round, saturated
}
TPoint FromPolar(TPoint C, double a, double r) {
  return TPoint{SaturatedRound(C.X + std::cos(a) * r), SaturatedRound(C.Y + std::sin(a) * r)};
}
}  // namespace

// The angle is added in polar form: about 0, 0 the point 10, 0 turned by pi/2 becomes 0, 10, which
// lies below the centre because y grows downwards. Every result is rounded to whole pixels, so
// turning a point by many small steps gathers error; turning the original point by the total angle
// does not.
TPoint TzelDrawImage::RotatePoint(TPoint Centre, TPoint P, double Angle) {
  double a, r;
  Polar(Centre, P, a, r);
  return FromPolar(Centre, a + Angle, r);
}

// Factor 0.5 about 0, 0 takes 10, 0 to 5, 0. Factor 0 gives the centre, and a negative factor puts
// the point on the opposite side of it.
TPoint TzelDrawImage::ScalePoint(TPoint Centre, TPoint P, double Factor) {
  double a, r;
  Polar(Centre, P, a, r);
  return FromPolar(Centre, a, r * Factor);
}

TColor TzelDrawImage::PixelClamped(int x, int y) const {
  const TBitmap& p = *FPicture;
  // Tested before clamping, because a width of 0 would make the upper bound -1, below the lower
  // one, and std::clamp is undefined for that. In a picture 256 wide, x = -4 reads column 0 and x
  // = 300 reads column 255.
  if (p.Width() <= 0 || p.Height() <= 0) return clWhite;
  return p.GetPixel(std::clamp(x, 0, p.Width() - 1), std::clamp(y, 0, p.Height() - 1));
}

}  // namespace vorbel
