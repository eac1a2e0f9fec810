#include "controls/zelTracker.h"
#include "controls/offscreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"

using namespace vorbel;

namespace {

struct Recorder {
  std::vector<int> values;
  std::vector<QObject*> senders;
  TonChangedValue handler() {
    return [this](QObject* s, int v) {
      senders.push_back(s);
      values.push_back(v);
    };
  }
};

void Drag(TzelTracker& t, int x, int y) { t.MouseMove(Qt::LeftButton, Qt::NoModifier, x, y); }

TColor Px(const TzelTracker& t, int x, int y) { return t.Buffer().Canvas().Pixels(x, y); }

}  // namespace

TEST(ZelTracker, DefaultsAndRectangles) {
  TzelTracker t;
  EXPECT_EQ(t.width(), 150);
  EXPECT_EQ(t.height(), 24);
  EXPECT_EQ(t.Minimum(), 0);
  EXPECT_EQ(t.Maximum(), 100);
  EXPECT_EQ(t.Value(), 0);
  EXPECT_EQ(t.Orientation(), ztbHorizontal);
  EXPECT_EQ(t.BackBitmap().Width(), 0);
  EXPECT_EQ(t.BackColor(), clSilver);
  EXPECT_FALSE(t.BackBorder());
  EXPECT_EQ(t.TrackColor(), clGray);
  EXPECT_TRUE(t.TrackBorder());
  EXPECT_EQ(t.TumbColor(), clSilver);
  EXPECT_FALSE(t.TumbBorder());
  EXPECT_EQ(t.TumbWidth(), 20);
  EXPECT_EQ(t.TumbHeight(), 16);
  EXPECT_EQ(t.TrackHeight(), 6);
  EXPECT_TRUE(t.ShowCaption());
  EXPECT_EQ(t.CaptionColor(), clBlack);
  EXPECT_FALSE(t.CaptionBold());
  EXPECT_FALSE(t.onChangedValue);

  // Valid straight after construction, and after a paint.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(t.TrackStart(), 15);
    EXPECT_EQ(t.TrackEnd(), 135);
    EXPECT_EQ(t.TrackRect(), Rect(15, 9, 135, 15));
    EXPECT_EQ(t.HitRect(), Rect(15, 4, 135, 20));
    EXPECT_EQ(t.TumbRect(), Rect(5, 4, 25, 20));
    t.Paint();
  }
  t.SetValue(100);
  t.Paint();
  EXPECT_EQ(t.TumbPos(), 135);
  EXPECT_EQ(t.TumbRect(), Rect(125, 4, 145, 20));
}

TEST(ZelTracker, DragSetsValueRoundingHalvesToEven) {
  struct Case {
    int x, value;
  } cases[] = {{75, 50}, {18, 2}, {134, 99}, {15, 0}, {16, 1}, {20, 4}, {21, 5}, {30, 12}, {33, 15}};
  // 20 -> 4.1666, 21 -> 5, 30 -> 12.5 rounds to 12, 33 -> 15.
  for (auto c : cases) {
    TzelTracker t;
    Recorder rec;
    t.onChangedValue = rec.handler();
    Drag(t, c.x, 12);
    EXPECT_EQ(t.Value(), c.value) << "x = " << c.x;
    ASSERT_EQ(rec.values.size(), 1u);
    EXPECT_EQ(rec.values[0], c.value);
    EXPECT_EQ(rec.senders[0], &t);
    EXPECT_EQ(t.TumbPos(), c.x);
  }
  // 100 is reached only by setting Value: x = 135 lies outside the hit rectangle.
  TzelTracker t;
  Drag(t, 135, 12);
  EXPECT_EQ(t.Value(), 0);
}

