/*
 * Paints filled boxes and ovals by computing their pixels as horizontal spans and writing just the
 * parts no earlier call has covered. Paint takes each figure's spans either from the cache kept by
 * ShapeOf or freshly from FigurePixels, and passes them row by row through Cover, which returns
 * the uncovered pieces and records the span as covered. What is left goes to the bitmap in one
 * colour. Since a covered pixel is not written again, the topmost figure has to be painted first.
 */
#include "platform/figures_back_to_front.h"

#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/numeric.h"

namespace vorbel {

using namespace raster;

namespace {

// The clip of a figure computed once for every place of its key: nothing is cut off.
constexpr Clip kUnclipped{1 << 29, 1 << 29, -(1 << 29), -(1 << 29)};

// The pixels Rectangle or Ellipse write for the box at its place (pen and brush alike), as
// they compute them: on the bitmap, or with nothing cut off.
void FigurePixels(const TFigure& f, bool penShows, int pen, const Clip& clip, Spans& out, Spans& inside) {
  out.clear();
  inside.clear();
  if (f.oval) {
    const EllipseBox e{f.l, f.t, f.r, f.b};
    if (penShows) {
      std::vector<PointD> pts;
      EllipsePoints(pts, e.cx(), e.cy(), e.a(), e.bb(), 0, 2 * double(Pi), 0.25);
      WidePath(out, pts, true, pen, clip);
    }
    EllipseFill(inside, e, Clip{clip.w, std::min(clip.h, clip.yEnd)});
  } else {
    if (penShows) {
      const PointD path[4] = {{double(f.l), double(f.t)},
                              {double(f.r) - 1, double(f.t)},
                              {double(f.r) - 1, double(f.b) - 1},
                              {double(f.l), double(f.b) - 1}};
      WidePath(out, path, true, pen, clip);
    }
    // The interior ends one column and one row before the pen's far edge: a box from 10 to 20 has
    // pen centres at 10 and 19 and interior pixels 10..18.
    const int x0 = std::max(f.l, clip.x0), x1 = std::min(f.r - 1, clip.w);
    for (int y = std::max(f.t, clip.y0); y < std::min({f.b - 1, clip.h, clip.yEnd}); ++y)
      if (x0 < x1) inside.push_back(Span{y, x0, x1});
  }
  out.insert(out.end(), inside.begin(), inside.end());
  Normalize(out);
}

}  // namespace

bool TFiguresBackToFront::Applies(const TCanvas& canvas) {
  return canvas.Pen().Mode() == pmCopy && canvas.Brush().Style() == bsSolid && canvas.PenWidth() > 1 &&
         TCanvas::OutlineStore();
}

// Pen width, pen style and bitmap size are read once here, so later changes to them are not
// noticed. A bitmap without width starts with fullFrom_ at 0, which makes Paint return at once.
TFiguresBackToFront::TFiguresBackToFront(TCanvas& canvas)
    : canvas_(canvas),
      w_(canvas.Bitmap().Width()),
      h_(canvas.Bitmap().Height()),
      pen_(canvas.PenWidth()),
      penShows_(canvas.Pen().Style() != psClear),
      covered_(static_cast<size_t>(std::max(h_, 0))),
      full_(static_cast<size_t>(std::max(h_, 0)), 0),
      fullFrom_(w_ > 0 ? std::max(h_, 0) : 0) {}

const TFiguresBackToFront::TShape& TFiguresBackToFront::ShapeOf(const TFigure& f, const TShapeKey& key) {
  auto found = shapes_.find({f.oval, key});
  if (found != shapes_.end()) return found->second;
  // Clearing invalidates references returned earlier; Paint holds one at a time.
  if (shapes_.size() >= 1024) shapes_.clear();
  TShape& s = shapes_[{f.oval, key}];
  FigurePixels(f, penShows_, pen_, kUnclipped, s.spans, inside_);
  if (s.spans.empty()) return s;
  s.top = s.spans.front().y - f.t;
  const int rows = s.spans.back().y - s.spans.front().y + 1;
  s.rowStart.assign(static_cast<size_t>(rows) + 1, 0);
  size_t i = 0;
  // The extra last entry closes the final row, and a row without spans repeats the index: spans on
  // rows 0, 0 and 2 give 0, 2, 2, 3.
  for (int r = 0; r <= rows; ++r) {
    while (i < s.spans.size() && s.spans[i].y - f.t - s.top < r) ++i;
    s.rowStart[static_cast<size_t>(r)] = static_cast<uint32_t>(i);
  }
  for (Span& sp : s.spans) sp.y -= f.t, sp.x0 -= f.l, sp.x1 -= f.l;
  return s;
}

void TFiguresBackToFront::Cover(int y, int x0, int x1, Spans& visible) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, w_);
  if (x0 >= x1 || full_[static_cast<size_t>(y)]) return;
  std::vector<std::pair<int, int>>& runs = covered_[static_cast<size_t>(y)];
  // The first run that ends at or after x0 (runs touching the span merge with it).
  auto it =
      std::lower_bound(runs.begin(), runs.end(), x0, [](const std::pair<int, int>& r, int x) { return r.second < x; });
  int x = x0, lo = x0, hi = x1;
  auto last = it;
  // With runs [2,5) and [8,10), the span [4,12) yields [5,8) and [10,12), and both runs merge into
  // [2,12).
  for (; last != runs.end() && last->first <= x1; ++last) {
    if (last->first > x) visible.push_back(Span{y, x, last->first});
    x = std::max(x, last->second);
    lo = std::min(lo, last->first);
    hi = std::max(hi, last->second);
  }
  if (x < x1) visible.push_back(Span{y, x, x1});
  it = runs.erase(it, last);
  runs.insert(it, {lo, hi});
  // A full row drops its runs and relies on its flag from then on. fullFrom_ moves up only through
  // an unbroken block of full rows at the bottom.
  if (runs.size() == 1 && runs.front().first == 0 && runs.front().second == w_) {
    full_[static_cast<size_t>(y)] = 1;
    std::vector<std::pair<int, int>>().swap(runs);
    while (fullFrom_ > 0 && full_[static_cast<size_t>(fullFrom_ - 1)]) --fullFrom_;
  }
}

