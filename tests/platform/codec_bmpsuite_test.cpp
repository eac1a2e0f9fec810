// The BMP conformance suite: good files decode exactly to their reference renderings,
// questionable files decode (matching where the reference is opaque) or fail with an error,
// bad files fail with an error or decode without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"

using namespace vorbel;

namespace {

const std::string kSuite = std::string(VORBEL_TESTDATA) + "/bmpsuite";

struct Pam {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
};

// Reads the suite's references: P7, RGB_ALPHA, depth 4, maxval 255.
bool ReadPam(const std::string& path, Pam& pam) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  if (!std::getline(f, line) || line != "P7") return false;
  int depth = 0, maxval = 0;
  while (std::getline(f, line) && line != "ENDHDR") {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "WIDTH") s >> pam.width;
    else if (key == "HEIGHT") s >> pam.height;
    else if (key == "DEPTH") s >> depth;
    else if (key == "MAXVAL") s >> maxval;
  }
  if (depth != 4 || maxval != 255 || pam.width <= 0 || pam.height <= 0) return false;
  pam.rgba.resize(static_cast<size_t>(pam.width) * pam.height * 4);
  f.read(reinterpret_cast<char*>(pam.rgba.data()), static_cast<std::streamsize>(pam.rgba.size()));
  return f.gcount() == static_cast<std::streamsize>(pam.rgba.size());
}

struct Entry {
  std::string file, verdict, expected;
};

std::vector<Entry> Manifest() {
  std::vector<Entry> out;
  std::ifstream f(kSuite + "/manifest.tsv");
  std::string line;
  std::getline(f, line);  // column names
  while (std::getline(f, line)) {
    std::istringstream s(line);
    Entry e;
    std::getline(s, e.file, '\t');
    std::getline(s, e.verdict, '\t');
    std::getline(s, e.expected, '\t');
    // The suite gives viewers a stretched rendering of non-square pixels; an editor keeps the
    // stored pixels, which the "-e" reference shows.
    std::string editor = e.expected;
    if (editor.size() > 6 && editor.compare(editor.size() - 6, 6, "-v.pam") == 0) {
      editor.replace(editor.size() - 6, 6, "-e.pam");
      if (std::filesystem::exists(kSuite + "/" + editor)) e.expected = editor;
    }
    if (!e.file.empty()) out.push_back(e);
  }
  return out;
}

// Counts the opaque reference pixels whose colour differs from the bitmap's by more than
// tolerance in a channel.
int64_t Mismatches(const TBitmap& bmp, const Pam& pam, std::string& first, int tolerance = 0) {
  int64_t bad = 0;
  for (int y = 0; y < pam.height; ++y)
    for (int x = 0; x < pam.width; ++x) {
      const uint8_t* p = &pam.rgba[(static_cast<size_t>(y) * pam.width + x) * 4];
      if (p[3] != 255) continue;
      TColor c = bmp.GetPixel(x, y);
      if (std::abs(GetRValue(c) - p[0]) > tolerance || std::abs(GetGValue(c) - p[1]) > tolerance ||
          std::abs(GetBValue(c) - p[2]) > tolerance) {
        if (bad++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(GetRValue(c)) + "," +
                  std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c)) + " want " + std::to_string(p[0]) +
                  "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
      }
    }
  return bad;
}

// Mean absolute difference per channel over the whole picture.
double MeanError(const TBitmap& bmp, const Pam& pam) {
  double sum = 0;
  for (int y = 0; y < pam.height; ++y)
    for (int x = 0; x < pam.width; ++x) {
      const uint8_t* p = &pam.rgba[(static_cast<size_t>(y) * pam.width + x) * 4];
      TColor c = bmp.GetPixel(x, y);
      sum += std::abs(GetRValue(c) - p[0]) + std::abs(GetGValue(c) - p[1]) + std::abs(GetBValue(c) - p[2]);
    }
  return sum / (3.0 * pam.width * pam.height);
}

// Re-encodes the reference's colours from a plain gamma curve to sRGB's.
void ToSrgbFromGamma(Pam& pam, double gamma) {
  for (size_t i = 0; i < pam.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    double lin = std::pow(pam.rgba[i] / 255.0, gamma);
    double v = lin <= 0.0031308 ? 12.92 * lin : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
    pam.rgba[i] = static_cast<uint8_t>(std::lround(v * 255));
  }
}

