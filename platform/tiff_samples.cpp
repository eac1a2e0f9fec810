// TIFF pictures read from their samples: the whole picture's samples are read strip by strip
// (or tile by tile) into one buffer, then turned into pixels by layout.
#include "platform/tiff_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/icc.h"

namespace vorbel {

namespace {

// Pulls the raw samples of TIFF layouts that need their own conversion out of libtiff and turns
// them into an sRGB picture. LayoutOf reads the tags and picks a kind, or none, which makes the
// decoder return false before it reads anything. ReadSamples then gathers strips or tiles into one
// buffer of packed rows, and a switch on the kind converts that buffer row by row, through a
// colour profile or plain formulas. The result is built in a local picture and handed to the
// caller's at the very end, so a throw on the way leaves the caller's picture alone.
[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Not a valid TIFF picture: " + why); }

enum class TKind { None, FloatGrey, GreyAlpha, Cmyk, Lab, RgbProfile };

// The tags that decide how samples are read. The profile pointer refers to memory libtiff owns, so
// it must not be freed and is good only while tif stays open on this directory.
struct TLayout {
  uint16_t photometric = 0, spp = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t inkset = INKSET_CMYK;
  bool alpha = false, associated = false;
  const uint8_t* profile = nullptr;
  uint32_t profileSize = 0;
  TKind kind = TKind::None;
};

TLayout LayoutOf(TIFF* tif) {
  TLayout l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkset);
  uint16_t extraCount = 0;
  uint16_t* extras = nullptr;
  // Only the first extra sample is looked at: it follows the colour samples directly, which is
  // where the decoder picks up alpha.
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) && extraCount > 0 && extras) {
    l.alpha = extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA;
    l.associated = extras[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  void* profile = nullptr;
  // A missing profile must leave both pointer and size empty, since both are passed on to the
  // conversions.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &l.profileSize, &profile) && profile)
    l.profile = static_cast<const uint8_t*>(profile);
  else l.profileSize = 0;

  // Separate planes or more than eight samples a pixel keep kind None, so the index arithmetic
  // further down may assume interleaved samples.
  if (l.planar != PLANARCONFIG_CONTIG || l.spp > 8) return l;
  const bool uint8or16 = l.format == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16);
  const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
  // RGB is taken only with a profile and either a real alpha sample or 16 bits. For example, 8-bit
  // RGB with a profile but no alpha stays None. Grey with two samples has its second one treated
  // as alpha even if the file does not label it.
  if (grey && l.spp == 1 && l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32) l.kind = TKind::FloatGrey;
  else if (grey && l.spp == 2 && uint8or16) l.kind = TKind::GreyAlpha, l.alpha = true;
  else if (l.photometric == PHOTOMETRIC_SEPARATED && l.inkset == INKSET_CMYK && l.spp >= 4 && uint8or16)
    l.kind = TKind::Cmyk;
  else if (l.photometric == PHOTOMETRIC_CIELAB && l.spp >= 3 && uint8or16) l.kind = TKind::Lab;
  else if (l.photometric == PHOTOMETRIC_RGB && uint8or16 && l.profile && l.spp >= 3 &&
           ((l.spp >= 4 && l.alpha) || l.bits == 16))
    l.kind = TKind::RgbProfile;
  return l;
}

// Every sample of the picture, rows of w * spp samples, in the machine's byte order.
std::vector<uint8_t> ReadSamples(TIFF* tif, uint32_t w, uint32_t h, size_t pixelBytes) {
  const size_t rowBytes = static_cast<size_t>(w) * pixelBytes;
  // The copies and offsets below rest on this row length, so a file whose libtiff row size differs
  // is refused before the buffer is made.
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != rowBytes) Bad("the rows are not as long as the picture says");
  std::vector<uint8_t> all;
  try {
    all.resize(rowBytes * h);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory for the samples of the TIFF picture");
  }
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileSize = TIFFTileSize(tif);
    // The tile copies below read tw * th pixels from the tile buffer, so a smaller decoded size is
    // refused.
    if (tw == 0 || th == 0 || tileSize <= 0 || static_cast<uint64_t>(tileSize) < uint64_t(tw) * th * pixelBytes)
      Bad("the tiles have no usable size");
    // A tile may reach past the picture, but not by far: a tiny file could otherwise ask for a
    // huge buffer.
    if (uint64_t(tw) * th > 4 * std::max<uint64_t>(uint64_t(w) * h, 1 << 16))
      Bad("the tiles are far larger than the picture");
    // One tile buffer is reused for the whole picture. The limit above lets a 10 x 10 picture have
    // 512 x 512 tiles (262144 pixels, exactly 4 * 65536) but not 1024 x 1024.
    std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
    // The counters are 64-bit so that adding a large tile size near the end cannot wrap round and
    // loop again.
    for (uint64_t ty = 0; ty < h; ty += th)
      for (uint64_t tx = 0; tx < w; tx += tw) {
        const auto x = static_cast<uint32_t>(tx), y = static_cast<uint32_t>(ty);
        if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), tileSize) < 0)
          Bad("a tile cannot be read");
        // Tiles at the right and bottom edges are cut to the picture: with w = 300 and tw = 256
        // the second tile gives 44 columns. Source rows still step by the full tile width.
        const uint32_t rows = std::min(th, h - y), cols = std::min(tw, w - x);
        for (uint32_t r = 0; r < rows; ++r)
          std::memcpy(all.data() + (y + r) * rowBytes + x * pixelBytes, tile.data() + size_t(r) * tw * pixelBytes,
                      cols * pixelBytes);
      }
  } else {
    uint32_t perStrip = h;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    // The tag's default is the largest 32-bit number, meaning one strip for everything; it becomes
    // h here. A zero becomes 1, or the loop would never advance.
    perStrip = std::clamp<uint32_t>(perStrip, 1, h);
    for (uint64_t y = 0, strip = 0; y < h; y += perStrip, ++strip) {
      const uint64_t rows = std::min<uint64_t>(perStrip, h - y);
      if (TIFFReadEncodedStrip(tif, static_cast<uint32_t>(strip), all.data() + y * rowBytes,
                               static_cast<tmsize_t>(rows * rowBytes)) < 0)
        Bad("a strip cannot be read");
    }
  }
  return all;
}

