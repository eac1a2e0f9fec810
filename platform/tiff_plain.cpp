// TIFF strips of plain 8-bit layouts read straight into the picture. Uncompressed strips are
// taken from the file's bytes in place, rows in parallel; compressed ones are decoded by libtiff
// in bands of strips on the pool, each band through a handle of its own.
#include "platform/tiff_plain.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/codecs.h"
#include "platform/icc.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

std::atomic<bool> gPlainStrips{true};

// The file in memory as libtiff reads it, for a handle of one band's own: libtiff decodes
// strips through a handle's state, so bands decoding at once each open the file again.
struct TMemoryFile {
  const uint8_t* data;
  toff_t size, pos = 0;
  bool failed = false;
};

TIFF* OpenAgain(TMemoryFile& f, TIFFOpenOptions* options) {
  auto read = [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
    auto* m = static_cast<TMemoryFile*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, static_cast<size_t>(k));
    m->pos += k;
    return static_cast<tmsize_t>(k);
  };
  auto seek = [](thandle_t h, toff_t off, int whence) -> toff_t {
    auto* m = static_cast<TMemoryFile*>(h);
    const toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (off > ~toff_t(0) - base) return static_cast<toff_t>(-1);
    return m->pos = base + off;
  };
  auto map = [](thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<TMemoryFile*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
  };
  return TIFFClientOpenExt(
      "TIFF picture", "r", &f, read, [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; }, seek,
      [](thandle_t) { return 0; }, [](thandle_t h) { return static_cast<TMemoryFile*>(h)->size; }, map,
      [](thandle_t, void*, toff_t) {}, options);
}

enum class TKind { Rgb, Grey, WhiteIsZero, Palette };

