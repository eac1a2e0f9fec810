// JPEG coding over libjpeg's C interface. libjpeg reports fatal errors through error_exit, which
// must not return: it jumps back (longjmp) into the one small function that called libjpeg.
// Those functions hold only plain C data; every C++ object lives in the caller's Job, and
// the caller turns a failure into an exception after the jump.
#include "platform/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <sys/mman.h>

#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/colors.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/orientation.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int damage;  // warnings that mean pixels are missing or wrong
};

[[noreturn]] void Fail(j_common_ptr c, const char* message) {
  auto* e = reinterpret_cast<ErrorManager*>(c->err);
  std::snprintf(e->message, sizeof e->message, "%s", message);
  std::longjmp(e->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr c) {
  char text[JMSG_LENGTH_MAX];
  c->err->format_message(c, text);
  Fail(c, text);
}

// Warnings are counted and otherwise let through; trace messages are dropped. Nothing is
// printed. Damaged or missing data is counted apart from harmless oddities of the header
// (an unknown JFIF revision or Adobe transform, a bad colour profile marker).
void EmitMessage(j_common_ptr c, int level) {
  if (level >= 0) return;
  c->err->num_warnings++;
  switch (c->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: reinterpret_cast<ErrorManager*>(c->err)->damage++; break;
    default: break;
  }
}

void InitErrors(ErrorManager& e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = ErrorExit;
  e.pub.emit_message = EmitMessage;
  e.message[0] = '\0';
  e.damage = 0;
}

void LimitScans(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > TJPEGImage::MaxScans)
    Fail(c, "The JPEG file has too many scans");
}

// ---- decoding ----

// The C++ side of a decode: size checks, the bitmap and the CMYK row buffer. Each step catches
// its own exceptions so that none passes through libjpeg; the first one is kept for rethrowing.
struct DecodeJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool headerOnly = false;
  int width = 0, height = 0;
  TBitmap bitmap;
  std::vector<uint8_t> cmyk;
  // The embedded ICC profile (from libjpeg's malloc) and whether the pixels are grey.
  std::unique_ptr<JOCTET, decltype(&std::free)> profile{nullptr, &std::free};
  unsigned profileSize = 0;
  bool grey = false;
  // CMYK pixels with a CMYK profile are kept whole (cmyk holds every row) and converted through
  // the profile afterwards; inverted: stored as Adobe applications do.
  bool wholeCmyk = false, inverted = false;
  std::exception_ptr error;
  bool damaged = false;  // the data was cut off or corrupt; what is missing decodes grey
  // Orientation 2..8 asked for: 24-bit rows (not CMYK) are decoded kBand at a time into one of
  // the two bands, each turned into the upright `bitmap` on the pool while the next is decoded.
  int orientation = 1;
  bool banded = false;
  static constexpr int kBand = 128;
  TBitmap bands[2];
  TPoolTask turns;  // last, so that it waits for the turns before the bands go

  bool Guard(auto&& step) {
    try {
      step();
      return true;
    } catch (...) {
      error = std::current_exception();
      return false;
    }
  }
  bool CheckSize(int w, int h) {
    width = w, height = h;
    return Guard([&] {
      if (w <= 0 || h <= 0) throw EJPEGError("The JPEG picture is empty");
      CheckPictureSize(w, h);
      CheckCompressedSize(w, h, size);
    });
  }
  bool Allocate(bool needCmyk) {
    return Guard([&] {
      try {
        bitmap.SetPixelFormat(pf24bit);
        banded = orientation >= 2 && orientation <= 8 && !needCmyk;
        if (banded) {
          const bool swap = orientation >= 5;
          bitmap.SetSize(swap ? height : width, swap ? width : height);
          // 2..4 keep rows whole: they are decoded straight into their upright places.
          if (swap)
            for (TBitmap& band : bands) band.Allocate(width, std::min(height, kBand), pf24bit);
        } else {
          bitmap.SetSize(width, height);
        }
        if (needCmyk) cmyk.resize(static_cast<size_t>(width) * 4 * (wholeCmyk ? static_cast<size_t>(height) : 1));
      } catch (const std::bad_alloc&) {
        throw ELimitError("Not enough memory for a picture of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
      }
    });
  }
};

