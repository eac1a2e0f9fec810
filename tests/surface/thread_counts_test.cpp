// Every whole-picture operation gives byte for byte the same picture, and leaves the random
// generator in the same state, at any thread count: one thread (the plain sequential path),
// one thread in bands (a job is running), and 4 and 16 threads (more than the cores).
// Odd sizes make the bands uneven and a few rows high, so band edges fall everywhere.
#include <functional>
#include <string>

#include "fx_wrappers_test.h"
#include "platform/parallel.h"
#include "platform/random.h"
#include "surface/edit_commands.h"
#include "surface/quick_backgrounds.h"
#include "tests/surface/tool_test_support.h"

namespace vorbel::fxwrap {
namespace {

struct TRun {
  std::vector<uint8_t> picture, preview;
  uint32_t seed;
  bool operator==(const TRun&) const = default;
};

class ThreadCounts : public EffectSurface {
 protected:
  void TearDown() override {
    SetThreadCount(0);
    EffectSurface::TearDown();
  }
  // op on a fresh copy of pic at each count; every count must give the one-thread result.
  void ExpectSameAtEveryCount(const TBitmap& pic, const std::string& what, const std::function<void()>& op) {
    TRun first;
    int variant = 0;
    for (int threads : {1, 1, 4, 16}) {
      SetThreadCount(threads);
      SetPicture(pic);
      host.clipboard = Noise(pic.Width(), pic.Height(), 99);
      SetRandSeed(12345);
      TJob job;
      {
        // The second one-thread run has a job: the same bands as the pool, one after the other.
        TJobScope scope(variant == 1 ? &job : CurrentJob());
        op();
      }
      TRun run{Bytes(art.Picture()), Bytes(art.PreviewBitmap()), RandSeed()};
      if (variant++ == 0) first = run;
      else ASSERT_TRUE(run == first) << what << " differs at " << threads << " threads (variant " << variant << ")";
    }
  }
};

TEST_F(ThreadCounts, EveryEffectGivesOnePicture) {
  auto pic = Noise(97, 83, 7);
  for (const TEffectEntry& e : EffectsTable()) {
    // Ripple Random reseeds the generator from the clock: its picture is the clock's (the
    // draws it makes with a given seed are compared in the effects tests).
    if (std::string(e.Caption) == "Random" && std::string(e.Group) == "Ripple") continue;
    for (int ebar : {e.Bar.Min, e.Bar.Position, e.Bar.Max})
      for (int extra : {ExtraBarMin, ExtraBarMax})
        ExpectSameAtEveryCount(*pic,
                               std::string(e.Caption) + " " + std::to_string(e.Index) + " ebar " +
                                   std::to_string(ebar) + " extra " + std::to_string(extra),
                               [&] { RunEffectAt(art, e.Index, ebar, extra, 31, 50); });
  }
}

TEST_F(ThreadCounts, EditCommandsAndBackgroundsGiveOnePicture) {
  auto pic = Noise(101, 67, 8);
  for (const char* name : {"antialias", "grayscale", "flipright", "flipdown", "mirrorright", "mirrordown",
                           "shadowdownleft", "shadowdownright", "shadowupleft", "shadowupright", "trace", "turnright"})
    ExpectSameAtEveryCount(*pic, name, [&] { RunEditCommand(art, *EditCommandByName(name)); });
  for (int f = 0; f < QBFormulaCount; ++f) {
    TQuickBackState s;
    s.RedFormula = f;
    s.GreenFormula = (f + 7) % QBFormulaCount;
    s.BlueFormula = (f + 19) % QBFormulaCount;
    s.RedValue = 40;
    s.GreenValue = 200;
    s.BlueValue = 3;
    s.Factor = 77;
    ExpectSameAtEveryCount(*pic, "background " + std::to_string(f), [&] { QuickBack(art, s); });
  }
}

TEST_F(ThreadCounts, TextureToolsGiveOnePicture) {
  auto pic = Noise(121, 93, 9);
  for (const char* tool : {"texlines", "texrects", "texovals", "texpoly", "texcurves", "blurlines", "blurrects",
                           "blurovals", "blurpoly", "blurcurves"})
    ExpectSameAtEveryCount(*pic, tool, [&] {
      art.SetShape(tool);
      art.MouseDown(mbLeft, {}, 3, 5);
      art.MouseMove({}, 60, 40);
      art.MouseUp(mbLeft, {}, 117, 90);
    });
}

}  // namespace
}  // namespace vorbel::fxwrap
