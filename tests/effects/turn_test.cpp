// The quarter turn's paths (byte shuffles or plain copies, streaming or ordinary stores) against
// the plain rule, over block and band edges, every placement of the target against cache lines,
// and row steps that are not a multiple of 4.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "effects/fx_turn.h"
#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;

struct Path {
  bool shuffles, stream;
};
constexpr Path kPaths[] = {{true, true}, {true, false}, {false, true}, {false, false}};

// Turns a random w x h picture into a buffer placed offset bytes past a cache line, with pad
// bytes after each row, and checks every byte of the target, padding and surroundings included.
void ExpectPlainTurn(int w, int h, size_t offset, size_t pad, Path path) {
  std::mt19937 gen(static_cast<uint32_t>(w * 7919 + h * 31 + offset));
  const size_t srcStep = 3 * static_cast<size_t>(w) + pad;
  std::vector<uint8_t> src(srcStep * h);
  for (auto& b : src) b = static_cast<uint8_t>(gen());
  const size_t dstStep = 3 * static_cast<size_t>(h) + pad;
  constexpr uint8_t kUntouched = 0xA5;
  std::vector<uint8_t> buffer(offset + dstStep * w + 128, kUntouched);
  // Vectors of this size start at least 16-aligned; go on to the next 64-byte line.
  const size_t lineStart = (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64;
  uint8_t* dst = buffer.data() + lineStart + offset;
  fx::TurnPixelsWith(src.data(), srcStep, w, h, dst, dstStep, path.shuffles, path.stream);

  std::vector<uint8_t> want(buffer.size(), kUntouched);
  uint8_t* plain = want.data() + lineStart + offset;
  reference::TurnPixels(src.data(), srcStep, w, h, plain, dstStep);
  ASSERT_EQ(buffer, want) << w << " x " << h << ", offset " << offset << ", pad " << pad << ", shuffles "
                          << path.shuffles << ", stream " << path.stream;
}

TEST(TurnPixels, EveryPathMatchesThePlainRuleAcrossBlockAndBandEdges) {
  const int sizes[][2] = {{1, 1},   {1, 70},   {70, 1},   {2, 3},   {5, 4},   {37, 23},   {63, 64}, {64, 64},
                          {65, 63}, {66, 129}, {129, 66}, {200, 7}, {7, 200}, {257, 131}, {300, 65}};
  for (Path path : kPaths)
    for (auto [w, h] : sizes)
      for (size_t offset : {0, 3, 16, 47})
        for (size_t pad : {0, 1}) ExpectPlainTurn(w, h, offset, pad, path);
}

TEST(TurnPixels, StreamingMatchesThePlainRuleForEveryHeightAndPlacement) {
  // The height decides where blocks fall against the target's cache lines and what is carried
  // from block to block; the offset moves the whole target along a line.
  for (Path path : {Path{true, true}, Path{false, true}})
    for (int h = 1; h <= 140; ++h)
      for (size_t offset = 0; offset < 64; offset += 9) ExpectPlainTurn(9, h, offset, 0, path);
}

TEST(TurnPixels, EmptyPicturesWriteNothing) {
  std::vector<uint8_t> buffer(64, 7);
  for (Path path : kPaths) {
    fx::TurnPixelsWith(nullptr, 0, 0, 5, buffer.data(), 15, path.shuffles, path.stream);
    fx::TurnPixelsWith(nullptr, 0, 5, 0, buffer.data(), 0, path.shuffles, path.stream);
  }
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 7));
}

TEST(TurnRight, LargePictureMatchesThePlainRule) {
  // Over a megabyte: the path with streaming stores.
  auto src = Noise(611, 601, 3);
  TBitmap dst;
  TzelPaintFX::TurnRight(*src, dst);
  ASSERT_EQ(dst.Width(), 601);
  ASSERT_EQ(dst.Height(), 611);
  TBitmap plain;
  reference::TurnRight(*src, plain);
  ASSERT_EQ(Bytes(dst), Bytes(plain));
}

}  // namespace
}  // namespace vorbel