TEST(ZelTracker, DragNeedsLeftButtonInsideHitRect) {
  TzelTracker t;
  Recorder rec;
  t.onChangedValue = rec.handler();
  t.MouseMove(Qt::RightButton, Qt::NoModifier, 75, 12);
  t.MouseMove(Qt::NoButton, Qt::NoModifier, 75, 12);
  for (auto p : {Point(75, 3), Point(75, 20), Point(14, 12), Point(135, 12)}) Drag(t, p.X, p.Y);
  EXPECT_TRUE(rec.values.empty());
  EXPECT_EQ(t.Value(), 0);

  // Every move inside fires, also when the value stays; leaving keeps the last value.
  t.MouseMove(Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier, 75, 4);
  Drag(t, 75, 19);
  Drag(t, 76, 12);  // 50.83 -> 51
  Drag(t, 200, 12);
  EXPECT_EQ(rec.values, (std::vector<int>{50, 50, 51}));
  EXPECT_EQ(t.Value(), 51);
  EXPECT_EQ(t.TumbPos(), 76);
}

TEST(ZelTracker, NarrowSlidersOfTheSidePanel) {
  // Widest reach by dragging over every column of the hit rectangle.
  auto reach = [](TzelTracker& t) {
    int lo = 1 << 30, hi = -(1 << 30);
    for (int x = -5; x < t.width() + 5; ++x) {
      Drag(t, x, t.height() / 2);
      lo = std::min(lo, t.Value());
      hi = std::max(hi, t.Value());
    }
    return std::pair{lo, hi};
  };
  TzelTracker intensity;
  intensity.Load(
      {.Width = 137, .Height = 25, .Minimum = 1, .Maximum = 100, .Value = 12, .TumbWidth = 16, .TumbHeight = 20});
  EXPECT_EQ(intensity.TumbHeight(), 20);
  EXPECT_EQ(intensity.Value(), 12);
  EXPECT_EQ(reach(intensity), std::pair(1, 99));

  TzelTracker starpoints;
  starpoints.Load({.Width = 137, .Minimum = 3, .Maximum = 13, .Value = 3});
  EXPECT_EQ(starpoints.Value(), 3);
  EXPECT_EQ(reach(starpoints), std::pair(3, 13));
}

TEST(ZelTracker, SetterRules) {
  TzelTracker t;
  t.SetValue(30);
  for (int v : {100, 150}) t.SetMinimum(v);
  for (int v : {0, -5}) t.SetMaximum(v);
  EXPECT_EQ(t.Minimum(), 0);
  EXPECT_EQ(t.Maximum(), 100);
  for (int v : {-1, 101}) t.SetValue(v);
  EXPECT_EQ(t.Value(), 30);

  t.SetMinimum(40);  // raises the value
  EXPECT_EQ(t.Value(), 40);
  t.SetMaximum(45);
  t.SetValue(45);
  t.SetMaximum(42);  // lowers it
  EXPECT_EQ(t.Value(), 42);
  t.SetMinimum(41);
  t.SetMaximum(41);  // not above the minimum
  EXPECT_EQ(t.Maximum(), 42);

  // Thumb height must stay below the height, track height below the height (horizontal) or
  // the width (vertical); width and height are never swapped.
  t.SetTumbHeight(24);
  EXPECT_EQ(t.TumbHeight(), 16);
  t.SetTumbHeight(23);
  EXPECT_EQ(t.TumbHeight(), 23);
  t.SetTrackHeight(24);
  EXPECT_EQ(t.TrackHeight(), 6);
  t.SetOrientation(ztbVertical);
  EXPECT_EQ(t.width(), 150);
  t.SetTrackHeight(100);
  EXPECT_EQ(t.TrackHeight(), 100);
  t.SetTrackHeight(150);
  EXPECT_EQ(t.TrackHeight(), 100);
  t.SetTumbHeight(30);
  EXPECT_EQ(t.TumbHeight(), 23);
  t.SetTumbWidth(-4);  // no check at all
  EXPECT_EQ(t.TumbWidth(), -4);
}

TEST(ZelTracker, StoredPropertiesApplyInPublishedOrder) {
  TzelTracker t;
  t.Load({.Minimum = 150, .Maximum = 200});
  EXPECT_EQ(t.Minimum(), 0);
  EXPECT_EQ(t.Maximum(), 200);

  // Bounds come first, so a thumb taller than the default height loads on a taller control.
  TzelTracker u;
  u.Load({.Height = 40, .TumbHeight = 30, .TrackHeight = 10});
  EXPECT_EQ(u.height(), 40);
  EXPECT_EQ(u.TumbHeight(), 30);
  EXPECT_EQ(u.TrackRect(), Rect(15, 15, 135, 25));
  EXPECT_EQ(u.HitRect(), Rect(15, 5, 135, 35));
}

