// JPEG coding: quality, grey output, CMYK decoding, errors as exceptions and size limits.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include <cstring>
#include <jpeglib.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/jpeg.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// A picture with detail everywhere: gradients crossed by a fine pattern.
void Detailed(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  // The divisions by w and h stop just short of 255: x = 127 at w = 128 gives 127 * 255 / 128 =
  // 253. The exclusive-or makes blue jump between neighbours: in row 0 it runs 0, 37, 74 and has
  // wrapped to 3 at x = 7.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, RGB((x * 255) / w, (y * 255) / h, ((x ^ y) * 37) & 255));
}

// Smooth gradients that JPEG keeps closely.
void Smooth(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  // The channels stay within 0..255 only for small pictures. At 64 x 64 the last pixel is red 252,
  // green 126, blue 74; from x = 64 on, red would pass 255.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, RGB(x * 4, y * 2, 200 - x - y));
}

// Takes the path through Assign and SaveToMemory, so its bytes are the reference that other ways
// of compressing the same bitmap are compared with.
std::vector<uint8_t> Encode(const TBitmap& b, int quality, bool grey = false) {
  TJPEGImage j;
  j.SetCompressionQuality(quality);
  j.SetGrayscale(grey);
  j.Assign(b);
  std::vector<uint8_t> out;
  j.SaveToMemory(out);
  return out;
}

// An exception from the load or from the decode passes on to the caller.
void Decode(const std::vector<uint8_t>& data, TBitmap& b) {
  TJPEGImage j;
  j.LoadFromMemory(data.data(), data.size());
  j.DecodeTo(b);
}

// The mean is per channel, not per pixel: a picture off by 3 in red alone scores 1.0. b is read at
// a's coordinates, so callers check that the sizes match first, and neither may be empty.
double MeanError(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      TColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

// Position of the first marker 0xFF code, or npos.
size_t FindMarker(const std::vector<uint8_t>& d, uint8_t code, size_t from = 2) {
  // The default start of 2 skips the start-of-image marker. Writing the bound as i + 1 < size
  // keeps d[i + 1] in range and lets empty input fall straight through.
  for (size_t i = from; i + 1 < d.size(); ++i)
    if (d[i] == 0xFF && d[i + 1] == code) return i;
  return std::string::npos;
}

// Number of components in the frame header (baseline, extended or progressive).
int FrameComponents(const std::vector<uint8_t>& d) {
  for (uint8_t sof : {0xC0, 0xC1, 0xC2}) {
    size_t at = FindMarker(d, sof);
    // After the two marker bytes come the length (2), the precision (1), the height (2) and the
    // width (2), which puts the component count at offset 9.
    if (at != std::string::npos && at + 9 < d.size()) return d[at + 9];
  }
  return -1;
}

// A 16 x 16 picture of one pixel value written directly through libjpeg, with setup() choosing
// the file's colour space and coding.
struct JpegErr {
  // Must stay the first member: libjpeg hands back a pointer to pub, and error_exit casts it to
  // the whole JpegErr to reach jump.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// The length of pixel sets the number of input components, so it has to suit the colour space
// passed in. A libjpeg error gives an empty vector, which the tests check for before using the
// file.
std::vector<uint8_t> BareJpeg(const std::vector<uint8_t>& pixel, J_COLOR_SPACE in,
                              void (*setup)(jpeg_compress_struct&, bool), bool flag) {
  jpeg_compress_struct c;
  JpegErr err;
  c.err = jpeg_std_error(&err.pub);
  // libjpeg's own error_exit ends the process, and a replacement must not return either, so it
  // jumps back to the setjmp below.
  err.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<JpegErr*>(p->err)->jump, 1); };
  // A null buffer makes jpeg_mem_dest allocate one and enlarge it as needed; it then belongs to
  // this function and is released with free.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 16, c.image_height = 16;
  // Both are set before jpeg_set_defaults, which picks the file's colour space from the input's.
  c.input_components = static_cast<int>(pixel.size()), c.in_color_space = in;
  jpeg_set_defaults(&c);
  // Runs after the defaults, which would otherwise overwrite its choices, and before
  // jpeg_start_compress, which fixes them.
  setup(c, flag);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  // One row serves for all 16 lines; for CMYK it is 16 * 4 = 64 bytes.
  for (int x = 0; x < 16; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  while (c.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Writes out what is still buffered and stores the final address and length in mem and size, so
  // the copy can only be taken after it.
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// CMYK, with the Adobe marker (values stored inverted, as Adobe applications do) when adobe
// is set; YCCK always carries the marker.
std::vector<uint8_t> CmykFixture(const std::vector<uint8_t>& cmyk, bool adobe, bool ycck) {
  auto plain = [](jpeg_compress_struct& c, bool adobe) {
    jpeg_set_colorspace(&c, JCS_CMYK);
    // Set after jpeg_set_colorspace, which turns the marker on for CMYK by itself.
    c.write_Adobe_marker = adobe;
    jpeg_set_quality(&c, 100, TRUE);
  };
  auto transformed = [](jpeg_compress_struct& c, bool) {
    jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, 100, TRUE);
  };
  // The unary plus turns each lambda into a plain function pointer, giving both arms the one type
  // that BareJpeg takes.
  return BareJpeg(cmyk, JCS_CMYK, ycck ? +transformed : +plain, adobe);
}

}  // namespace

TEST(JpegCodec, RoundTripDecodesTo24BitCloseToTheOriginal) {
  TBitmap src;
  Smooth(src, 61, 37);  // sizes that are not whole blocks
  std::vector<uint8_t> data = Encode(src, 95);
  ASSERT_GT(data.size(), 4u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xD8);
  EXPECT_EQ(FrameComponents(data), 3);
  TBitmap back;
  Decode(data, back);
  EXPECT_EQ(back.PixelFormat(), pf24bit);
  ASSERT_EQ(back.Width(), 61);
  ASSERT_EQ(back.Height(), 37);
  EXPECT_LT(MeanError(src, back), 1.5);

  // 32-bit and 8-bit sources compress the same colours, through a copy or straight from the
  // bitmap's rows.
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
    TBitmap other;
    other.Assign(src);
    other.SetPixelFormat(pf);
    std::vector<uint8_t> viaCopy = Encode(other, 95);
    // The picture has 61 * 37 = 2257 different colours, more than 8 bits a pixel can tell apart,
    // so the 8-bit file is only compared with its own direct version below.
    if (pf != pf8bit) {
      EXPECT_EQ(viaCopy, data);
    }
    TJPEGImage direct;
    direct.SetCompressionQuality(95);
    direct.Compress(other);
    EXPECT_EQ(direct.Data(), viaCopy) << pf;
    EXPECT_EQ(direct.Width(), 61);
  }
}

