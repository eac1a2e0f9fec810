#include "surface/zelDrawImage.h"

#include "platform/canvas.h"

namespace vorbel {

TzelDrawImage::TzelDrawImage() : picture_(std::make_unique<TBitmap>(256, 256, pf32bit)) {
  picture_->Canvas().Brush().SetColor(clWhite);
  picture_->Canvas().FillRect(TRect{0, 0, 256, 256});
}

}  // namespace vorbel
