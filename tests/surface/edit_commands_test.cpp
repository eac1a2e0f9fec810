/*
 * Runs picture edit commands on seeded noise and checks the pixels and size they leave behind.
 * Commands are applied straight to the drawing surface, with no mouse stroke. Where a result
 * depends on the old pixels, a copy is taken before the command, since the command overwrites the
 * picture in place.
 */
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/random.h"
#include "surface/edit_commands.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

void PaintNoise(TzelDrawImage& art, int w, int h) {
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(w, h);
  // Reseeding on each call makes a failure repeatable: the same size gets the same noise.
  SetRandSeed(11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) art.Canvas().SetPixels(x, y, RGB(Random(256), Random(256), Random(256)));
}

}  // namespace

TEST(EditCommands, NamesOfTheScriptRunner) {
  EXPECT_EQ(EditCommandByName("turnright"), TEditCommand::TurnRight);
  EXPECT_EQ(EditCommandByName("shadowupleft"), TEditCommand::ShadowUpLeft);
  // Lookup is case-sensitive, and an unknown name yields an empty result.
  EXPECT_FALSE(EditCommandByName("TurnRight"));
}

TEST(EditCommands, GrayscaleKeepsTheSizeAndMakesEveryPixelGrey) {
  TzelDrawImage art;
  PaintNoise(art, 300, 200);
  RunEditCommand(art, TEditCommand::GrayScale);
  ASSERT_EQ(art.Picture().Width(), 300);
  ASSERT_EQ(art.Picture().Height(), 200);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 300; x += 5) {
      TColor c = art.Canvas().Pixels(x, y);
      ASSERT_EQ(GetRValue(c), GetGValue(c));
      ASSERT_EQ(GetGValue(c), GetBValue(c));
    }
  // The right and bottom edges are inclusive, so a 300 x 200 picture ends at 299, 199.
  EXPECT_EQ(art.Stroke.RangeRect, (TRect{0, 0, 299, 199}));
}

TEST(EditCommands, TurnRightDrawsTheTurnedPictureClippedToTheOldSize) {
  TzelDrawImage art;
  PaintNoise(art, 300, 200);
  TBitmap before;
  before.Assign(art.Picture());
  RunEditCommand(art, TEditCommand::TurnRight);
  ASSERT_EQ(art.Picture().Width(), 300);
  ASSERT_EQ(art.Picture().Height(), 200);
  // Turned a quarter clockwise: turned (x, y) comes from old (y, H - 1 - x).
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 200; x += 3) ASSERT_EQ(art.Canvas().Pixels(x, y), before.GetPixel(y, 199 - x)) << x << "," << y;
  // The turned picture is only 200 wide, so columns 200 to 299 keep their old pixels. Its rows
  // from 200 down, which hold old columns 200 to 299, are cut off.
  for (int y = 0; y < 200; y += 3)
    for (int x = 200; x < 300; x += 3) ASSERT_EQ(art.Canvas().Pixels(x, y), before.GetPixel(x, y));
}

TEST(EditCommands, FlipRightTwiceRestoresThePicture) {
  TzelDrawImage art;
  PaintNoise(art, 31, 17);
  TBitmap before;
  before.Assign(art.Picture());
  RunEditCommand(art, TEditCommand::FlipRight);
  // Column x comes from 30 - x, so column 15 stays put.
  EXPECT_EQ(art.Canvas().Pixels(0, 0), before.GetPixel(30, 0));
  RunEditCommand(art, TEditCommand::FlipRight);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(art.Canvas().Pixels(x, y), before.GetPixel(x, y));
}

TEST(EditCommands, EveryCommandIsHarmlessOnTinyPictures) {
  for (int size : {1, 2, 3}) {
    for (const char* name :
         {"antialias", "grayscale", "flipright", "flipdown", "mirrorright", "mirrordown", "shadowdownleft",
          "shadowdownright", "shadowupleft", "shadowupright", "trace", "turnright"}) {
      TzelDrawImage art;
      PaintNoise(art, size, size + 1);
      // The dereference needs a known name, so a misspelt entry in the list is undefined
      // behaviour, not a clean test failure.
      RunEditCommand(art, *EditCommandByName(name));
      EXPECT_EQ(art.Picture().Width(), size) << name;
      EXPECT_EQ(art.Picture().Height(), size + 1) << name;
    }
  }
}
