/*
 * Checks a generator of pixel backgrounds from three sides: the arithmetic of its formulas, the
 * 24-bit bitmaps rendered from them, and the text presets that store its settings. A state holds
 * one formula number and one added value per channel plus a shared factor, and the render tests
 * compare its bytes with direct calls into the formula table. The preset tests follow a line from
 * text to state, then to slider moves or a rendered preview, and on through the sorted list into a
 * file. The file tests work in the current folder, so each one first moves into a temporary folder
 * of its own.
 */
#include "surface/quick_backgrounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// Looks a formula up by its exact, case-sensitive name. An unknown name records a failure without
// stopping the test, and the returned 0 keeps the caller's table access in range.
int FormulaIndex(const std::string& name) {
  for (int i = 0; i < QBFormulaCount; ++i)
    if (name == QBFormulas[i].Name) return i;
  ADD_FAILURE() << "no formula " << name;
  return 0;
}

// Builds a state from plain ints. Values and factor are cut to a byte here, so expected states
// must be written with the numbers as they end up, such as 44 for a preset field of 300. The
// formula numbers are passed on unchecked.
TQuickBackState State(int red, int green, int blue, int rv = 0, int gv = 0, int bv = 0, int factor = 255) {
  TQuickBackState s;
  s.RedFormula = red;
  s.GreenFormula = green;
  s.BlueFormula = blue;
  s.RedValue = static_cast<uint8_t>(rv);
  s.GreenValue = static_cast<uint8_t>(gv);
  s.BlueValue = static_cast<uint8_t>(bv);
  s.Factor = static_cast<uint8_t>(factor);
  return s;
}

