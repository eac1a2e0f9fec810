/*
 * Keeps a slider's value within its range, derives the groove and thumb rectangles from it, and
 * paints the result through an off-screen buffer. The stored value is the master: each paint
 * computes the geometry again from the properties and the current size, so a setter may just store
 * its field and ask for a repaint. A drag runs the other way, from mouse point to thumb position
 * to value, and then calls the change handler. Until the next paint, the rectangles may therefore
 * lag behind a newly set value or orientation.
 */
#include "controls/zelTracker.h"

#include <cmath>
#include <QMouseEvent>
#include <QPaintEvent>
#include <string>

#include "controls/offscreen.h"
#include "platform/numeric.h"

namespace vorbel {

namespace {

// Half-open test, so neighbouring rectangles share no pixel and an empty or inverted rectangle
// contains no point.
bool Inside(const TRect& r, int x, int y) { return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom; }

}  // namespace

TzelTracker::TzelTracker(QWidget* parent) : QWidget(parent) {
  // Paint fills every pixel, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(150, 24);
  Recompute();
}

TzelTracker::~TzelTracker() = default;

// The order matters because later setters check against earlier results: the thumb and groove
// heights against the bounds, the groove also against the orientation, and the value against the
// range.
void TzelTracker::Load(const TzelTrackerProps& p) {
  // A bound that is absent keeps the widget's current one, so a stored width alone does not move
  // the control.
  if (p.Left || p.Top || p.Width || p.Height)
    SetBounds(p.Left.value_or(x()), p.Top.value_or(y()), p.Width.value_or(width()), p.Height.value_or(height()));
  if (p.Minimum) SetMinimum(*p.Minimum);
  if (p.Maximum) SetMaximum(*p.Maximum);
  if (p.Value) SetValue(*p.Value);
  if (p.Orientation) SetOrientation(*p.Orientation);
  if (p.BackBitmap) SetBackBitmap(*p.BackBitmap);
  if (p.BackColor) SetBackColor(*p.BackColor);
  if (p.BackBorder) SetBackBorder(*p.BackBorder);
  if (p.TrackColor) SetTrackColor(*p.TrackColor);
  if (p.TrackBorder) SetTrackBorder(*p.TrackBorder);
  if (p.TumbColor) SetTumbColor(*p.TumbColor);
  if (p.TumbBorder) SetTumbBorder(*p.TumbBorder);
  if (p.TumbWidth) SetTumbWidth(*p.TumbWidth);
  if (p.TumbHeight) SetTumbHeight(*p.TumbHeight);
  if (p.TrackHeight) SetTrackHeight(*p.TrackHeight);
  if (p.ShowCaption) SetShowCaption(*p.ShowCaption);
  if (p.CaptionColor) SetCaptionColor(*p.CaptionColor);
  if (p.CaptionBold) SetCaptionBold(*p.CaptionBold);
  if (p.onChangedValue) onChangedValue = p.onChangedValue;
}

void TzelTracker::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  setGeometry(ALeft, ATop, AWidth, AHeight);
  // A hidden widget gets its resize event only when shown; the track must follow now.
  Resize();
}

// A minimum at or above the maximum is ignored, which keeps the range non-empty for the division
// in ValueToPosition. A value left below the new minimum is raised to it without calling
// onChangedValue.
void TzelTracker::SetMinimum(int v) {
  if (v >= FMaximum) return;
  FMinimum = v;
  if (FValue < v) FValue = v;
  update();
}

void TzelTracker::SetMaximum(int v) {
  if (v <= FMinimum) return;
  FMaximum = v;
  if (FValue > v) FValue = v;
  update();
}

// A value outside the range is dropped, not clamped: with 0 to 100, setting 120 leaves the old
// value.
void TzelTracker::SetValue(int v) {
  if (v < FMinimum || v > FMaximum) return;
  Store(FValue, v);
}

void TzelTracker::SetOrientation(TztbOrientation v) { Store(FOrientation, v); }

void TzelTracker::SetBackBitmap(const TBitmap& v) {
  FBackBitmap.Assign(v);
  update();
}

void TzelTracker::SetBackColor(TColor v) { Store(FBackColor, v); }
void TzelTracker::SetBackBorder(bool v) { Store(FBackBorder, v); }
void TzelTracker::SetTrackColor(TColor v) { Store(FTrackColor, v); }
void TzelTracker::SetTrackBorder(bool v) { Store(FTrackBorder, v); }
void TzelTracker::SetTumbColor(TColor v) { Store(FTumbColor, v); }
void TzelTracker::SetTumbBorder(bool v) { Store(FTumbBorder, v); }

void TzelTracker::SetTumbWidth(int v) {
  FTumbWidth = v;
  Recompute();
  update();
}