inline uint8_t Mul255(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Adobe applications store CMYK inverted (255 = no ink); other writers store ink amounts.
void CmykToBgr(const uint8_t* s, uint8_t* d, int width, bool inverted) {
  for (int x = 0; x < width; ++x, s += 4, d += 3) {
    unsigned c = s[0], m = s[1], y = s[2], k = s[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    d[0] = Mul255(y, k);
    d[1] = Mul255(m, k);
    d[2] = Mul255(c, k);
  }
}

// Returns false with the message in err (or the job's exception) when decoding failed.
bool RunDecode(DecodeJob& job, char (&message)[JMSG_LENGTH_MAX]) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    std::memcpy(message, err.message, sizeof message);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = LimitScans;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
  if (!job.headerOnly) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);  // ICC profile chunks
  jpeg_read_header(&cinfo, TRUE);
  bool ok = job.CheckSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
  if (!ok || job.headerOnly) {
    jpeg_destroy_decompress(&cinfo);
    return ok;
  }

  JOCTET* profile = nullptr;
  unsigned profileSize = 0;
  if (jpeg_read_icc_profile(&cinfo, &profile, &profileSize) && profile) {
    job.profile.reset(profile);
    job.profileSize = profileSize;
  }
  job.grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr: cinfo.out_color_space = JCS_EXT_BGR; break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default: Fail(reinterpret_cast<j_common_ptr>(&cinfo), "The JPEG file uses an unknown colour space");
  }
  job.wholeCmyk = cmyk && job.profileSize >= 20 && std::memcmp(job.profile.get() + 16, "CMYK", 4) == 0;
  if (!job.Allocate(cmyk)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const bool inverted = cinfo.saw_Adobe_marker;
  job.inverted = inverted;
  while (cinfo.output_scanline < cinfo.output_height) {
    JDIMENSION y = cinfo.output_scanline;
    if (job.wholeCmyk) {
      JSAMPROW row = job.cmyk.data() + static_cast<size_t>(y) * job.width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    } else if (cmyk) {
      JSAMPROW row = job.cmyk.data();
      if (jpeg_read_scanlines(&cinfo, &row, 1) == 1)
        CmykToBgr(row, job.bitmap.ScanLine(static_cast<int>(y)), job.width, inverted);
    } else if (job.banded && job.orientation <= 4) {
      // Rows go to their upright places, mirrored there for 2 and 3 on the pool while the
      // next rows decode.
      const JDIMENSION end = std::min<JDIMENSION>(y + DecodeJob::kBand, cinfo.output_height);
      const bool up = job.orientation != 2;
      while (cinfo.output_scanline < end) {
        const JDIMENSION at = cinfo.output_scanline;
        JSAMPROW rows[16];
        JDIMENSION n = std::min<JDIMENSION>(16, end - at);
        for (JDIMENSION i = 0; i < n; ++i)
          rows[i] = job.bitmap.ScanLine(static_cast<int>(up ? cinfo.output_height - 1 - (at + i) : at + i));
        jpeg_read_scanlines(&cinfo, rows, n);
      }
      if (job.orientation != 4) {
        const int y0 = static_cast<int>(up ? cinfo.output_height - end : y);
        const int y1 = y0 + static_cast<int>(end - y);
        job.turns.Run([y0, y1, &job] { MirrorRows(job.bitmap, y0, y1); });
      }
    } else if (job.banded) {
      // y is a multiple of kBand here: the band is filled before the loop comes round again.
      TBitmap* band = &job.bands[(y / DecodeJob::kBand) % 2];
      const JDIMENSION end = std::min<JDIMENSION>(y + DecodeJob::kBand, cinfo.output_height);
      while (cinfo.output_scanline < end) {
        const JDIMENSION at = cinfo.output_scanline;
        JSAMPROW rows[16];
        JDIMENSION n = std::min<JDIMENSION>(16, end - at);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = band->ScanLine(static_cast<int>(at - y + i));
        jpeg_read_scanlines(&cinfo, rows, n);
      }
      // Run waits for the previous band's turn, which read the other band; the next band is
      // decoded into that one while this one turns.
      job.turns.Run([band, y, end, &job] {
        OrientRowsUpright(*band, static_cast<int>(y), static_cast<int>(end - y), job.width, job.height, job.orientation,
                          job.bitmap);
      });
    } else {
      JSAMPROW rows[16];
      JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - y);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = job.bitmap.ScanLine(static_cast<int>(y + i));
      jpeg_read_scanlines(&cinfo, rows, n);
    }
  }
  job.turns.Wait();
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  job.damaged = err.damage > 0;
  return true;
}