TEST(ZelTracker, ResizeRecomputesTheTrack) {
  TzelTracker t;
  t.SetBounds(0, 0, 200, 30);
  EXPECT_EQ(t.TrackEnd(), 185);
  EXPECT_EQ(t.TrackRect(), Rect(15, 12, 185, 18));
  EXPECT_EQ(t.HitRect(), Rect(15, 7, 185, 23));
  Drag(t, 100, 12);  // 85 / 170 = 0.5
  EXPECT_EQ(t.Value(), 50);
}

TEST(ZelTracker, Vertical) {
  TzelTracker t;
  t.Load({.Width = 24, .Height = 150, .Orientation = ztbVertical});
  t.Paint();
  EXPECT_EQ(t.TrackStart(), 13);
  EXPECT_EQ(t.TrackEnd(), 137);
  EXPECT_EQ(t.TrackRect(), Rect(9, 13, 15, 137));
  EXPECT_EQ(t.HitRect(), Rect(2, 13, 22, 137));
  EXPECT_EQ(t.TumbRect(), Rect(2, 5, 22, 21));
  Drag(t, 12, 75);  // 62 / 124
  EXPECT_EQ(t.Value(), 50);
  Drag(t, 1, 100);
  EXPECT_EQ(t.Value(), 50);
  Drag(t, 21, 136);  // 123 / 124 * 100 = 99.19
  EXPECT_EQ(t.Value(), 99);
  t.Paint();
  EXPECT_EQ(t.TumbRect(), Rect(2, 128, 22, 144));
}

// Groove and thumb with their frames (the caption is checked apart).
TEST(ZelTracker, PaintsGrooveAndThumb) {
  TzelTracker t;
  t.SetShowCaption(false);
  t.SetValue(50);
  t.Paint();
  ASSERT_EQ(t.Buffer().Width(), 150);
  ASSERT_EQ(t.Buffer().Height(), 24);
  // Thumb (65, 4)-(85, 20): raised frame, silver inside.
  EXPECT_EQ(Px(t, 65, 4), 0xFFFFFF);
  EXPECT_EQ(Px(t, 65, 18), 0xFFFFFF);
  EXPECT_EQ(Px(t, 83, 4), 0xFFFFFF);
  EXPECT_EQ(Px(t, 84, 4), 0x000000);
  EXPECT_EQ(Px(t, 84, 12), 0x000000);
  EXPECT_EQ(Px(t, 70, 19), 0x000000);
  EXPECT_EQ(Px(t, 75, 12), clSilver);
  // Groove (15, 9)-(135, 15): sunken frame, gray inside.
  EXPECT_EQ(Px(t, 15, 9), 0x000000);
  EXPECT_EQ(Px(t, 15, 13), 0x000000);
  EXPECT_EQ(Px(t, 40, 9), 0x000000);
  EXPECT_EQ(Px(t, 40, 14), 0xFFFFFF);
  EXPECT_EQ(Px(t, 134, 9), 0xFFFFFF);
  EXPECT_EQ(Px(t, 134, 12), 0xFFFFFF);
  EXPECT_EQ(Px(t, 40, 12), clGray);
  EXPECT_EQ(Px(t, 40, 8), Px(t, 2, 2));  // background just outside

  t.SetTrackBorder(false);
  t.SetTrackColor(0x123456);
  t.SetTumbColor(0x00FF00);
  t.Paint();
  EXPECT_EQ(Px(t, 15, 9), 0x123456);
  EXPECT_EQ(Px(t, 134, 14), 0x123456);
  EXPECT_EQ(Px(t, 75, 12), 0x00FF00);
  EXPECT_EQ(Px(t, 65, 4), 0xFFFFFF);  // the thumb's frame stays, whatever TumbBorder says
}

