// WebP through libwebp: still pictures in and out; of an animation, the first frame on its
// canvas. An ICCP chunk's profile is converted to sRGB (before alpha meets white).
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

// Reads and writes WebP through libwebp, on buffers in memory. Decoding checks the header and size
// first, then decodes either the still picture or an animation's first frame into a local picture,
// converts an embedded profile, puts alpha on white and hands the result over last. Encoding
// brings the picture to 24 bits, gives it to libwebp with a memory writer and a progress hook, and
// copies the bytes out. Small structs release libwebp's objects, also when something throws.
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

namespace {

struct TDemux {
  WebPDemuxer* d = nullptr;
  ~TDemux() {
    if (d) WebPDemuxDelete(d);
  }
};

struct TAnimDecoder {
  WebPAnimDecoder* d = nullptr;
  ~TAnimDecoder() {
    if (d) WebPAnimDecoderDelete(d);
  }
};

// The first frame of an animation, composed on its canvas (transparent where it does not reach),
// into decoded (pf32bit, B, G, R, A).
void DecodeFirstFrame(const WebPData& whole, int width, int height, TBitmap& decoded) {
  WebPAnimDecoderOptions options;
  // The initialiser fails when the library and its headers do not match, so its result is checked
  // before the options are used.
  if (!WebPAnimDecoderOptionsInit(&options)) Bad("libwebp refused it");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  TAnimDecoder anim;
  anim.d = WebPAnimDecoderNew(&whole, &options);
  if (!anim.d) Bad("the animation cannot be read");
  uint8_t* frame = nullptr;
  int timestamp = 0;
  // The frame belongs to the decoder and holds the full canvas, so it must be copied out before
  // anim goes out of scope.
  if (!WebPAnimDecoderGetNext(anim.d, &frame, &timestamp) || !frame) Bad("the first frame is damaged or cut off");
  AllocateDecoded(decoded, width, height, pf32bit);
  // Copied row by row because the frame is tightly packed at width * 4 bytes, while the bitmap's
  // rows are reached through ScanLine.
  for (int y = 0; y < height; ++y)
    std::memcpy(decoded.ScanLine(y), frame + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
}

}  // namespace

void DecodeWebp(const uint8_t* data, size_t size, TBitmap& dest) {
  // Twelve bytes are the least that hold both marks: RIFF, a four-byte length, and WEBP at offset
  // 8. The length test comes first so that neither view reads past the data.
  if (!data || size < 12 || std::string_view(reinterpret_cast<const char*>(data), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(data) + 8, 4) != "WEBP")
    Bad("the file does not start with a RIFF WEBP header");
  WebPBitstreamFeatures f;
  VP8StatusCode status = WebPGetFeatures(data, size, &f);
  if (status != VP8_STATUS_OK) Bad(StatusText(status));
  if (f.width <= 0 || f.height <= 0) Bad("the picture is empty");
  // Both checks run on the header's numbers, before pixel memory is allocated.
  CheckPictureSize(f.width, f.height);
  CheckCompressedSize(f.width, f.height, size);

  const WebPData whole{data, size};
  TDemux demux;
  // The demuxer refers to data without copying it. A null result is an error only for an
  // animation; a still picture is then decoded without its profile.
  demux.d = WebPDemux(&whole);
  TBitmap decoded;
  if (f.has_animation) {
    if (!demux.d) Bad("the animation cannot be read");
    DecodeFirstFrame(whole, f.width, f.height, decoded);
  } else {
    AllocateDecoded(decoded, f.width, f.height, f.has_alpha ? pf32bit : pf24bit);
    // libwebp writes straight into the bitmap, so it is given the real row step and the total it
    // may fill; it fails if the buffer is too small.
    const size_t bytes = static_cast<size_t>(decoded.RowStep()) * static_cast<size_t>(f.height);
    const int stride = decoded.RowStep();
    uint8_t* out = f.has_alpha ? WebPDecodeBGRAInto(data, size, decoded.ScanLine(0), bytes, stride)
                               : WebPDecodeBGRInto(data, size, decoded.ScanLine(0), bytes, stride);
    if (!out) Bad("the picture data is damaged or cut off");
  }
  WebPChunkIterator icc;
  // The flag is asked before the chunk, and the iterator is filled and released only if the chunk
  // was found. Its bytes stay in use until the conversion is done.
  if (demux.d && (WebPDemuxGetI(demux.d, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
      WebPDemuxGetChunk(demux.d, "ICCP", 1, &icc)) {
    ConvertProfileToSrgb(icc.chunk.bytes, icc.chunk.size, decoded);
    WebPDemuxReleaseChunkIterator(&icc);
  }
  // Animations arrive here as 32-bit too, so frames that do not cover their canvas also get white
  // behind them.
  if (decoded.PixelFormat() == pf32bit) FlattenAlpha(decoded);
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
  // Values outside 1 to 100 are pulled in, so 0 becomes 1. In lossless mode libwebp takes this
  // number as effort, not as loss.
  config.quality = static_cast<float>(std::clamp(quality, 1, 100));
  config.lossless = lossless ? 1 : 0;
  config.method = 4;
  // A second thread for the analysis and filtering; the output does not depend on it.
  config.thread_level = 1;
  WebPPicture p;
  if (!WebPPictureInit(&p)) throw EInvalidGraphic("Cannot write the picture as WebP: libwebp version mismatch");
  p.width = w;
  p.height = h;
  // Must be set before the import below, which fills either ARGB pixels, as lossless needs, or YUV
  // ones according to it.
  p.use_argb = lossless ? 1 : 0;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  p.writer = WebPMemoryWrite;
  p.custom_ptr = &writer;
  // Progress, and a cancel that stops the encoder; the hook may run on libwebp's own thread, so
  // it is handed the job.
  p.user_data = CurrentJob();
  p.progress_hook = [](int percent, const WebPPicture* pic) -> int {
    auto* job = static_cast<TJob*>(pic->user_data);
    // Without a job there is nobody to report to or cancel, so encoding goes on. A return of 0
    // makes WebPEncode stop with the abort error handled below.
    if (!job) return 1;
    job->total.store(100, std::memory_order_relaxed);
    job->done.store(percent, std::memory_order_relaxed);
    return job->cancelled.load(std::memory_order_relaxed) ? 0 : 1;
  };
  // Set up once both objects are initialised and before anything is allocated in them, so it
  // covers each later throw as well as the normal return.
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
    // A cancel is told apart first, so that it reaches the caller as ECancelled and not as a
    // failure to write.
    if (p.error_code == VP8_ENC_ERROR_USER_ABORT) throw ECancelled();
    if (p.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY || p.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
      throw ELimitError("Not enough memory to save the picture");
    throw EInvalidGraphic("Cannot write the picture as WebP (libwebp error " + std::to_string(p.error_code) + ")");
  }
  ReportProgress(100, 100);  // the encoder's last report may stop short of it
  // The bytes are copied into the result before Cleanup frees the writer's memory.
  return std::vector<uint8_t>(writer.mem, writer.mem + writer.size);
}

}  // namespace vorbel