// The row of n pixels of samples s in the picture's B, G, R bytes; table: the palette's B, G, R.
void PutRow(TKind kind, const uint8_t* s, uint32_t n, const uint8_t* table, uint8_t* d) {
  switch (kind) {
    case TKind::Rgb:
      for (uint32_t x = 0; x < n; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
      break;
    case TKind::Grey:
      for (uint32_t x = 0; x < n; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
      break;
    case TKind::WhiteIsZero:
      for (uint32_t x = 0; x < n; ++x, d += 3) d[0] = d[1] = d[2] = static_cast<uint8_t>(255 - s[x]);
      break;
    case TKind::Palette:
      for (uint32_t x = 0; x < n; ++x, d += 3) std::memcpy(d, table + 3 * s[x], 3);
      break;
  }
}

}  // namespace

void SetTiffReadsPlainStrips(bool on) { gPlainStrips = on; }

bool DecodeTiffPlainStrips(TIFF* tif, const uint8_t* data, size_t size, uint32_t w, uint32_t h, TBitmap& dest) {
  if (!gPlainStrips || TIFFIsTiled(tif)) return false;
  uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  uint16_t orientation = ORIENTATION_TOPLEFT, fill = FILLORDER_MSB2LSB, compression = COMPRESSION_NONE;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  if (bps != 8 || format != SAMPLEFORMAT_UINT || orientation != ORIENTATION_TOPLEFT || fill != FILLORDER_MSB2LSB ||
      extraCount != 0 || compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG)
    return false;
  TKind kind;
  if (photometric == PHOTOMETRIC_RGB && spp == 3 && planar == PLANARCONFIG_CONTIG) kind = TKind::Rgb;
  else if (photometric == PHOTOMETRIC_MINISBLACK && spp == 1) kind = TKind::Grey;
  else if (photometric == PHOTOMETRIC_MINISWHITE && spp == 1) kind = TKind::WhiteIsZero;
  else if (photometric == PHOTOMETRIC_PALETTE && spp == 1) kind = TKind::Palette;
  else return false;

  // The palette as libtiff's RGBA interface reads it: 16-bit entries, unless none exceeds 255
  // (a file written with 8-bit entries), which are taken as they are.
  uint8_t table[256 * 3];
  if (kind == TKind::Palette) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
    bool wide = false;
    for (int i = 0; i < 256; ++i) wide = wide || r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
    const int shift = wide ? 8 : 0;
    for (int i = 0; i < 256; ++i) {
      table[3 * i] = static_cast<uint8_t>(b[i] >> shift);
      table[3 * i + 1] = static_cast<uint8_t>(g[i] >> shift);
      table[3 * i + 2] = static_cast<uint8_t>(r[i] >> shift);
    }
  }

  uint32_t rps = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  rps = std::clamp<uint32_t>(rps, 1, h);
  const uint32_t strips = (h + rps - 1) / rps;
  if (TIFFNumberOfStrips(tif) < strips) return false;
  const size_t rowBytes = static_cast<size_t>(w) * spp;

  TBitmap out;
  AllocateDecoded(out, static_cast<int>(w), static_cast<int>(h));
  if (compression == COMPRESSION_NONE) {
    // Every strip must hold its rows whole within the file; a short one is damage.
    std::vector<const uint8_t*> at(strips);
    for (uint32_t i = 0; i < strips; ++i) {
      const uint64_t offset = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
      const uint64_t need = static_cast<uint64_t>(std::min(rps, h - i * rps)) * rowBytes;
      if (offset > size || size - offset < need || count < need) return false;
      at[i] = data + offset;
    }
    ParallelRowsQuiet(0, static_cast<int>(h), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const uint32_t strip = static_cast<uint32_t>(y) / rps;
        PutRow(kind, at[strip] + (static_cast<uint32_t>(y) - strip * rps) * rowBytes, w, table, out.ScanLine(y));
      }
    });
  } else {
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0 || static_cast<uint64_t>(stripSize) < rowBytes * rps) return false;
    // Bands of strips on the pool, each through a handle of its own; any error in any strip
    // sends the whole picture the RGBA way, which reports the damage.
    std::atomic<bool> failed{false};
    const tdir_t directory = TIFFCurrentDirectory(tif);
    ParallelRowsQuiet(0, static_cast<int>(strips), [&](int s0, int s1) {
      TMemoryFile file{data, static_cast<toff_t>(size)};
      TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
      if (!options) return failed.store(true);
      TIFFOpenOptionsSetErrorHandlerExtR(
          options,
          [](TIFF*, void* user, const char*, const char*, va_list) {
            static_cast<TMemoryFile*>(user)->failed = true;
            return 1;
          },
          &file);
      TIFFOpenOptionsSetWarningHandlerExtR(
          options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
      // The same bound on libtiff's buffers as the first handle's.
      TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                          static_cast<tmsize_t>(std::min<uint64_t>(MaxPictureFileBytes(), INT64_MAX)));
      TIFF* own = OpenAgain(file, options);
      if (own && TIFFCurrentDirectory(own) != directory && !TIFFSetDirectory(own, directory)) file.failed = true;
      std::vector<uint8_t> buffer;
      try {
        buffer.resize(static_cast<size_t>(stripSize));
      } catch (const std::bad_alloc&) {
        file.failed = true;
      }
      for (uint32_t i = static_cast<uint32_t>(s0); own && !file.failed && i < static_cast<uint32_t>(s1); ++i) {
        const uint32_t rows = std::min(rps, h - i * rps);
        const tmsize_t want = static_cast<tmsize_t>(rows * rowBytes);
        if (TIFFReadEncodedStrip(own, i, buffer.data(), want) != want) file.failed = true;
        else
          for (uint32_t r = 0; r < rows; ++r)
            PutRow(kind, buffer.data() + r * rowBytes, w, table, out.ScanLine(static_cast<int>(i * rps + r)));
      }
      if (!own || file.failed) failed.store(true);
      if (own) TIFFClose(own);
      TIFFOpenOptionsFree(options);
    });
    if (failed) return false;
  }

  uint32_t profileSize = 0;
  void* profile = nullptr;
  if (kind != TKind::Palette && TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile))
    ConvertProfileToSrgb(static_cast<const uint8_t*>(profile), profileSize, out, kind != TKind::Rgb);
  dest.Assign(std::move(out));
  return true;
}

}  // namespace vorbel
