// Placeholder text output until the font renderer lands.
#include "platform/canvas.h"

namespace vorbel {

void TCanvas::TextOut(int x, int y, const std::string&) { penPos_ = TPoint{x, y}; }
void TCanvas::TextRect(const TRect&, int, int, const std::string&) {}
int TCanvas::TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 7; }
int TCanvas::TextHeight(const std::string&) { return 13; }
void TCanvas::DrawText(const std::string&, const TRect&, unsigned) {}

}  // namespace vorbel
