#include "app/Thumbnails.h"

#include <QMetaObject>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "app/ToolTexts.h"
#include "effects/resample.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/random.h"
#include "surface/distort_dab.h"
#include "surface/effects_table.h"
#include "surface/kwAirBrush.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// The host of a thumbnail: answers nothing, and its clock moves on at every look so that the
// airbrush lays its dabs.
class TThumbHost : public THeadlessHost {
 public:
  uint32_t GetTickCount() override { return tick += 150; }
};

// The sample picture for the brushes that change what is there: sky, sun, hills and a house.
void PaintSample(TCanvas& c, int side) {
  for (int y = 0; y < side; ++y) {
    const int t = y * 255 / side;
    c.Pen().SetColor(RGB(60 + t / 3, 120 + t / 3, 220 - t / 4));
    c.MoveTo(0, y);
    c.LineTo(side, y);
  }
  c.Pen().SetColor(RGB(240, 180, 40));
  c.Brush().SetColor(RGB(255, 210, 60));
  c.Ellipse(side * 5 / 8, side / 10, side * 7 / 8, side * 7 / 20);
  c.Pen().SetColor(RGB(30, 110, 40));
  c.Brush().SetColor(RGB(50, 150, 60));
  c.Ellipse(-side / 2, side / 2, side, side * 3 / 2);
  c.Pen().SetColor(RGB(90, 40, 30));
  c.Brush().SetColor(RGB(190, 60, 40));
  c.Rectangle(side / 6, side / 2, side / 2, side * 4 / 5);
  c.Brush().SetColor(RGB(250, 240, 200));
  c.Rectangle(side / 4, side * 3 / 5, side * 3 / 8, side * 3 / 4);
}

bool NeedsPicture(const TToolText* t) {
  if (!t) return false;
  const std::string_view f = t->Family;
  return f == "Colour" || f == "Distortion" || f == "Morph" || f == "Copy and clone";
}

// Points of the fixed gesture on a side x side picture: an S from the upper left to the lower right.
std::vector<TPoint> Gesture(int side) {
  std::vector<TPoint> p;
  const int n = 16;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double x = side * (0.15 + 0.7 * t);
    const double y = side * (0.5 + 0.3 * std::sin(t * 2 * M_PI) * (1 - t) - 0.3 * (1 - t) + 0.25 * t);
    p.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
  }
  return p;
}

}  // namespace

TThumbSettings ThumbSettingsOf(TzelDrawImage& S) {
  TThumbSettings s;
  TCanvas& c = S.Canvas();
  s.Pen = c.Pen().Color();
  s.PenWidth = c.Pen().Width();
  s.PenStyle = static_cast<int>(c.Pen().Style());
  s.Brush = c.Brush().Color();
  s.BrushStyle = static_cast<int>(c.Brush().Style());
  s.Air = S.FAirBrush->Color();
  s.AirSize = S.FAirBrush->Size();
  s.AirIntensity = S.FAirBrush->Intensity();
  s.StarPoints = S.starpoints();
  s.Stars = S.stars();
  s.Blocks = S.blocks();
  s.Spirals = S.spirals();
  return s;
}

