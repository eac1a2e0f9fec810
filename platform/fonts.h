// Font lookup and glyph rendering for the canvas: fontconfig finds the file for a family name,
// FreeType renders the glyphs without anti-aliasing. Faces are cached per file and size.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/colors.h"
#include "platform/types.h"

namespace vorbel {

class TBitmap;
class TFont;

namespace fonts {

// Pixel sizes (em or cell height) are clamped to this range whatever the font height says.
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 2000;

struct LineMetrics {
  int Ascent = 0;   // baseline below the top of the cell box
  int Descent = 0;  // cell box below the baseline
  int Cell() const { return Ascent + Descent; }
};

LineMetrics Metrics(const TFont& font);

// Sum of the glyph advances (no kerning) of UTF-8 text.
int Width(const TFont& font, std::string_view text);

// Width of the text up to each code point boundary: entry i holds the byte offset just after the
// i-th code point and the width of the text before that offset.
struct Prefix {
  size_t End = 0;
  int Width = 0;
};
std::vector<Prefix> PrefixWidths(const TFont& font, std::string_view text);

struct Paint {
  TColor Color = clBlack;       // glyphs, underline and strike-out (RGB, already resolved)
  bool FillBackground = false;  // fill the cell box with Background
  TColor Background = clWhite;
  TRect Clip{};  // only pixels inside this rectangle (and the bitmap) change
};

// Fills a rectangle (clipped to the bitmap) with one colour, marks and returns it.
TRect FillRect(TBitmap& bitmap, const TRect& r, TColor rgb);

// Writes one line with the top left of its cell box at (x, y), rotated counter-clockwise about
// that point by the font's escapement. Returns the rectangle of pixels that may have changed.
TRect Render(TBitmap& bitmap, const TFont& font, int x, int y, std::string_view text, const Paint& paint);

}  // namespace fonts
}  // namespace vorbel
