// TzelDrawImage: the painting surface.
#pragma once
#include <memory>

#include "platform/bitmap.h"

namespace vorbel {

class TzelDrawImage {
 public:
  TzelDrawImage();
  TBitmap& Picture() { return *picture_; }

 private:
  std::unique_ptr<TBitmap> picture_;
};

}  // namespace vorbel