QImage RenderToolThumbnail(const std::string& tool, const TThumbSettings& s, int side) {
  TThumbHost host;
  THostScope hostScope(&host);
  TRandomScope random(1);
  TzelDrawImage S;
  // A cancel may end the gesture half way: its snapshot state must not outlive the surface.
  struct TEndStroke {
    TzelDrawImage& S;
    ~TEndStroke() { EndSnapshotStroke(S); }
  } endStroke{S};
  S.Picture().SetSize(side, side);
  TCanvas& c = S.Canvas();
  c.Brush().SetStyle(bsSolid);
  // A light grey ground, so that a white pen or fill shows too.
  c.Brush().SetColor(RGB(232, 232, 232));
  c.FillRect(TRect{0, 0, side, side});
  if (NeedsPicture(FindToolText(tool))) PaintSample(c, side);
  if (tool == "floodfill") {
    // Something to fill: a ring round the click.
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(2);
    c.Brush().SetStyle(bsClear);
    c.Ellipse(side / 5, side / 5, side * 4 / 5, side * 4 / 5);
  }
  c.Pen().SetColor(s.Pen);
  c.Pen().SetWidth(s.PenWidth);
  c.Pen().SetStyle(static_cast<TPenStyle>(s.PenStyle));
  c.Brush().SetColor(s.Brush);
  c.Brush().SetStyle(static_cast<TBrushStyle>(s.BrushStyle));
  c.Pen().SetMode(pmCopy);
  S.FAirBrush->SetColor(s.Air);
  S.FAirBrush->SetSize(std::max(5, s.AirSize * side / 128));
  S.FAirBrush->SetIntensity(s.AirIntensity);
  S.SetStarPoints(s.StarPoints);
  S.SetStars(s.Stars);
  S.SetBlocks(s.Blocks);
  S.SetSpirals(s.Spirals);
  S.SetShape(tool);
  S.Stroke.RangeRect = TRect{side / 6, side / 2, side / 2, side * 4 / 5};

  const std::vector<TPoint> g = Gesture(side);
  auto drag = [&](TPoint a, TPoint b, int steps) {
    S.MouseDown(mbLeft, {}, a.X, a.Y);
    for (int i = 1; i <= steps; ++i) S.MouseMove({}, a.X + (b.X - a.X) * i / steps, a.Y + (b.Y - a.Y) * i / steps);
    S.MouseUp(mbLeft, {}, b.X, b.Y);
  };
  auto click = [&](TPoint p) { drag(p, p, 0); };
  if (tool == "polygon" || tool == "polyline" || tool == "polybezier") {
    // Each click after a move there, as the mouse gets from one point to the next.
    for (TPoint p : {TPoint{side / 6, side * 4 / 5}, TPoint{side / 3, side / 6}, TPoint{side * 2 / 3, side * 3 / 4},
                     TPoint{side * 5 / 6, side / 5}}) {
      S.MouseMove({}, p.X, p.Y);
      click(p);
    }
    S.MouseDown(mbRight, {}, side * 5 / 6, side / 5);
    S.MouseUp(mbRight, {}, side * 5 / 6, side / 5);
  } else if (tool == "cloneall" || tool == "clonenottarget") {
    S.MouseDown(mbRight, {}, side / 3, side * 2 / 3);
    S.MouseUp(mbRight, {}, side / 3, side * 2 / 3);
    drag({side * 2 / 3, side / 4}, {side * 5 / 6, side / 2}, 8);
  } else if (tool == "paste" || tool == "pastecolor" || tool == "pastecolorx" || tool == "transcopy" ||
             tool == "paintpick") {
    click({side * 3 / 4, side / 5});
    if (tool == "paintpick") {
      // The picked colour, as the fill swatch shows it.
      c.Pen().SetColor(clBlack);
      c.Pen().SetWidth(1);
      c.Rectangle(side / 10, side / 10, side * 4 / 10, side * 4 / 10);
    }
  } else if (tool == "floodfill") {
    click({side / 2, side / 2});
  } else if (tool == "spiral") {
    // Turns round the press point: pressed in the middle, released a third of the way out.
    drag({side / 2, side / 2}, {side * 5 / 6, side / 2}, 8);
  } else if (tool == "spiro") {
    // Round the picture's centre, the two arms together shorter than half the picture.
    drag({side * 7 / 10, side / 2}, {side * 7 / 10, side * 3 / 4}, 8);
  } else if (tool == "wavesphere") {
    // A box wider than high, along which the circles' sizes wave; a square one holds one small circle.
    drag({side / 10, side * 3 / 8}, {side * 9 / 10, side * 5 / 8}, 8);
  } else {
    // The gesture; a staged tool then takes a click for each of its further stages.
    S.MouseDown(mbLeft, {}, g.front().X, g.front().Y);
    // The distortion and morph brushes render each move anew from the press's snapshot: only the
    // last move shows, so the moves between are left out.
    const TToolText* t = FindToolText(tool);
    const bool fromSnapshot =
        t && (std::string_view(t->Family) == "Distortion" || std::string_view(t->Family) == "Morph");
    for (size_t i = fromSnapshot ? g.size() - 1 : 1; i < g.size(); ++i) {
      // A renewal or the window going down stops the gesture between two moves.
      CheckCancelled();
      S.MouseMove({}, g[i].X, g[i].Y);
    }
    S.MouseUp(mbLeft, {}, g.back().X, g.back().Y);
    const TPoint stages[] = {{side * 4 / 5, side / 6}, {side / 6, side * 4 / 5}, {side / 2, side * 9 / 10}};
    for (TPoint p : stages) {
      if (S.Shape() == tool || S.Shape().empty()) break;
      drag(p, {p.X + 1, p.Y + 1}, 1);
    }
  }
  return ToQImage(S.Picture());
}

QImage RenderEffectThumbnail(int index, const TBitmap& source) {
  TThumbHost host;
  THostScope hostScope(&host);
  TRandomScope random(1);
  TzelDrawImage S;
  S.Picture().Assign(source);
  const TEffectEntry& e = EffectsTable()[static_cast<size_t>(index)];
  RunEffectAt(S, index, e.Bar.Position, ExtraBar.Position, source.Width() / 2, source.Height() / 2);
  const TBitmap& shown = S.PreviewBitmap();
  return ToQImage(shown.Width() > 0 && shown.Height() > 0 ? shown : source);
}

void SampledCopy(const TBitmap& picture, int side, TBitmap& out) {
  const int w = picture.Width(), h = picture.Height();
  const int step = std::max(1, std::max(w, h) / (side * 2));
  const int sw = std::max(1, w / step), sh = std::max(1, h / step);
  out.Allocate(sw, sh, pf24bit);
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < sh; ++y) {
    const uint8_t* src = picture.ScanLine(std::min(h - 1, y * step));
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < sw; ++x)
      std::memcpy(dst + x * 3, src + static_cast<size_t>(std::min(w - 1, x * step)) * bpp, 3);
  }
}