// Changes into a fresh temporary folder for the test and back afterwards.
class TempFolder {
 public:
  // The old folder is taken first, because the last step changes the current one. Leftovers are
  // removed before creating, since a process id can come round again after a run that was killed.
  // It must be built inside a running test, whose name it reads.
  TempFolder() : old_(std::filesystem::current_path()) {
    // The process id keeps runs of the same test side by side (another build's) apart.
    std::string name = "vorbel_qb_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  // Leaves the folder before deleting it, as some systems refuse to remove a current directory.
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

std::string ReadAll(const std::string& path) {
  // Binary mode keeps "\r\n" as two bytes on every platform, so the line ends can be compared. A
  // file that cannot be opened reads as an empty string.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

}  // namespace

TEST(QuickBackgrounds, ListNamesInTableOrder) {
  // The order matters beyond display: preset lines store formulas by position, so moving an entry
  // would change what saved presets draw. For example, the 0,3,18 of the Stripes preset below
  // means Prod, Xor, Outer.
  const char* names[QBFormulaCount] = {"Prod",    "Sum",       "Sub",        "Xor",         "And",      "OutAnd",
                                       "InAnd",   "OutXor",    "InXor",      "OutMod",      "InMod",    "ProdXor",
                                       "SumXor",  "SubXor",    "ProdAnd",    "SumAnd",      "SubAnd",   "Inner",
                                       "Outer",   "OutRed",    "InRed",      "OutGreen",    "InGreen",  "Outblue",
                                       "InBlue",  "InModOut",  "OutModIn",   "OutModIn2",   "ModMod",   "ModModXor",
                                       "Mod3",    "ModModSub", "ModModAdd",  "ModModAnd",   "ModModOr", "Xor3",
                                       "XOr3Mod", "SubXorSum", "SubProdSum", "ProdProdSum", "DrawXor"};
  for (int i = 0; i < QBFormulaCount; ++i) EXPECT_STREQ(QBFormulas[i].Name, names[i]) << i;
}

// One formula at one pixel: the 32-bit result.
TEST(QuickBackgrounds, FormulaValues) {
  // x is the column and y the row. r, g and b matter to the formulas that multiply by a channel
  // value, such as OutRed: 5 * 3 = 15.
  struct Case {
    const char* name;
    int x, y, factor, r, g, b;
    int32_t result;
  };
  // Most operands are unequal, so swapped coordinates show up. For ModMod at x 70, y 40 and factor
  // 32, the remainders are 6 and 8 and the product is 48. For Prod at 50000 the wrapped product is
  // -1794967296, whose remainder by 255 is -111.
  const Case cases[] = {
      {"Prod", 20, 30, 255, 0, 0, 0, 600 % 255},
      {"Sum", 200, 100, 64, 0, 0, 0, 300 % 64},
      {"Sub", 0, 1, 255, 0, 0, 0, -1},            // negative: the remainder keeps the sign
      {"Sub", 3, 300, 255, 0, 0, 0, -297 % 255},  // -42
      {"Xor", 5, 3, 255, 0, 0, 0, 6},
      {"And", 300, 292, 100, 0, 0, 0, (300 & 292) % 100},
      {"OutAnd", 0x1F3, 0, 0x2C, 0, 0, 0, 0x1F3 & 0x2C},
      {"InAnd", 0, 0x1F3, 0x2C, 0, 0, 0, 0x1F3 & 0x2C},
      {"OutXor", 7, 0, 16, 0, 0, 0, 23},
      {"InXor", 0, 7, 16, 0, 0, 0, 23},
      {"OutMod", 300, 9, 128, 0, 0, 0, 44},
      {"InMod", 9, 300, 128, 0, 0, 0, 44},
      {"ProdXor", 3, 4, 255, 0, 0, 0, 12 ^ 255},
      {"SumXor", 3, 4, 16, 0, 0, 0, 7 ^ 16},
      {"SubXor", 1, 3, 255, 0, 0, 0, -2 ^ 255},  // -2 xor 255 = -255
      {"ProdAnd", 3, 5, 255, 0, 0, 0, 15},
      {"SumAnd", 3, 5, 255, 0, 0, 0, 8},
      {"SubAnd", 0, 1, 255, 0, 0, 0, 255},  // -1 and 255
      {"Inner", 11, 300, 255, 0, 0, 0, 300},
      {"Outer", 300, 11, 255, 0, 0, 0, 300},
      {"OutRed", 5, 7, 255, 3, 0, 0, 15},
      {"InRed", 5, 7, 255, 3, 0, 0, 21},
      {"OutGreen", 5, 7, 255, 0, 9, 0, 45},
      {"InGreen", 5, 7, 255, 0, 9, 0, 63},
      {"Outblue", 5, 7, 255, 0, 0, 11, 55},
      {"InBlue", 5, 7, 255, 0, 0, 11, 77},
      {"InModOut", 20, 50, 16, 0, 0, 0, 10},  // 50 rem max(20, 16)
      {"InModOut", 3, 50, 16, 0, 0, 0, 2},    // 50 rem 16
      {"OutModIn", 50, 20, 16, 0, 0, 0, 10},
      {"OutModIn2", 7, 0, 255, 0, 0, 0, 1},  // x rem 2 on the top row
      {"OutModIn2", 8, 0, 255, 0, 0, 0, 0},
      {"OutModIn2", 9, 5, 255, 0, 0, 0, 2},  // (9 rem 7) rem 16
      {"ModMod", 70, 40, 32, 0, 0, 0, 6 * 8},
      {"ModModXor", 70, 40, 32, 0, 0, 0, 6 ^ 8},
      {"Mod3", 70, 40, 32, 0, 0, 0, 6 % 9},
      {"ModModSub", 70, 40, 32, 0, 0, 0, -2},
      {"ModModAdd", 70, 40, 32, 0, 0, 0, 14},
      {"ModModAnd", 71, 39, 32, 0, 0, 0, 7 & 7},
      {"ModModOr", 70, 40, 32, 0, 0, 0, 6 | 8},
      {"Xor3", 5, 3, 16, 0, 0, 0, 5 ^ 3 ^ 16},
      {"XOr3Mod", 300, 11, 16, 0, 0, 0, 300},
      {"SubXorSum", 2, 5, 255, 0, 0, 0, -3 ^ 7},
      {"SubProdSum", 2, 5, 255, 0, 0, 0, -21},
      {"ProdProdSum", 2, 5, 255, 0, 0, 0, 70},
      {"DrawXor", 2, 5, 16, 0, 0, 0, -14 ^ 21},
      // 32-bit two's complement wraps: 65536 * 65536 is 0, 50000 * 50000 is negative.
      {"ProdXor", 65536, 65536, 255, 0, 0, 0, 255},
      {"Prod", 50000, 50000, 255, 0, 0, 0, static_cast<int32_t>(2500000000u) % 255},
      {"ProdProdSum", 46341, 46341, 255, 0, 0, 0, static_cast<int32_t>(uint32_t(46341) * 46341u * (46341u + 46341u))},
  };
  for (const Case& c : cases) {
    TQuickBackState s = State(0, 0, 0, c.r, c.g, c.b, c.factor);
    // A formula takes the row first and the column second, the reverse of the order in the case
    // table.
    EXPECT_EQ(QBFormulas[FormulaIndex(c.name)].Formula(c.y, c.x, s), c.result)
        << c.name << " at x " << c.x << ", y " << c.y;
  }
}

// The window's red lands in byte 0 (the blue channel), its blue in byte 2.
TEST(QuickBackgrounds, RenderPutsRedInByteZeroAndAddsTheValues) {
  TBitmap b;
  // Each channel gets a different formula and value, so a mixed-up channel cannot pass: Sub + 0,
  // Inner + 10, Outer + 250.
  RenderQuickBack(State(FormulaIndex("Sub"), FormulaIndex("Inner"), FormulaIndex("Outer"), 0, 10, 250), 3, 2, b);
  ASSERT_EQ(b.PixelFormat(), pf24bit);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  const uint8_t* row1 = b.ScanLine(1);
  // Sub gives 0 - 1 = -1, which is stored in a byte as 255.
  EXPECT_EQ(row1[0], 255);  // Sub at x 0, y 1 with F 255 and R 0
  EXPECT_EQ(row1[1], 11);   // Inner 1 + 10
  EXPECT_EQ(row1[2], 250);  // Outer 0 + 250
  // Two pixels of three bytes each lead to x 2 in the top row, where Sub and Outer both give 2.
  const uint8_t* px = b.ScanLine(0) + 2 * 3;
  EXPECT_EQ(px[0], 2);
  EXPECT_EQ(px[1], 10);
  EXPECT_EQ(px[2], (2 + 250) & 255);
  // GetPixel reads byte 2 as red, so the window's blue, 252, comes out as the pixel's red.
  EXPECT_EQ(b.GetPixel(2, 0), RGB(252, 10, 2));
}

TEST(QuickBackgrounds, InnerBandsAndOuterEqualsXor3Mod) {
  TBitmap inner, outer, xor3;
  int in = FormulaIndex("Inner"), out = FormulaIndex("Outer"), x3 = FormulaIndex("XOr3Mod");
  // 300 rows go past the byte range: row 255 gives 255 and row 256 starts again at 0. The wrap
  // comes from storing a byte, not from the factor, which is 255 here.
  RenderQuickBack(State(in, in, in), 2, 300, inner);
  for (int y = 0; y < 300; ++y)
    for (int c = 0; c < 6; ++c) ASSERT_EQ(inner.ScanLine(y)[c], y % 256) << y;
  RenderQuickBack(State(out, in, out, 7, 0, 9, 20), 300, 3, outer);
  RenderQuickBack(State(x3, in, x3, 7, 0, 9, 20), 300, 3, xor3);
  // 900 bytes are the 300 pixels of a row at three bytes each.
  for (int y = 0; y < 3; ++y) ASSERT_EQ(0, std::memcmp(outer.ScanLine(y), xor3.ScanLine(y), 900)) << y;
  // Byte 0 of the last pixel: 299 + 7 = 306, which wraps to 50.
  EXPECT_EQ(outer.ScanLine(2)[3 * 299], (299 + 7) & 255);
}

// The per-formula row loops against the plain table, every formula in every channel.
TEST(QuickBackgrounds, RenderMatchesTheFormulaTable) {
  // The fixed seed makes the draws repeatable within one build. C++ leaves the order of argument
  // evaluation open, so another compiler may hand the numbers out differently; the check holds for
  // any draw, as it reads the same state.
  SetRandSeed(5);
  for (int f = 0; f < QBFormulaCount; ++f) {
    // The offsets put three different formulas in the channels, and the wrap takes every formula
    // through each channel once. With 41 formulas, f = 30 pairs 30 with 2 and 18. The factor
    // starts at 16, the smallest one a preset can set.
    TQuickBackState s = State(f, (f + 13) % QBFormulaCount, (f + 29) % QBFormulaCount, Random(256), Random(256),
                              Random(256), 16 + Random(240));
    TBitmap b;
    RenderQuickBack(s, 37, 23, b);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        const uint8_t* p = b.ScanLine(y) + 3 * x;
        // The sum is formed as an int and then cut to a byte, so a negative result wraps the same
        // way as in the bitmap.
        ASSERT_EQ(p[0], uint8_t(QBFormulas[s.RedFormula].Formula(y, x, s) + s.RedValue)) << f;
        ASSERT_EQ(p[1], uint8_t(QBFormulas[s.GreenFormula].Formula(y, x, s) + s.GreenValue)) << f;
        ASSERT_EQ(p[2], uint8_t(QBFormulas[s.BlueFormula].Formula(y, x, s) + s.BlueValue)) << f;
      }
  }
}

TEST(QuickBackgrounds, RenderReplacesAnyOldBitmapAndRefusesHugeSizes) {
  TBitmap b(5, 5, pf32bit);
  RenderQuickBack(State(0, 0, 0), 2, 1, b);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Width(), 2);
  // An empty size is valid and leaves an empty bitmap, not the previous picture.
  RenderQuickBack(State(0, 0, 0), 0, 0, b);
  EXPECT_EQ(b.Width(), 0);
  // The pixel count is 2 to the power 40, which would wrap to 0 in 32 bits, so a check made in
  // that width would miss it.
  EXPECT_THROW(RenderQuickBack(State(0, 0, 0), 1 << 20, 1 << 20, b), ELimitError);
}

