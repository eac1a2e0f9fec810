// The pixel-moving distortions on small pictures of any size and format, with any amounts,
// kinds and periods, source and target apart or one bitmap: none may crash or touch memory
// outside the bitmaps, whatever the numbers.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"

using namespace vorbel;
using FX = TzelPaintFX;

namespace {

class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
  // Mostly small numbers, sometimes anything an int holds.
  int Amount() {
    const uint8_t k = Byte();
    if (k < 220) return int(k) - 20;
    int32_t v = 0;
    for (int b = 0; b < 4; ++b) v = int32_t(uint32_t(v) << 8 | Byte());
    return v;
  }
  // Turbulence: the callers' range, fractions near halves, and a few extremes.
  extended Turbulence() {
    static const extended kOdd[] = {1, 1.5L, 2.5L, 8, 60, 400, 1e9L, 0.25L, 0,
                                    -3, std::numeric_limits<extended>::infinity()};
    const uint8_t k = Byte();
    if (k < 200) return 1 + k / 8.0L;
    return kOdd[k % (sizeof kOdd / sizeof kOdd[0])];
  }

 private:
  const uint8_t* d_;
  size_t n_, i_ = 0;
};

void Fill(TBitmap& b, Reader& in) {
  const size_t n = static_cast<size_t>(b.RowStep()) * b.Height();
  uint8_t* p = b.ScanLine(0);
  uint8_t seed = in.Byte();
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed += 0x9D);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const int w = in.Byte() % 97, h = in.Byte() % 83;
  const TPixelFormat formats[] = {pf24bit, pf32bit, pf8bit};
  const TPixelFormat pf = formats[in.Byte() % 3];
  TBitmap src(w, h, pf), other(in.Byte() % 40, in.Byte() % 40, pf);
  if (w > 0 && h > 0 && pf != pf8bit) Fill(src, in);
  // Target: a separate bitmap of the same or another size, or the source itself.
  const uint8_t pick = in.Byte();
  TBitmap same(w, h, pf);
  TBitmap& dst = pick % 3 == 0 ? src : pick % 3 == 1 ? same : other;
  using Wings = void (*)(TBitmap&, TBitmap&, extended, int);
  const Wings wings[] = {FX::WingsDeep,  FX::WingsDown,  FX::WingsUp,       FX::WingsFold,
                         FX::WingsTouche, FX::WingsFlyer, FX::WingsFlipover, FX::WingsWavy};
  for (int step = 0; step < 4; ++step) {
    switch (in.Byte() % 20) {
      case 0: FX::Wave(src, in.Amount(), in.Byte() % 4, in.Amount()); break;
      case 1: {
        const extended t = in.Turbulence();
        wings[in.Byte() % 8](src, dst, t, in.Amount());
        break;
      }
      case 2: FX::Squeeze(src, dst, 7 + in.Byte() % 7, in.Amount()); break;
      case 3: FX::Split(src, dst, 14 + in.Byte() % 2, in.Amount()); break;
      case 4: FX::RippleTooth(src, in.Amount()); break;
      case 5: FX::RippleRandom(src, in.Amount()); break;
      case 6: FX::HeightMap(src, in.Amount()); break;
      case 7: FX::FlipDown(src); break;
      case 8: FX::FlipRight(src); break;
      case 9: FX::MirrorRight(src); break;
      case 10: FX::MirrorDown(src); break;
      case 11: FX::TurnRight(src, dst); break;
      case 12: {
        const int cx = in.Amount(), cy = in.Amount();
        FX::RotateBilinear(src, dst, cx, cy, in.Amount() / 4.0L);
        break;
      }
      case 13: FX::FishEye(src, dst, 0.55L + (in.Byte() % 46) / 100.0L); break;
      case 14: FX::Twist(src, dst, 1 + in.Byte()); break;
      default: {
        // The wings on wider rows, where their planned moves take over.
        TBitmap wide(120 + in.Byte(), 1 + in.Byte() % 6, pf24bit);
        Fill(wide, in);
        TBitmap out;
        const extended t = in.Turbulence();
        wings[in.Byte() % 8](wide, out, t, 1 + in.Byte() % 70);
        break;
      }
    }
  }
  return 0;
}