void Decode(DecodeJob& job) {
  char message[JMSG_LENGTH_MAX] = "";
  if (RunDecode(job, message)) return;
  if (job.error) std::rethrow_exception(job.error);
  throw EJPEGError(std::string("Cannot read the JPEG picture: ") + message);
}

// The colours as sRGB: CMYK through its profile or the plain formula, others through their
// profile. Pixel by pixel, so the same whether the rows were turned first or not.
void ConvertColours(DecodeJob& job) {
  if (job.wholeCmyk) {
    // A profile Little CMS refuses leaves the plain conversion.
    if (!ConvertCmykToSrgb(job.profile.get(), job.profileSize, job.cmyk.data(), job.inverted, job.bitmap))
      for (int y = 0; y < job.height; ++y)
        CmykToBgr(job.cmyk.data() + static_cast<size_t>(y) * job.width * 4, job.bitmap.ScanLine(y), job.width,
                  job.inverted);
  } else if (job.profile) {
    ConvertProfileToSrgb(job.profile.get(), job.profileSize, job.bitmap, job.grey);
  }
}

// ---- encoding ----

struct EncodeJob {
  const uint8_t* pixels = nullptr;  // rows of B, G, R (and X when components is 4)
  size_t stride = 0;
  int components = 3;
  int width = 0, height = 0;
  int quality = 90;
  bool grayscale = false;
  std::vector<uint8_t> out;
  bool outOfMemory = false;
  bool cancelled = false;

  // Grows the output; false when memory ran out.
  bool Grow() {
    try {
      out.resize(out.empty() ? 65536 : out.size() * 2);
      return true;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return false;
    }
  }
};

struct VectorDestination {
  jpeg_destination_mgr pub;
  EncodeJob* job;
  size_t used;  // bytes of job->out filled before the current buffer
};

void InitDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDestination*>(c->dest);
  d->used = 0;
  if (d->job->out.empty() && !d->job->Grow()) Fail(reinterpret_cast<j_common_ptr>(c), "Out of memory");
  d->pub.next_output_byte = d->job->out.data();
  d->pub.free_in_buffer = d->job->out.size();
}

boolean EmptyDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDestination*>(c->dest);
  size_t used = d->job->out.size();
  if (!d->job->Grow()) Fail(reinterpret_cast<j_common_ptr>(c), "Out of memory");
  d->pub.next_output_byte = d->job->out.data() + used;
  d->pub.free_in_buffer = d->job->out.size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDestination*>(c->dest);
  d->job->out.resize(d->job->out.size() - d->pub.free_in_buffer);
}