TEST(QuickBackgrounds, PresetLineOfTheState) {
  // The field order is the three formula numbers, the three channel values, then the factor.
  EXPECT_EQ(MakePresetLine("Stripes", State(0, 3, 18, 40, 0, 200, 64)), "Stripes=0,3,18,40,0,200,64");
  EXPECT_EQ(PresetName("Stripes=0,3,18,40,0,200,64"), "Stripes");
  // The name ends at the first equals sign, so commas may be part of it. That is also why a valid
  // name may hold no equals sign, and a line break would split the entry in the file.
  EXPECT_EQ(PresetName("a,b=c=1"), "a,b");
  EXPECT_EQ(PresetName("no separator"), "");
  EXPECT_TRUE(IsValidPresetName("My, own (2)"));
  EXPECT_FALSE(IsValidPresetName("a=b"));
  EXPECT_FALSE(IsValidPresetName("a\nb"));
}

TEST(QuickBackgrounds, ApplyPresetFields) {
  struct Case {
    const char* line;
    TPresetResult result;
    TQuickBackState after;  // from a state of formulas 1, 2, 3, values 4, 5, 6, factor 100
  };
  // Negative values become 0 before the cut to a byte: -3 gives 0, not 253. Larger ones wrap, as
  // 511 gives 255 and 300 gives 44. The factor is then raised to at least 16, so both 5 and -300
  // end as 16. Formula numbers are not wrapped: 40 is accepted and 41 is an error. Fields after
  // the seventh are ignored.
  const Case cases[] = {
      {"Stripes=0,3,18,40,0,200,64", TPresetResult::Applied, State(0, 3, 18, 40, 0, 200, 64)},
      {"More=5,6,7,8,9,10,20,99,x", TPresetResult::Applied, State(5, 6, 7, 8, 9, 10, 20)},
      {"Big=40,40,40,256,511,300,300", TPresetResult::Applied, State(40, 40, 40, 0, 255, 44, 44)},
      {"Small=0,0,0,0,0,0,5", TPresetResult::Applied, State(0, 0, 0, 0, 0, 0, 16)},
      {"Neg=0,0,0,-3,0,0,-300", TPresetResult::Applied, State(0, 0, 0, 0, 0, 0, 16)},
      {"=9,9,9,9,9,9,99", TPresetResult::Applied, State(9, 9, 9, 9, 9, 9, 99)},
      {"NoSeparator 0,3,18,40,0,200,64", TPresetResult::NoSeparator, State(1, 2, 3, 4, 5, 6, 100)},
      // Stops at the bad field; the fields before it stay in force.
      {"Short=7,8,9,10,11", TPresetResult::Error, State(7, 8, 9, 10, 11, 6, 100)},
      {"Index=7,41,9,10,11,12,13", TPresetResult::Error, State(7, 2, 3, 4, 5, 6, 100)},
      {"Word=7,8,x,10,11,12,13", TPresetResult::Error, State(7, 8, 3, 4, 5, 6, 100)},
      {"Blank=7, 8,9,10,11,12,13", TPresetResult::Error, State(7, 2, 3, 4, 5, 6, 100)},
      {"Huge=7,8,9,99999999999,11,12,13", TPresetResult::Error, State(7, 8, 9, 4, 5, 6, 100)},
      {"Empty=", TPresetResult::Error, State(1, 2, 3, 4, 5, 6, 100)},
      {"Cut=Name=0,3,18,40,0,200,64", TPresetResult::Error, State(1, 2, 3, 4, 5, 6, 100)},
  };
  for (const Case& c : cases) {
    // Seven distinct starting values show exactly which fields a failed line has already changed.
    TQuickBackState s = State(1, 2, 3, 4, 5, 6, 100);
    EXPECT_EQ(ApplyPresetFields(s, c.line), c.result) << c.line;
    // Writing both states as nameless lines compares all seven fields at once and prints them
    // readably on failure.
    EXPECT_EQ(MakePresetLine("", s), MakePresetLine("", c.after)) << c.line;
  }
}

