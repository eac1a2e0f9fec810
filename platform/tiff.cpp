// TIFF through libtiff's RGBA interface: the first page of any layout it reads (bilevel, grey,
// palette, RGB, YCbCr, CMYK, Lab; strips or tiles; every compression libtiff was built with).
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/orientation.h"
#include "platform/tiff_plain.h"
#include "platform/tiff_samples.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Not a valid TIFF picture: " + why); }

struct Source {
  const uint8_t* data;
  toff_t size;
  toff_t pos;
  char message[256];
  int errors = 0;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<Source*>(h);
  if (n <= 0 || s->pos >= s->size) return 0;
  tmsize_t k = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(n), s->size - s->pos));
  std::memcpy(buf, s->data + s->pos, static_cast<size_t>(k));
  s->pos += static_cast<toff_t>(k);
  return k;
}
tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Source*>(h);
  toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
  // Positions past the end are allowed (reads there return nothing); wrapping is not.
  if (off > ~toff_t(0) - base) return static_cast<toff_t>(-1);
  s->pos = base + off;
  return s->pos;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Source*>(h)->size; }
int Map(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<Source*>(h);
  *base = const_cast<uint8_t*>(s->data);
  *size = s->size;
  return 1;
}
void Unmap(thandle_t, void*, toff_t) {}

// The first error libtiff reports is kept for the message; warnings are dropped.
int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* s = static_cast<Source*>(user);
  if (s->message[0] == '\0') std::vsnprintf(s->message, sizeof s->message, fmt, ap);
  ++s->errors;
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Handles {
  TIFFOpenOptions* options = nullptr;
  TIFF* tif = nullptr;
  ~Handles() {
    if (tif) TIFFClose(tif);
    if (options) TIFFOpenOptionsFree(options);
  }
};

// The most pixels one byte of data can describe in the file's compression: uncompressed data
// holds them plainly, the general codings are bounded by their longest expansion (PackBits 128
// bytes from 2, Deflate 1032 from 1, LZW at most about 2560 from a 12-bit code's byte and a
// half); fax coding can describe a blank row in one bit, and no other coding libtiff reads
// reaches further.
int64_t PixelsPerByte(uint16_t compression, int bitsPerPixel) {
  auto of = [&](int64_t bytesPerByte) { return bytesPerByte * 8 / std::max(bitsPerPixel, 1) + 1; };
  switch (compression) {
    case COMPRESSION_NONE: return of(1);
    case COMPRESSION_PACKBITS: return of(64);
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return of(1032);
    case COMPRESSION_LZW: return of(2560);
    default: return int64_t(1) << 16;
  }
}

// The strips or tiles whose data libtiff cannot decode (of `count`), after a read that reported
// errors. Decoding each alone tells which they are.
std::vector<uint32_t> UndecodableBlocks(TIFF* tif, uint32_t& count) {
  const bool tiled = TIFFIsTiled(tif);
  count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const tmsize_t blockSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  std::vector<uint32_t> bad;
  if (blockSize <= 0) {
    for (uint32_t i = 0; i < count; ++i) bad.push_back(i);
    return bad;
  }
  std::vector<uint8_t> scratch(static_cast<size_t>(blockSize));
  for (uint32_t i = 0; i < count; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, scratch.data(), blockSize)
                               : TIFFReadEncodedStrip(tif, i, scratch.data(), blockSize);
    if (got < 0) bad.push_back(i);
  }
  return bad;
}

// Paints the pixels of the undecodable strips or tiles grey, as a damaged JPEG shows what is
// missing. The raster holds the rows as stored, so a block's rows are the raster's.
void GreyOut(TIFF* tif, const std::vector<uint32_t>& bad, uint32_t w, uint32_t h, uint32_t* raster) {
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const uint32_t grey = 0xFF808080u;  // R, G, B 128, A 255
  auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < std::min(y1, h); ++y)
      std::fill(raster + static_cast<size_t>(y) * w + x0, raster + static_cast<size_t>(y) * w + std::min(x1, w), grey);
  };
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0) return;
    const uint32_t across = (w + tw - 1) / tw, down = (h + th - 1) / th;
    for (uint32_t i : bad) {
      const uint32_t t = i % std::max<uint32_t>(across * down, 1);
      fill(t % across * tw, t / across * th, t % across * tw + tw, t / across * th + th);
    }
  } else {
    uint32_t rps = h;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    rps = std::clamp<uint32_t>(rps, 1, h);
    const uint32_t perPlane = (h + rps - 1) / rps;
    for (uint32_t i : bad) {
      const uint32_t strip = planar == PLANARCONFIG_SEPARATE ? i % perPlane : i;
      fill(0, strip * rps, w, strip * rps + rps);
    }
  }
}

}  // namespace

