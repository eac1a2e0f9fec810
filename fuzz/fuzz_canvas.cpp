// Canvas figures and copies with arbitrary coordinates, pens and formats on small bitmaps: none
// may crash, touch memory outside the bitmaps or take long, whatever the numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"

using namespace vorbel;

namespace {

// Turns the fuzz input into two tiny bitmaps and up to 24 drawing steps on them. One byte stream
// supplies sizes, formats, tool settings, coordinates and the choice of operation, in that order.
// Both bitmaps live through the whole run, so a step draws over what earlier steps left. No pixels
// are compared: a run fails by crashing, by a sanitizer report or by an exception, since nothing
// here catches one.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool More() const { return i_ < n_; }
  // Past the end this gives 0, so a step begun on the last byte still gets a full set of values.
  uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
  // Mostly small numbers near the bitmap, sometimes anything an int holds.
  int Coord() {
    uint8_t k = Byte();
    // Gives -60 to 139, which reaches past both sides of a bitmap.
    if (k < 200) return int(k) - 60;
    int32_t v = 0;
    // The shift is done unsigned because shifting a large int could overflow.
    for (int b = 0; b < 4; ++b) v = int32_t(uint32_t(v) << 8 | Byte());
    return v;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

TPixelFormat Format(uint8_t b) { return b % 3 == 0 ? pf8bit : b % 3 == 1 ? pf24bit : pf32bit; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  // A remainder of 0 is wanted too: it makes an empty bitmap.
  TBitmap a(in.Byte() % 48, in.Byte() % 40, Format(in.Byte()));
  TBitmap b(in.Byte() % 24, in.Byte() % 24, Format(in.Byte()));
  for (int op = 0; op < 24 && in.More(); ++op) {
    TCanvas& c = (in.Byte() & 1) ? a.Canvas() : b.Canvas();
    // The bitmap that c does not draw on, so copies below cross between sizes and formats.
    TBitmap& other = (&c == &a.Canvas()) ? b : a;
    uint8_t setup = in.Byte();
    // The setup bits are shared: 0x40 gives width 64 % 7 = 1, style 8 % 3 = 2, mode 2 and a clear
    // brush.
    c.Pen().SetWidth(setup & 0x80 ? in.Coord() : setup % 7);
    c.Pen().SetStyle(TPenStyle((setup >> 3) % 3));
    c.Pen().SetMode(TPenMode((setup >> 5) % 3));
    c.Brush().SetColor(TColor(in.Byte()) * 0x010203);
    if (setup & 0x40) c.Brush().SetStyle(bsClear);
    int v[8];
    // Values are read whether or not the operation uses them, which keeps the operation byte after
    // them.
    for (int& x : v) x = in.Coord();
    TPoint pts[7];
    for (int i = 0; i < 7; ++i) pts[i] = TPoint{in.Coord(), in.Coord()};
    size_t n = 1 + in.Byte() % 7;
    switch (in.Byte() % 20) {
      case 0:
        c.MoveTo(v[0], v[1]);
        c.LineTo(v[2], v[3]);
        break;
      case 1: c.Polyline(std::span<const TPoint>(pts, n)); break;
      case 2: c.PolyBezier(std::span<const TPoint>(pts, n)); break;
      case 3: c.Rectangle(v[0], v[1], v[2], v[3]); break;
      case 4: c.RoundRect(v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case 5: c.Ellipse(v[0], v[1], v[2], v[3]); break;
      case 6: c.Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
      case 7: c.Chord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
      case 8: c.Pie(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
      case 9: c.Polygon(std::span<const TPoint>(pts, n)); break;
      case 10: c.FillRect(TRect{v[0], v[1], v[2], v[3]}); break;
      case 11: c.FrameRect(TRect{v[0], v[1], v[2], v[3]}); break;
      // The remainder keeps its sign, so the start lies within -63 to 63 and may miss the bitmap.
      case 12: c.FloodFill(v[0] % 64, v[1] % 64, TColor(v[2] & 0xFFFFFF), (v[3] & 1) ? fsSurface : fsBorder); break;
      case 13:
        // The flag stays on the bitmap for later steps.
        other.SetTransparent(v[4] & 1);
        c.SetCopyMode((v[5] & 1) ? cmSrcInvert : cmSrcCopy);
        c.Draw(v[0], v[1], other);
        break;
      case 14: c.StretchDraw(TRect{v[0], v[1], v[2], v[3]}, other); break;
      case 15: c.CopyRect(TRect{v[0], v[1], v[2], v[3]}, other.Canvas(), TRect{v[4], v[5], v[6], v[7]}); break;
      // Source and target are one canvas, so the rectangles may overlap.
      case 16: c.CopyRect(TRect{v[0], v[1], v[2], v[3]}, c, TRect{v[4], v[5], v[6], v[7]}); break;
      case 17: c.BitBlt(v[0], v[1], v[2], v[3], other.Canvas(), v[4], v[5], uint32_t(v[6]) << 16); break;
      case 18: c.BrushCopy(TRect{v[0], v[1], v[2], v[3]}, other, TRect{v[4], v[5], v[6], v[7]}, clWhite); break;
      default: c.SetPixels(v[0], v[1], TColor(v[2])); break;
    }
  }
  return 0;
}