bool RunEncode(EncodeJob& job, char (&message)[JMSG_LENGTH_MAX]) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  VectorDestination dest;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    std::memcpy(message, err.message, sizeof message);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyDestination;
  dest.pub.term_destination = TermDestination;
  dest.job = &job;
  cinfo.dest = &dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(job.width);
  cinfo.image_height = static_cast<JDIMENSION>(job.height);
  cinfo.input_components = job.components;
  cinfo.in_color_space = job.components == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  if (job.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  // From quality 90 on, colour keeps full resolution (4:4:4): halving it would blur the very
  // edges the high quality was asked for. Below that, libjpeg's 4:2:0 serves.
  if (!job.grayscale && job.quality >= FullColourQuality)
    for (int i = 0; i < cinfo.num_components; ++i)
      cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  // Huffman tables made for this picture: the same pixels in a smaller file.
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[16];
    JDIMENSION y = cinfo.next_scanline, n = std::min<JDIMENSION>(16, cinfo.image_height - y);
    // A cancel point between the row groups (an exception must not pass through libjpeg).
    if (JobCancelled()) {
      job.cancelled = true;
      jpeg_destroy_compress(&cinfo);
      return false;
    }
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = const_cast<JSAMPROW>(job.pixels + (y + i) * job.stride);
    jpeg_write_scanlines(&cinfo, rows, n);
    ReportProgress(cinfo.next_scanline, cinfo.image_height);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Room for a copy of a picture, left uninitialised (every byte is written at once). Large
// copies ask for huge pages: a fresh 44 MB buffer otherwise costs some ten thousand page faults,
// as much time as a quarter of the compression itself.
uint8_t* AllocateCopyBuffer(size_t bytes) {
  constexpr size_t kHuge = size_t(2) << 20;
  void* p = nullptr;
  if (bytes >= 2 * kHuge) {
    size_t rounded = (bytes + kHuge - 1) & ~(kHuge - 1);
    p = std::aligned_alloc(kHuge, rounded);
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = std::malloc(bytes ? bytes : 1);
  }
  if (!p) throw ELimitError("Not enough memory to compress the picture");
  return static_cast<uint8_t*>(p);
}

}  // namespace

void TJPEGImage::FreeBuffer::operator()(uint8_t* p) const { std::free(p); }

void TJPEGImage::SetCompressionQuality(int q) {
  q = std::clamp(q, 1, 100);
  if (q != quality_ && pixels_) dirty_ = true;
  quality_ = q;
}

void TJPEGImage::SetGrayscale(bool g) {
  if (g != grayscale_ && pixels_) dirty_ = true;
  grayscale_ = g;
}

void TJPEGImage::Assign(const TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  std::unique_ptr<uint8_t[], FreeBuffer> px(AllocateCopyBuffer(static_cast<size_t>(w) * 3 * static_cast<size_t>(h)));
  const size_t stride = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    uint8_t* d = px.get() + y * stride;
    switch (bmp.PixelFormat()) {
      case pf24bit: std::memcpy(d, s, stride); break;
      case pf32bit:
        for (int x = 0; x < w; ++x) d[3 * x] = s[4 * x], d[3 * x + 1] = s[4 * x + 1], d[3 * x + 2] = s[4 * x + 2];
        break;
      default:
        for (int x = 0; x < w; ++x) {
          TColor c = TBitmap::Palette8()[s[x]];
          d[3 * x] = static_cast<uint8_t>(GetBValue(c));
          d[3 * x + 1] = static_cast<uint8_t>(GetGValue(c));
          d[3 * x + 2] = static_cast<uint8_t>(GetRValue(c));
        }
    }
  }
  pixels_ = std::move(px);
  width_ = w;
  height_ = h;
  data_.clear();
  dirty_ = true;
}

std::vector<uint8_t> TJPEGImage::Encode(const uint8_t* pixels, size_t stride, int components, int w, int h) const {
  if (w <= 0 || h <= 0) throw EJPEGError("An empty picture cannot be saved as JPEG");
  EncodeJob job;
  job.pixels = pixels;
  job.stride = stride;
  job.components = components;
  job.width = w;
  job.height = h;
  job.quality = quality_;
  job.grayscale = grayscale_;
  char message[JMSG_LENGTH_MAX] = "";
  if (!RunEncode(job, message)) {
    if (job.cancelled) throw ECancelled();
    if (job.outOfMemory) throw ELimitError("Not enough memory to compress the picture");
    throw EJPEGError(std::string("Cannot compress the picture as JPEG: ") + message);
  }
  return std::move(job.out);
}