TEST(ZelTracker, PlainBackgroundWithAndWithoutBorder) {
  constexpr TColor kBack = 0x2080E0;
  const TColor face = ColorToRGB(clBtnFace);
  TzelTracker t;
  t.SetBackColor(kBack);
  t.Paint();
  // A clear-pen rectangle over the control: its last column and row keep the window's face.
  struct Case {
    int x, y;
    TColor plain, bordered;
  } cases[] = {{0, 0, kBack, clBlack}, {1, 1, kBack, kBack},     {148, 22, kBack, kBack},  {149, 0, face, clBlack},
               {0, 23, face, clBlack}, {149, 23, face, clBlack}, {148, 0, kBack, clBlack}, {100, 2, kBack, kBack}};
  for (auto c : cases) EXPECT_EQ(Px(t, c.x, c.y), c.plain) << c.x << "," << c.y;
  t.SetBackBorder(true);
  t.Paint();
  for (auto c : cases) EXPECT_EQ(Px(t, c.x, c.y), c.bordered) << c.x << "," << c.y;
}

TEST(ZelTracker, BackBitmapTilesTheWholeControl) {
  TBitmap tile(7, 5, pf24bit);
  auto pattern = [](int x, int y) { return RGB(30 * x + 1, 40 * y + 2, 99); };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) tile.Canvas().SetPixels(x, y, pattern(x, y));
  TzelTracker t;
  t.SetBackBitmap(tile);
  tile.Canvas().SetPixels(0, 0, clBlack);  // the control keeps its own copy
  t.Paint();
  t.Paint();  // repeated paints do not shift the tiles
  const TRect groove = t.TrackRect(), thumb = t.TumbRect();
  auto inside = [](const TRect& r, int x, int y) { return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom; };
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 150; ++x)
      if (!inside(groove, x, y) && !inside(thumb, x, y)) {
        ASSERT_EQ(Px(t, x, y), pattern(x % 7, y % 5)) << x << "," << y;
      }

  // A bitmap of 0 x 0 pixels counts as none: the plain background shows.
  TBitmap none(0, 0, pf24bit);
  t.SetBackBitmap(none);
  t.Paint();
  EXPECT_EQ(Px(t, 1, 1), clSilver);
  EXPECT_EQ(Px(t, 148, 22), clSilver);
}

// A drag invalidates the slider alone, not its neighbours.
TEST(ZelTracker, DragRepaintsOnlyTheControl) {
  struct Counting : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  };
  struct CountingTracker : TzelTracker {
    int paints = 0;
    void paintEvent(QPaintEvent* e) override {
      ++paints;
      TzelTracker::paintEvent(e);
    }
  };
  QWidget window;
  window.resize(300, 100);
  auto* t = new CountingTracker;
  t->setParent(&window);
  auto* other = new Counting;
  other->setParent(&window);
  other->setGeometry(0, 40, 300, 60);
  window.show();
  QApplication::processEvents();
  t->paints = other->paints = 0;
  Drag(*t, 75, 12);
  QApplication::processEvents();
  EXPECT_EQ(t->paints, 1);
  EXPECT_EQ(other->paints, 0);
}

namespace {

// The box holding every pixel of colour c inside r; empty when there is none.
TRect Extent(const TzelTracker& t, const TRect& r, TColor c) {
  TRect box{};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (Px(t, x, y) == c) box = UnionRect(box, Rect(x, y, x + 1, y + 1));
  return box;
}

int Count(const TzelTracker& t, TColor c) {
  int n = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) n += Px(t, x, y) == c;
  return n;
}

}  // namespace

TEST(ZelTracker, CaptionCentredOnTheThumbInsideItsFrame) {
  constexpr TColor kInk = 0x3366CC;
  TzelTracker t;
  t.SetCaptionColor(kInk);
  t.SetValue(50);
  t.Paint();
  const TRect all = Rect(0, 0, 150, 24), inner = Rect(66, 5, 84, 19);
  const TRect box = Extent(t, all, kInk);
  ASSERT_FALSE(box.IsEmpty());
  EXPECT_EQ(IntersectRect(box, inner), box) << "caption leaves the thumb's inside";
  EXPECT_LE(std::abs((box.Left + box.Right) - (inner.Left + inner.Right)), 2);
  EXPECT_LE(std::abs((box.Top + box.Bottom) - (inner.Top + inner.Bottom)), 4);

  const int plain = Count(t, kInk);
  t.SetCaptionBold(true);
  t.Paint();
  EXPECT_GT(Count(t, kInk), plain);

  t.SetShowCaption(false);
  t.Paint();
  EXPECT_EQ(Count(t, kInk), 0);
}

