// Thumbnails the engine renders of each tool and effect, on the pool, off the window's thread.
//
// A tool's thumbnail is its own stroke, a fixed gesture drawn in the current pen, brush, width
// and bars on a small picture of its own (a sample picture for the brushes that change what is
// there). An effect's is the effect at its item's bar positions on a reduced copy of the picture.
// Each is rendered on a surface of its own, with a host and a random generator of its own, so
// that nothing of it reaches the program's windows, history or random sequence.
#pragma once
#include <QImage>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace vorbel {

class TzelDrawImage;
struct TJob;

// What a tool's thumbnail takes from the surface.
struct TThumbSettings {
  TColor Pen = clBlack, Brush = clWhite, Air = clRed;
  int PenWidth = 1, PenStyle = 0, BrushStyle = 0;
  int AirSize = 30, AirIntensity = 12;
  int StarPoints = 3, Stars = 1, Blocks = 4, Spirals = 1;
  bool operator==(const TThumbSettings&) const = default;
};
TThumbSettings ThumbSettingsOf(TzelDrawImage& S);

// Side of the square a tool thumbnail is rendered on, in pixels.
constexpr int ToolThumbSide = 64;
// Longest side of an effect thumbnail.
constexpr int EffectThumbSide = 96;

// The tool's gesture on its own surface; the picture as the gesture left it.
QImage RenderToolThumbnail(const std::string& tool, const TThumbSettings& s, int side = ToolThumbSide);
// Effect `index` at its item's bar positions on a copy of `source`; `source` itself where the
// effect shows nothing (Blend without a clipboard picture).
QImage RenderEffectThumbnail(int index, const TBitmap& source);
// Every `step`-th pixel of the picture (24-bit), so that at most `side` * 2 pixels lie along its
// longer side: cheap enough for the window's thread.
void SampledCopy(const TBitmap& picture, int side, TBitmap& out);
// `sampled` reduced with the box filter to at most `side` along its longer side (off the
// window's thread).
void ReducedCopy(const TBitmap& sampled, int side, TBitmap& out);

QImage ToQImage(const TBitmap& b);

class TThumbnailRenderer;
// Starts the effect thumbnails of `picture`: a sparse sample taken here (microseconds), its
// reduction and the effects on the pool.
void StartEffectThumbnails(TThumbnailRenderer& r, const TBitmap& picture);

// Runs batches of thumbnails on the pool. A batch of a kind supersedes that kind's running batch,
// which is cancelled and whose results no longer arrive. Results come to the window's thread one
// by one through Ready.
class TThumbnailRenderer : public QObject {
  Q_OBJECT
 public:
  enum TKind { Tools = 0, Effects = 1 };
  explicit TThumbnailRenderer(QObject* parent = nullptr);
  ~TThumbnailRenderer() override;

  // Starts render(0) .. render(count - 1) on the pool.
  void Start(TKind kind, int count, std::function<QImage(int)> render);
  void Cancel(TKind kind);
  // A batch of this kind is still rendering, or its results are still on their way.
  bool Busy(TKind kind) const;
  // For tests: how many thumbnails were rendered on the window's thread (none should be), and
  // how many batches were cancelled.
  std::atomic<int> RenderedOnWindowThread{0};
  int Cancelled = 0;
  // For tests: runs on the pool before each thumbnail.
  std::function<void(int kind, int index)> BeforeItem;

 signals:
  void Ready(int kind, int index, const QImage& image);
  // The batch has ended (finished or cancelled).
  void Done(int kind);

 private:
  struct TBatch;
  std::shared_ptr<TBatch> current_[2];
  std::vector<std::shared_ptr<TBatch>> all_;
  void Reap(bool wait);
  // Results reach the window's thread through one queue, handed on a few milliseconds' worth
  // per turn of its event loop, so that many arriving at once never hold it up.
  struct TResult {
    uint64_t batch;  // the batch's number
    int kind, index;
    QImage image;
    bool done;
  };
  std::mutex resultsLock_;
  std::deque<TResult> results_;
  uint64_t lastBatch_ = 0;
  bool drainPosted_ = false;  // under resultsLock_
  void Post(TResult r);
  void Drain();
};

}  // namespace vorbel
