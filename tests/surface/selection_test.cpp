// The rectangle selection and the Image menu commands, pixel by pixel on small pictures.
#include "surface/selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/resample.h"
#include "effects/scale_area.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "surface/edit_commands.h"
#include "surface/history.h"
#include "tool_test_support.h"

namespace vorbel {
namespace {

using tool_test::Diff;
using tool_test::PatternPicture;

// Width and height differ, so a command that swaps the two axes cannot pass.
constexpr int W = 9, H = 7;
constexpr TColor kBrush = 0x2040C0;

// The pattern picture with a brush colour every pixel of it differs from.
void MakePicture(TzelDrawImage& art) {
  PatternPicture(art, W, H);
  art.Canvas().Brush().SetColor(kBrush);
  art.Canvas().Brush().SetStyle(bsClear);  // the hole takes the colour whatever the style
  art.NotifyChanges();
  // Drops the steps made by the setup, so undo in a test reaches back only to the finished
  // pattern.
  art.ClearHistory();
}

// The picture a case should leave: the original where `want` gives -1, else that colour.
using TWant = std::function<TColor(const TBitmap& original, int x, int y)>;

// Builds the whole expected picture from a per-pixel rule. A negative answer means "unchanged",
// which works because the colours the rules return are not negative.
std::unique_ptr<TBitmap> Expected(const TBitmap& original, const TWant& want) {
  auto p = std::make_unique<TBitmap>(original.Width(), original.Height(), pf24bit);
  TBitmap& e = *p;
  for (int y = 0; y < e.Height(); ++y)
    for (int x = 0; x < e.Width(); ++x) {
      TColor c = want(original, x, y);
      e.SetPixel(x, y, c < 0 ? original.GetPixel(x, y) : c);
    }
  return p;
}

// Right and Bottom are exclusive: {2, 1, 5, 4} holds columns 2 to 4 and rows 1 to 3.
bool In(int x, int y, TRect r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// The pixel of `from` that a move by (dx, dy) of box `from` brings to (x, y), or -1.
TColor Moved(const TBitmap& o, int x, int y, TRect from, int dx, int dy) {
  // Looks backwards from the target pixel. With box {2, 1, 5, 4} moved by (2, 1), pixel (4, 2)
  // comes from (2, 1), while (2, 1) would come from (0, 0), outside the box, and gives -1.
  return In(x - dx, y - dy, from) ? o.GetPixel(x - dx, y - dy) : -1;
}

// Runs each command on a fresh pattern picture with the same box selected and compares the whole
// picture, so a stray write outside the expected area fails too.
TEST(Selection, CommandsWritePixelsExactly) {
  const TRect box{2, 1, 5, 4};  // select 2 1 4 3
  struct Case {
    const char* name;
    std::function<void(TzelDrawImage&)> act;
    TWant want;
  } cases[] = {
      {"move, hole in the brush colour",
       [](TzelDrawImage& a) {
         // The point is the new top left corner, not an offset: from (2, 1) to (4, 2) is a shift
         // by (2, 1). Nothing commits the move here, so the floating pixels must already show in
         // the picture.
         MoveSelectionTo(a, {4, 2});
       },
       [&](const TBitmap& o, int x, int y) {
         TColor m = Moved(o, x, y, box, 2, 1);
         // The moved pixels win where they overlap the hole: (4, 2) lies in both and takes the
         // original's (2, 1).
         return m >= 0 ? m : In(x, y, box) ? kBrush : -1;
       }},
      {"move with the hole kept (a copy)",
       [](TzelDrawImage& a) {
         // Passing true leaves the source pixels in place, so this rule has no brush colour.
         LiftSelection(a, true);
         MoveSelectionTo(a, {4, 2});
       },
       [&](const TBitmap& o, int x, int y) { return Moved(o, x, y, box, 2, 1); }},
      {"moved out past the edges and back: nothing of it lost",
       [](TzelDrawImage& a) {
         // At (7, 5) the 3 x 3 box loses its last column and row over the edge, and at (-2, -2) a
         // single pixel stays in view. All nine must return at (0, 3), so the floating pixels have
         // to be kept apart from the picture.
         MoveSelectionTo(a, {7, 5});
         MoveSelectionTo(a, {-2, -2});
         MoveSelectionTo(a, {0, 3});
         CommitSelection(a);
       },
       [&](const TBitmap& o, int x, int y) {
         TColor m = Moved(o, x, y, box, -2, 2);
         return m >= 0 ? m : In(x, y, box) ? kBrush : -1;
       }},
      {"committed past the edge: the outside part dropped",
       [](TzelDrawImage& a) {
         MoveSelectionTo(a, {7, 0});
         // Ends the float at the edge. The box shrinks to the two columns inside the picture, and
         // the next move lifts just those.
         CommitSelection(a);
         MoveSelectionTo(a, {0, 0});
       },
       [&](const TBitmap& o, int x, int y) -> TColor {
         // First move: columns 2, 3 land on 7, 8; the hole is 2..4. The second lifts 7..8 x 0..2.
         if (x < 2 && y < 3) return o.GetPixel(x + 2, y + 1);
         if (x >= 7 && y < 3) return kBrush;
         if (In(x, y, box)) return kBrush;
         return -1;
       }},
      {"nudges, one step each",
       [](TzelDrawImage& a) {
         NudgeSelection(a, 1, 0);
         NudgeSelection(a, 0, 1);
         NudgeSelection(a, -3, 0);
       },
       [&](const TBitmap& o, int x, int y) {
         // The three nudges add up to (1 + 0 - 3, 0 + 1 + 0) = (-2, 1). One hole, at the original
         // box, is all they may leave.
         TColor m = Moved(o, x, y, box, -2, 1);
         return m >= 0 ? m : In(x, y, box) ? kBrush : -1;
       }},
      {"a copy stamped while floating",
       [](TzelDrawImage& a) {
         MoveSelectionTo(a, {5, 0});
         // Lifting as a copy while already floating leaves the pixels at (5, 0) and floats on with
         // the same ones.
         LiftSelection(a, true);
         MoveSelectionTo(a, {5, 4});
       },
       [&](const TBitmap& o, int x, int y) {
         TColor m = Moved(o, x, y, box, 3, -1);
         // The stamp covers rows 0 to 2 and the final place rows 4 to 6, so the two lookups never
         // compete for a pixel.
         if (m < 0) m = Moved(o, x, y, box, 3, 3);
         return m >= 0 ? m : In(x, y, box) ? kBrush : -1;
       }},
      {"a change from elsewhere while floating leaves the pixels there",
       [](TzelDrawImage& a) {
         MoveSelectionTo(a, {4, 2});
         a.Picture().SetPixel(0, 6, clBlack);
         // The direct pixel write has to be marked and announced before the surface can notice it.
         // That ends the float, so the following move lifts from (4, 2) and leaves a second hole
         // there.
         a.Picture().MarkChanged({0, 6, 1, 7});
         a.NotifyChanges();
         MoveSelectionTo(a, {0, 0});
       },
       [&](const TBitmap& o, int x, int y) -> TColor {
         if (x == 0 && y == 6) return clBlack;
         if (x < 3 && y < 3) return o.GetPixel(x + 2, y + 1);
         // Both holes take the brush colour: the one where the float was left and the original
         // box.
         return In(x, y, {4, 2, 7, 5}) || In(x, y, box) ? kBrush : -1;
       }},
      {"delete", [](TzelDrawImage& a) { DeleteSelection(a); },
       [&](const TBitmap&, int x, int y) { return In(x, y, box) ? kBrush : -1; }},
      {"cut",
       [](TzelDrawImage& a) {
         TBitmap clip;
         CutSelection(a, clip);
       },
       [&](const TBitmap&, int x, int y) { return In(x, y, box) ? kBrush : -1; }},
      {"copy then paste at the left edge, committed",
       [](TzelDrawImage& a) {
         TBitmap clip;
         CopySelection(a, clip);
         // Pasted at column -1, the first column of the clip falls outside. Original columns 3 and
         // 4 land on 0 and 1, and the source stays, since copying leaves no hole.
         PasteFloating(a, clip, {-1, 4});
         SelectNone(a);
       },
       [&](const TBitmap& o, int x, int y) { return Moved(o, x, y, box, -3, 3); }},
      {"edit command inside the selection only", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::FlipRight); },
       [&](const TBitmap& o, int x, int y) {
         // Mirrors within the box: x becomes 2 + 5 - 1 - x = 6 - x, so columns 2 and 4 swap and 3
         // stays.
         return In(x, y, box) ? o.GetPixel(box.Left + box.Right - 1 - x, y) : -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TzelDrawImage art;
    MakePicture(art);
    TBitmap original;
    original.Assign(art.Picture());
    // The corners are given bottom right first and both are included: (4, 3) and (2, 1) make {2,
    // 1, 5, 4}.
    SelectCorners(art, {4, 3}, {2, 1});
    ASSERT_EQ(art.Selection().Rect(), box);
    c.act(art);
    EXPECT_EQ(Diff(art.Picture(), *Expected(original, c.want)), "");
  }
}

// Selections of a megabyte and more are copied out and back in bands: the same pixels in every
// format of the picture.
TEST(Selection, LargeSelectionsCopyExactlyInEveryFormat) {
  // 1090 x 990 is 1,079,100 pixels, so even at one byte a pixel the selection exceeds a megabyte
  // (1,048,576 bytes).
  const TRect box{3, 2, 1093, 992};
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    struct Case {
      const char* name;
      std::function<void(TzelDrawImage&)> act;
      TWant want;
    } cases[] = {
        {"edit command", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::FlipRight); },
         [&](const TBitmap& o, int x, int y) {
           return In(x, y, box) ? o.GetPixel(box.Left + box.Right - 1 - x, y) : -1;
         }},
        {"moved as a copy",
         [&](TzelDrawImage& a) {
           LiftSelection(a, true);
           // Source and target overlap almost entirely, so a copy that read pixels it had already
           // overwritten would show. The target ends at column 1098 and row 995, still inside the
           // picture.
           MoveSelectionTo(a, {box.Left + 5, box.Top + 3});
         },
         [&](const TBitmap& o, int x, int y) { return Moved(o, x, y, box, 5, 3); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(pf));
      TzelDrawImage art;
      // The format is set before the pattern is drawn, so the original is taken from pixels as
      // that format stores them.
      art.Picture().SetPixelFormat(pf);
      PatternPicture(art, 1100, 1000);
      art.NotifyChanges();
      art.ClearHistory();
      TBitmap original;
      original.Assign(art.Picture());
      // The second corner is included in the selection, hence one less than the exclusive edges.
      SelectCorners(art, {box.Left, box.Top}, {box.Right - 1, box.Bottom - 1});
      ASSERT_EQ(art.Selection().Rect(), box);
      c.act(art);
      CommitSelection(art);
      EXPECT_EQ(Diff(art.Picture(), *Expected(original, c.want)), "");
    }
  }
}

TEST(Selection, EachCommandIsOneStepThatUndoesExactly) {
  struct Case {
    const char* step;
    std::function<void(TzelDrawImage&)> act;
  } cases[] = {
      {"Move", [](TzelDrawImage& a) { NudgeSelection(a, 3, -1); }},
      {"Delete", [](TzelDrawImage& a) { DeleteSelection(a); }},
      {"Cut",
       [](TzelDrawImage& a) {
         TBitmap clip;
         CutSelection(a, clip);
       }},
      {"Paste",
       [](TzelDrawImage& a) {
         TBitmap clip(12, 2, pf24bit);
         // Twelve columns starting at -3 cover the full width of 9, with the ends hanging out on
         // the left.
         PasteFloating(a, clip, {-3, 5});
       }},
      {"Crop", [](TzelDrawImage& a) { CropToSelection(a); }},
      {"Scale", [](TzelDrawImage& a) { ScalePicture(a, 4, 13, "lanczos3"); }},
      {"Rotate", [](TzelDrawImage& a) { RotatePicture(a, 270); }},
      {"Flip", [](TzelDrawImage& a) { FlipPicture(a, false); }},
      {"Mirror Right", [](TzelDrawImage& a) { RunEditCommand(a, TEditCommand::MirrorRight); }},
      {"Use",
       [](TzelDrawImage& a) {
         TBitmap black(W, H, pf24bit);
         a.ShowPreview(black);
         a.UsePreview();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TzelDrawImage art;
    MakePicture(art);
    TBitmap original;
    original.Assign(art.Picture());
    SelectCorners(art, {1, 2}, {5, 4});
    c.act(art);
    // Puts down a move or paste that is still floating. This must not add a step, as the single
    // undo below has to empty the history.
    CommitSelection(art);
    TBitmap result;
    result.Assign(art.Picture());
    // Makes sure the command did something; otherwise the undo and redo checks would pass on an
    // untouched picture.
    EXPECT_NE(Diff(result, original), "");
    EXPECT_EQ(art.UndoName(), c.step);
    art.Undo();
    EXPECT_FALSE(art.CanUndo());
    EXPECT_EQ(Diff(art.Picture(), original), "");
    art.Redo();
    EXPECT_EQ(Diff(art.Picture(), result), "");
  }
}

// The history keeps pixels, not the box: after a move or a paste is undone or redone the box
// would outline pixels it no longer holds, so it goes; other steps keep it.
TEST(Selection, UndoAndRedoOfAMoveOrPasteLeaveNoBoxBehind) {
  struct Case {
    const char* name;
    std::function<void(TzelDrawImage&)> act;
    bool redo;
    bool kept;
  } cases[] = {
      {"nudge undone", [](TzelDrawImage& a) { NudgeSelection(a, 3, 1); }, false, false},
      {"drag undone while floating",
       [](TzelDrawImage& a) {
         // Bundles the move into one named step. The step closes with the lambda while the pixels
         // still float, so the undo meets a floating selection.
         TStepScope step(a, "Move");
         MoveSelectionTo(a, {4, 2});
       },
       false, false},
      {"nudge committed, undone, redone",
       [](TzelDrawImage& a) {
         NudgeSelection(a, -1, 2);
         CommitSelection(a);
       },
       true, false},
      {"paste undone, redone",
       [](TzelDrawImage& a) {
         TBitmap clip(3, 2, pf24bit);
         PasteFloating(a, clip, {5, 4});
       },
       true, false},
      {"delete undone", [](TzelDrawImage& a) { DeleteSelection(a); }, false, true},
      {"stroke undone",
       [](TzelDrawImage& a) {
         a.SetShape("line");
         // The line runs along the bottom row, clear of the selected rows 1 and 2; the box must
         // outlive both undo and redo.
         a.MouseDown(mbLeft, {}, 0, 6);
         a.MouseUp(mbLeft, {}, 8, 6);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TzelDrawImage art;
    MakePicture(art);
    SelectCorners(art, {1, 1}, {3, 2});
    c.act(art);
    // The box must exist before the undo, or its absence afterwards would prove nothing.
    ASSERT_TRUE(art.Selection().Active());
    art.Undo();
    if (c.redo) art.Redo();
    EXPECT_EQ(art.Selection().Active(), c.kept);
    EXPECT_FALSE(art.Selection().Floating());
  }
}

TEST(Selection, CopyAndCropTakeTheSelectedPixels) {
  TzelDrawImage art;
  MakePicture(art);
  TBitmap original;
  original.Assign(art.Picture());
  TBitmap clip;
  CopySelection(art, clip);  // nothing selected: the whole picture
  EXPECT_EQ(Diff(clip, original), "");
  EXPECT_EQ(clip.PixelFormat(), pf24bit);

  // Reversed corners again; the result {3, 2, 8, 7} is 5 x 5 and touches the bottom edge.
  SelectCorners(art, {7, 6}, {3, 2});
  CopySelection(art, clip);
  TBitmap want(5, 5, pf24bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) want.SetPixel(x, y, original.GetPixel(3 + x, 2 + y));
  EXPECT_EQ(Diff(clip, want), "");
  CropToSelection(art);
  EXPECT_EQ(Diff(art.Picture(), want), "");
  EXPECT_FALSE(art.Selection().Active());
  CropToSelection(art);  // nothing selected: nothing happens
  EXPECT_EQ(Diff(art.Picture(), want), "");
}

TEST(Selection, HeldInsideThePicture) {
  TzelDrawImage art;
  MakePicture(art);
  struct {
    TPoint a, b;
    TRect want;
  } cases[] = {
      {{-5, -5}, {2, 3}, {0, 0, 3, 4}},
      {{8, 6}, {20, 30}, {8, 6, 9, 7}},
      {{9, 0}, {20, 3}, {}},
      {{3, 3}, {3, 3}, {3, 3, 4, 4}},
  };
  for (const auto& c : cases) {
    SelectCorners(art, c.a, c.b);
    EXPECT_EQ(art.Selection().Rect(), c.want);
    EXPECT_EQ(art.Selection().Active(), !c.want.IsEmpty());
  }
  SelectAll(art);
  EXPECT_EQ(art.Selection().Rect(), (TRect{0, 0, W, H}));
  SelectNone(art);
  EXPECT_FALSE(art.Selection().Active());
  // A paste floating past the edge is committed held inside.
  TBitmap big(20, 3, pf24bit);
  PasteFloating(art, big, {-4, 5});
  // While floating the box is not cut: -4 + 20 = 16 on the right and 5 + 3 = 8 at the bottom.
  // Committing holds it to {0, 5, 9, 7}.
  EXPECT_EQ(art.Selection().Rect(), (TRect{-4, 5, 16, 8}));
  CommitSelection(art);
  EXPECT_EQ(art.Selection().Rect(), (TRect{0, 5, W, H}));
  // A new size from elsewhere (an open, a canvas size) clears it; a change of pixels does not.
  art.Picture().MarkChanged({0, 0, 1, 1});
  art.NotifyChanges();
  EXPECT_TRUE(art.Selection().Active());
  art.Picture().SetSize(W + 1, H);
  art.NotifyChanges();
  EXPECT_FALSE(art.Selection().Active());
}

TEST(Selection, PreviewUseWritesOnlyInside) {
  TzelDrawImage art;
  MakePicture(art);
  TBitmap original;
  original.Assign(art.Picture());
  TBitmap preview(W - 2, H, pf24bit);  // narrower than the picture: Use cuts at its edge
  preview.Canvas().Brush().SetColor(clLime);
  preview.Canvas().FillRect({0, 0, W - 2, H});
  art.ShowPreview(preview);
  SelectCorners(art, {5, 2}, {8, 3});
  art.UsePreview();
  EXPECT_EQ(Diff(art.Picture(), *Expected(original,
                                          [](const TBitmap&, int x, int y) -> TColor {
                                            // The selection covers columns 5 to 8 and the preview
                                            // ends after column 6, so only columns 5 and 6 of rows
                                            // 2 and 3 turn lime.
                                            return x >= 5 && x < W - 2 && y >= 2 && y <= 3 ? clLime : -1;
                                          })),
            "");
}

TEST(ImageMenu, ScaleIsTheAreaResamplersResultForEveryFilter) {
  struct {
    const char* name;
    const char* entry;
  } filters[] = {{"box", "Box"},         {"triangle", "Triangle"}, {"hermite", "Hermite"},  {"bell", "Bell"},
                 {"spline", "B-Spline"}, {"lanczos3", "Lanczos3"}, {"mitchell", "Mitchell"}};
  for (const auto& f : filters) {
    // From 9 x 7, the first size shrinks the picture and the second enlarges it, so both
    // directions are compared.
    for (TPoint size : {TPoint{4, 3}, TPoint{23, 11}}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.X));
      TzelDrawImage art;
      MakePicture(art);
      TBitmap src, want(size.X, size.Y, pf24bit);
      src.Assign(art.Picture());
      const TFilterEntry* e = FindFilter(f.entry);
      // Calls the resampler directly with the filter and support from the table; the command must
      // give the same pixels, not merely similar ones.
      ScaleArea(src, want, e->Filter, e->Support);
      SelectAll(art);
      // An empty optional means success; the refusals further down return a value.
      EXPECT_EQ(ScalePicture(art, size.X, size.Y, f.name), std::nullopt);
      EXPECT_EQ(Diff(art.Picture(), want), "");
      EXPECT_FALSE(art.Selection().Active());
    }
  }
  TzelDrawImage art;
  MakePicture(art);
  TBitmap original;
  original.Assign(art.Picture());
  EXPECT_EQ(ScalePicture(art, 18, 14, "nearest"), std::nullopt);
  // The scaled picture is passed only for its size, as the rule never answers -1. Doubling both
  // sides repeats each original pixel as a 2 x 2 block: (17, 13) comes from (8, 6).
  EXPECT_EQ(Diff(art.Picture(), *Expected(art.Picture(), [&](const TBitmap&, int x,
                                                             int y) { return original.GetPixel(x / 2, y / 2); })),
            "");
  EXPECT_NE(ScalePicture(art, 0, 5), std::nullopt);
  EXPECT_NE(ScalePicture(art, 5, 5, "sharpest"), std::nullopt);
  // The refused calls leave the 18 columns of the last successful scaling.
  EXPECT_EQ(art.Picture().Width(), 18);
}

TEST(ImageMenu, RotateAndFlipMovePixelsAsTurned) {
  struct {
    int degrees;
    bool flip, horizontal;
    int w, h;
    std::function<TPoint(int x, int y)> from;  // the original pixel that lands at (x, y)
  } cases[] = {
      {90, false, false, H, W,
       [](int x, int y) {
         // A quarter turn clockwise: the top left (0, 0) comes from (0, 6), the original's bottom
         // left. Width and height change places.
         return TPoint{y, H - 1 - x};
       }},
      {180, false, false, W, H,
       [](int x, int y) {
         return TPoint{W - 1 - x, H - 1 - y};
       }},
      {270, false, false, H, W,
       [](int x, int y) {
         // The opposite quarter turn: (0, 0) comes from (8, 0), the original's top right.
         return TPoint{W - 1 - y, x};
       }},
      {0, true, true, W, H,
       [](int x, int y) {
         return TPoint{W - 1 - x, y};
       }},
      {0, true, false, W, H,
       [](int x, int y) {
         return TPoint{x, H - 1 - y};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    TzelDrawImage art;
    MakePicture(art);
    TBitmap original;
    original.Assign(art.Picture());
    // With flip set the degrees are not used; they are 0 in both flip cases.
    if (c.flip) FlipPicture(art, c.horizontal);
    else RotatePicture(art, c.degrees);
    TBitmap want(c.w, c.h, pf24bit);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        TPoint p = c.from(x, y);
        want.SetPixel(x, y, original.GetPixel(p.X, p.Y));
      }
    EXPECT_EQ(Diff(art.Picture(), want), "");
  }
}

}  // namespace
}  // namespace vorbel
