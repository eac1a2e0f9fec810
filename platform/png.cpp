// PNG through libpng. libpng reports errors through a callback that must not return: it jumps
// (longjmp) back into the one small function that called libpng. Those functions hold only plain
// C data; every C++ object lives in the caller's job, and each C++ step catches its own
// exceptions so that none passes through libpng.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "platform/png_parallel.h"

namespace vorbel {

namespace {

struct Messages {
  char text[200];
  bool badCrc;  // a critical chunk failed its CRC
};

[[noreturn]] void ErrorFn(png_structp png, png_const_charp message) {
  auto* m = static_cast<Messages*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", message);
  png_longjmp(png, 1);
}

void WarningFn(png_structp png, png_const_charp message) {
  if (std::strstr(message, "CRC")) static_cast<Messages*>(png_get_error_ptr(png))->badCrc = true;
}

// The largest ancillary chunk read (an embedded colour profile is far smaller), and how many of
// them are kept.
constexpr png_alloc_size_t kPngChunkMax = png_alloc_size_t(32) << 20;
constexpr png_uint_32 kPngChunkCount = 1000;

struct DecodeJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  TBitmap bitmap;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> profile;
  // 16-bit samples kept whole for the profile (B, G, R and maybe A a pixel), when there is one.
  std::vector<uint16_t> deep;
  int deepChannels = 0;
  bool grey = false;
  std::exception_ptr error;

  bool Guard(auto&& step) {
    try {
      step();
      return true;
    } catch (...) {
      error = std::current_exception();
      return false;
    }
  }
};

// 16-bit samples (B, G, R and maybe A) reduced to the bitmap's 8-bit pixels.
void Reduce16Rows(const uint16_t* samples, int channels, TBitmap& bmp) {
  const int w = bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint16_t* s = samples + static_cast<size_t>(y) * w * channels;
    uint8_t* d = bmp.ScanLine(y);
    for (int i = 0; i < w * channels; ++i) d[i] = Reduce16(s[i]);
  }
}

void ReadFn(png_structp png, png_bytep out, size_t n) {
  auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
  if (job->size - job->pos < n) png_error(png, "the file is cut off");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

bool RunDecode(DecodeJob& job, Messages& msg) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &msg, ErrorFn, WarningFn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &job, ReadFn);
  // Sizes are checked against Vorbel's own pixel limit below, not libpng's default million.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // No chunk beside the pixel data is trusted with its own length (a text chunk may claim 2 GiB
  // in a file of a few bytes): each, packed or unpacked, is held to kPngChunkMax bytes, and the
  // text and unknown chunks libpng keeps to kPngChunkCount.
  png_set_chunk_malloc_max(png, kPngChunkMax);
  png_set_chunk_cache_max(png, kPngChunkCount);
  // A critical chunk whose CRC fails is used as it is and reported (the picture opens with a
  // message that it is damaged): zlib's checksum covers only the pixel data, so the header and
  // palette would otherwise be taken silently. Ancillary chunks keep libpng's own check.
  png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_DEFAULT);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  const int bitsPerPixel = depth * png_get_channels(png, info);
  png_charp name = nullptr;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  int compression = 0;
  png_get_iCCP(png, info, &name, &compression, &profile, &profileSize);
  bool ok = job.Guard([&] {
    CheckPictureSize(width, height);
    // Deflate packs at most 1032 bytes into one, so the data bounds the pixels it can describe.
    CheckCompressedSize(width, height, job.size, 1032 * 8 / bitsPerPixel + 1);
    if (profile && profileSize > 0) job.profile.assign(profile, profile + profileSize);
  });
  if (!ok) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  job.grey = !(type & PNG_COLOR_MASK_COLOR);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, a transparent colour to alpha
  // 16-bit samples with a profile are converted from all 16 bits; others are reduced here.
  const bool deep = depth == 16 && !job.profile.empty();
  if (deep) png_set_swap(png);
  else png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const bool alpha = channels == 4;
  ok = job.Guard([&] {
    AllocateDecoded(job.bitmap, static_cast<int>(width), static_cast<int>(height), alpha ? pf32bit : pf24bit);
    job.rows.resize(height);
    if (deep) {
      const size_t row = static_cast<size_t>(width) * channels;
      try {
        job.deep.resize(row * height);
      } catch (const std::bad_alloc&) {
        throw ELimitError("Not enough memory for the 16-bit samples of the PNG picture");
      }
      job.deepChannels = channels;
      for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = reinterpret_cast<png_bytep>(job.deep.data() + y * row);
    } else {
      for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.bitmap.ScanLine(static_cast<int>(y));
    }
  });
  if (!ok) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_image(png, job.rows.data());
  // What follows the pixels (text, time) is not needed; a file cut off after them still loads.
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct EncodeJob {
  const TBitmap* picture = nullptr;
  int level = DefaultPngLevel;
  std::vector<uint8_t> out;
  std::vector<png_bytep> rows;
  bool outOfMemory = false;
  bool cancelled = false;
  bool headerOnly = false;  // the pixels are written in parts after libpng's header
};

