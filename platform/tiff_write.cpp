// TIFF written through libtiff into memory: 8-bit RGB, deflate with the horizontal predictor,
// strips of about 256 KB, and an sRGB profile, since that is what the pixels are.
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/parallel.h"

namespace vorbel {

namespace {

// Encodes a picture as a TIFF in memory by giving libtiff a set of callbacks that act on a growing
// byte vector instead of a file. EncodeTiff opens the handle on a Sink, sets the tags, writes the
// strips in order and then the directory, closes, and moves the bytes out. Callbacks do not throw
// through libtiff: they leave a flag or a message in the Sink, which EncodeTiff turns into
// exceptions. The Sink must therefore outlive the handle.
struct Sink {
  std::vector<uint8_t> out;
  toff_t pos = 0;
  bool outOfMemory = false;
  char message[256] = "";
};

tmsize_t ReadNone(thandle_t, void*, tmsize_t) { return 0; }
tmsize_t WriteTo(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<Sink*>(h);
  if (n <= 0) return 0;
  try {
    // The vector grows only when a write ends past it, because libtiff also seeks back to patch
    // offsets it wrote earlier.
    const size_t end = static_cast<size_t>(s->pos) + static_cast<size_t>(n);
    if (end > s->out.size()) s->out.resize(end);
    std::memcpy(s->out.data() + s->pos, buf, static_cast<size_t>(n));
    s->pos = end;
    return n;
  } catch (const std::bad_alloc&) {
    // Caught here because an exception must not unwind through libtiff's C code; the short count
    // tells libtiff the write failed.
    s->outOfMemory = true;
    return 0;
  }
}
toff_t SeekIn(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Sink*>(h);
  const toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->out.size() : 0;
  // off is unsigned, so a negative step arrives wrapped round and the sum still lands on the right
  // position.
  s->pos = base + off;
  return s->pos;
}
int CloseNone(thandle_t) { return 0; }
toff_t SizeOf(thandle_t h) { return static_cast<Sink*>(h)->out.size(); }
int MapNone(thandle_t, void**, toff_t*) { return 0; }
void UnmapNone(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* s = static_cast<Sink*>(user);
  // Keeps the first message, as later ones may only be its consequences. Returning 1 stops libtiff
  // from also calling its global handler.
  if (s->message[0] == '\0') std::vsnprintf(s->message, sizeof s->message, fmt, ap);
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::vector<uint8_t> SrgbProfile() {
  std::vector<uint8_t> bytes;
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  if (!p) return bytes;
  cmsUInt32Number size = 0;
  // The first call asks for the size, the second fills the buffer. Any failure gives an empty
  // vector, and the picture is then saved without a profile.
  if (cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(p, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(p);
  return bytes;
}

}  // namespace

std::vector<uint8_t> EncodeTiff(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) throw EInvalidGraphic("An empty picture cannot be saved as TIFF");
  TBitmap scratch;
  const TBitmap& src = As24Bit(picture, scratch);
  Sink sink;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw ELimitError("Not enough memory to save the picture");
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &sink);
  TIFF* tif = TIFFClientOpenExt("TIFF picture", "w", &sink, ReadNone, WriteTo, SeekIn, CloseNone, SizeOf, MapNone,
                                UnmapNone, options);
  TIFFOpenOptionsFree(options);
  if (!tif) throw EInvalidGraphic(std::string("Cannot write the picture as TIFF: ") + sink.message);
  // Closes the handle on every throw below. It holds a reference, so setting tif to null disarms
  // it, and being declared after sink it runs while sink still exists, which TIFFClose may write
  // to.
  struct Closer {
    TIFF*& tif;
    ~Closer() {
      if (tif) TIFFClose(tif);
    }
  } closer{tif};

  const size_t rowBytes = static_cast<size_t>(w) * 3;
  // For w = 1000 a row is 3000 bytes, so 262144 / 3000 gives 87 rows. Rows longer than 256 KB
  // would give 0 and are raised to 1; low pictures stop at h.
  const uint32_t perStrip = static_cast<uint32_t>(std::clamp<size_t>((size_t(256) << 10) / rowBytes, 1, h));
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // Must follow the compression tag, since libtiff knows the predictor only once the deflate codec
  // is chosen.
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, perStrip);
  const std::vector<uint8_t> profile = SrgbProfile();
  if (!profile.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());

  std::vector<uint8_t> strip;
  try {
    strip.resize(rowBytes * perStrip);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to save the picture");
  }
  for (uint32_t y = 0, s = 0; y < static_cast<uint32_t>(h); y += perStrip, ++s) {
    CheckCancelled();
    // The last strip may be shorter; only its real rows are written.
    const uint32_t rows = std::min<uint32_t>(perStrip, static_cast<uint32_t>(h) - y);
    // B, G, R rows to R, G, B.
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* p = src.ScanLine(static_cast<int>(y + r));
      uint8_t* d = strip.data() + r * rowBytes;
      for (int x = 0; x < w; ++x, p += 3, d += 3) d[0] = p[2], d[1] = p[1], d[2] = p[0];
    }
    if (TIFFWriteEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(rows * rowBytes)) < 0) {
      // Memory is checked first, so that a failed allocation in WriteTo is not reported as a bad
      // picture.
      if (sink.outOfMemory) throw ELimitError("Not enough memory to save the picture");
      throw EInvalidGraphic(std::string("Cannot write the picture as TIFF: ") + sink.message);
    }
    ReportProgress(y + rows, h);
  }
  if (!TIFFWriteDirectory(tif)) {
    if (sink.outOfMemory) throw ELimitError("Not enough memory to save the picture");
    throw EInvalidGraphic(std::string("Cannot write the picture as TIFF: ") + sink.message);
  }
  // Closed by hand because TIFFClose can still write but returns nothing; the flag is looked at
  // afterwards, before the bytes are taken.
  TIFFClose(tif);
  tif = nullptr;
  if (sink.outOfMemory) throw ELimitError("Not enough memory to save the picture");
  return std::move(sink.out);
}

}  // namespace vorbel