TEST(JpegCodec, HigherQualityGivesLargerFiles) {
  TBitmap src;
  Detailed(src, 128, 96);
  // Starting from 0, the first quality only has to give a file that is not empty; each later one
  // must be strictly larger than the one before.
  size_t last = 0;
  for (int q : {1, 10, 25, 50, 75, 90, 100}) {
    size_t size = Encode(src, q).size();
    EXPECT_GT(size, last) << "quality " << q;
    last = size;
  }
  TJPEGImage j;
  j.SetCompressionQuality(0);
  EXPECT_EQ(j.CompressionQuality(), 1);
  j.SetCompressionQuality(250);
  EXPECT_EQ(j.CompressionQuality(), 100);
}

TEST(JpegCodec, SettingsChangedAfterAssignApplyToTheNextSave) {
  TBitmap src;
  Detailed(src, 64, 64);
  TJPEGImage j;
  j.SetCompressionQuality(10);
  j.Assign(src);
  j.Compress();
  size_t low = j.Size();
  j.SetCompressionQuality(90);
  EXPECT_GT(j.Size(), low);
  // Equal to a fresh encoding at 90, so the new file is made from the assigned pixels and not from
  // the quality 10 result. No Compress call is needed between the change and the read.
  EXPECT_EQ(j.Data(), Encode(src, 90));
  j.SetGrayscale(true);
  EXPECT_EQ(FrameComponents(j.Data()), 1);
}

TEST(JpegCodec, GreyWritesOneComponentAndDecodesGrey) {
  TBitmap src;
  Detailed(src, 40, 24);
  std::vector<uint8_t> grey = Encode(src, 75, true);
  EXPECT_EQ(FrameComponents(grey), 1);
  EXPECT_LT(grey.size(), Encode(src, 75).size());
  TBitmap back;
  Decode(grey, back);
  for (int y = 0; y < back.Height(); ++y)
    for (int x = 0; x < back.Width(); ++x) {
      TColor c = back.GetPixel(x, y);
      ASSERT_EQ(GetRValue(c), GetGValue(c));
      ASSERT_EQ(GetGValue(c), GetBValue(c));
    }
}