void TzelTracker::SetTumbHeight(int v) {
  if (v >= height()) return;
  FTumbHeight = v;
  Recompute();
  update();
}

void TzelTracker::SetTrackHeight(int v) {
  // The groove's thickness lies across the direction of travel, hence height when horizontal and
  // width when vertical.
  if (v >= (FOrientation == ztbHorizontal ? height() : width())) return;
  FTrackHeight = v;
  // The thumb's position and rectangle do not depend on the groove's thickness, so the track alone
  // is enough here.
  UpdateTrack();
  update();
}

void TzelTracker::SetShowCaption(bool v) { Store(FShowCaption, v); }
void TzelTracker::SetCaptionColor(TColor v) { Store(FCaptionColor, v); }
void TzelTracker::SetCaptionBold(bool v) { Store(FCaptionBold, v); }

// The ends are inset by half a thumb plus 5 pixels, so a thumb at either end stays inside the
// control. At 150 x 24 with a 20 x 16 thumb and thickness 6, the track runs from 15 to 135, the
// groove covers rows 9 to 15, and d = 5 widens the hit area to rows 4 to 20, the thumb's own rows.
void TzelTracker::UpdateTrack() {
  const int w = width(), h = height();
  if (FOrientation == ztbHorizontal) {
    FTrackStart = FTumbWidth / 2 + 5;
    FTrackEnd = w - FTrackStart;
    const int a = (h - FTrackHeight) / 2;
    FTrackRect = TRect{FTrackStart, a, FTrackEnd, h - a};
    const int d = (FTumbHeight - FTrackHeight) / 2;
    FHitRect = TRect{FTrackRect.Left, FTrackRect.Top - d, FTrackRect.Right, FTrackRect.Bottom + d};
  } else {
    FTrackStart = FTumbHeight / 2 + 5;
    FTrackEnd = h - FTrackStart;
    const int a = (w - FTrackHeight) / 2;
    FTrackRect = TRect{a, FTrackStart, w - a, FTrackEnd};
    const int d = (FTumbWidth - FTrackHeight) / 2;
    FHitRect = TRect{FTrackRect.Left - d, FTrackRect.Top, FTrackRect.Right + d, FTrackRect.Bottom};
  }
}

// Each step reads the one before: the position needs the track's ends, and the thumb rectangle
// needs the position.
void TzelTracker::Recompute() {
  UpdateTrack();
  ValueToPosition();
  UpdateTumbRect();
}

void TzelTracker::UpdateTumbRect() {
  const int w = width(), h = height();
  if (FOrientation == ztbHorizontal) {
    const int a = (h - FTumbHeight) / 2;
    FTumbRect = TRect{FTumbPos - FTumbWidth / 2, a, FTumbPos + FTumbWidth / 2, h - a};
  } else {
    const int a = (w - FTumbWidth) / 2;
    FTumbRect = TRect{a, FTumbPos - FTumbHeight / 2, w - a, FTumbPos + FTumbHeight / 2};
  }
}

void TzelTracker::ValueToPosition() {
  // Maximum > Minimum always holds, so the division is safe.
  const extended f = (static_cast<extended>(FValue) - FMinimum) / (static_cast<extended>(FMaximum) - FMinimum);
  // With a track from 15 to 135 and a range of 0 to 100, value 25 gives 15 + 0.25 * 120 = 45.
  FTumbPos = FTrackStart + static_cast<int>(Round(f * (FTrackEnd - FTrackStart)));
}

void TzelTracker::PositionToValue() {
  const int span = FTrackEnd - FTrackStart;
  if (span == 0) return;  // a track of no length stands for no value
  const extended f = static_cast<extended>(FTumbPos - FTrackStart) / span;
  // Rounding makes the thumb snap at the next paint: on a 15 to 135 track with range 0 to 10,
  // position 46 gives 2.58, stored as 3, which is then drawn at 51.
  FValue = static_cast<int>(Round(f * (static_cast<extended>(FMaximum) - FMinimum) + FMinimum));
}

void TzelTracker::DoChangedValue() {
  if (onChangedValue) onChangedValue(this, FValue);
}

void TzelTracker::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
  if (!(Buttons & Qt::LeftButton)) return;
  // Once the pointer leaves the hit area the thumb stays at its last place, and moves are ignored
  // until it returns.
  if (!Inside(FHitRect, X, Y)) return;
  FTumbPos = FOrientation == ztbHorizontal ? X : Y;
  PositionToValue();
  UpdateTumbRect();
  update();
  // Called for each accepted move, even when rounding leaves the value as it was; a handler must
  // expect repeats.
  DoChangedValue();
}

