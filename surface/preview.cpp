#include <utility>

#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

void TzelDrawImage::ShowPreview(const TBitmap& Bitmap) {
  FPreviewBitmap.Assign(Bitmap);
  Host().ShowToolWindow(TToolWindow::Preview);
}

void TzelDrawImage::TakePreview(TBitmap& Bitmap) {
  FPreviewBitmap.Assign(std::move(Bitmap));
  Host().ShowToolWindow(TToolWindow::Preview);
}

void TzelDrawImage::UsePreview() {
  Canvas().Draw(0, 0, FPreviewBitmap);
  NotifyChanges();
}

}  // namespace vorbel
