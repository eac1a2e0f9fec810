// TzelPaintFX: whole-bitmap effects on 24-bit bitmaps.
#pragma once

namespace vorbel {

class TzelPaintFX {
 public:
  TzelPaintFX() = default;
};

}  // namespace vorbel