TEST(QuickBackgrounds, ApplyPresetMovesTheBarsInOrder) {
  struct Bars : TQBBarSink {
    std::vector<std::pair<TQBBar, int>> moves;
    void SetBarPosition(TQBBar bar, int position) override { moves.emplace_back(bar, position); }
  } bars;
  TQuickBackState s = State(1, 2, 3, 4, 5, 6, 100);
  // With a sink, the formula numbers still go straight into the state, while values and factor go
  // to the bars. The factor arrives already wrapped, 300 as 44.
  EXPECT_EQ(ApplyPresetFields(s, "P=0,3,18,40,0,200,300", &bars), TPresetResult::Applied);
  std::vector<std::pair<TQBBar, int>> want = {
      {TQBBar::Red, 40}, {TQBBar::Green, 0}, {TQBBar::Blue, 200}, {TQBBar::Factor, 44}};
  EXPECT_EQ(bars.moves, want);
  // The bars' handlers store the values: the sink got them, the state keeps its old ones.
  EXPECT_EQ(MakePresetLine("", s), "=0,3,18,4,5,6,100");
}

TEST(QuickBackgrounds, ApplyPresetRendersTheSurfaceSizeOrReports) {
  THeadlessHost host;
  SetHost(&host);
  {
    // The inner block destroys the image while the host is still set; only then is the host taken
    // away.
    TzelDrawImage art;
    art.Picture().SetSize(5, 4);
    TQuickBackState s;
    EXPECT_TRUE(ApplyPreset(art, s, "P=17,18,0,1,2,3,16"));
    ASSERT_EQ(art.PreviewBitmap().Width(), 5);
    ASSERT_EQ(art.PreviewBitmap().Height(), 4);
    // At x 4, y 3 the blue formula is Prod, 12 % 16 + 3 = 15, green is Outer, 4 + 2 = 6, and red
    // is Inner, 3 + 1 = 4. The window's blue comes first because it lands in the pixel's red.
    EXPECT_EQ(art.PreviewBitmap().GetPixel(4, 3), RGB((4 * 3) % 16 + 3, 4 + 2, 3 + 1));
    EXPECT_TRUE(host.messages.empty());

    EXPECT_FALSE(ApplyPreset(art, s, "P=1,2"));
    EXPECT_FALSE(ApplyPreset(art, s, "no separator"));
    // Two failed calls leave one message: a bad field is reported, a line without a separator is
    // refused silently.
    std::vector<std::string> want = {"Error in Presets"};
    EXPECT_EQ(host.messages, want);
    // No render after a bad line: the preview is the first one.
    EXPECT_EQ(art.PreviewBitmap().GetPixel(4, 3), RGB(15, 6, 4));
    EXPECT_EQ(s.RedFormula, 1);
    EXPECT_EQ(s.GreenFormula, 2);
  }
  SetHost(nullptr);
}

