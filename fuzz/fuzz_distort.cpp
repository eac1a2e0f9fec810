// The pixel-moving distortions on small pictures of any size and format, with any amounts,
// kinds and periods, source and target apart or one bitmap: none may crash or touch memory
// outside the bitmaps, whatever the numbers, and every one with a plain rule in the reference
// library gives that rule's bytes (the fast paths against the plain ones on every input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "effects/fx_rows.h"
#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/random.h"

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
    static const extended kOdd[] = {
        1, 1.5L, 2.5L, 8, 60, 400, 1e9L, 0.25L, 0, -3, std::numeric_limits<extended>::infinity()};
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

std::unique_ptr<TBitmap> CopyOf(const TBitmap& b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  return c;
}

// The fast result must be the plain one, byte for byte (both seen as 24-bit pictures).
void ExpectSame(const TBitmap& fast, const TBitmap& plain) {
  auto a = CopyOf(fast), b = CopyOf(plain);
  a->SetPixelFormat(pf24bit);
  b->SetPixelFormat(pf24bit);
  if (a->Width() != b->Width() || a->Height() != b->Height()) std::abort();
  if (a->Width() <= 0) return;
  for (int y = 0; y < a->Height(); ++y)
    if (std::memcmp(a->ScanLine(y), b->ScanLine(y), static_cast<size_t>(a->Width()) * 3) != 0) std::abort();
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
  const auto& rules = reference::WingsRules();
  for (int step = 0; step < 4; ++step) {
    const bool alias = &dst == &src;
    const int op = in.Byte() % 20;
    switch (op) {
      case 0: {
        const int a = in.Amount(), kind = in.Byte() % 4, inference = in.Amount();
        auto plain = CopyOf(src);
        FX::Wave(src, a, kind, inference);
        reference::Wave(*plain, a, kind, inference);
        ExpectSame(src, *plain);
        break;
      }
      case 1: {
        const extended t = in.Turbulence();
        const auto& rule = rules[in.Byte() % 8];
        const int period = in.Amount();
        auto plainSrc = CopyOf(src), plainDst = CopyOf(dst);
        rule.Fast(src, dst, t, period);
        reference::Wings(rule, *plainSrc, alias ? *plainSrc : *plainDst, t, period);
        ExpectSame(dst, alias ? *plainSrc : *plainDst);
        break;
      }
      case 2: FX::Squeeze(src, dst, 7 + in.Byte() % 7, in.Amount()); break;
      case 3: FX::Split(src, dst, 14 + in.Byte() % 2, in.Amount()); break;
      case 4: {
        const int a = in.Amount();
        auto plain = CopyOf(src);
        FX::RippleTooth(src, a);
        reference::RippleTooth(*plain, a);
        ExpectSame(src, *plain);
        break;
      }
      case 5: {
        // From one generator state (RippleRandom itself first reseeds from the clock).
        const int a = in.Amount();
        const uint32_t seed = in.Byte();
        fx::Ensure24(src);  // as RippleRandom does first
        auto plain = CopyOf(src);
        SetRandSeed(seed);
        fx::RippleWithDraws(src, a);
        const uint32_t after = RandSeed();
        SetRandSeed(seed);
        reference::RippleRandom(*plain, a);
        ExpectSame(src, *plain);
        if (after != RandSeed()) std::abort();
        break;
      }
      case 6: {
        const int a = in.Amount();
        auto plain = CopyOf(src);
        FX::HeightMap(src, a);
        reference::HeightMap(*plain, a);
        ExpectSame(src, *plain);
        break;
      }
      case 7: FX::FlipDown(src); break;
      case 8: FX::FlipRight(src); break;
      case 9: FX::MirrorRight(src); break;
      case 10: FX::MirrorDown(src); break;
      case 11: {
        auto plainSrc = CopyOf(src);
        TBitmap plainDst;
        FX::TurnRight(src, dst);
        reference::TurnRight(*plainSrc, plainDst);
        ExpectSame(dst, plainDst);
        break;
      }
      case 12: {
        const int cx = in.Amount(), cy = in.Amount();
        const extended angle = in.Amount() / 4.0L;
        auto plainSrc = CopyOf(src), plainDst = CopyOf(dst);
        FX::RotateBilinear(src, dst, cx, cy, angle);
        // The rule holds for two bitmaps; one bitmap as both only must not crash.
        if (!alias) {
          reference::RotateBilinear(*plainSrc, *plainDst, cx, cy, angle);
          ExpectSame(dst, *plainDst);
        }
        break;
      }
      case 13:
      case 14: {
        // The quick positions and vector samples against the same operation on its plain path.
        const extended lens = 0.55L + (in.Byte() % 46) / 100.0L;
        const int turn = 1 + in.Byte();
        auto run = [&](TBitmap& s, TBitmap& d) {
          if (op == 13) FX::FishEye(s, d, lens);
          else FX::Twist(s, d, turn);
        };
        auto plainSrc = CopyOf(src), plainDst = CopyOf(dst);
        run(src, dst);
        if (!alias) {
          const bool was = fx::QuickPaths();
          fx::SetQuickPaths(false);
          run(*plainSrc, *plainDst);
          fx::SetQuickPaths(was);
          ExpectSame(dst, *plainDst);
        }
        break;
      }
      default: {
        // The wings on wider rows, where their planned moves take over.
        TBitmap wide(120 + in.Byte(), 1 + in.Byte() % 6, pf24bit);
        Fill(wide, in);
        TBitmap out, plainOut;
        const extended t = in.Turbulence();
        const auto& rule = rules[in.Byte() % 8];
        const int period = 1 + in.Byte() % 70;
        auto plainSrc = CopyOf(wide);
        rule.Fast(wide, out, t, period);
        reference::Wings(rule, *plainSrc, plainOut, t, period);
        ExpectSame(out, plainOut);
        break;
      }
    }
  }
  return 0;
}
