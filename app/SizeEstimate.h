// About how large a picture's JPEG or WebP file will be, from a sample of it: strips spread over
// the picture on a grid, put side by side and encoded, their data scaled by the picture's area.
// A JPEG's within about 10 % on photographs and drawings and quick on a large photograph; the
// exact size comes from TBackgroundSize.
#pragma once
#include <cstdint>

#include "platform/picture_io.h"

namespace vorbel {

class TBitmap;

// Bytes of the file, or -1 when the encoder fails. Pictures of up to `samplePixels` are encoded
// whole (the exact size).
int64_t EstimateEncodedBytes(TPictureKind kind, const TBitmap& picture, int quality, bool lossless,
                             int64_t samplePixels = int64_t(1) << 19);

}  // namespace vorbel

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vorbel {

// The exact size, by encoding the whole picture off the window's thread: Start cancels the
// encode under way and begins another; `done` runs on the window's thread, for the latest Start
// only. The picture must stay unchanged until the encode ends or this object goes (which cancels
// and waits).
class TBackgroundSize {
 public:
  explicit TBackgroundSize(QObject* context);
  ~TBackgroundSize();
  TBackgroundSize(const TBackgroundSize&) = delete;
  TBackgroundSize& operator=(const TBackgroundSize&) = delete;
  void Start(TPictureKind kind, const TBitmap& picture, int quality, bool lossless, std::function<void(int64_t)> done);
  void Cancel();
  bool Busy() const;

 private:
  struct TRun;
  QObject* context_;
  std::vector<std::unique_ptr<TRun>> runs_;
  int generation_ = 0;
};

}  // namespace vorbel