bool DecodeTiff(const uint8_t* data, size_t size, TBitmap& dest) {
  if (!data || size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    Bad("the file does not start with a TIFF byte order mark");
  Source src{data, static_cast<toff_t>(size), 0, ""};
  Handles h;
  h.options = TIFFOpenOptionsAlloc();
  if (!h.options) throw ELimitError("Not enough memory to read the TIFF picture");
  TIFFOpenOptionsSetErrorHandlerExtR(h.options, OnError, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(h.options, OnWarning, &src);
  // No single buffer of libtiff's (a strip, a tile, a tag) may be larger than a whole picture.
  TIFFOpenOptionsSetMaxSingleMemAlloc(h.options,
                                      static_cast<tmsize_t>(std::min<uint64_t>(MaxPictureFileBytes(), INT64_MAX)));
  h.tif = TIFFClientOpenExt("TIFF picture", "r", &src, Read, Write, Seek, Close, Size, Map, Unmap, h.options);
  if (!h.tif) Bad(src.message[0] ? src.message : "libtiff cannot open it");

  uint32_t w = 0, ht = 0;
  if (!TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &ht) || w == 0 ||
      ht == 0)
    Bad("the picture has no size");
  CheckPictureSize(w, ht);
  uint16_t compression = COMPRESSION_NONE, bps = 1, spp = 1;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  CheckCompressedSize(w, ht, size, PixelsPerByte(compression, int(bps) * spp));
  if (!TIFFIsCODECConfigured(compression))
    throw EInvalidGraphic("This TIFF picture is not supported: its compression (" + std::to_string(compression) +
                          ") is unknown");
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
  // Layouts the RGBA interface below gets wrong are read from their samples.
  if (TBitmap special; DecodeTiffSamples(h.tif, w, ht, special)) {
    OrientUpright(special, orientation);
    TakeDecoded(dest, special);
    return false;
  }
  // Plain 8-bit strips are read directly; a strip that reports an error goes the RGBA way.
  src.errors = 0;
  if (TBitmap plain; DecodeTiffPlainStrips(h.tif, data, size, w, ht, plain) && src.errors == 0) {
    TakeDecoded(dest, plain);
    return false;
  }
  src.message[0] = '\0';
  char why[1024] = "";
  if (!TIFFRGBAImageOK(h.tif, why)) throw EInvalidGraphic(std::string("This TIFF picture is not supported: ") + why);

  TBitmap decoded;
  // The RGBA raster is one 32-bit value a pixel, rows of exactly width values: a pf32bit bitmap.
  AllocateDecoded(decoded, static_cast<int>(w), static_cast<int>(ht), pf32bit);
  auto* raster = reinterpret_cast<uint32_t*>(decoded.ScanLine(0));
  src.errors = 0;
  // Read as stored (asking for the file's own orientation makes libtiff flip nothing), then
  // turned upright below: libtiff's own turn only flips, which mirrors 5..8.
  if (!TIFFReadRGBAImageOriented(h.tif, w, ht, raster, orientation, 0))
    Bad(src.message[0] ? src.message : "the picture data cannot be read");
  // libtiff goes on past data it cannot decode and says so only to the error handler: a damaged
  // file, decoded as far as it goes, or refused when none of its strips or tiles decodes.
  bool damaged = false;
  if (src.errors > 0) {
    const std::string first = src.message;
    uint32_t blocks = 0;
    const std::vector<uint32_t> bad = UndecodableBlocks(h.tif, blocks);
    if (bad.size() >= blocks) Bad(first.empty() ? "the picture data cannot be decoded" : first);
    GreyOut(h.tif, bad, w, ht, raster);
    damaged = !bad.empty();
  }
  // Each value holds R, G, B and A from the low byte up, colours premultiplied by alpha:
  // composite over white and store B, G, R.
  TBitmap flat;
  AllocateDecoded(flat, static_cast<int>(w), static_cast<int>(ht));
  for (uint32_t y = 0; y < ht; ++y) {
    const uint32_t* s = raster + static_cast<size_t>(y) * w;
    uint8_t* d = flat.ScanLine(static_cast<int>(y));
    for (uint32_t x = 0; x < w; ++x, d += 3) {
      uint32_t v = s[x], white = 255 - TIFFGetA(v);
      d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetB(v) + white));
      d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetG(v) + white));
      d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetR(v) + white));
    }
  }
  decoded.Assign(TBitmap());

  uint32_t profileSize = 0;
  void* profile = nullptr;
  uint16_t photometric = PHOTOMETRIC_RGB;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  if ((photometric == PHOTOMETRIC_RGB || grey) && TIFFGetField(h.tif, TIFFTAG_ICCPROFILE, &profileSize, &profile))
    ConvertProfileToSrgb(static_cast<const uint8_t*>(profile), profileSize, flat, grey);
  OrientUpright(flat, orientation);
  TakeDecoded(dest, flat);
  return damaged;
}

}  // namespace vorbel
