// WebP through libwebp: still pictures in and out. Animated files are refused with a message.
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <string>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Not a valid WebP picture: " + why); }

std::string StatusText(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "the data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "it uses a feature libwebp does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file is cut off";
    default: return "libwebp refused it";
  }
}

}  // namespace

// Works from the header towards the pixels: signature, features and size limits come before the
// bitmap is allocated. The pixels go into a local bitmap and dest is passed on only in the last
// step, so a failure before that throws with dest untouched.
void DecodeWebp(const uint8_t* data, size_t size, TBitmap& dest) {
  // Twelve bytes hold "RIFF", a four-byte length and "WEBP"; the null and size tests must come
  // first because the comparisons read up to byte 11.
  if (!data || size < 12 || std::string_view(reinterpret_cast<const char*>(data), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(data) + 8, 4) != "WEBP")
    Bad("the file does not start with a RIFF WEBP header");
  WebPBitstreamFeatures f;
  VP8StatusCode status = WebPGetFeatures(data, size, &f);
  if (status != VP8_STATUS_OK) Bad(StatusText(status));
  if (f.has_animation) throw EInvalidGraphic("Animated WebP pictures are not supported");
  if (f.width <= 0 || f.height <= 0) Bad("the picture is empty");
  CheckPictureSize(f.width, f.height);
  CheckCompressedSize(f.width, f.height, size);

  TBitmap decoded;
  AllocateDecoded(decoded, f.width, f.height, f.has_alpha ? pf32bit : pf24bit);
  const size_t bytes = static_cast<size_t>(decoded.RowStep()) * static_cast<size_t>(f.height);
  const int stride = decoded.RowStep();
  // libwebp writes straight into the bitmap from row 0, stepping by stride, and returns null if
  // bytes is too small for that layout. The channel order must match the pixel format chosen
  // above: four bytes a pixel with alpha, three without.
  uint8_t* out = f.has_alpha ? WebPDecodeBGRAInto(data, size, decoded.ScanLine(0), bytes, stride)
                             : WebPDecodeBGRInto(data, size, decoded.ScanLine(0), bytes, stride);
  if (!out) Bad("the picture data is damaged or cut off");
  if (f.has_alpha) FlattenAlpha(decoded);
  TakeDecoded(dest, decoded);
}

std::vector<uint8_t> EncodeWebp(const TBitmap& src, int quality, bool lossless) {
  const int w = src.Width(), h = src.Height();
  if (w <= 0 || h <= 0) throw EInvalidGraphic("An empty picture cannot be saved as WebP");
  if (w > WebpMaxSize || h > WebpMaxSize)
    throw ELimitError("A WebP picture is at most " + std::to_string(WebpMaxSize) +
                      " pixels wide and high; this one is " + std::to_string(w) + " x " + std::to_string(h));
  TBitmap scratch;
  const TBitmap& pic = As24Bit(src, scratch);

  WebPConfig config;
  if (!WebPConfigInit(&config)) throw EInvalidGraphic("Cannot write the picture as WebP: libwebp version mismatch");
  // A quality of 0 becomes 1 and 150 becomes 100. With lossless set, libwebp takes this number as
  // compression effort, not as picture loss.
  config.quality = static_cast<float>(std::clamp(quality, 1, 100));
  config.lossless = lossless ? 1 : 0;
  config.method = 4;
  // A second thread for the analysis and filtering; the output does not depend on it.
  config.thread_level = 1;
  WebPPicture p;
  if (!WebPPictureInit(&p)) throw EInvalidGraphic("Cannot write the picture as WebP: libwebp version mismatch");
  p.width = w;
  p.height = h;
  // Must be set before the import below, which fills either ARGB pixels (for lossless) or YUV
  // planes (for lossy) according to it.
  p.use_argb = lossless ? 1 : 0;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  p.writer = WebPMemoryWrite;
  p.custom_ptr = &writer;
  // Progress, and a cancel that stops the encoder; the hook may run on libwebp's own thread, so
  // it is handed the job.
  p.user_data = CurrentJob();
  // Returning 0 makes WebPEncode fail with VP8_ENC_ERROR_USER_ABORT, which becomes ECancelled
  // below. Without a current job, encoding simply runs on.
  p.progress_hook = [](int percent, const WebPPicture* pic) -> int {
    auto* job = static_cast<TJob*>(pic->user_data);
    if (!job) return 1;
    job->total.store(100, std::memory_order_relaxed);
    job->done.store(percent, std::memory_order_relaxed);
    return job->cancelled.load(std::memory_order_relaxed) ? 0 : 1;
  };
  // Frees the picture and the output buffer on every way out from here, including the throws
  // below. It is declared after both initialisers, so it never frees unset structures.
  struct Cleanup {
    WebPPicture& p;
    WebPMemoryWriter& w;
    ~Cleanup() {
      WebPPictureFree(&p);
      WebPMemoryWriterClear(&w);
    }
  } cleanup{p, writer};
  if (!WebPPictureImportBGR(&p, pic.ScanLine(0), pic.RowStep()))
    throw ELimitError("Not enough memory to save the picture");
  if (!WebPEncode(&config, &p)) {
    if (p.error_code == VP8_ENC_ERROR_USER_ABORT) throw ECancelled();
    if (p.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY || p.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
      throw ELimitError("Not enough memory to save the picture");
    throw EInvalidGraphic("Cannot write the picture as WebP (libwebp error " + std::to_string(p.error_code) + ")");
  }
  ReportProgress(100, 100);  // the encoder's last report may stop short of it
  // The bytes are copied into the result before cleanup's destructor releases writer.mem.
  return std::vector<uint8_t>(writer.mem, writer.mem + writer.size);
}

}  // namespace vorbel
