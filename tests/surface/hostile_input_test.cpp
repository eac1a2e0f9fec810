// Tools driven with coordinates far outside the picture, huge pens and degenerate pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/kwAirBrush.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// Builds a fresh surface for each size, pen width and tool, 4 x 4 x 13 = 208 in all, so no state
// carries from one combination to the next.
TEST(HostileInput, ToolsSurviveFarPointsHugePensAndTinyPictures) {
  const char* tools[] = {"line",  "freehand", "polygon", "polyline", "polybezier",     "floodfill", "paintpick",
                         "sline", "airbrush", "spray",   "waveline", "borderwaveline", "decoline"};
  const int sizes[][2] = {{1, 1}, {0, 0}, {3, 1}, {64, 48}};
  const int widths[] = {0, 1, 7, 1000};
  const int far[][2] = {{-1000000, -1000000}, {1000000, 1000000}, {0, 0}, {1000000, -1000000}, {-3, 2}};
  THeadlessHost host;
  SetHost(&host);
  for (auto [w, h] : sizes)
    for (int pw : widths)
      for (const char* tool : tools) {
        SCOPED_TRACE(std::string(tool) + " " + std::to_string(w) + "x" + std::to_string(h) + " pen " +
                     std::to_string(pw));
        TzelDrawImage s;
        s.Picture().SetSize(w, h);
        s.Canvas().Pen().SetWidth(pw);
        s.Canvas().Brush().SetColor(clRed);
        s.SetShape(tool);
        for (auto [x, y] : far) {
          // Time moves on by 1000 ticks before each press and move, so a tool that looks at the
          // clock sees time pass between events.
          host.tick += 1000;
          s.MouseDown(mbLeft, {}, x, y);
          for (auto [x2, y2] : far) {
            host.tick += 1000;
            s.MouseMove(ssShift, x2, y2);
          }
          // The release lands at the negated press point, away from the last move at (-3, 2), so
          // the end of a stroke also gets a sudden jump.
          s.MouseUp(mbLeft, {}, -x, -y);
          // This right press gets no release of its own: the next round's left press arrives on
          // top of whatever it left open.
          s.MouseDown(mbRight, ssAlt, x, y);
          // The right press can leave no tool selected; choosing it again keeps the remaining
          // points driving the tool under test.
          if (s.Shape().empty()) s.SetShape(tool);
        }
        s.ClipAll();
        s.SaveZoomSource();
        // No far point or pen reaches the picture's size, and the surface still answers.
        EXPECT_EQ(s.Picture().Width(), w);
        EXPECT_EQ(s.Picture().Height(), h);
        if (w > 0 && h > 0) {
          EXPECT_NO_THROW(s.Picture().GetPixel(w - 1, h - 1));
        }
      }
  SetHost(nullptr);
}

}  // namespace
