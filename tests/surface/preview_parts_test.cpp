// Effects that put the part of the preview in view on screen before the whole: the early
// pixels are the whole result's, and the preview is the same as without a part in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../effects/fx_test_util.h"
#include "fx_wrappers_test.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"

namespace vorbel::fxwrap {
namespace {

// A preview window showing `part` of a preview of any size; records what it is sent.
class TPartHost : public THeadlessHost {
 public:
  bool show = false, cancelWhole = false;
  int computations = 0;
  TRect part{};
  // The second computation of a run (the whole) is cancelled when asked.
  void Compute(const TWork& what, const std::function<void()>& work) override {
    if (cancelWhole && ++computations == 2) throw ECancelled();
    work();
  }
  struct TSent {
    std::vector<uint8_t> pixels;
    int w, h, x, y;
  };
  std::vector<TSent> sent;
  bool PreviewShownPart(int w, int h, TRect& r) override {
    if (!show || part.Right > w || part.Bottom > h) return false;
    r = part;
    return true;
  }
  void ShowPreviewPart(const TBitmap& p, int x, int y) override {
    sent.push_back({Bytes(p), p.Width(), p.Height(), x, y});
  }
};

TEST(PreviewParts, EarlyPixelsAreTheWholeResultsAndThePreviewIsUnchanged) {
  TPartHost host;
  SetHost(&host);
  TzelDrawImage art;
  art.Picture().Assign(*Noise(90, 70, 3));
  const struct {
    const char* caption;
    int ebar;
  } cases[] = {{"Twist", 7},    {"Fisheye", 70},   {"Rotate", 33},      {"MandelBrot", 30}, {"Julia", 60},
               {"Shear", 40},   {"Contrast", 60},  {"Saturation", 200}, {"Brightness", 40}, {"Red", 200},
               {"XGreen", 150}, {"Solarize", 100}, {"Posterize", 30}};
  for (const auto& c : cases) {
    int index = -1;
    for (const TEffectEntry& e : EffectsTable())
      if (std::string(e.Caption) == c.caption) index = e.Index;
    ASSERT_GE(index, 0);
    host.show = false;
    RunEffectAt(art, index, c.ebar, 1, 40, 30);
    const std::vector<uint8_t> whole = Bytes(art.PreviewBitmap());
    EXPECT_TRUE(host.sent.empty());
    host.show = true;
    host.part = TRect{13, 20, 44, 37};
    RunEffectAt(art, index, c.ebar, 1, 40, 30);
    EXPECT_EQ(Bytes(art.PreviewBitmap()), whole) << c.caption;
    ASSERT_EQ(host.sent.size(), 1u) << c.caption;
    const TPartHost::TSent& p = host.sent[0];
    ASSERT_EQ(p.x, 13);
    ASSERT_EQ(p.y, 20);
    ASSERT_EQ(p.w, 31);
    ASSERT_EQ(p.h, 17);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(p.pixels[(static_cast<size_t>(y) * p.w + x) * 3 + k],
                    whole[(static_cast<size_t>(y + 20) * 90 + x + 13) * 3 + k])
              << c.caption << " at " << x << ", " << y;
    host.sent.clear();
  }
  SetHost(nullptr);
}

// A cancel after the early part leaves the preview as it was and has the window show it again,
// so that the part shown early does not stay on screen over it.
TEST(PreviewParts, ACancelledWholeShowsThePreviewAgain) {
  TPartHost host;
  SetHost(&host);
  TzelDrawImage art;
  art.Picture().Assign(*Noise(60, 50, 4));
  int twist = -1;
  for (const TEffectEntry& e : EffectsTable())
    if (std::string(e.Caption) == "Twist") twist = e.Index;
  RunEffectAt(art, twist, 5, 1, 30, 25);
  const std::vector<uint8_t> before = Bytes(art.PreviewBitmap());
  host.shownWindows.clear();
  host.show = host.cancelWhole = true;
  host.part = TRect{0, 0, 20, 20};
  EXPECT_THROW(RunEffectAt(art, twist, 9, 1, 30, 25), ECancelled);
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), before);
  EXPECT_EQ(host.shownWindows, std::vector<TToolWindow>{TToolWindow::Preview});
  SetHost(nullptr);
}

}  // namespace
}  // namespace vorbel::fxwrap