// Colour from alpha-premultiplied to straight.
template <class T>
T Unpremultiply(unsigned c, unsigned a, unsigned max) {
  // Rounds to nearest: c = 64, a = 128, max = 255 gives (16320 + 64) / 128 = 128. A colour above
  // its alpha stops at max, and zero alpha gives 0 instead of a division by zero. The largest
  // 16-bit sum, 65535 * 65535 + 32767, still fits 32 bits.
  return static_cast<T>(a == 0 ? 0 : std::min<unsigned long>(max, (static_cast<unsigned long>(c) * max + a / 2) / a));
}

double SrgbEncode(double c) {
  // Lab colours outside sRGB arrive below 0 or above 1; clamping first keeps pow away from
  // negative numbers, which would give NaN.
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, which the clamp brings back to 255.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0)); }

// CIE L*a*b* (white D65) to sRGB B, G, R.
void LabToBgr(double L, double a, double b, uint8_t* d) {
  // Undoes the CIE cube root, with its straight-line piece for dark values. L = 100, a = b = 0
  // gives t = 1 on all three axes, so X, Y and Z equal the white point and the result is 255, 255,
  // 255.
  auto inverse = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
  const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  const double X = 0.95047 * inverse(fx), Y = inverse(fy), Z = 1.08883 * inverse(fz);
  d[2] = ToByte(SrgbEncode(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z));
  d[1] = ToByte(SrgbEncode(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z));
  d[0] = ToByte(SrgbEncode(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z));
}

}  // namespace

