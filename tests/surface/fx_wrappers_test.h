// A surface with a headless host and a chosen picture, for the effect wrapper tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "../effects/fx_test_util.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"

namespace vorbel::fxwrap {

// The engine tests' random picture.
using fxtest::Noise;

inline std::vector<uint8_t> Bytes(const TBitmap& src) {
  TBitmap b;
  b.Assign(src);
  b.SetPixelFormat(pf24bit);
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.Width() * 3);
  return out;
}

class EffectSurface : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }

  // The picture becomes a copy of src.
  void SetPicture(const TBitmap& src) { art.Picture().Assign(src); }
  // Runs effect Index with the window's defaults for the bars not given.
  void Run(int index, int ebar, int extra = 1) {
    RunEffectAt(art, index, ebar, extra, art.Width() / 2, art.Height() / 2);
  }
  int PreviewsShown() const {
    return static_cast<int>(std::count(host.shownWindows.begin(), host.shownWindows.end(), TToolWindow::Preview));
  }
  std::unique_ptr<TBitmap> Copy(const TBitmap& b) {
    auto c = std::make_unique<TBitmap>();
    c->Assign(b);
    return c;
  }

  THeadlessHost host;
  TzelDrawImage art;
};

}  // namespace vorbel::fxwrap
