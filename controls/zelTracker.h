// TzelTracker: an owner-painted slider. A groove with a thumb dragged by the left mouse button,
// an integer value between Minimum and Maximum, optionally written on the thumb.
#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/types.h"

namespace vorbel {

// Sender and the new value, during a drag.
using TonChangedValue = std::function<void(QObject* Sender, int NewValue)>;

enum TztbOrientation { ztbHorizontal, ztbVertical };

// Properties as stored with a form. TzelTracker::Load applies the ones present in the order
// they are published (bounds first), each through its setter and its rule, so a stored
// Minimum 150 with Maximum 200 loads as 0 and 200.
struct TzelTrackerProps {
  std::optional<int> Left{}, Top{}, Width{}, Height{};
  std::optional<int> Minimum{}, Maximum{}, Value{};
  std::optional<TztbOrientation> Orientation{};
  const TBitmap* BackBitmap = nullptr;
  std::optional<TColor> BackColor{};
  std::optional<bool> BackBorder{};
  std::optional<TColor> TrackColor{};
  std::optional<bool> TrackBorder{};
  std::optional<TColor> TumbColor{};
  std::optional<bool> TumbBorder{};
  std::optional<int> TumbWidth{}, TumbHeight{}, TrackHeight{};
  std::optional<bool> ShowCaption{};
  std::optional<TColor> CaptionColor{};
  std::optional<bool> CaptionBold{};
  TonChangedValue onChangedValue{};
};

class TzelTracker : public QWidget {
 public:
  explicit TzelTracker(QWidget* parent = nullptr);
  ~TzelTracker() override;

  void Load(const TzelTrackerProps& p);
  // Moves and sizes the control and recomputes the track at once, shown or not.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  int Minimum() const { return FMinimum; }
  void SetMinimum(int v);
  int Maximum() const { return FMaximum; }
  void SetMaximum(int v);
  int Value() const { return FValue; }
  void SetValue(int v);
  TztbOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TztbOrientation v);
  // The owned back bitmap. Whoever changes its pixels through this reference calls update().
  TBitmap& BackBitmap() { return FBackBitmap; }
  void SetBackBitmap(const TBitmap& v);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor v);
  bool BackBorder() const { return FBackBorder; }
  void SetBackBorder(bool v);
  TColor TrackColor() const { return FTrackColor; }
  void SetTrackColor(TColor v);
  bool TrackBorder() const { return FTrackBorder; }
  void SetTrackBorder(bool v);
  TColor TumbColor() const { return FTumbColor; }
  void SetTumbColor(TColor v);
  bool TumbBorder() const { return FTumbBorder; }
  void SetTumbBorder(bool v);
  int TumbWidth() const { return FTumbWidth; }
  void SetTumbWidth(int v);
  int TumbHeight() const { return FTumbHeight; }
  void SetTumbHeight(int v);
  int TrackHeight() const { return FTrackHeight; }
  void SetTrackHeight(int v);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool v);
  TColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor v);
  bool CaptionBold() const { return FCaptionBold; }
  void SetCaptionBold(bool v);

  TonChangedValue onChangedValue;

  // Derived geometry in client pixels; rectangles exclude their right and bottom edges.
  int TrackStart() const { return FTrackStart; }
  int TrackEnd() const { return FTrackEnd; }
  int TumbPos() const { return FTumbPos; }
  TRect TrackRect() const { return FTrackRect; }
  TRect HitRect() const { return FHitRect; }
  TRect TumbRect() const { return FTumbRect; }

  // FTumbPos from Value, and Value from FTumbPos; halves round to even.
  void ValueToPosition();
  void PositionToValue();

  // Renders the whole control into its off-screen bitmap (what paintEvent shows).
  void Paint();
  // The control at a device pixel ratio: Paint scaled up, the caption drawn again at device
  // resolution so its digits stay sharp. At 1 it is Paint's buffer.
  TBitmap& RenderAt(double dpr);
  // A drag step: moves the thumb to the point when the left button is held inside FHitRect.
  void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  // Recomputes the track, groove and hit rectangles for the current size, then repaints.
  void Resize();

  TCanvas& Canvas() { return FBuffer.Canvas(); }
  const TBitmap& Buffer() const { return FBuffer; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void DoChangedValue();
  // Track, thumb position and thumb rectangle from the properties and the size.
  void Recompute();
  void UpdateTrack();
  void UpdateTumbRect();
  template <class T>
  void Store(T& field, T v) {
    field = v;
    update();
  }

  int FMinimum = 0;
  int FMaximum = 100;
  int FValue = 0;
  TztbOrientation FOrientation = ztbHorizontal;
  TBitmap FBackBitmap;
  TColor FBackColor = clSilver;
  bool FBackBorder = false;
  TColor FTrackColor = clGray;
  bool FTrackBorder = true;
  TColor FTumbColor = clSilver;
  bool FTumbBorder = false;
  int FTumbWidth = 20;
  int FTumbHeight = 16;
  int FTrackHeight = 6;
  bool FShowCaption = true;
  TColor FCaptionColor = clBlack;
  bool FCaptionBold = false;

  int FTrackStart = 0;
  int FTrackEnd = 0;
  int FTumbPos = 0;
  TRect FTrackRect{};
  TRect FHitRect{};
  TRect FTumbRect{};

  TBitmap FBuffer;
  TBitmap FDeviceBuffer;
  // The value centred in the thumb, on c at `scale` device pixels per logical pixel.
  void DrawCaption(TCanvas& c, double scale);
  void PaintBody();
};

}  // namespace vorbel