void TFiguresBackToFront::Paint(const TFigure& f) {
  int l = f.l, t = f.t, r = f.r, b = f.b;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l >= r || t >= b || fullFrom_ == 0) return;
  const TFigure box{l, t, r, b, f.colour, f.oval};
  visible_.clear();
  TShapeKey key;
  if (ShapeKeyOf(EllipseBox{l, t, r, b}, pen_, Clip{w_, h_}, key)) {
    // Only the rows above those covered whole are looked at.
    const TShape& s = ShapeOf(box, key);
    // An empty shape has no rowStart entries, so this test must come before the row count.
    if (s.spans.empty()) return;
    const int rows = static_cast<int>(s.rowStart.size()) - 1;
    // Row i lies at t + s.top + i on the bitmap. If that sum starts at -7, the first seven rows
    // are skipped.
    const int first = std::max(0, -(t + s.top)), end = std::min(rows, fullFrom_ - (t + s.top));
    for (int i = first; i < end; ++i)
      for (uint32_t k = s.rowStart[static_cast<size_t>(i)]; k < s.rowStart[static_cast<size_t>(i) + 1]; ++k) {
        const Span& sp = s.spans[k];
        Cover(sp.y + t, sp.x0 + l, sp.x1 + l, visible_);
      }
  } else {
    // Computed where it is, for the rows still open only.
    FigurePixels(box, penShows_, pen_, Clip{w_, h_, 0, 0, fullFrom_}, scratch_, inside_);
    for (const Span& sp : scratch_)
      if (sp.y < fullFrom_) Cover(sp.y, sp.x0, sp.x1, visible_);
  }
  if (!visible_.empty()) {
    Normalize(visible_);
    WriteSpans(canvas_.Bitmap(), visible_, ColorToRGB(f.colour), pmCopy);
  }
}

}  // namespace vorbel
