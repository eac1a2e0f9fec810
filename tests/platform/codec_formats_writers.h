// Writers of PNG, TIFF and GIF files in every layout, straight through the libraries, so that the
// decoders are tried on what other programs write (Vorbel itself writes only 8-bit RGB).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorbel::testing {

struct TPngLayout {
  int colorType;  // PNG_COLOR_TYPE_*
  int depth;      // bits a sample
  bool interlaced = false;
  int transparentGrey = -1;  // a tRNS grey value, for grey pictures
};
// Samples are given per pixel and channel in the file's own order and depth (palette pictures:
// indices, with the palette and its alphas given).
struct TPngPalette {
  std::vector<uint8_t> rgb;    // 3 a colour
  std::vector<uint8_t> alpha;  // tRNS, may be shorter
};
std::vector<uint8_t> WritePng(int w, int h, const TPngLayout& layout, const std::vector<uint16_t>& samples,
                              const TPngPalette& palette = {}, const std::vector<uint8_t>& icc = {});

// A TIFF file written by libtiff to path: samples per pixel 1 (grey), 2 (grey + alpha), 3 (RGB)
// or 4 (RGBA, unassociated alpha unless told otherwise; or CMYK), 8, 16 or 32 (float) bits,
// optionally tiled and compressed; pages after the first are filled with zeros.
struct TTiffLayout {
  int spp = 3;
  int bits = 8;
  int compression = 1;  // COMPRESSION_NONE
  bool tiled = false;
  int pages = 1;
  // The photometric tag (-1: RGB from 3 samples, else grey), the kind of the extra sample of
  // grey + alpha and RGBA, 32-bit float samples (given as thousandths), an ICC profile.
  int photometric = -1;
  int extra = 2;  // EXTRASAMPLE_UNASSALPHA
  bool floats = false;
  std::vector<uint8_t> icc = {};
};
void WriteTiff(const std::string& path, int w, int h, const TTiffLayout& layout, const std::vector<uint16_t>& samples);

// A GIF with a global colour table, one frame of fw x fh at (left, top) on a w x h screen, an
// optional transparent index and interlacing, then a second frame of index 0 everywhere.
struct TGifLayout {
  int screenW, screenH, left, top, frameW, frameH;
  int transparent = -1;
  bool interlaced = false;
};
std::vector<uint8_t> WriteGif(const TGifLayout& layout, const std::vector<uint8_t>& rgbTable,
                              const std::vector<uint8_t>& indices);

// An sRGB-like ICC profile (sRGB curves) whose red and green primaries are swapped, and a grey
// profile of gamma 1.
std::vector<uint8_t> SwappedProfile();
std::vector<uint8_t> LinearGreyProfile();

// A JPEG of the 24-bit B, G, R rows with an ICC profile embedded.
std::vector<uint8_t> WriteJpegWithProfile(int w, int h, const std::vector<uint8_t>& bgr,
                                          const std::vector<uint8_t>& icc);

}  // namespace vorbel::testing
