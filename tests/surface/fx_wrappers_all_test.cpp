// Every entry of the effects table on small pictures (a 1 x 1 one included) with its bar at
// the ends and the default of its range, the other bars at theirs. Each run must leave the
// picture alone and show a preview of the picture's size; under the sanitizer build this
// also proves that no wrapper touches memory outside its bitmaps.
#include "fx_wrappers_test.h"

#include <string>

namespace vorbel::fxwrap {
namespace {

TEST_F(EffectSurface, EveryEntryRunsOnSmallPictures) {
  struct Size {
    int w, h;
  };
  uint32_t seed = 1;
  for (Size sz : {Size{7, 5}, Size{1, 1}, Size{2, 9}, Size{9, 2}}) {
    auto pic = Noise(sz.w, sz.h, ++seed);
    SetPicture(*pic);
    host.clipboard = Noise(sz.w, sz.h, ++seed);
    for (const TEffectEntry& e : EffectsTable()) {
      for (int ebar : {e.Bar.Min, e.Bar.Position, e.Bar.Max}) {
        for (int extra : {ExtraBarMin, 10, ExtraBarMax}) {
          for (int c : {0, 1}) {
            const std::string what = std::string(e.Caption) + " (" + std::to_string(e.Index) + ") on " +
                                     std::to_string(sz.w) + "x" + std::to_string(sz.h) + " ebar " +
                                     std::to_string(ebar) + " extra " + std::to_string(extra);
            const int before = PreviewsShown();
            ASSERT_TRUE(RunEffectAt(art, e.Index, ebar, extra, c * sz.w, c * sz.h)) << what;
            ASSERT_GT(PreviewsShown(), before) << what;
            ASSERT_EQ(art.PreviewBitmap().Width(), sz.w) << what;
            ASSERT_EQ(art.PreviewBitmap().Height(), sz.h) << what;
            ASSERT_EQ(art.PreviewBitmap().PixelFormat(), pf24bit) << what;
            ASSERT_EQ(Bytes(art.Picture()), Bytes(*pic)) << what;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorbel::fxwrap
