#include "app/SizeEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/codecs.h"

namespace vorbel {

namespace {

// Measured on photographs and drawings (JPEG with optimised tables): 256 x 32 strips keep the
// estimate within some 7 %; square 64-pixel blocks lose up to 16 % at their edges, whole-width
// bands sample the height too coarsely.
constexpr int kTileRows = 32, kTileColumns = 256;

}  // namespace

int64_t EstimateEncodedBytes(TPictureKind kind, const TBitmap& picture, int quality, bool lossless,
                             int64_t samplePixels) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) return 0;
  const int64_t pixels = int64_t(w) * h;
  try {
    if (pixels <= samplePixels) return static_cast<int64_t>(EncodePicture(kind, picture, quality, lossless).size());
    TBitmap scratch;
    const TBitmap& src = As24Bit(picture, scratch);
    // Strips kTileRows high and up to kTileColumns wide on a grid spread over the picture, put
    // side by side: inside a strip most blocks have the neighbours they have in place, so
    // prediction and the entropy coder's tables see much what they would see in the whole
    // picture. Strips are whole numbers of the codecs' 16-pixel macro blocks and start on the
    // picture's own 16-pixel grid (a picture that was a JPEG codes far smaller on its old 8 x 8
    // blocks than across them).
    const int tw = kTileColumns, th = kTileRows;
    const int sw = std::min(tw, w / 16 * 16);
    const int64_t tiles = std::max<int64_t>(4, samplePixels / (int64_t(sw) * th));
    // As many rows of strips as columns of them would give square cells.
    int across = static_cast<int>(
        std::clamp<int64_t>(std::llround(std::sqrt(double(tiles) * (double(w) / sw) / (double(h) / th))), 1, w / sw));
    int down = static_cast<int>(std::clamp<int64_t>(tiles / across, 1, h / th));
    if (int64_t(down) * th * 2 > h || int64_t(across) * down * sw * th * 2 > pixels)
      return static_cast<int64_t>(EncodePicture(kind, picture, quality, lossless).size());
    TBitmap sample(sw * across, th * down, pf24bit);
    for (int gy = 0; gy < down; ++gy)
      for (int gx = 0; gx < across; ++gx) {
        const int x0 = std::max(0, static_cast<int>(int64_t(2 * gx + 1) * w / (2 * across)) - sw / 2) / 16 * 16;
        const int y0 = std::max(0, static_cast<int>(int64_t(2 * gy + 1) * h / (2 * down)) - th / 2) / 16 * 16;
        for (int y = 0; y < th; ++y)
          std::memcpy(sample.ScanLine(gy * th + y) + size_t(3) * gx * sw, src.ScanLine(y0 + y) + size_t(3) * x0,
                      size_t(3) * sw);
      }
    // The file's fixed part (headers, tables) does not grow with the area: measured apart.
    TBitmap tiny(16, 16, pf24bit);
    for (int y = 0; y < 16; ++y) std::memcpy(tiny.ScanLine(y), sample.ScanLine(y), 16 * 3);
    const double fixed = static_cast<double>(EncodePicture(kind, tiny, quality, lossless).size());
    const double sampled = static_cast<double>(EncodePicture(kind, sample, quality, lossless).size());
    const double area = static_cast<double>(pixels) / (int64_t(sample.Width()) * sample.Height());
    return static_cast<int64_t>(std::llround(fixed + std::max(0.0, sampled - fixed) * area));
  } catch (...) {
    return -1;
  }
}

}  // namespace vorbel

#include <QMetaObject>
#include <atomic>
#include <thread>

#include "platform/parallel.h"

namespace vorbel {

struct TBackgroundSize::TRun {
  TJob job;
  std::atomic<bool> finished{false};
  std::thread thread;
};

TBackgroundSize::TBackgroundSize(QObject* context) : context_(context) {}

TBackgroundSize::~TBackgroundSize() {
  Cancel();
  for (auto& r : runs_) r->thread.join();
}

void TBackgroundSize::Cancel() {
  ++generation_;
  for (auto& r : runs_) r->job.cancelled = true;
}

bool TBackgroundSize::Busy() const {
  for (const auto& r : runs_)
    if (!r->finished && !r->job.cancelled) return true;
  return false;
}

void TBackgroundSize::Start(TPictureKind kind, const TBitmap& picture, int quality, bool lossless,
                            std::function<void(int64_t)> done) {
  Cancel();
  // Runs that ended are taken down; cancelled ones still encoding end soon and are joined later.
  for (size_t i = 0; i < runs_.size();)
    if (runs_[i]->finished) {
      runs_[i]->thread.join();
      runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  auto run = std::make_unique<TRun>();
  TRun* r = run.get();
  const int generation = generation_;
  r->thread = std::thread([this, r, generation, kind, &picture, quality, lossless, done = std::move(done)] {
    int64_t bytes = -1;
    {
      TJobScope scope(&r->job);
      try {
        bytes = static_cast<int64_t>(EncodePicture(kind, picture, quality, lossless).size());
      } catch (...) {
        bytes = -1;
      }
    }
    if (!r->job.cancelled)
      QMetaObject::invokeMethod(
          context_,
          [this, generation, bytes, done] {
            if (generation == generation_ && done) done(bytes);
          },
          Qt::QueuedConnection);
    r->finished = true;
  });
  runs_.push_back(std::move(run));
}

}  // namespace vorbel
