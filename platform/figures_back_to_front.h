// Many opaque figures at once, painted from the last to the first: a pixel is written only by
// the last figure that covers it, so a figure that those after it hide costs next to nothing.
// The picture is the one Rectangle and Ellipse give drawing the figures in order.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/canvas.h"
#include "platform/raster.h"

namespace vorbel {

// A box drawn as Rectangle or Ellipse, pen and brush both of `colour`.
struct TFigure {
  int l = 0, t = 0, r = 0, b = 0;
  TColor colour = clBlack;
  bool oval = false;
};

class TFiguresBackToFront {
 public:
  // Whether figures drawn on the canvas as it is set up now may go through this: the pen copies
  // (the last figure over a pixel alone decides it) and is wider than a pixel, the brush is
  // solid, and the shape store is on (off, as under VORBEL_NO_SIMD=1, everything is drawn in
  // order).
  static bool Applies(const TCanvas& canvas);

  // Paints on the canvas's bitmap with its pen's width and style.
  explicit TFiguresBackToFront(TCanvas& canvas);
  // Paints the figure under every figure painted so far: call it for the figures from the
  // last to the first. The brush's solid, pen and brush colours are left to the caller.
  void Paint(const TFigure& f);
  // Every pixel is covered: figures before these cannot show.
  bool Covered() const { return fullFrom_ == 0; }

 private:
  // A figure's pixels (pen and interior), relative to its box's top left, with the index of the
  // first span of each row.
  struct TShape {
    raster::Spans spans;
    std::vector<uint32_t> rowStart;  // rows 0..n: spans of row top + i are [rowStart[i], rowStart[i + 1])
    int top = 0;
  };
  const TShape& ShapeOf(const TFigure& f, const raster::TShapeKey& key);
  // Writes what of the span (row y, clipped) no later figure covers, and covers it.
  void Cover(int y, int x0, int x1, raster::Spans& visible);

  TCanvas& canvas_;
  int w_, h_, pen_;
  bool penShows_;
  // Per row the covered runs, sorted and apart; rows at fullFrom_ and below are covered whole.
  std::vector<std::vector<std::pair<int, int>>> covered_;
  std::vector<uint8_t> full_;
  int fullFrom_;
  std::map<std::pair<bool, raster::TShapeKey>, TShape> shapes_;
  raster::Spans visible_, scratch_, inside_;
};

}  // namespace vorbel
