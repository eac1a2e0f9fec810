// Work rendered for the windows' own use (thumbnails) runs on pool threads with a host and a
// random generator of its own: neither reaches the program's, and surfaces on different
// threads keep their stroke state apart.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

std::vector<int> Draws(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(Random(1000));
  return v;
}

// A twist brush stroke on a patterned picture of its own; the picture's bytes afterwards.
std::vector<uint8_t> TwistStroke(int shift) {
  TzelDrawImage s;
  s.Picture().SetSize(96, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) s.Picture().SetPixel(x, y, RGB((x * 7 + shift) & 255, (y * 5) & 255, (x ^ y) & 255));
  s.SetShape("twistbrush");
  s.MouseDown(mbLeft, {}, 30, 30);
  for (int i = 1; i <= 12; ++i) s.MouseMove({}, 30 + i * 3, 30 + i * 2);
  s.MouseUp(mbLeft, {}, 66, 54);
  std::vector<uint8_t> bytes;
  for (int y = 0; y < 96; ++y) bytes.insert(bytes.end(), s.Picture().ScanLine(y), s.Picture().ScanLine(y) + 96 * 3);
  return bytes;
}

}  // namespace

TEST(OwnScopes, ARandomScopeLeavesTheProgramsSequence) {
  SetRandSeed(1);
  const std::vector<int> fromOne = Draws(5);
  SetRandSeed(77);
  const std::vector<int> program = Draws(5);
  SetRandSeed(77);
  {
    TRandomScope own(1);
    EXPECT_EQ(Draws(5), fromOne);
    {
      // Nested: its own again, and the outer one goes on after it.
      TRandomScope inner(1);
      int fill[5];
      RandomFill(1000, fill, 5);
      EXPECT_EQ(std::vector<int>(fill, fill + 5), fromOne);
    }
    SetRandSeed(1);
    EXPECT_EQ(Draws(5), fromOne);
  }
  EXPECT_EQ(RandSeed(), 77u);
  EXPECT_EQ(Draws(5), program);
}

TEST(OwnScopes, AHostScopeAnswersForItsThreadAlone) {
  THeadlessHost own;
  own.tick = 4242;
  uint32_t there = 0;
  std::thread t([&] {
    THostScope scope(&own);
    there = Host().GetTickCount();
  });
  t.join();
  EXPECT_EQ(there, 4242u);
  EXPECT_NE(&Host(), static_cast<THost*>(&own));
}

// Distortion brushes keep a snapshot state per surface; surfaces stroked on several threads at
// once each keep their own and paint what they paint alone.
TEST(OwnScopes, DistortStrokesOnSeveralThreadsAtOnceOnThePool) {
  std::vector<std::vector<uint8_t>> alone;
  for (int i = 0; i < 6; ++i) alone.push_back(TwistStroke(i * 40));
  std::vector<std::vector<uint8_t>> together(6);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      THeadlessHost host;
      THostScope hostScope(&host);
      TRandomScope random(1);
      for (int round = 0; round < 4; ++round) together[i] = TwistStroke(i * 40);
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(together[i], alone[i]) << i;
}