void TzelTracker::Resize() {
  UpdateTrack();
  update();
}

void TzelTracker::Paint() {
  PaintBody();
  if (FShowCaption) DrawCaption(FBuffer.Canvas(), 1);
}

// Returns one of the control's own buffers, which the next rendering overwrites.
TBitmap& TzelTracker::RenderAt(double dpr) {
  if (dpr == 1) {
    Paint();
    return FBuffer;
  }
  // The body is scaled without its caption; otherwise enlarged digits would show beneath the sharp
  // ones.
  PaintBody();
  ScaleUp(FBuffer, dpr, FDeviceBuffer);
  FDeviceBuffer.Canvas().Font() = FBuffer.Canvas().Font();
  if (FShowCaption) DrawCaption(FDeviceBuffer.Canvas(), dpr);
  return FDeviceBuffer;
}

void TzelTracker::PaintBody() {
  const int w = width(), h = height();
  PrepareBuffer(FBuffer, w, h);
  // Must come before any drawing, since setters such as SetValue and SetOrientation leave the
  // geometry untouched.
  Recompute();
  TCanvas& c = FBuffer.Canvas();
  c.Pen().SetMode(pmCopy);

  const int bw = FBackBitmap.Width(), bh = FBackBitmap.Height();
  // A back bitmap replaces both the back colour and the border. The inclusive loop bounds cover
  // the partial tile at the edge: width 150 with 64-pixel tiles draws at 0, 64 and 128.
  if (bw > 0 && bh > 0) {
    for (int row = 0; row <= h / bh; ++row)
      for (int col = 0; col <= w / bw; ++col)
        c.BitBlt(col * bw, row * bh, bw, bh, FBackBitmap.Canvas(), 0, 0, cmSrcCopy);
  } else {
    // Under the rectangle's clear-pen edge the window's own face shows, as it would on screen.
    c.Brush().SetColor(clBtnFace);
    c.FillRect(TRect{0, 0, w, h});
    c.Brush().SetColor(FBackColor);
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(FBackBorder ? psSolid : psClear);
    c.Rectangle(0, 0, w, h);
  }

  c.Brush().SetColor(FTrackColor);
  c.FillRect(FTrackRect);
  if (FTrackBorder) Frame3D(c, FTrackRect, clBlack, clBtnHighlight);

  c.Brush().SetColor(FTumbColor);
  c.FillRect(FTumbRect);
  Frame3D(c, FTumbRect, clBtnHighlight, clBlack);
}

void TzelTracker::DrawCaption(TCanvas& c, double scale) {
  c.Brush().SetStyle(bsClear);
  TFontStyles style = c.Font().Style();
  style.Bold = FCaptionBold;
  c.Font().SetStyle(style);
  c.Font().SetColor(FCaptionColor);
  // One pixel in on each side keeps the text off the thumb's frame.
  const TRect inner{FTumbRect.Left + 1, FTumbRect.Top + 1, FTumbRect.Right - 1, FTumbRect.Bottom - 1};
  const std::string text = std::to_string(FValue);
  const unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (scale == 1) {
    c.DrawText(text, inner, flags | DT_END_ELLIPSIS);
    return;
  }
  // At device resolution: whether the digits are cut to "..." is decided at the logical size, so
  // rounding never turns a value that fits into dots; the font never grows past the scale.
  const bool fits = c.TextWidth(text) <= inner.Width();
  const int height = c.Font().Height();
  // Truncation goes toward zero, so a negative height shrinks in size too: -11 at 1.5 becomes -16,
  // not -17.
  c.Font().SetHeight(static_cast<int>(std::trunc(height * scale)));
  // Rounded outward so that scaling never narrows the room for the text: 5 to 19 at 1.5 becomes 7
  // to 29.
  const TRect dev{static_cast<int>(std::floor(inner.Left * scale)), static_cast<int>(std::floor(inner.Top * scale)),
                  static_cast<int>(std::ceil(inner.Right * scale)), static_cast<int>(std::ceil(inner.Bottom * scale))};
  c.DrawText(text, dev, fits ? flags : flags | DT_END_ELLIPSIS);
  c.Font().SetHeight(height);
}

void TzelTracker::paintEvent(QPaintEvent* e) {
  const double dpr = devicePixelRatioF();
  if (dpr == 1) {
    Paint();
    ShowBuffer(*this, FBuffer, e->rect());
    return;
  }
  // Drawn at device resolution: the digits sharp at a display scale above 1.
  ShowDeviceBuffer(*this, RenderAt(dpr), dpr);
}

void TzelTracker::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Resize();
}

// No press handling of its own; accepting keeps the drag's moves coming here.
void TzelTracker::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TzelTracker::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  MouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
}

}  // namespace vorbel