void TJPEGImage::EnsureCompressed() const {
  if (!dirty_) return;
  data_ = Encode(pixels_.get(), static_cast<size_t>(width_) * 3, 3, width_, height_);
  dirty_ = false;
}

void TJPEGImage::Compress() {
  if (!pixels_) throw EJPEGError("There is no picture to compress");
  dirty_ = true;
  EnsureCompressed();
}

void TJPEGImage::Compress(const TBitmap& bmp) {
  if (bmp.PixelFormat() == pf8bit) {
    Assign(bmp);
    Compress();
    return;
  }
  if (bmp.Width() <= 0 || bmp.Height() <= 0) throw EJPEGError("An empty picture cannot be saved as JPEG");
  data_ = Encode(bmp.ScanLine(0), static_cast<size_t>(bmp.RowStep()), bmp.BytesPerPixel(), bmp.Width(), bmp.Height());
  pixels_.reset();
  width_ = bmp.Width();
  height_ = bmp.Height();
  dirty_ = false;
}

const std::vector<uint8_t>& TJPEGImage::Data() const {
  EnsureCompressed();
  return data_;
}

void TJPEGImage::SaveToFile(const std::string& path) const {
  const std::vector<uint8_t>& d = Data();
  if (d.empty()) throw EJPEGError("There is no JPEG picture to save");
  WriteFileAtomically(path, d.data(), d.size());
}

void TJPEGImage::SaveToMemory(std::vector<uint8_t>& out) const {
  const std::vector<uint8_t>& d = Data();
  if (d.empty()) throw EJPEGError("There is no JPEG picture to save");
  out = d;
}

void TJPEGImage::LoadFromMemory(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) throw EJPEGError("Cannot read the JPEG picture: the data is empty");
  DecodeJob job;
  job.data = data;
  job.size = size;
  job.headerOnly = true;
  Decode(job);
  std::vector<uint8_t> copy(data, data + size);
  data_ = std::move(copy);
  pixels_.reset();
  width_ = job.width;
  height_ = job.height;
  dirty_ = false;
}

void TJPEGImage::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path, MaxPictureFileBytes());
  try {
    LoadFromMemory(bytes.data(), bytes.size());
  } catch (const EJPEGError& e) {
    throw EJPEGError(path + ": " + e.what());
  }
}

void TJPEGImage::DecodeTo(TBitmap& dest, bool* damaged) const {
  const std::vector<uint8_t>& d = Data();
  if (d.empty()) throw EJPEGError("There is no JPEG picture to decode");
  DecodeJob job;
  job.data = d.data();
  job.size = d.size();
  Decode(job);
  ConvertColours(job);
  if (damaged) *damaged = job.damaged;
  // The picture's display settings stay the caller's.
  bool transparent = dest.Transparent();
  TColor transparentColor = dest.TransparentColor();
  dest.Assign(std::move(job.bitmap));
  dest.SetTransparent(transparent);
  dest.SetTransparentColor(transparentColor);
}

void DecodeJpegUpright(const TJPEGImage& jpg, int orientation, TBitmap& dest, bool* damaged) {
  const std::vector<uint8_t>& d = jpg.Data();
  if (d.empty()) throw EJPEGError("There is no JPEG picture to decode");
  DecodeJob job;
  job.data = d.data();
  job.size = d.size();
  job.orientation = orientation;
  Decode(job);
  ConvertColours(job);
  // CMYK rows are converted whole first, then turned.
  if (!job.banded) OrientUpright(job.bitmap, orientation);
  if (damaged) *damaged = job.damaged;
  TakeDecoded(dest, job.bitmap);
}

}  // namespace vorbel