void ReducedCopy(const TBitmap& sampled, int side, TBitmap& out) {
  const int w = sampled.Width(), h = sampled.Height();
  const double scale = std::min(1.0, static_cast<double>(side) / std::max(w, h));
  TBitmap src;
  src.Assign(sampled);
  out.Allocate(std::max(1, static_cast<int>(std::lround(w * scale))),
               std::max(1, static_cast<int>(std::lround(h * scale))), pf24bit);
  const TFilterEntry* filter = FindFilter("Triangle");
  StretchFiltered(src, out, filter->Filter, filter->Support);
}

QImage ToQImage(const TBitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_BGR888);
  const int bpp = b.BytesPerPixel();
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* s = b.ScanLine(y);
    uint8_t* d = img.scanLine(y);
    if (bpp == 3) std::memcpy(d, s, static_cast<size_t>(b.Width()) * 3);
    else
      for (int x = 0; x < b.Width(); ++x) std::memcpy(d + x * 3, s + x * bpp, 3);
  }
  return img;
}

void StartEffectThumbnails(TThumbnailRenderer& r, const TBitmap& picture) {
  auto sampled = std::make_shared<TBitmap>();
  SampledCopy(picture, EffectThumbSide, *sampled);
  auto reduced = std::make_shared<TBitmap>();
  auto once = std::make_shared<std::once_flag>();
  r.Start(TThumbnailRenderer::Effects, EffectCount(), [sampled, reduced, once](int i) {
    std::call_once(*once, [&] { ReducedCopy(*sampled, EffectThumbSide, *reduced); });
    return RenderEffectThumbnail(i, *reduced);
  });
}

// ---- The renderer ----

struct TThumbnailRenderer::TBatch {
  uint64_t Id = 0;
  TJob job;
  std::atomic<bool> finished{false};  // the driver has ended
  bool delivered = false;             // window's thread: every result handed on, Done emitted
  std::thread driver;
};

TThumbnailRenderer::TThumbnailRenderer(QObject* parent) : QObject(parent) {}

TThumbnailRenderer::~TThumbnailRenderer() {
  for (auto& b : all_) b->job.cancelled = true;
  Reap(true);
}

void TThumbnailRenderer::Reap(bool wait) {
  for (auto it = all_.begin(); it != all_.end();) {
    if (wait || (*it)->finished) {
      if ((*it)->driver.joinable()) (*it)->driver.join();
      it = all_.erase(it);
    } else ++it;
  }
}

void TThumbnailRenderer::Cancel(TKind kind) {
  if (auto& b = current_[kind]) {
    if (!b->delivered) ++Cancelled;
    b->job.cancelled = true;
    b.reset();
  }
}

bool TThumbnailRenderer::Busy(TKind kind) const { return current_[kind] && !current_[kind]->delivered; }

void TThumbnailRenderer::Start(TKind kind, int count, std::function<QImage(int)> render) {
  Cancel(kind);
  Reap(false);
  auto batch = std::make_shared<TBatch>();
  batch->Id = ++lastBatch_;
  current_[kind] = batch;
  all_.push_back(batch);
  QThread* windowThread = thread();
  // The driver hands the items to the pool and waits there; the window's thread goes on.
  TBatch* b = batch.get();
  const uint64_t id = batch->Id;
  b->driver = std::thread([this, b, id, kind, count, render = std::move(render), windowThread] {
    try {
      TJobScope scope(&b->job);
      ParallelRows(0, count, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          CheckCancelled();
          if (QThread::currentThread() == windowThread) ++RenderedOnWindowThread;
          if (BeforeItem) BeforeItem(kind, i);
          CheckCancelled();
          QImage img = render(i);
          if (b->job.cancelled) return;
          Post({id, kind, i, std::move(img), false});
        }
      });
    } catch (const ECancelled&) {
    } catch (...) {}
    b->finished = true;
    Post({id, kind, -1, QImage(), true});
  });
}

void TThumbnailRenderer::Post(TResult r) {
  std::lock_guard<std::mutex> hold(resultsLock_);
  results_.push_back(std::move(r));
  if (drainPosted_) return;
  drainPosted_ = true;
  QMetaObject::invokeMethod(
      this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TThumbnailRenderer::Drain() {
  constexpr qint64 kBudgetNs = 4'000'000;
  QElapsedTimer spent;
  spent.start();
  for (;;) {
    TResult r;
    {
      std::lock_guard<std::mutex> hold(resultsLock_);
      if (results_.empty()) {
        drainPosted_ = false;
        return;
      }
      if (spent.nsecsElapsed() > kBudgetNs) {
        // The rest at the next turn, after the events that came meanwhile.
        QTimer::singleShot(0, this, [this] { Drain(); });
        return;
      }
      r = std::move(results_.front());
      results_.pop_front();
    }
    // Only the newest batch of a kind is shown.
    if (!current_[r.kind] || current_[r.kind]->Id != r.batch) continue;
    if (r.done) {
      current_[r.kind]->delivered = true;
      emit Done(r.kind);
    } else emit Ready(r.kind, r.index, r.image);
  }
}

}  // namespace vorbel
