#include <utility>

#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/history.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

void TzelDrawImage::ShowPreview(const TBitmap& Bitmap) {
  FPreviewBitmap.Assign(Bitmap);
  Host().ShowToolWindow(TToolWindow::Preview);
}

void TzelDrawImage::TakePreview(TBitmap& Bitmap) {
  // An exchange of buffers: Bitmap gets the old preview's, ready for reuse.
  TBitmap old;
  old.Assign(std::move(FPreviewBitmap));
  FPreviewBitmap.Assign(std::move(Bitmap));
  Bitmap.Assign(std::move(old));
  Host().ShowToolWindow(TToolWindow::Preview);
}

void TzelDrawImage::UsePreview() {
  TRecordScope rec(*this);
  if (rec) rec->Operation("use");
  TStepScope step(*this, FPreviewName.empty() ? std::string_view("Use") : std::string_view(FPreviewName));
  // With a selection only its inside is written.
  if (UsePreviewInSelection(*this)) return;
  Canvas().Draw(0, 0, FPreviewBitmap);
  NotifyChanges();
}

}  // namespace vorbel
