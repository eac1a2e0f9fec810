// The paths of the height map's rising pixels (window with vector instructions, window with plain
// code, straight in the picture) against the plain rule: over band edges and widths that leave
// pixels past the last group of eight, rises that reach beyond the picture, tables that the
// vector path computes and tables it must look up, and row steps with padding.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "effects/fx_height.h"

namespace vorbel {
namespace {

using fx::RaisePath;
constexpr RaisePath kPaths[] = {RaisePath::kVector, RaisePath::kWindow, RaisePath::kDirect};

struct Table {
  std::string name;
  int64_t rise[766];
};

// Round(s / 3 / 255 * amount), as HeightMap tables it.
Table ForAmount(int amount) {
  Table t{"amount " + std::to_string(amount), {}};
  for (int s = 0; s < 766; ++s) t.rise[s] = std::llrint(static_cast<long double>(s) / 3 / 255 * amount);
  return t;
}

std::vector<Table> Tables() {
  std::vector<Table> out;
  for (int a : {1, 3, 10, 50, 255, 4096, 4097, 100000, INT_MAX}) out.push_back(ForAmount(a));
  // Not of the formula's shape: random rises, and a formula table with one sum changed (the
  // vector path must notice and look the table up).
  Table random{"random rises", {}};
  std::mt19937 gen(5);
  for (auto& r : random.rise) r = static_cast<int64_t>(gen() % 40);
  out.push_back(random);
  Table changed = ForAmount(50);
  changed.name = "amount 50 but sum 400 rises 3";
  changed.rise[400] = 3;
  out.push_back(changed);
  Table none{"no rise", {}};
  out.push_back(none);
  return out;
}

// The rule: from a copy, in row order, pixel (x, y) to (x, y - rise) when that row exists.
void Plain(std::vector<uint8_t>& buf, size_t step, int w, int h, const int64_t* rise) {
  const std::vector<uint8_t> c = buf;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = c.data() + y * step + 3 * x;
      const int64_t ny = y - rise[p[0] + p[1] + p[2]];
      if (ny >= 0) std::copy(p, p + 3, buf.begin() + static_cast<ptrdiff_t>(ny * step + 3 * x));
    }
}

// A random w x h picture with pad bytes after each row; every byte of the buffer is compared,
// padding included.
void ExpectPlainRaise(int w, int h, size_t pad, const Table& t, RaisePath path) {
  std::mt19937 gen(static_cast<uint32_t>(w * 7919 + h * 31 + pad));
  const size_t step = 3 * static_cast<size_t>(w) + pad;
  std::vector<uint8_t> fast(step * h);
  for (auto& b : fast) b = static_cast<uint8_t>(gen());
  std::vector<uint8_t> want = fast;
  fx::RaisePixelsWith(fast.data(), static_cast<ptrdiff_t>(step), w, h, t.rise, path);
  Plain(want, step, w, h, t.rise);
  ASSERT_EQ(fast, want) << w << " x " << h << " pad " << pad << ", " << t.name << ", path " << static_cast<int>(path);
}

TEST(RaisePixels, EveryPathMatchesTheRule) {
  // Widths around groups of eight and the widest band (256); heights below and above the
  // rises, and tall enough for narrower bands when the rise is large.
  const int sizes[][2] = {{1, 1},    {1, 60},   {2, 3},    {7, 9},    {8, 52},   {9, 51},   {17, 70},
                          {255, 20}, {256, 53}, {259, 57}, {517, 12}, {45, 300}, {11, 2100}};
  const auto tables = Tables();
  for (RaisePath path : kPaths)
    for (auto [w, h] : sizes)
      for (const Table& t : tables)
        for (size_t pad : {size_t{0}, size_t{5}}) ExpectPlainRaise(w, h, pad, t, path);
}

TEST(RaisePixels, EmptyPicturesAreLeftAlone) {
  const Table t = ForAmount(50);
  // A picture of no columns or no rows reads and writes nothing: not even the bytes around it.
  std::vector<uint8_t> bytes(3 * 5 * 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> before = bytes;
  for (RaisePath path : kPaths) {
    fx::RaisePixelsWith(nullptr, 0, 0, 5, t.rise, path);
    fx::RaisePixelsWith(nullptr, 0, 5, 0, t.rise, path);
    fx::RaisePixelsWith(bytes.data(), 15, 0, 5, t.rise, path);
    fx::RaisePixelsWith(bytes.data(), 15, 5, 0, t.rise, path);
    EXPECT_EQ(bytes, before);
  }
}

}  // namespace
}  // namespace vorbel