TEST(ZelTracker, LongCaptionIsCutToTheThumb) {
  constexpr TColor kInk = 0x3366CC;
  TzelTracker narrow, wide;
  for (TzelTracker* t : {&narrow, &wide}) {
    t->SetCaptionColor(kInk);
    t->SetMinimum(-100000);
    t->SetValue(-99999);
  }
  narrow.SetTumbWidth(16);
  wide.SetTumbWidth(80);
  narrow.Paint();
  wide.Paint();
  const TRect r = narrow.TumbRect();
  const TRect inner = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  const TRect box = Extent(narrow, Rect(0, 0, 150, 24), kInk);
  ASSERT_FALSE(box.IsEmpty());
  EXPECT_EQ(IntersectRect(box, inner), box);
  // No digit fits beside the ellipsis: only the dots remain, low and flat, where the whole
  // number stands as tall as its digits.
  const TRect whole = Extent(wide, Rect(0, 0, 150, 24), kInk);
  EXPECT_LE(box.Height(), 2);
  EXPECT_GE(whole.Height(), 6);
  EXPECT_GT(box.Top, whole.Top + 3);
}

TEST(ZelTracker, AtADisplayScaleShapesScaleUpAndDigitsAreDrawnSharp) {
  TzelTracker t;
  // The airbrush intensity slider of the side panel: two digits in a 16-pixel thumb.
  t.Load({.Width = 137,
          .Height = 25,
          .Minimum = 1,
          .Maximum = 100,
          .Value = 12,
          .TumbWidth = 16,
          .TumbHeight = 20,
          .ShowCaption = true,
          .CaptionColor = clBlack});
  TBitmap one;
  one.Assign(t.RenderAt(1));
  for (double dpr : {2.0, 1.5}) {
    SCOPED_TRACE(dpr);
    TBitmap& dev = t.RenderAt(dpr);
    EXPECT_EQ(dev.Width(), static_cast<int>(std::ceil(137 * dpr)));
    EXPECT_EQ(dev.Height(), static_cast<int>(std::ceil(25 * dpr)));
    // Away from the digits: the logical pixels scaled up as blocks; on the thumb the digits
    // drawn anew at device resolution, so they differ from the scaled-up ones.
    TBitmap up;
    ScaleUp(one, dpr, up);
    const TRect thumb = t.TumbRect();
    const TRect onThumb{static_cast<int>(thumb.Left * dpr), static_cast<int>(thumb.Top * dpr),
                        static_cast<int>(std::ceil(thumb.Right * dpr)),
                        static_cast<int>(std::ceil(thumb.Bottom * dpr))};
    int finer = 0;
    for (int y = 0; y < dev.Height(); ++y)
      for (int x = 0; x < dev.Width(); ++x) {
        const bool inside = x >= onThumb.Left && x < onThumb.Right && y >= onThumb.Top && y < onThumb.Bottom;
        if (!inside) ASSERT_EQ(dev.Canvas().Pixels(x, y), up.Canvas().Pixels(x, y)) << x << "," << y;
        else if (dev.Canvas().Pixels(x, y) != up.Canvas().Pixels(x, y)) ++finer;
      }
    EXPECT_GT(finer, 0);
    // The digits themselves, not cut to "...": about as much ink as at 1, times the scale squared.
    auto ink = [&](const TBitmap& b, double s) {
      int n = 0;
      for (int y = static_cast<int>(thumb.Top * s); y < static_cast<int>(thumb.Bottom * s); ++y)
        for (int x = static_cast<int>(thumb.Left * s); x < static_cast<int>(thumb.Right * s); ++x)
          n += b.Canvas().Pixels(x, y) == clBlack;
      return n;
    };
    EXPECT_GT(ink(dev, dpr), ink(one, 1) * dpr * dpr / 2);
  }
  // At 1 the buffer is the one the control always showed.
  TBitmap& again = t.RenderAt(1);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 137; ++x) ASSERT_EQ(again.Canvas().Pixels(x, y), one.Canvas().Pixels(x, y));
}