bool DecodeTiffSamples(TIFF* tif, uint32_t w, uint32_t h, TBitmap& dest) {
  const TLayout l = LayoutOf(tif);
  if (l.kind == TKind::None) return false;
  const size_t sampleBytes = l.bits / 8, spp = l.spp;
  const std::vector<uint8_t> raw = ReadSamples(tif, w, h, spp * sampleBytes);
  // Used only where bits is 16; libtiff has already put such samples in the machine's byte order.
  const auto* s16 = reinterpret_cast<const uint16_t*>(raw.data());
  const size_t n = static_cast<size_t>(w) * h;
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  const bool whiteIsZero = l.photometric == PHOTOMETRIC_MINISWHITE;
  TBitmap out;

  switch (l.kind) {
    case TKind::FloatGrey: {
      AllocateDecoded(out, iw, ih);
      for (int y = 0; y < ih; ++y) {
        const uint8_t* row = raw.data() + static_cast<size_t>(y) * w * 4;
        uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < iw; ++x, d += 3) {
          float f;
          std::memcpy(&f, row + 4 * x, 4);
          // NaN is caught by itself because clamp would let it through. A sample of 0.25 in a
          // white-is-zero file becomes 0.75 and then byte 191.
          double v = std::isnan(f) ? 0.0 : std::clamp(static_cast<double>(f), 0.0, 1.0);
          if (whiteIsZero) v = 1 - v;
          d[0] = d[1] = d[2] = ToByte(v);
        }
      }
      break;
    }
    case TKind::GreyAlpha:
    case TKind::RgbProfile: {
      // B, G, R, A (A only with alpha) at the file's depth, straight alpha, then the profile, then
      // white behind.
      const bool grey = l.kind == TKind::GreyAlpha;
      // The sample count is checked again because a 16-bit RGB file can carry an alpha label with
      // only three samples, and v[3] would then never be filled.
      const bool alpha = l.alpha && spp >= (grey ? 2u : 4u);
      const int channels = alpha ? 4 : 3;
      const unsigned max = l.bits == 16 ? 65535 : 255;
      std::vector<uint16_t> px(n * channels);
      for (size_t i = 0; i < n; ++i) {
        unsigned v[4];
        // Samples past the fourth are dropped, which keeps v within its four entries.
        for (size_t c = 0; c < std::min<size_t>(spp, 4); ++c) v[c] = l.bits == 16 ? s16[i * spp + c] : raw[i * spp + c];
        unsigned b, g, r, a = alpha ? v[grey ? 1 : 3] : max;
        if (grey) {
          const unsigned k = whiteIsZero ? max - v[0] : v[0];
          b = g = r = k;
        } else {
          r = v[0], g = v[1], b = v[2];
        }
        if (alpha && l.associated) {
          b = Unpremultiply<unsigned>(b, a, max);
          g = Unpremultiply<unsigned>(g, a, max);
          r = Unpremultiply<unsigned>(r, a, max);
        }
        uint16_t* p = px.data() + i * channels;
        p[0] = static_cast<uint16_t>(b), p[1] = static_cast<uint16_t>(g), p[2] = static_cast<uint16_t>(r);
        if (alpha) p[3] = static_cast<uint16_t>(a);
      }
      AllocateDecoded(out, iw, ih, alpha ? pf32bit : pf24bit);
      if (l.bits == 16) {
        // When the profile conversion reports failure, the samples, alpha included, are reduced to
        // 8 bits unconverted.
        if (!ConvertProfile16ToSrgb(l.profile, l.profileSize, px.data(), alpha, grey, out))
          for (int y = 0; y < ih; ++y) {
            const uint16_t* p = px.data() + static_cast<size_t>(y) * w * channels;
            uint8_t* d = out.ScanLine(y);
            for (size_t i = 0; i < w * channels; ++i) d[i] = Reduce16(p[i]);
          }
      } else {
        for (int y = 0; y < ih; ++y) {
          const uint16_t* p = px.data() + static_cast<size_t>(y) * w * channels;
          uint8_t* d = out.ScanLine(y);
          for (size_t i = 0; i < w * channels; ++i) d[i] = static_cast<uint8_t>(p[i]);
        }
        ConvertProfileToSrgb(l.profile, l.profileSize, out, grey);
      }
      if (alpha) FlattenAlpha(out);
      break;
    }
    case TKind::Cmyk: {
      // Four samples a pixel (further ones, such as alpha, left out), 0 = no ink.
      std::vector<uint8_t> cmyk(n * 4 * sampleBytes);
      // Packs pixels to exactly four samples, the form both the profile conversion and the
      // fallback below index by.
      for (size_t i = 0; i < n; ++i)
        std::memcpy(cmyk.data() + i * 4 * sampleBytes, raw.data() + i * spp * sampleBytes, 4 * sampleBytes);
      AllocateDecoded(out, iw, ih);
      if (!ConvertCmykToSrgb(l.profile, l.profileSize, cmyk.data(), false, out, l.bits == 16)) {
        const auto* c16 = reinterpret_cast<const uint16_t*>(cmyk.data());
        for (int y = 0; y < ih; ++y) {
          uint8_t* d = out.ScanLine(y);
          for (int x = 0; x < iw; ++x, d += 3) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            unsigned v[4];
            // Turns ink into the light left over, so each colour is its own light times black's.
            // C, M, Y, K of 0, 255, 255, 127 leaves 255, 0, 0, 128 and gives red 128, green 0,
            // blue 0.
            for (int c = 0; c < 4; ++c) v[c] = 255 - (l.bits == 16 ? Reduce16(c16[i + c]) : cmyk[i + c]);
            d[0] = static_cast<uint8_t>((v[2] * v[3] + 127) / 255);
            d[1] = static_cast<uint8_t>((v[1] * v[3] + 127) / 255);
            d[2] = static_cast<uint8_t>((v[0] * v[3] + 127) / 255);
          }
        }
      }
      break;
    }
    case TKind::Lab: {
      AllocateDecoded(out, iw, ih);
      for (int y = 0; y < ih; ++y) {
        uint8_t* d = out.ScanLine(y);
        for (int x = 0; x < iw; ++x, d += 3) {
          const size_t i = (static_cast<size_t>(y) * w + x) * spp;
          // L is unsigned and spans 0 to 100, while a and b are signed: a byte of 200 means -56,
          // and a 16-bit 4096 means 16.
          if (l.bits == 16)
            LabToBgr(s16[i] * 100.0 / 65535, static_cast<int16_t>(s16[i + 1]) / 256.0,
                     static_cast<int16_t>(s16[i + 2]) / 256.0, d);
          else LabToBgr(raw[i] * 100.0 / 255, static_cast<int8_t>(raw[i + 1]), static_cast<int8_t>(raw[i + 2]), d);
        }
      }
      break;
    }
    // Already returned above; listed so that the switch names every kind.
    case TKind::None: return false;
  }
  TakeDecoded(dest, out);
  return true;
}

}  // namespace vorbel
