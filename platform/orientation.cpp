// EXIF orientation: a bounds-checked walk over a TIFF header and its first directory (every
// offset read from the file is checked before it is followed), and the turn upright.
#include "platform/orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/parallel.h"

namespace vorbel {

namespace {

struct TReader {
  const uint8_t* p;
  size_t n;
  bool big;  // "MM": most significant byte first
  bool Has(size_t at, size_t len) const { return at <= n && len <= n - at; }
  unsigned U16(size_t at) const { return big ? (p[at] << 8) | p[at + 1] : p[at] | (p[at + 1] << 8); }
  uint32_t U32(size_t at) const {
    return big ? (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3]
               : p[at] | (uint32_t(p[at + 1]) << 8) | (uint32_t(p[at + 2]) << 16) | (uint32_t(p[at + 3]) << 24);
  }
};

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShort = 3, kLong = 4;

}  // namespace

TOrientationTag ExifOrientation(const uint8_t* tiff, size_t size) {
  TOrientationTag bad;
  bad.Malformed = true;
  if (!tiff || size < 8) return bad;
  TReader r{tiff, size, false};
  if (tiff[0] == 'M' && tiff[1] == 'M') r.big = true;
  else if (!(tiff[0] == 'I' && tiff[1] == 'I')) return bad;
  if (r.U16(2) != 42) return bad;
  const size_t ifd = r.U32(4);
  if (!r.Has(ifd, 2)) return bad;
  const unsigned entries = r.U16(ifd);
  if (!r.Has(ifd + 2, size_t(entries) * 12)) return bad;
  for (unsigned i = 0; i < entries; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (r.U16(e) != kOrientationTag) continue;
    const unsigned type = r.U16(e + 2);
    const uint32_t count = r.U32(e + 4);
    if (count < 1 || (type != kShort && type != kLong)) return bad;
    const uint32_t v = type == kShort ? r.U16(e + 8) : r.U32(e + 8);
    if (v < 1 || v > 8) return bad;
    return TOrientationTag{static_cast<int>(v), false};
  }
  return TOrientationTag{};
}

TOrientationTag JpegOrientation(const uint8_t* jpeg, size_t size) {
  if (!jpeg || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return TOrientationTag{};
  size_t at = 2;
  while (at + 4 <= size) {
    if (jpeg[at] != 0xFF) break;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // The picture data starts at SOS; markers without a length end the header too.
    if (marker == 0xDA || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) break;
    const size_t len = (size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
    if (len < 2 || at + 2 + len > size) break;
    const uint8_t* body = jpeg + at + 4;
    const size_t bodyLen = len - 2;
    if (marker == 0xE1 && bodyLen >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
      return ExifOrientation(body + 6, bodyLen - 6);
    at += 2 + len;
  }
  return TOrientationTag{};
}

void OrientUpright(TBitmap& bmp, int o) {
  if (o < 2 || o > 8 || bmp.Width() <= 0 || bmp.Height() <= 0) return;
  const int w = bmp.Width(), h = bmp.Height();
  const bool swap = o >= 5;
  const int ow = swap ? h : w, oh = swap ? w : h;
  const int bpp = bmp.BytesPerPixel();
  const ptrdiff_t stride = bmp.RowStep();
  TBitmap out;
  AllocateDecoded(out, ow, oh, bmp.PixelFormat());
  const TBitmap& in = bmp;
  // Each output row walks the source with one constant step: along a row for 2..4, down (or up)
  // a column for 5..8. The source pixel of output (0, yo) is first(yo).
  auto first = [&](int yo, ptrdiff_t& step) -> const uint8_t* {
    int c, r;
    switch (o) {
      case 2: c = w - 1, r = yo, step = -bpp; break;
      case 3: c = w - 1, r = h - 1 - yo, step = -bpp; break;
      case 4: c = 0, r = h - 1 - yo, step = bpp; break;
      case 5: c = yo, r = 0, step = stride; break;
      case 6: c = yo, r = h - 1, step = -stride; break;
      case 7: c = w - 1 - yo, r = h - 1, step = -stride; break;
      default: c = w - 1 - yo, r = 0, step = stride; break;
    }
    return in.ScanLine(r) + ptrdiff_t(c) * bpp;
  };
  // Output rows go in groups of kGroup: for 5..8 their source pixels then lie side by side in one
  // source row, read together instead of kGroup columns walked apart.
  constexpr int kGroup = 8;
  ParallelRowsQuiet(0, (oh + kGroup - 1) / kGroup, [&](int g0, int g1) {
    for (int yo = g0 * kGroup; yo < std::min(oh, g1 * kGroup); yo += kGroup) {
      const int n = std::min(kGroup, oh - yo);
      const uint8_t* s[kGroup];
      uint8_t* d[kGroup];
      ptrdiff_t step = 0;
      for (int k = 0; k < n; ++k) s[k] = first(yo + k, step), d[k] = out.ScanLine(yo + k);
      for (int x = 0; x < ow; ++x) {
        const ptrdiff_t at = x * step;
        for (int k = 0; k < n; ++k) {
          const uint8_t* p = s[k] + at;
          uint8_t* q = d[k] + x * bpp;
          if (bpp == 3) q[0] = p[0], q[1] = p[1], q[2] = p[2];
          else std::memcpy(q, p, static_cast<size_t>(bpp));
        }
      }
    }
  });
  TakeDecoded(bmp, out);
}

namespace {
std::vector<uint8_t>& MirrorScratch(size_t bytes) {
  thread_local std::vector<uint8_t> scratch;
  if (scratch.size() < bytes) scratch.resize(bytes);
  return scratch;
}
}  // namespace

void MirrorRows(TBitmap& bmp, int y0, int y1) {
  const int w = bmp.Width(), bpp = bmp.BytesPerPixel();
  for (int y = y0; y < y1; ++y) {
    uint8_t* a = bmp.ScanLine(y);
    uint8_t* b = a + ptrdiff_t(w - 1) * bpp;
    if (bpp == 3 && w >= 2) {
      // Through a copy in the cache: pixels move as 4-byte words in rising addresses of the
      // copy (the fourth byte is overwritten by the next pixel), the row's last pixel first
      // with its 3 bytes, since a word there would read past the row.
      std::vector<uint8_t>& copy = MirrorScratch(static_cast<size_t>(w) * 3 + 1);
      uint8_t* q = copy.data();
      q[0] = b[0], q[1] = b[1], q[2] = b[2];
      for (int x = w - 2; x >= 0; --x) {
        uint32_t v;
        std::memcpy(&v, a + ptrdiff_t(x) * 3, 4);
        std::memcpy(q + ptrdiff_t(w - 1 - x) * 3, &v, 4);
      }
      std::memcpy(a, q, static_cast<size_t>(w) * 3);
    } else
      for (; a < b; a += bpp, b -= bpp)
        for (int i = 0; i < bpp; ++i) std::swap(a[i], b[i]);
  }
}

void OrientRowsUpright(const TBitmap& band, int row0, int rows, int w, int h, int o, TBitmap& upright) {
  if (o < 2 || o > 8 || rows <= 0 || w <= 0) return;
  const int bpp = band.BytesPerPixel();
  auto copy = [bpp](uint8_t* q, const uint8_t* p) {
    if (bpp == 3) q[0] = p[0], q[1] = p[1], q[2] = p[2];
    else std::memcpy(q, p, static_cast<size_t>(bpp));
  };
  if (o <= 4) {
    // A stored row stays one row: mirrored for 2 and 3, moved to the other end for 3 and 4.
    for (int k = 0; k < rows; ++k) {
      const int r = row0 + k;
      const uint8_t* s = band.ScanLine(k);
      uint8_t* d = upright.ScanLine(o == 2 ? r : h - 1 - r);
      if (o == 4) std::memcpy(d, s, static_cast<size_t>(w) * bpp);
      else
        for (int c = 0; c < w; ++c) copy(d + ptrdiff_t(w - 1 - c) * bpp, s + ptrdiff_t(c) * bpp);
    }
    return;
  }
  // A stored column becomes a row: the band's rows fill one run of each upright row, left to
  // right for 5 and 8 (x = r), right to left for 6 and 7 (x = h - 1 - r). The band's rows are
  // few, so the cache lines read across them stay in the cache from one column to the next.
  const bool down = o == 5 || o == 8;
  const ptrdiff_t step = down ? bpp : -bpp;
  const ptrdiff_t x0 = down ? row0 : h - 1 - row0;
  const uint8_t* s[64];
  for (int k0 = 0; k0 < rows; k0 += 64) {
    const int n = std::min(64, rows - k0);
    for (int k = 0; k < n; ++k) s[k] = band.ScanLine(k0 + k);
    const ptrdiff_t start = (x0 + (down ? k0 : -k0)) * bpp;
    for (int c = 0; c < w; ++c) {
      uint8_t* d = upright.ScanLine(o <= 6 ? c : w - 1 - c) + start;
      const ptrdiff_t at = ptrdiff_t(c) * bpp;
      if (bpp != 3 || c == w - 1) {
        for (int k = 0; k < n; ++k, d += step) copy(d, s[k] + at);
        continue;
      }
      // 24-bit pixels move as 4-byte words, in rising addresses: the fourth byte lands on the
      // next pixel's place, written right after; only the run's last pixel moves 3 bytes. The
      // fourth byte read is the next column's (this is not the last).
      auto move4 = [](uint8_t* q, const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        std::memcpy(q, &v, 4);
      };
      if (down) {
        for (int k = 0; k < n - 1; ++k, d += 3) move4(d, s[k] + at);
        copy(d, s[n - 1] + at);
      } else {
        d -= ptrdiff_t(n - 1) * 3;
        for (int k = n - 1; k > 0; --k, d += 3) move4(d, s[k] + at);
        copy(d, s[0] + at);
      }
    }
  }
}

}  // namespace vorbel