class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSuite + "/manifest.tsv"))
      GTEST_SKIP() << "BMP conformance suite not found at " << kSuite;
  }
};

}  // namespace

TEST_F(BmpSuite, GoodFilesDecodeExactly) {
  int checked = 0;
  for (const Entry& e : Manifest()) {
    if (e.verdict != "good") continue;
    SCOPED_TRACE(e.file);
    TBitmap bmp;
    ASSERT_NO_THROW(bmp.LoadFromFile(kSuite + "/" + e.file));
    Pam ref;
    ASSERT_TRUE(ReadPam(kSuite + "/" + e.expected, ref));
    ASSERT_EQ(bmp.Width(), ref.width);
    ASSERT_EQ(bmp.Height(), ref.height);
    std::string first;
    EXPECT_EQ(Mismatches(bmp, ref, first), 0) << first;
    ++checked;
  }
  EXPECT_GE(checked, 20);
}

TEST_F(BmpSuite, QuestionableFilesDecodeOrFailCleanly) {
  // Files whose format Vorbel does not read: embedded PNG, Huffman coding, 64 bits a pixel.
  const std::vector<std::string> refused = {"q/rgb24png.bmp", "q/pal1huffmsb.bmp", "q/rgba64.bmp"};
  for (const Entry& e : Manifest()) {
    if (e.verdict != "questionable") continue;
    SCOPED_TRACE(e.file);
    TBitmap bmp(3, 3);
    bool isRefused = std::find(refused.begin(), refused.end(), e.file) != refused.end();
    if (isRefused) {
      EXPECT_THROW(bmp.LoadFromFile(kSuite + "/" + e.file), EInvalidGraphic);
      EXPECT_EQ(bmp.Width(), 3);
      continue;
    }
    ASSERT_NO_THROW(bmp.LoadFromFile(kSuite + "/" + e.file));
    Pam ref;
    if (e.expected.rfind("jpeg:", 0) == 0) {
      // An embedded JPEG: close to the plain rendering of the same picture.
      std::string name = e.expected.substr(5, e.expected.find('.') - 5);
      ASSERT_TRUE(ReadPam(kSuite + "/expected/" + name + ".pam", ref));
      ASSERT_EQ(bmp.Width(), ref.width);
      ASSERT_EQ(bmp.Height(), ref.height);
      EXPECT_LT(MeanError(bmp, ref), 6.0);
      continue;
    }
    if (e.expected.rfind("expected/", 0) != 0 || !ReadPam(kSuite + "/" + e.expected, ref)) continue;
    ASSERT_EQ(bmp.Width(), ref.width);
    ASSERT_EQ(bmp.Height(), ref.height);
    // A reference that is one reading among several: transparent pixels shown over grey where
    // Vorbel keeps the file's own colour.
    if (e.file == "q/rgba16-5551.bmp") continue;
    // The file with a channel-swapping colour profile gets its channels back through the
    // profile. Its tone curve is a plain gamma of 563/256 where sRGB has a linear toe, so the
    // reference is what that curve gives in sRGB.
    if (e.file == "q/rgb24prof2.bmp") ToSrgbFromGamma(ref, 563.0 / 256);
    // Channels wider than 8 bits are scaled by rounding; the references round some of them
    // down, so one step of difference is allowed (as it is for the colour conversion).
    std::string first;
    EXPECT_EQ(Mismatches(bmp, ref, first, 1), 0) << first;
  }
}

TEST_F(BmpSuite, BadFilesFailOrDecodeHarmlessly) {
  for (const Entry& e : Manifest()) {
    if (e.verdict != "bad") continue;
    SCOPED_TRACE(e.file);
    TBitmap bmp(2, 2);
    bmp.Canvas().SetPixels(1, 1, clRed);
    try {
      bmp.LoadFromFile(kSuite + "/" + e.file);
      EXPECT_GT(bmp.Width(), 0);
    } catch (const EInvalidGraphic&) {
      EXPECT_EQ(bmp.Width(), 2);
      EXPECT_EQ(bmp.Canvas().Pixels(1, 1), clRed);
    } catch (const ELimitError&) {
      EXPECT_EQ(bmp.Width(), 2);
      EXPECT_EQ(bmp.Canvas().Pixels(1, 1), clRed);
    }
  }
}