TEST(JpegCodec, CmykFilesDecodeToRgb) {
  // Ink amounts C 0, M 255, Y 255, K 64 make a darkened red: R = 255 - 64, G = B = 0.
  const std::vector<uint8_t> ink = {0, 255, 255, 64}, inverted = {255, 0, 0, 191};
  // The Adobe values are 255 minus the ink, so K 64 is stored as 191. All three files must
  // therefore decode to the same red.
  struct Case {
    const char* what;
    std::vector<uint8_t> values;
    bool adobe, ycck;
  } cases[] = {
      {"plain CMYK", ink, false, false},
      {"Adobe inverted CMYK", inverted, true, false},
      {"Adobe YCCK", inverted, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data = CmykFixture(c.values, c.adobe, c.ycck);
    ASSERT_FALSE(data.empty());
    // Four components show that the fixture really is a CMYK or YCCK file and was not converted to
    // RGB on writing.
    EXPECT_EQ(FrameComponents(data), 4);
    TBitmap b;
    Decode(data, b);
    TColor p = b.GetPixel(8, 8);
    EXPECT_NEAR(GetRValue(p), 191, 3);
    EXPECT_NEAR(GetGValue(p), 0, 3);
    EXPECT_NEAR(GetBValue(p), 0, 3);
  }
}

TEST(JpegCodec, BrokenDataThrowsAndKeepsWhatWasHeld) {
  TBitmap src;
  Detailed(src, 16, 16);
  std::vector<uint8_t> good = Encode(src, 80);
  TJPEGImage j;
  j.LoadFromMemory(good.data(), good.size());

  std::vector<uint8_t> bmp = src.SaveToMemory();
  std::vector<uint8_t> headerCut(good.begin(), good.begin() + 30);
  std::vector<uint8_t> noFrame(good.begin(), good.begin() + 2);
  // A start marker followed at once by the end marker: well-formed markers with no picture between
  // them.
  noFrame.insert(noFrame.end(), {0xFF, 0xD9});
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {{"a BMP file", bmp}, {"cut inside the header", headerCut}, {"no frame", noFrame}, {"one byte", {0xFF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(j.LoadFromMemory(c.data.data(), c.data.size()), EJPEGError);
  }
  EXPECT_THROW(j.LoadFromMemory(nullptr, 0), EJPEGError);
  // The failed loads above all went to the same object, so a load may replace the held data only
  // once the new data has been accepted.
  EXPECT_EQ(j.Data(), good);

  // A decode that fails leaves the destination as it was.
  TBitmap dest(3, 3);
  dest.Canvas().SetPixels(1, 1, clRed);
  TJPEGImage empty;
  EXPECT_THROW(empty.DecodeTo(dest), EJPEGError);
  EXPECT_THROW(empty.Compress(), EJPEGError);
  std::vector<uint8_t> out;
  EXPECT_THROW(empty.SaveToMemory(out), EJPEGError);
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(dest.Canvas().Pixels(1, 1), clRed);
}

TEST(JpegCodec, TruncatedDataDecodesWhatItHoldsAndSaysSo) {
  TBitmap src;
  Smooth(src, 64, 64);
  const std::vector<uint8_t> whole = Encode(src, 90);
  std::vector<uint8_t> data = whole;
  data.resize(data.size() * 2 / 3);
  TBitmap b;
  TJPEGImage j;
  // Loading accepts the shortened file; the damage is only reported by the decode.
  j.LoadFromMemory(data.data(), data.size());
  bool damaged = false;
  j.DecodeTo(b, &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(b.Width(), 64);
  EXPECT_EQ(b.Height(), 64);
  // This pixel is in the first block of the picture, which is coded well before the cut.
  EXPECT_LT(std::abs(GetRValue(b.GetPixel(5, 2)) - GetRValue(src.GetPixel(5, 2))), 4);
  // The part past the cut is grey.
  EXPECT_EQ(b.GetPixel(60, 63), RGB(128, 128, 128));

  // An end marker in the middle of the coded data is damage too; a whole file is not.
  std::vector<uint8_t> corrupt = whole;
  size_t scan = 0;
  while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
  // Halfway between the scan header and the end of the file: a header at 600 in a file of 1400
  // bytes gives 1000, inside the coded data and clear of the tables.
  const size_t middle = (scan + whole.size()) / 2;
  corrupt[middle] = 0xFF;
  corrupt[middle + 1] = 0xD9;
  for (auto [what, bytes, expect] : {std::tuple{"whole", whole, false}, std::tuple{"corrupt", corrupt, true}}) {
    TJPEGImage k;
    k.LoadFromMemory(bytes.data(), bytes.size());
    // Starts as the opposite of the expected answer, so DecodeTo has to write the flag in both
    // cases, clearing it for a whole file as well as setting it for a damaged one.
    damaged = !expect;
    k.DecodeTo(b, &damaged);
    EXPECT_EQ(damaged, expect) << what;
  }
}

TEST(JpegCodec, SizeLimitsAreCheckedBeforeDecoding) {
  TBitmap src;
  Detailed(src, 16, 16);
  std::vector<uint8_t> data = Encode(src, 50);
  size_t sof = FindMarker(data, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  auto withSize = [&](int w, int h) {
    std::vector<uint8_t> d = data;
    // Height comes before width, each with its high byte first: 8000 is 0x1F40, stored as 1F 40.
    d[sof + 5] = static_cast<uint8_t>(h >> 8), d[sof + 6] = static_cast<uint8_t>(h);
    d[sof + 7] = static_cast<uint8_t>(w >> 8), d[sof + 8] = static_cast<uint8_t>(w);
    return d;
  };
  TJPEGImage j;
  // Beyond the pixel limit, and a large picture claimed by a few hundred bytes.
  for (auto d : {withSize(65000, 65000), withSize(8000, 8000)})
    EXPECT_THROW(j.LoadFromMemory(d.data(), d.size()), ELimitError);

  int64_t saved = TBitmap::MaxPixels;
  // The picture has 16 * 16 = 256 pixels, one over this limit. The setting is shared by all
  // bitmaps, so it is put back afterwards; EXPECT_THROW carries on after a failure, so the
  // restoring line is still reached.
  TBitmap::MaxPixels = 255;
  EXPECT_THROW(j.LoadFromMemory(data.data(), data.size()), ELimitError);
  TBitmap::MaxPixels = saved;
}

TEST(JpegCodec, EndlessScansAreRefused) {
  // A progressive file whose last scan is repeated past the scan limit; libjpeg only warns
  // about the repeats, so without the limit it would decode the picture over and over.
  std::vector<uint8_t> file = BareJpeg(
      {128}, JCS_GRAYSCALE, [](jpeg_compress_struct& c, bool) { jpeg_simple_progression(&c); }, false);
  ASSERT_FALSE(file.empty());

  size_t lastScan = std::string::npos;
  // Searching on from at + 2 steps past the marker just found, so the loop ends with the position
  // of the last scan header.
  for (size_t at = FindMarker(file, 0xDA); at != std::string::npos; at = FindMarker(file, 0xDA, at + 2)) lastScan = at;
  ASSERT_NE(lastScan, std::string::npos);
  std::vector<uint8_t> scan(file.begin() + static_cast<long>(lastScan), file.end() - 2);  // up to EOI
  std::vector<uint8_t> endless(file.begin(), file.end() - 2);
  // The copies begin at the scan header and bring no Huffman tables; those defined before the last
  // scan stay in force and serve every repeat.
  for (int i = 0; i < TJPEGImage::MaxScans + 10; ++i) endless.insert(endless.end(), scan.begin(), scan.end());
  endless.insert(endless.end(), {0xFF, 0xD9});

  TBitmap plain;
  EXPECT_NO_THROW(Decode(file, plain));
  TJPEGImage j;
  // Outside the try block because loading must succeed; the scans are only counted while decoding.
  j.LoadFromMemory(endless.data(), endless.size());
  TBitmap b;
  try {
    j.DecodeTo(b);
    ADD_FAILURE() << "decoded";
  } catch (const EJPEGError& e) {
    // Other decoding faults throw the same type, so the message is what shows that the scan limit
    // was the reason.
    EXPECT_NE(std::string(e.what()).find("too many scans"), std::string::npos) << e.what();
  }
}

TEST(JpegCodec, FilesSaveAtomicallyAndLoadBack) {
  fs::path dir = fs::temp_directory_path() / ("vorbel-jpeg-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TBitmap src;
  Detailed(src, 20, 10);
  TJPEGImage j;
  j.Assign(src);
  std::string path = (dir / "a.jpg").string();
  j.SaveToFile(path);
  EXPECT_THROW(j.SaveToFile((dir / "missing" / "a.jpg").string()), EFileError);
  TJPEGImage k;
  k.LoadFromFile(path);
  // Loading keeps the file's bytes as they are; decoding and compressing again would not give the
  // same data.
  EXPECT_EQ(k.Data(), j.Data());
  EXPECT_EQ(k.Width(), 20);
  EXPECT_EQ(k.Height(), 10);
  EXPECT_THROW(k.LoadFromFile((dir / "none.jpg").string()), EFileError);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load reads it.
  std::ofstream((dir / "text.jpg").string()) << "not a picture";
  EXPECT_THROW(k.LoadFromFile((dir / "text.jpg").string()), EJPEGError);
  EXPECT_EQ(k.Data(), j.Data());
  fs::remove_all(dir);
}

namespace {

// The luma component's sampling factors of a JPEG file, h * 10 + v (22 for 4:2:0, 11 for 4:4:4).
int LumaSampling(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct d;
  JpegErr err;
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<JpegErr*>(p->err)->jump, 1); };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return -1;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  // TRUE makes a file with tables but no picture an error, which arrives at the jump above and
  // gives -1.
  jpeg_read_header(&d, TRUE);
  // Copied out before the destroy call, which frees comp_info.
  const int f = d.comp_info[0].h_samp_factor * 10 + d.comp_info[0].v_samp_factor;
  jpeg_destroy_decompress(&d);
  return f;
}

// The picture through libjpeg with its standard Huffman tables and otherwise our settings.
std::vector<uint8_t> StandardTablesJpeg(const TBitmap& b, int quality) {
  jpeg_compress_struct c;
  JpegErr err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<JpegErr*>(p->err)->jump, 1); };
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(b.Width()), c.image_height = static_cast<JDIMENSION>(b.Height());
  // The rows go in as the bitmap holds them, blue first and 3 bytes a pixel, so b must be a 24-bit
  // bitmap.
  c.input_components = 3, c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  // The defaults sample luma 2 x 2 against the colour components. Setting every factor to 1 keeps
  // colour at full resolution, and without it the sizes and pixels could not be compared at high
  // quality.
  if (quality >= FullColourQuality)
    for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // libjpeg's row type is not const, but compression only reads from it.
    JSAMPROW r = const_cast<JSAMPROW>(b.ScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

}  // namespace

TEST(JpegCodec, HighQualityKeepsFullColourResolution) {
  // A one-pixel red line on white: at half colour resolution its red spreads into the white and
  // fades (#A42725 at quality 100).
  TBitmap line(16, 16, pf24bit);
  line.Canvas().Brush().SetColor(clWhite);
  line.Canvas().FillRect(TRect{0, 0, 16, 16});
  for (int y = 0; y < 16; ++y) line.SetPixel(5, y, clRed);
  // 89 and 90 sit on either side of the switch, so moving it by a single step fails the test.
  struct Case {
    int quality, sampling;
  } cases[] = {{75, 22}, {89, 22}, {90, 11}, {100, 11}};
  for (const Case& c : cases) {
    TJPEGImage j;
    j.SetCompressionQuality(c.quality);
    j.Compress(line);
    EXPECT_EQ(LumaSampling(j.Data()), c.sampling) << c.quality;
    if (c.quality == 100) {
      TBitmap back;
      j.DecodeTo(back);
      const TColor red = back.GetPixel(5, 8);
      // Half resolution would give red 0xA4 = 164, green 0x27 = 39 and blue 0x25 = 37, so each of
      // these three bounds catches it.
      EXPECT_GE(GetRValue(red), 245) << std::hex << red;
      EXPECT_LE(GetGValue(red), 10) << std::hex << red;
      EXPECT_LE(GetBValue(red), 10) << std::hex << red;
    }
  }
  // Grey stays one component whatever the quality.
  TJPEGImage grey;
  grey.SetGrayscale(true);
  grey.SetCompressionQuality(95);
  grey.Compress(line);
  EXPECT_EQ(LumaSampling(grey.Data()), 11);
}

TEST(JpegCodec, HuffmanTablesAreOptimisedForThePicture) {
  TBitmap b(96, 64, pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) b.SetPixel(x, y, RGB((x * x + y * 3) & 255, (x * y) & 255, (x + 2 * y) * 2 & 255));
  // One quality on each side of the change in colour sampling, so both layouts are covered.
  for (int q : {50, 90}) {
    TJPEGImage j;
    j.SetCompressionQuality(q);
    j.Compress(b);
    const std::vector<uint8_t> standard = StandardTablesJpeg(b, q);
    EXPECT_LT(j.Data().size(), standard.size()) << q;
    // The same pixels: only the coding of the coefficients differs.
    TBitmap ours, theirs;
    j.DecodeTo(ours);
    // Both files go through the same decoder, so a difference in pixels can only come from the
    // files.
    TJPEGImage s;
    s.LoadFromMemory(standard.data(), standard.size());
    s.DecodeTo(theirs);
    // Only the 96 * 3 = 288 pixel bytes of each row are compared, which relies on both pictures
    // decoding to 24 bits.
    for (int y = 0; y < 64; ++y) ASSERT_EQ(std::memcmp(ours.ScanLine(y), theirs.ScanLine(y), 96 * 3), 0) << q;
  }
}