TEST(QuickBackgrounds, PresetListOrderAndText) {
  TPresetList list;
  // The text mixes the three kinds of line end and has a blank line, which makes no entry. A line
  // without a separator is kept as it is.
  list.LoadText("zeta=1,1,1,1,1,1,16\r\nAlpha=2,2,2,2,2,2,16\n\nbeta=3,3,3,3,3,3,16\rno separator\r\n");
  std::vector<std::string> want = {"Alpha=2,2,2,2,2,2,16", "beta=3,3,3,3,3,3,16", "no separator",
                                   "zeta=1,1,1,1,1,1,16"};
  EXPECT_EQ(list.Lines(), want);
  // Sorting ignores case: Gamma goes to 2, after beta, whereas byte order would put its capital
  // letter before beta at 1.
  EXPECT_EQ(list.Add("Gamma=0,0,0,0,0,0,16"), 2);
  EXPECT_EQ(list.Add("Alpha=9,9,9,9,9,9,99"), 1);  // a second entry of a name goes after the first
  list.Replace(0, "zz=0,0,0,0,0,0,16");            // keeps its place
  // Index 4 is "no separator" by now, after the two insertions above it. Five entries remain, so
  // index 5 below is out of range.
  list.Delete(4);
  EXPECT_EQ(list.SaveText(),
            "zz=0,0,0,0,0,0,16\r\nAlpha=9,9,9,9,9,9,99\r\nbeta=3,3,3,3,3,3,16\r\nGamma=0,0,0,0,0,0,16\r\n"
            "zeta=1,1,1,1,1,1,16\r\n");
  EXPECT_THROW(list.Delete(5), std::out_of_range);
}