void WriteFn(png_structp png, png_bytep data, size_t n) {
  auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
  try {
    job->out.insert(job->out.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    job->outOfMemory = true;
    png_error(png, "out of memory");
  }
}

void FlushFn(png_structp) {}

bool RunEncode(EncodeJob& job, Messages& msg) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &msg, ErrorFn, WarningFn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &job, WriteFn, FlushFn);
  // Every picture Vorbel holds may be written: libpng's default refuses sides past a million.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_compression_level(png, job.level);
  // zlib's default strategy: libpng's own choice for filtered rows (Z_FILTERED) is slower on
  // photographs for files of much the same size.
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_buffer_size(png, 1 << 18);
  const TBitmap& pic = *job.picture;
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.Width()), static_cast<png_uint_32>(pic.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  if (job.headerOnly) {
    png_destroy_write_struct(&png, &info);
    return true;
  }
  png_set_bgr(png);
  // Rows in chunks, with progress and a cancel point between them (an exception must not pass
  // through libpng).
  const int h = pic.Height();
  for (int y = 0; y < h; y += 64) {
    if (JobCancelled()) {
      job.cancelled = true;
      png_destroy_write_struct(&png, &info);
      return false;
    }
    const int n = std::min(64, h - y);
    png_write_rows(png, job.rows.data() + y, static_cast<png_uint_32>(n));
    ReportProgress(y + n, h);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// libpng allocates an ancillary chunk's whole declared length before reading it (a length
// past its limit only draws a warning), so a chunk claiming 2 GiB in a file of a few bytes
// would cost that memory. The chunks up to the first IDAT, which libpng reads before the
// pixels, must each fit in the file; what follows the pixels is never read.
void CheckChunksBeforePixels(const uint8_t* data, size_t size) {
  size_t at = 8;
  while (size - at >= 8) {
    const uint32_t length =
        uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) return;
    if (length > size - at - 8)
      throw EInvalidGraphic("Not a valid PNG picture: the file is cut off (a chunk claims " + std::to_string(length) +
                            " bytes)");
    at += 8 + static_cast<size_t>(length);
    if (size - at < 4) return;  // no room for the CRC: libpng says so
    at += 4;
  }
}

}  // namespace

void DecodePng(const uint8_t* data, size_t size, TBitmap& dest) {
  bool damaged = false;
  DecodePngReporting(data, size, dest, damaged);
}

void DecodePngReporting(const uint8_t* data, size_t size, TBitmap& dest, bool& damaged) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0)
    throw EInvalidGraphic("Not a valid PNG picture: the file does not start with the PNG signature");
  CheckChunksBeforePixels(data, size);
  DecodeJob job;
  job.data = data;
  job.size = size;
  job.pos = 0;
  Messages msg{"", false};
  if (!RunDecode(job, msg)) {
    if (job.error) std::rethrow_exception(job.error);
    throw EInvalidGraphic(std::string("Not a valid PNG picture: ") + (msg.text[0] ? msg.text : "libpng refused it"));
  }
  // The profile describes the colours, not their composite over white: convert first.
  if (job.deepChannels) {
    if (!ConvertProfile16ToSrgb(job.profile.data(), job.profile.size(), job.deep.data(), job.deepChannels == 4,
                                job.grey, job.bitmap))
      Reduce16Rows(job.deep.data(), job.deepChannels, job.bitmap);
  } else if (!job.profile.empty()) {
    ConvertProfileToSrgb(job.profile.data(), job.profile.size(), job.bitmap, job.grey);
  }
  if (job.bitmap.PixelFormat() == pf32bit) FlattenAlpha(job.bitmap);
  damaged = msg.badCrc;
  TakeDecoded(dest, job.bitmap);
}

namespace {

std::vector<uint8_t> Encode(const TBitmap& src, int level, bool inParts) {
  if (src.Width() <= 0 || src.Height() <= 0) throw EInvalidGraphic("An empty picture cannot be saved as PNG");
  TBitmap scratch;
  EncodeJob job;
  job.picture = &As24Bit(src, scratch);
  job.level = std::clamp(level, 0, 9);
  job.headerOnly = inParts;
  try {
    if (!inParts) job.rows.resize(static_cast<size_t>(src.Height()));
    // Room for the usual photograph at once; the vector grows beyond it when needed.
    job.out.reserve(inParts ? 1024 : static_cast<size_t>(src.Width()) * src.Height() + 1024);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to save the picture");
  }
  if (!inParts)
    for (int y = 0; y < src.Height(); ++y) job.rows[y] = const_cast<png_bytep>(job.picture->ScanLine(y));
  Messages msg{"", false};
  if (!RunEncode(job, msg)) {
    if (job.cancelled) throw ECancelled();
    if (job.outOfMemory) throw ELimitError("Not enough memory to save the picture");
    throw EInvalidGraphic(std::string("Cannot write the picture as PNG: ") + msg.text);
  }
  if (inParts) {
    try {
      AppendPngPixelChunks(*job.picture, job.level, job.out);
      static const uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
      job.out.insert(job.out.end(), kEnd, kEnd + 12);
    } catch (const std::bad_alloc&) {
      throw ELimitError("Not enough memory to save the picture");
    }
  }
  return std::move(job.out);
}

}  // namespace

std::vector<uint8_t> EncodePng(const TBitmap& src, int level) {
  return Encode(src, level, PngSavesInParts(src.Width(), src.Height()));
}

std::vector<uint8_t> EncodePngWhole(const TBitmap& src, int level) { return Encode(src, level, false); }

}  // namespace vorbel
