#include "app/SizeEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/codecs.h"

namespace vorbel {

namespace {

// Segments of one 16-row band (the codecs' macro block rows) this wide at most.
constexpr int kSegmentWidth = 256;

// The bytes of a JPEG file up to its entropy-coded data (through the first SOS segment), or 0
// when it is not a JPEG.
size_t JpegHeaderBytes(const std::vector<uint8_t>& f) {
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return 0;
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    const size_t len = (size_t(f[i + 2]) << 8) | f[i + 3];
    if (f[i + 1] == 0xDA) return i + 2 + len <= f.size() ? i + 2 + len : 0;
    i += 2 + len;
  }
  return 0;
}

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
    // Segments of one 16-row band each, stacked: every segment starts a band of its own, as a
    // band of the picture does, so that no seam makes the DC coefficients jump (side by side,
    // blocks from different places would, which costs a smooth picture far more than its own
    // content). Each segment at its own height, evenly spread; across, they take turns.
    const int side = std::min(kSegmentWidth, w / 16 * 16);
    const int64_t count = side < 16 ? 0 : std::min<int64_t>(h / 16, samplePixels / (int64_t(side) * 16));
    if (count < 2) return static_cast<int64_t>(EncodePicture(kind, picture, quality, lossless).size());
    const int n = static_cast<int>(count), across = std::max(1, w / side);
    TBitmap sample(side, 16 * n, pf24bit);
    for (int k = 0; k < n; ++k) {
      // On the picture's own 16-pixel grid: a picture that was a JPEG codes far smaller on its
      // old 8 x 8 blocks than across them.
      const int gx = k % across;
      const int xc = static_cast<int>(int64_t(2 * gx + 1) * w / (2 * across));
      const int yc = static_cast<int>(int64_t(2 * k + 1) * h / (2 * n));
      const int x0 = std::clamp(xc - side / 2, 0, w - side) / 16 * 16;
      const int y0 = std::clamp(yc - 8, 0, h - 16) / 16 * 16;
      for (int y = 0; y < 16; ++y)
        std::memcpy(sample.ScanLine(16 * k + y), src.ScanLine(y0 + y) + size_t(3) * x0, size_t(3) * side);
    }
    const std::vector<uint8_t> coded = EncodePicture(kind, sample, quality, lossless);
    const double sampled = static_cast<double>(coded.size());
    // The file's fixed part (headers, tables) does not grow with the area. A JPEG's is everything
    // before its entropy-coded data (its Huffman tables are made for the picture, so they are
    // read off the sample's own file) and the end marker; other formats' is measured apart.
    double fixed = 0;
    if (const size_t head = JpegHeaderBytes(coded)) {
      fixed = static_cast<double>(head + 2);
    } else {
      TBitmap tiny(16, 16, pf24bit);
      for (int y = 0; y < 16; ++y) std::memcpy(tiny.ScanLine(y), sample.ScanLine(y), 16 * 3);
      fixed = static_cast<double>(EncodePicture(kind, tiny, quality, lossless).size());
    }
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
