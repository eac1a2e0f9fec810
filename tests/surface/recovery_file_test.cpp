/*
 * Writes history snapshots to recovery files and reads them back, checking that good files return
 * the same bytes and that spoiled ones are refused. The fixture gives the test process its own
 * temporary directory, plus helpers that fill and compare bitmaps and read and rewrite raw files.
 * Data runs from a bitmap through THistory's Snapshot to WriteRecoveryFile, then back through
 * ReadRecoveryInfo for the description or ReadRecoveryFile for description and pixels. A history
 * starts from the bitmap's contents at construction, so the bitmap is filled first and later edits
 * go between Begin and End.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "surface/history.h"
#include "surface/recovery_file.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

class RecoveryFile : public ::testing::Test {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vorbel_recovery_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }

  // Every byte of every row random, the padding of 32-bit pixels included.
  static void Noise(TBitmap& b, unsigned seed) {
    std::mt19937 gen(seed);
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* p = b.ScanLine(y);
      // Counts pixel bytes only, so bytes that may follow the last pixel of a row stay untouched;
      // Same compares the same span.
      for (int x = 0; x < b.Width() * b.BytesPerPixel(); ++x) p[x] = static_cast<uint8_t>(gen());
    }
  }
  static bool Same(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    for (int y = 0; y < a.Height(); ++y)
      if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * a.BytesPerPixel()) != 0)
        return false;
    return true;
  }
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  static void Put(const std::string& path, const std::vector<char>& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A small picture's recovery file; `pic` is what it holds.
  std::string Written(TBitmap& pic, TPixelFormat pf = pf24bit) {
    pic.SetPixelFormat(pf);
    pic.SetSize(150, 100);
    Noise(pic, 3);
    // Built after the noise is in place: the snapshot below holds the picture the history started
    // from.
    THistory h(pic);
    const std::string path = File("w.vorbel-recovery");
    WriteRecoveryFile(path, h.Snapshot(), TRecoveryInfo{"/tmp/photo.jpg", "photo.jpg", 1767621720});
    return path;
  }

  fs::path dir;
};

TEST_F(RecoveryFile, RoundTripIsExactForEveryFormatAndEdgeTile) {
  struct Case {
    TPixelFormat pf;
    int w, h;
  } cases[] = {{pf8bit, 150, 100}, {pf24bit, 150, 100}, {pf32bit, 150, 100},
               {pf24bit, 1, 1},    {pf32bit, 64, 129},  {pf8bit, 65, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pf << " " << c.w << "x" << c.h);
    TBitmap pic(c.w, c.h, c.pf);
    Noise(pic, c.w * 7 + c.h);
    THistory h(pic);
    const std::string path = File("r.vorbel-recovery");
    const TRecoveryInfo info{"/home/ana/Bilder/Fähre 1.png", "Fähre 1.png", 1767621720};
    WriteRecoveryFile(path, h.Snapshot(), info);

    const TRecoveryInfo head = ReadRecoveryInfo(path);
    // Starts with a size and format that no case uses, so a match shows that both came from the
    // file.
    TBitmap back(3, 3, pf32bit);
    const TRecoveryInfo full = ReadRecoveryFile(path, back);
    for (const TRecoveryInfo& got : {head, full}) {
      EXPECT_EQ(got.OriginalPath, info.OriginalPath);
      EXPECT_EQ(got.FileName, info.FileName);
      EXPECT_EQ(got.Time, info.Time);
      EXPECT_EQ(got.Width, c.w);
      EXPECT_EQ(got.Height, c.h);
      EXPECT_EQ(got.Format, c.pf);
    }
    EXPECT_TRUE(Same(back, pic));
  }
}

TEST_F(RecoveryFile, SnapshotKeepsThePictureOfItsStepWhileTheHistoryGoesOn) {
  TBitmap pic(150, 100, pf24bit);
  Noise(pic, 1);
  THistory h(pic);
  TBitmap first;
  first.Assign(pic);
  const TTileSnapshot snap = h.Snapshot();

  // A step over two tiles, an undo and a redo: the tiles the snapshot shares are not written.
  auto paint = [&](uint8_t v) {
    h.Begin("Paint");
    // Fills columns 50 to 89 of a 24-bit row, three bytes a pixel, which together with rows 10 to
    // 89 is exactly the rectangle passed to Touch.
    for (int y = 10; y < 90; ++y) std::memset(pic.ScanLine(y) + 50 * 3, v, 40 * 3);
    h.Touch(TRect{50, 10, 90, 90}, false);
    h.End();
  };
  paint(0x11);
  TBitmap second;
  second.Assign(pic);
  const TTileSnapshot snap2 = h.Snapshot();
  ASSERT_TRUE(h.Undo());
  EXPECT_TRUE(Same(pic, first));
  ASSERT_TRUE(h.Redo());
  EXPECT_TRUE(Same(pic, second));
  paint(0x22);
  TBitmap third;
  third.Assign(pic);
  // An open step's changes stay out of a snapshot.
  h.Begin("Open");
  // Ten bytes reach into the fourth pixel (3 x 3 + 1), hence the touched width of 4.
  std::memset(pic.ScanLine(0), 0x33, 10);
  h.Touch(TRect{0, 0, 4, 1}, false);
  const TTileSnapshot snap3 = h.Snapshot();
  h.End();

  TBitmap back;
  // The files are written only now, after the later steps, so each snapshot must still hold the
  // pixels of its own moment.
  WriteRecoveryFile(File("a"), snap, {});
  ReadRecoveryFile(File("a"), back);
  EXPECT_TRUE(Same(back, first));
  WriteRecoveryFile(File("b"), snap2, {});
  ReadRecoveryFile(File("b"), back);
  EXPECT_TRUE(Same(back, second));
  WriteRecoveryFile(File("c"), snap3, {});
  ReadRecoveryFile(File("c"), back);
  EXPECT_TRUE(Same(back, third));

  // Recording off: nothing to snapshot.
  h.SetRecording(false);
  EXPECT_TRUE(h.Snapshot().Tiles.empty());
}

TEST_F(RecoveryFile, TruncatedDamagedAndForeignFilesAreRefused) {
  TBitmap pic;
  const std::string path = Written(pic);
  const std::vector<char> good = Bytes(path);
  // Guarantees that the fixed cut lengths and flip positions below lie inside the file.
  ASSERT_GT(good.size(), 200u);

  std::vector<std::pair<const char*, std::vector<char>>> bad;
  for (size_t keep : {size_t{0}, size_t{5}, size_t{16}, size_t{40}, good.size() / 2, good.size() - 1})
    bad.emplace_back("truncated", std::vector<char>(good.begin(), good.begin() + static_cast<long>(keep)));
  // Flipping one bit always changes the byte. Positions 3 and 9 fall in the 16-byte lead, 20 is
  // the first byte of the height, and the others lie further in.
  for (size_t at : {size_t{3}, size_t{9}, size_t{20}, good.size() / 2, good.size() - 2}) {
    std::vector<char> b = good;
    b[at] ^= 0x40;
    bad.emplace_back("flipped", b);
  }
  std::vector<char> longer = good;
  longer.push_back('x');
  bad.emplace_back("trailing", longer);
  // As long as the good file but starting with "BM", the signature of a Windows bitmap.
  std::vector<char> bmp(good.size(), 'B');
  bmp[1] = 'M';
  bad.emplace_back("foreign", bmp);

  for (auto& [what, bytes] : bad) {
    SCOPED_TRACE(testing::Message() << what << " " << bytes.size());
    const std::string p = File("bad.vorbel-recovery");
    Put(p, bytes);
    // The size and the first byte act as markers: a refused read must leave the destination as it
    // was.
    TBitmap dest(2, 2, pf24bit);
    dest.ScanLine(0)[0] = 7;
    EXPECT_THROW(ReadRecoveryFile(p, dest), EVorbelError);
    EXPECT_EQ(dest.Width(), 2);
    EXPECT_EQ(dest.ScanLine(0)[0], 7);
  }
}

TEST_F(RecoveryFile, HugeSizeInTheHeaderIsRefusedBeforeAllocating) {
  TBitmap pic;
  const std::string path = Written(pic);
  std::vector<char> b = Bytes(path);
  // Width and height are the first fields after the lead (16 bytes).
  for (int i = 0; i < 4; ++i) b[16 + i] = b[20 + i] = static_cast<char>(0x7F);
  Put(path, b);
  TBitmap dest;
  EXPECT_THROW(ReadRecoveryInfo(path), ELimitError);
  EXPECT_THROW(ReadRecoveryFile(path, dest), ELimitError);
}

}  // namespace
