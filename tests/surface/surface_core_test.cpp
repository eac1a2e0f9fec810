/*
 * Checks the base of the drawing surface on which the tools rest: its starting state, the tool
 * list and registry, the clip and zoom buffers, and the static point and colour helpers. The tests
 * build their own surface or registry, so none relies on what another left behind. Clip work runs
 * in two steps that share Stroke.RangeRect and Stroke.ClipCopyMode: ClearClip sizes and fills
 * FClip from the range, then ClipRange copies picture pixels over it in the chosen mode. ClipAll
 * does the whole job alone and overwrites both fields. The host is a global pointer, set only by
 * the tool window test and cleared there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/host.h"
#include "platform/numeric.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// Two surfaces are compared with fixed values: one built with TCreateOnly, which shows the field
// defaults before any load step, and one built normally, which must already have its white 256 x
// 256 picture.
TEST(SurfaceCore, CreateAndLoadedDefaults) {
  TzelDrawImage created{TzelDrawImage::TCreateOnly{}};
  EXPECT_EQ(created.Shape(), "line");
  EXPECT_EQ(created.stars(), 1);
  EXPECT_EQ(created.starpoints(), 5);
  EXPECT_EQ(created.blocks(), 32);
  EXPECT_EQ(created.spirals(), 3);
  EXPECT_FALSE(created.polygonchecked());
  EXPECT_FALSE(created.onColorPicked());
  const TStrokeState& st = created.Stroke;
  EXPECT_EQ(st.RangeRect, Rect(0, 0, 256, 256));
  EXPECT_EQ(st.ZoomRect, Rect(0, 0, 50, 50));
  EXPECT_EQ(st.TransCopyColor, 0xFFFFFF);
  EXPECT_EQ(st.SpiroTurns, 40);
  EXPECT_EQ(st.SLineThreshold, 5);
  EXPECT_EQ(st.RoundCorner, 10);
  EXPECT_EQ(st.SpiralFactor, 0.99);
  EXPECT_EQ(st.SpiralStep, 1);
  EXPECT_FALSE(st.Drawing);
  ASSERT_TRUE(created.FAirBrush);
  ASSERT_TRUE(created.FPaintFX);

  TzelDrawImage s;
  EXPECT_TRUE(s.AutoSize());
  ASSERT_EQ(s.Picture().Width(), 256);
  ASSERT_EQ(s.Picture().Height(), 256);
  EXPECT_EQ(s.Width(), 256);
  for (int y = 0; y < 256; y += 17)
    for (int x = 0; x < 256; x += 13) ASSERT_EQ(s.Canvas().Pixels(x, y), clWhite);
  // The grid above steps x by 13 and so stops at 247; this probe covers the last column and the
  // last row together.
  EXPECT_EQ(s.Canvas().Pixels(255, 255), clWhite);
  EXPECT_EQ(s.Canvas().Brush().Style(), bsClear);
  EXPECT_EQ(s.Canvas().Pen().Color(), clBlack);
}

// The starting size of 40 x 300 is narrower and taller than the target, so Loaded has to grow one
// side and shrink the other. The red pixel at (3, 3) lies inside both sizes and would survive a
// plain resize, while (200, 200) lies in the newly added columns.
TEST(SurfaceCore, LoadedClearsAStreamedPictureTo256White) {
  TzelDrawImage s{TzelDrawImage::TCreateOnly{}};
  s.Picture().SetSize(40, 300);
  s.Canvas().SetPixels(3, 3, clRed);
  s.Loaded();
  EXPECT_EQ(s.Picture().Width(), 256);
  EXPECT_EQ(s.Picture().Height(), 256);
  EXPECT_EQ(s.Canvas().Pixels(3, 3), clWhite);
  EXPECT_EQ(s.Canvas().Pixels(200, 200), clWhite);
}

// The expected values fit 255 * sin(i * Pi / 510): entry 85 is a third of the way, sin 30 degrees
// = 0.5, hence 127.5, and entry 128 gives about 180.8, hence 181. The closing loop demands that
// the table does not fall anywhere.
TEST(SurfaceCore, LightTable) {
  TzelDrawImage s;
  const auto& t = s.FLightTable;
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[85], 128);  // 127.5 exactly, ties to even
  EXPECT_EQ(t[128], 181);
  EXPECT_EQ(t[255], 255);
  for (int i = 1; i < 256; ++i) ASSERT_LE(t[i - 1], t[i]) << i;
}

TEST(SurfaceCore, ShapeListOrderAndRegistry) {
  TzelDrawImage s;
  // Asserted rather than expected, because the fixed indexes up to 99 below would read past the
  // end of a shorter list.
  ASSERT_EQ(s.ShapeList.size(), 100u);
  EXPECT_EQ(s.ShapeList[0], "airbrush");
  EXPECT_EQ(s.ShapeList[22], "decooval");
  EXPECT_EQ(s.ShapeList[98], "zoombrush");
  EXPECT_EQ(s.ShapeList[99], "zoomkeepbrush");
  // Names are distinct and the basic tools are registered.
  std::set<std::string> names(s.ShapeList.begin(), s.ShapeList.end());
  // A set drops duplicates, so a full count of 100 proves the names distinct.
  EXPECT_EQ(names.size(), 100u);
  for (const char* n : {"line", "freehand", "polygon", "polyline", "polybezier", "floodfill", "paintpick"}) {
    EXPECT_TRUE(names.count(n)) << n;
    EXPECT_NE(ToolRegistry().Find(n), nullptr) << n;
  }
  EXPECT_EQ(ToolRegistry().Find("Line"), nullptr);  // case-sensitive
}

TEST(SurfaceCore, EveryListedToolIsRegisteredWithItsBranches) {
  // Per name in list order: the branches it has (press, move, release, right press) and "+"
  // when its figure stays open after a release.
  TzelDrawImage s;
  // The whole registry is folded into one string, so a tool that is added, moved, or gains or
  // loses a branch shows up as a single mismatch. A deliberate change to a tool's handlers needs
  // its entry in the expected text changed too.
  std::string table;
  for (const std::string& n : s.ShapeList) {
    const TToolHandlers* h = ToolRegistry().Find(n);
    ASSERT_NE(h, nullptr) << n;
    table += n + ":" + (h->Press ? "p" : "") + (h->Move ? "m" : "") + (h->Release ? "r" : "") + (h->Right ? "R" : "") +
             (h->KeepsFigureOpen ? "+" : "") + " ";
  }
  EXPECT_EQ(table,
            "airbrush:m arc:mr bars:mr bezier:pmr blocks:mr bluebrush:m blurcurves:r blurlines:r blurovals:r "
            "blurpoly:r blurrects:r border:mr brightnessbrush:pmr chord:mr cloneall:m clonenottarget:m "
            "cmirror:m cone:mr contrastbrush:pmr cube:mr darkerbrush:pm decobar:mr decooval:mr "
            "dropletsphere:mr ellipse:mr fisheyebrush:pmr fisheyefixbrush:pmr floodfill:r freehand:m "
            "globe:mr gradientbrush:pm graybrush:pm greenbrush:m halfbluebrush:m halfgreenbrush:m "
            "halfredbrush:m hmirror:m intercolumn:mr interprect:mr intersphere:mr lighterbrush:pm line:mr "
            "maze:mr mbBottom:pmr mbDiamond:pmr mbHor:pmr mbHorBox:pmr mbHorOval:pmr mbRound:pmr "
            "mbRound2:pmr mbSplitRound:pmr mbSplitWaste:pmr mbTop:pmr mbVerBox:pmr mbVerOval:pmr mbWaste:pmr "
            "mirror4:m mixbrush:pm multisphere:mr notbluebrush:m notgreenbrush:m notredbrush:m paintpick:r "
            "paste:mr pastecolor:r pastecolorx:r pie:mr polybezier:mR+ polygon:mrR+ polyline:mrR+ "
            "rangemove:pm rangesmear:pm rectangle:mr redbrush:m rimplebrush:pmr risingwavesphere:mr "
            "rollmixbrush:pm rotatebrush:pmr roundrect:mr saturationbrush:pmr skewrect:mr sline:m "
            "smoothbrush:pm snapshot:pmr spiral:mr spiro:mr star:mr sym:pm texcurves:r texlines:r texovals:r "
            "texpoly:r texrects:r transcopy:r triangle:mr twistbrush:pmr vmirror:m wavesphere:mr "
            "zoombrush:pmr zoomkeepbrush:pmr ");
}

TEST(SurfaceCore, RegistryRejectsASecondBranchOfOneName) {
  TToolRegistry reg;
  // The unary plus turns the lambda into a plain function pointer, which can be stored in the
  // handler fields and compared with them below.
  auto h = +[](TzelDrawImage&, const TToolEvent&) {};
  reg.Register("x", {.Press = h});
  reg.Register("x", {.Release = h});  // other branch: merged
  // The branch being taken is enough to throw, even though the handler offered is the same one.
  EXPECT_THROW(reg.Register("x", {.Press = h}), std::logic_error);
  ASSERT_NE(reg.Find("x"), nullptr);
  EXPECT_EQ(reg.Find("x")->Press, h);
  EXPECT_EQ(reg.Find("x")->Release, h);
  EXPECT_EQ(reg.Find("x")->Move, nullptr);
  EXPECT_FALSE(reg.Find("x")->KeepsFigureOpen);
  // The open-figure flag survives a later registration of another branch.
  reg.Register("y", {.Move = h, .KeepsFigureOpen = true});
  // This registration leaves KeepsFigureOpen at its default of false, so merging must keep the
  // earlier true instead of copying the new value over it.
  reg.Register("y", {.Right = h});
  EXPECT_TRUE(reg.Find("y")->KeepsFigureOpen);
}

TEST(SurfaceCore, ClipAllCopiesTheWholePicture) {
  // Every format, small and large enough for the copy to run in bands; whatever the clip was
  // before (another size and format, another brush) makes no difference.
  for (TPixelFormat pf : {pf32bit, pf24bit, pf8bit})
    for (auto [w, h] : {std::pair{300, 200}, {1001, 700}}) {
      TzelDrawImage s;
      TBitmap& p = s.Picture();
      p.SetPixelFormat(pf);
      p.SetSize(w, h);
      // Red follows x, green follows y and blue mixes both, so a shifted, swapped or skipped row
      // or column changes the colours read back.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetPixel(x, y, RGB(x & 255, y & 255, (x * 7 + y) & 255));
      s.FClip.SetPixelFormat(pf32bit);
      s.FClip.SetSize(50, 40);
      s.FClip.Canvas().Brush().SetColor(clRed);
      s.ClipAll();
      EXPECT_EQ(s.FClip.Canvas().Brush().Color(), clWhite);
      // The range holds its last column and row, not one past them: a width of 300 gives a right
      // edge of 299.
      EXPECT_EQ(s.Stroke.RangeRect, Rect(0, 0, w - 1, h - 1));
      EXPECT_EQ(s.Stroke.ClipCopyMode, cmSrcCopy);
      ASSERT_EQ(s.FClip.Width(), w);
      ASSERT_EQ(s.FClip.Height(), h);
      EXPECT_EQ(s.FClip.PixelFormat(), pf24bit);
      // The clip is compared with what the picture reads back, not with the RGB formula, since an
      // 8-bit picture cannot hold all those colours.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(s.FClip.GetPixel(x, y), p.GetPixel(x, y)) << pf << " " << w << ": " << x << "," << y;
      // Bytes between the last pixel and the end of the row must be zero. At 1001 pixels a row
      // uses 3003 bytes; the loop does nothing where RowStep equals w * 3.
      for (int y = 0; y < h; ++y)
        for (int i = w * 3; i < s.FClip.RowStep(); ++i) ASSERT_EQ(s.FClip.ScanLine(y)[i], 0) << "padding " << y;
    }
}

TEST(SurfaceCore, ClearClipAndClipRange) {
  TzelDrawImage s;
  // Both ends count, so the clip is 19 - 10 + 1 = 10 wide and 29 - 10 + 1 = 20 high.
  s.Stroke.RangeRect = Rect(10, 10, 19, 29);
  s.ClearClip(clRed);
  ASSERT_EQ(s.FClip.Width(), 10);
  ASSERT_EQ(s.FClip.Height(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(s.FClip.GetPixel(x, y), clRed);

  // The range is inclusive: its right column and bottom row are copied.
  s.Canvas().SetPixels(19, 29, clBlue);
  s.Canvas().SetPixels(10, 10, clLime);
  s.Stroke.ClipCopyMode = cmSrcCopy;
  s.ClipRange();
  EXPECT_EQ(s.FClip.GetPixel(9, 19), clBlue);
  EXPECT_EQ(s.FClip.GetPixel(0, 0), clLime);
  EXPECT_EQ(s.FClip.GetPixel(5, 5), clWhite);

  // XOR copy over a white clip inverts the range.
  s.Stroke.ClipCopyMode = cmSrcInvert;
  // The clip must be refilled first, because the XOR combines with what it already holds. Blue
  // against white leaves (255, 255, 0), and white against white leaves black.
  s.ClearClip(clWhite);
  s.ClipRange();
  EXPECT_EQ(s.FClip.GetPixel(9, 19), RGB(255, 255, 0));
  EXPECT_EQ(s.FClip.GetPixel(5, 5), clBlack);
}

// A side whose end lies before its start gives a size of 0 instead of a negative one: 20 - 50 + 1
// = -29 becomes 0, while the other side keeps 80 - 50 + 1 = 31.
TEST(SurfaceCore, InvertedOrOutsideRangeCopiesNothing) {
  TzelDrawImage s;
  struct Case {
    TRect range;
    int w, h;
  } cases[] = {
      {Rect(50, 50, 20, 80), 0, 31},  // dragged to the left
      {Rect(50, 50, 80, 20), 31, 0},  // dragged up
      {Rect(50, 50, 49, 49), 0, 0},
      {Rect(300, 300, 309, 309), 10, 10},  // outside the picture: stays as cleared
  };
  for (const Case& c : cases) {
    s.Stroke.RangeRect = c.range;
    s.Stroke.ClipCopyMode = cmSrcCopy;
    s.ClearClip(clRed);
    s.ClipRange();
    EXPECT_EQ(s.FClip.Width(), c.w);
    EXPECT_EQ(s.FClip.Height(), c.h);
    // An empty clip has no pixel to read. Red in the remaining case proves nothing was copied, as
    // the picture itself is white.
    if (c.w > 0 && c.h > 0) {
      EXPECT_EQ(s.FClip.GetPixel(0, 0), clRed);
    }
  }
  // A range partly outside copies its inside part at the right offset.
  s.Canvas().SetPixels(0, 0, clBlue);
  // Picture point (0, 0) lands at clip (0 + 2, 0 + 3). Clip column 1 stands for picture x = -1 and
  // keeps the red fill.
  s.Stroke.RangeRect = Rect(-2, -3, 5, 5);
  s.ClearClip(clRed);
  s.ClipRange();
  EXPECT_EQ(s.FClip.GetPixel(2, 3), clBlue);
  EXPECT_EQ(s.FClip.GetPixel(1, 3), clRed);
  EXPECT_EQ(s.FClip.GetPixel(3, 3), clWhite);
}

TEST(SurfaceCore, SaveZoomSource) {
  TzelDrawImage s;
  s.Picture().SetSize(30, 20);
  // The bottom right pixel is marked so that a copy one row or column short would be noticed.
  s.Canvas().SetPixels(29, 19, clBlue);
  s.SaveZoomSource();
  ASSERT_EQ(s.FZoomSource.Width(), 30);
  ASSERT_EQ(s.FZoomSource.Height(), 20);
  EXPECT_EQ(s.FZoomSource.PixelFormat(), pf24bit);
  EXPECT_EQ(s.FZoomSource.GetPixel(29, 19), clBlue);
  EXPECT_EQ(s.FZoomSource.GetPixel(0, 0), clWhite);
}

TEST(SurfaceCore, PointHelpers) {
  struct Case {
    TPoint c, p;
    double arg;
    bool rotate;
    TPoint want;
  } cases[] = {
      {{100, 100}, {110, 100}, Pi / 2, true, {100, 110}},  // clockwise on screen
      {{100, 100}, {110, 100}, 0.5, false, {105, 100}},
      {{100, 100}, {100, 110}, Pi / 2, true, {90, 100}},
      {{100, 100}, {100, 100}, 1.0, true, {100, 100}},
      {{0, 0}, {0, -10}, 2.0, false, {0, -20}},  // dx = 0 counts as 0.001
      {{0, 0}, {3, 4}, 0.5, false, {2, 2}},      // (1.5, 2) rounds ties to even
  };
  for (const Case& c : cases) {
    TPoint got = c.rotate ? TzelDrawImage::RotatePoint(c.c, c.p, c.arg) : TzelDrawImage::ScalePoint(c.c, c.p, c.arg);
    EXPECT_EQ(got, c.want) << c.p.X << "," << c.p.Y << " arg " << c.arg;
  }
}

TEST(SurfaceCore, ColourHelpers) {
  // Channels are averaged separately and the half is dropped: (255 + 0) div 2 = 127.
  EXPECT_EQ(TzelDrawImage::MixColors(clRed, clBlue), RGB(127, 0, 127));
  EXPECT_EQ(TzelDrawImage::MixColors(clWhite, clBlack), RGB(127, 127, 127));
  EXPECT_EQ(TzelDrawImage::MixColors(clBtnFace, clWhite), RGB(247, 247, 247));  // resolved first
  EXPECT_EQ(TzelDrawImage::RedOf(RGB(1, 2, 3)), 1);
  EXPECT_EQ(TzelDrawImage::GreenOf(RGB(1, 2, 3)), 2);
  EXPECT_EQ(TzelDrawImage::BlueOf(RGB(1, 2, 3)), 3);
  // clHighlight names a system colour, so its blue part is only known after the constant has been
  // resolved to a real colour.
  EXPECT_EQ(TzelDrawImage::BlueOf(clHighlight), 0xD7);
}

TEST(SurfaceCore, ToolWindowsGoThroughTheHost) {
  THeadlessHost host;
  SetHost(&host);
  TzelDrawImage s;
  s.ShowEffects();
  s.ShowBackgrounds();
  // The host is a local variable, so the global pointer is cleared before the assertion below,
  // which can leave the test early.
  SetHost(nullptr);
  ASSERT_EQ(host.shownWindows.size(), 2u);
  EXPECT_EQ(host.shownWindows[0], TToolWindow::Effects);
  EXPECT_EQ(host.shownWindows[1], TToolWindow::Backgrounds);
}

}  // namespace
