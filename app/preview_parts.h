// The host's early preview parts, served by the main window's preview window.
#pragma once

namespace vorbel {

class TQtHost;
class TDravioF;

// Sets the host's hooks for the preview window's shown part and early pixels: an effect that
// can compute a part of its result then puts the part in view on screen before the whole.
void ConnectPreviewParts(TQtHost& host, TDravioF& main);

}  // namespace vorbel