TEST(QuickBackgrounds, PresetsFileRoundTrip) {
  TempFolder tmp;
  TPresetStore store;
  TPresetList list;
  store.Load(list);  // missing: empty, no error
  EXPECT_EQ(list.Count(), 0);
  list.Add("b=1,2,3,4,5,6,16");
  list.Add("a=0,3,18,40,0,200,64");
  // The entries were added as b, a, and the file shows them in the list's sorted order.
  store.Save(list);
  EXPECT_EQ(ReadAll(PresetsFile), "a=0,3,18,40,0,200,64\r\nb=1,2,3,4,5,6,16\r\n");
  TPresetList again;
  TPresetStore(PresetsFile).Load(again);
  EXPECT_EQ(again.Lines(), list.Lines());
  // Nothing but the file itself is left in the folder (no temporary files).
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(tmp.Dir())) ++files;
  EXPECT_EQ(files, 1);
}

// A presets file that exists but cannot be read is reported and never overwritten.
TEST(QuickBackgrounds, UnreadablePresetsFileIsKept) {
  TempFolder tmp;
  {
    std::filesystem::create_directory(PresetsFile);  // a folder of that name cannot be read
    TPresetStore store;
    TPresetList list;
    // The store remembers a failed load and refuses to save from then on, so an empty list cannot
    // replace presets that were merely unreadable.
    EXPECT_THROW(store.Load(list), EFileError);
    list.Add("a=0,0,0,0,0,0,16");
    EXPECT_THROW(store.Save(list), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(PresetsFile));
    // The folder must go before the next part can write a file of the same name.
    std::filesystem::remove(PresetsFile);
  }
  {
    // One byte over the limit. This file could be written to, so the refused save below comes from
    // the failed load and not from the file system.
    std::string big(MaxPresetsFileBytes + 1, 'x');
    WriteAll(PresetsFile, big);
    TPresetStore store;
    TPresetList list;
    EXPECT_THROW(store.Load(list), ELimitError);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(store.Save(list), EFileError);
    EXPECT_EQ(std::filesystem::file_size(PresetsFile), big.size());
  }
}

// Writing into a folder that no longer exists fails for every user, root included.
TEST(QuickBackgrounds, FailedPresetsWriteIsReported) {
  TempFolder tmp;
  std::filesystem::path gone = tmp.Dir() / "gone";
  std::filesystem::create_directory(gone);
  TPresetStore store((gone / PresetsFile).string());
  TPresetList list;
  // Loading while the folder exists succeeds with an empty list, so the later error can only come
  // from the write. It also must not create the file, or the removal below would fail on a folder
  // that is not empty.
  store.Load(list);
  std::filesystem::remove(gone);
  list.Add("a=0,0,0,0,0,0,16");
  EXPECT_THROW(store.Save(list), EFileError);
}
