/*
 * Passes preview parts from the host to the preview window, testing Built() first because -> would
 * build the window; main must outlive the hooks' use.
 */
#include "app/preview_parts.h"

#include "app/DravioU.h"
#include "app/QtHost.h"
#include "platform/bitmap.h"
#include "toolwindows/QuickPreviewU.h"

namespace vorbel {

void ConnectPreviewParts(TQtHost& host, TDravioF& main) {
  host.onPreviewShownPart = [&main](int w, int h, TRect& part) {
    return main.PreviewWindow.Built() && main.PreviewWindow->ShownPart(w, h, part);
  };
  host.onShowPreviewPart = [&main](const TBitmap& part, int x, int y) {
    if (main.PreviewWindow.Built()) main.PreviewWindow->ShowPart(part, x, y);
  };
}

}  // namespace vorbel
