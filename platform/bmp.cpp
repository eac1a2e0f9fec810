// BMP files: reading every common header version (OS/2 12 and 16..64 bytes, Windows 40, 52, 56,
// 108, 124), 1/2/4/8/16/24/32 bits a pixel, RLE4/RLE8/RLE24, bit fields and top-down rows;
// writing 24-bit files (32-bit for pf32bit bitmaps). An ICC profile embedded in a version 5
// header is converted to sRGB.
//
// Every size, offset and run is checked against the data before it is used. 32-bit files load as
// pf32bit bitmaps, everything else as pf24bit; the unused fourth byte is always 0. Palette
// indices beyond the file's palette give black, as do pixels that run-length data leaves out.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/jpeg.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Not a valid BMP picture: " + why); }
[[noreturn]] void NotSupported(const std::string& what) {
  throw EInvalidGraphic("BMP pictures with " + what + " are not supported");
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

enum class Coding { Plain, Rle4, Rle8, Rle24, BitFields, Jpeg, Png, Huffman };

// One colour channel of a bit-field pixel, scaled to 0..255 by rounding v * 255 / max.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;  // 0 for an absent channel

  static Channel From(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    uint32_t bits = mask >> c.shift;
    if ((bits & (bits + 1)) != 0) Bad("a bit field mask is not one run of bits");
    c.max = bits;
    return c;
  }
  static uint8_t Scale(uint64_t v, uint64_t max) { return static_cast<uint8_t>((v * 255 + max / 2) / max); }
  uint8_t Get(uint32_t px) const { return max == 0 ? 0 : Scale((px & mask) >> shift, max); }
  // The scaled value of every channel value 0..max (at most 65536 entries for 16-bit pixels).
  std::vector<uint8_t> Table() const {
    std::vector<uint8_t> t(max + 1, 0);
    for (uint64_t v = 0; max != 0 && v <= max; ++v) t[v] = Scale(v, max);
    return t;
  }
};

struct Header {
  int64_t width = 0, height = 0;  // height as stored: negative for top-down rows
  int bitCount = 0;
  Coding coding = Coding::Plain;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  size_t paletteOffset = 0;  // from the start of the file
  size_t paletteEntrySize = 4;
  uint64_t paletteCount = 0;  // entries wanted by the header, before checking the file
  uint64_t pixelOffset = 0;
  uint64_t imageSize = 0;
  size_t profileOffset = 0, profileSize = 0;  // an embedded ICC profile, when there is one
};

}  // namespace

// The bytes of a BMP file, read where they are needed: from memory or straight from the file,
// so that loading holds the picture and little more.
class TBmpSource {
 public:
  explicit TBmpSource(uint64_t size) : size_(size) {}
  virtual ~TBmpSource() = default;
  uint64_t Size() const { return size_; }
  // Up to n bytes from offset; fewer only past the end.
  virtual size_t ReadAt(uint64_t offset, uint8_t* dest, size_t n) const = 0;
  // Exactly n bytes from offset, or the file is invalid.
  void Read(uint64_t offset, uint8_t* dest, size_t n) const {
    if (ReadAt(offset, dest, n) != n)
      throw EInvalidGraphic("Not a valid BMP picture: the file is shorter than its pixel data (is it cut off?)");
  }

 private:
  uint64_t size_;
};

namespace {

class TMemorySource : public TBmpSource {
 public:
  TMemorySource(const uint8_t* data, size_t size) : TBmpSource(size), data_(data) {}
  size_t ReadAt(uint64_t offset, uint8_t* dest, size_t n) const override {
    if (offset >= Size()) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, Size() - offset));
    std::memcpy(dest, data_ + offset, n);
    return n;
  }

 private:
  const uint8_t* data_;
};

class TFileSource : public TBmpSource {
 public:
  explicit TFileSource(const TInputFile& file) : TBmpSource(file.Size()), file_(file) {}
  size_t ReadAt(uint64_t offset, uint8_t* dest, size_t n) const override { return file_.ReadAt(offset, dest, n); }

 private:
  const TInputFile& file_;
};

// The headers, masks and palette all lie within the first bytes of a file.
constexpr size_t kPrefixSize = 2048;

// data holds the first min(size, kPrefixSize) bytes of a file of `size` bytes.
Header ReadHeader(const uint8_t* data, uint64_t size) {
  if (size < kFileHeaderSize + 4) Bad("the file is too short");
  if (data[0] != 'B' || data[1] != 'M') Bad("the file does not start with \"BM\"");
  Header h;
  h.pixelOffset = U32(data + 10);
  uint32_t headerSize = U32(data + kFileHeaderSize);
  bool os2v1 = headerSize == 12;
  bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  bool os2v2 = !windows && headerSize >= 16 && headerSize <= 64;
  if (!os2v1 && !windows && !os2v2) Bad("unknown header size " + std::to_string(headerSize));
  if (headerSize > size - kFileHeaderSize) Bad("the file ends inside its header");

  // Fields past the end of a short OS/2 header read as zero.
  std::array<uint8_t, 124> info{};
  std::memcpy(info.data(), data + kFileHeaderSize, headerSize);
  int planes = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  if (os2v1) {
    h.width = U16(info.data() + 4);
    h.height = U16(info.data() + 6);
    planes = U16(info.data() + 8);
    h.bitCount = U16(info.data() + 10);
    h.paletteEntrySize = 3;
  } else {
    h.width = S32(info.data() + 4);
    h.height = S32(info.data() + 8);
    planes = U16(info.data() + 12);
    h.bitCount = U16(info.data() + 14);
    compression = U32(info.data() + 16);
    h.imageSize = U32(info.data() + 20);
    colorsUsed = U32(info.data() + 32);
  }
  if (planes != 1) Bad("the number of planes is " + std::to_string(planes) + ", not 1");
  if (h.width <= 0) Bad("the width is " + std::to_string(h.width));
  if (h.height == 0) Bad("the height is 0");
  if (h.height == std::numeric_limits<int32_t>::min()) Bad("the height is out of range");
  switch (compression) {
    case 0: h.coding = Coding::Plain; break;
    case 1: h.coding = Coding::Rle8; break;
    case 2: h.coding = Coding::Rle4; break;
    case 3: h.coding = os2v2 ? Coding::Huffman : Coding::BitFields; break;
    case 4: h.coding = os2v2 ? Coding::Rle24 : Coding::Jpeg; break;
    case 5: h.coding = Coding::Png; break;
    case 6: h.coding = Coding::BitFields; break;
    default: Bad("unknown compression " + std::to_string(compression));
  }
  // A version 5 header may embed a colour profile ("MBED"), placed from the header's start; one
  // that does not lie inside the file is ignored.
  if (headerSize == 124 && U32(info.data() + 56) == 0x4D424544) {
    uint64_t at = kFileHeaderSize + uint64_t(U32(info.data() + 112)), len = U32(info.data() + 116);
    if (len > 0 && at < size && len <= size - at)
      h.profileOffset = static_cast<size_t>(at), h.profileSize = static_cast<size_t>(len);
  }
  if (h.coding == Coding::Png) NotSupported("an embedded PNG picture");
  if (h.coding == Coding::Huffman) NotSupported("Huffman compression");
  if (h.coding == Coding::Jpeg) {
    // The embedded JPEG carries its own format.
    if (h.pixelOffset < kFileHeaderSize + headerSize || h.pixelOffset >= size)
      Bad("the picture data lies outside the file");
    return h;
  }
  switch (h.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: NotSupported(std::to_string(h.bitCount) + " bits a pixel");
  }
  if ((h.coding == Coding::Rle8 && h.bitCount != 8) || (h.coding == Coding::Rle4 && h.bitCount != 4) ||
      (h.coding == Coding::Rle24 && h.bitCount != 24))
    Bad("the compression does not match " + std::to_string(h.bitCount) + " bits a pixel");
  bool rle = h.coding == Coding::Rle4 || h.coding == Coding::Rle8 || h.coding == Coding::Rle24;
  if (rle && h.height < 0) Bad("compressed pictures cannot be stored top-down");

  size_t masksEnd = kFileHeaderSize + headerSize;
  if (h.coding == Coding::BitFields) {
    if (h.bitCount != 16 && h.bitCount != 32) Bad("bit fields need 16 or 32 bits a pixel");
    const uint8_t* masks = info.data() + kInfoHeaderSize;
    if (headerSize == kInfoHeaderSize) {
      // The masks follow the 40-byte header: red, green, blue and, for compression 6, alpha.
      size_t count = compression == 6 ? 16 : 12;
      if (size < masksEnd + count) Bad("the file ends inside its bit field masks");
      masks = data + masksEnd;
      masksEnd += count;
    }
    h.redMask = U32(masks);
    h.greenMask = U32(masks + 4);
    h.blueMask = U32(masks + 8);
  } else if (h.bitCount == 16) {
    h.redMask = 0x7C00, h.greenMask = 0x03E0, h.blueMask = 0x001F;
  } else if (h.bitCount == 32) {
    h.redMask = 0xFF0000, h.greenMask = 0xFF00, h.blueMask = 0xFF;
  }

  h.paletteOffset = masksEnd;
  if (h.bitCount <= 8) h.paletteCount = (os2v1 || colorsUsed == 0) ? (uint64_t(1) << h.bitCount) : colorsUsed;
  if (h.pixelOffset < masksEnd) Bad("the pixel data starts inside the header");
  if (h.pixelOffset >= size) Bad("the pixel data starts past the end of the file");
  return h;
}

// Palette as B, G, R triples; 256 entries whatever the file holds, so any index is safe.
using Palette = std::array<std::array<uint8_t, 3>, 256>;

Palette ReadPalette(const Header& h, const uint8_t* data) {
  Palette pal{};
  // The palette lies between the headers and the pixels; a short palette (seen in OS/2 files)
  // is as long as that room allows, and entries it lacks stay black.
  uint64_t room = (h.pixelOffset - h.paletteOffset) / h.paletteEntrySize;
  uint64_t count = std::min<uint64_t>({h.paletteCount, room, 256});
  if (count == 0) Bad("the palette is missing");
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + h.paletteOffset + i * h.paletteEntrySize;
    pal[i] = {e[0], e[1], e[2]};
  }
  return pal;
}

// Compressed data runs from the pixel offset to the end of the file, or for the image size
// when the header gives a smaller one.
uint64_t CompressedLength(const Header& h, uint64_t size) {
  uint64_t len = size - h.pixelOffset;
  if (h.imageSize != 0 && h.imageSize < len) len = h.imageSize;
  return len;
}

// Plain rows must all be in the file; the last may lack its padding.
void CheckPlainRows(const Header& h, int64_t rows, uint64_t size) {
  const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bitCount + 7) / 8;
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
  // Compared by division: stride * rows can pass 2^64 when the pixel limit is raised.
  const uint64_t room = size - h.pixelOffset;
  if (rowBytes > room || static_cast<uint64_t>(rows - 1) > (room - rowBytes) / stride)
    Bad("the file is shorter than its pixel data (is it cut off?)");
}

void ClearToBlack(TBitmap& bmp) {
  for (int y = 0; y < bmp.Height(); ++y) std::memset(bmp.ScanLine(y), 0, static_cast<size_t>(bmp.RowStep()));
}

// Rows are read in bands of about kBandBytes into a buffer; a row longer than that is read
// into its own place in the picture and widened there.
constexpr size_t kBandBytes = size_t(1) << 20;

void DecodePlain(const Header& h, const TBmpSource& src, const uint8_t* prefix, TBitmap& out) {
  const int w = out.Width(), rows = out.Height();
  const uint64_t stride = (static_cast<uint64_t>(w) * h.bitCount + 31) / 32 * 4;
  const size_t rowBytes = static_cast<size_t>((static_cast<uint64_t>(w) * h.bitCount + 7) / 8);
  Palette pal{};
  if (h.bitCount <= 8) pal = ReadPalette(h, prefix);
  const Channel r = Channel::From(h.redMask), g = Channel::From(h.greenMask), b = Channel::From(h.blueMask);
  const bool fields = h.bitCount == 16 || h.bitCount == 32;
  if (fields && r.max == 0 && g.max == 0 && b.max == 0) Bad("all bit field masks are empty");
  if (fields) {
    uint32_t limit = h.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if ((h.redMask | h.greenMask | h.blueMask) & ~limit) Bad("a bit field mask is wider than the pixel");
    if ((h.redMask & h.greenMask) || (h.redMask & h.blueMask) || (h.greenMask & h.blueMask))
      Bad("bit field masks overlap");
  }
  // 16-bit channels go through a table per channel.
  std::vector<uint8_t> lutR, lutG, lutB;
  if (h.bitCount == 16) {
    lutR = r.Table(), lutG = g.Table(), lutB = b.Table();
  }
  const bool plain32 = h.bitCount == 32 && h.redMask == 0xFF0000 && h.greenMask == 0xFF00 && h.blueMask == 0xFF;

  // Widens one file row s into picture row d. s may lie inside d: at d itself for 24 and 32
  // bits, at the row's end for fewer bits. Each pixel is read before its bytes are written,
  // and a source pixel never lies before the bytes of the pixels ahead of it.
  auto decodeRow = [&](const uint8_t* s, uint8_t* d) {
    switch (h.bitCount) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bits = h.bitCount, perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < w; ++x) {
          int shift = 8 - bits * (x % perByte + 1);
          const auto& c = pal[(s[x / perByte] >> shift) & mask];
          d[3 * x] = c[0], d[3 * x + 1] = c[1], d[3 * x + 2] = c[2];
        }
        break;
      }
      case 16:
        for (int x = 0; x < w; ++x) {
          uint32_t v = U16(s + 2 * x);
          d[3 * x] = lutB[(v & b.mask) >> b.shift];
          d[3 * x + 1] = lutG[(v & g.mask) >> g.shift];
          d[3 * x + 2] = lutR[(v & r.mask) >> r.shift];
        }
        break;
      case 24:
        if (s != d) std::memcpy(d, s, static_cast<size_t>(w) * 3);
        break;
      default:
        if (plain32) {
          for (int x = 0; x < w; ++x) {
            d[4 * x] = s[4 * x], d[4 * x + 1] = s[4 * x + 1], d[4 * x + 2] = s[4 * x + 2], d[4 * x + 3] = 0;
          }
        } else {
          for (int x = 0; x < w; ++x) {
            uint32_t v = U32(s + 4 * x);
            d[4 * x] = b.Get(v), d[4 * x + 1] = g.Get(v), d[4 * x + 2] = r.Get(v), d[4 * x + 3] = 0;
          }
        }
    }
  };
  auto pictureRow = [&](int64_t fileRow) {
    return out.ScanLine(static_cast<int>(h.height < 0 ? fileRow : rows - 1 - fileRow));
  };

  const uint64_t bandRows = std::max<uint64_t>(1, kBandBytes / stride);
  if (bandRows == 1) {
    const size_t at = h.bitCount >= 24 ? 0 : static_cast<size_t>(out.RowStep()) - rowBytes;
    for (int64_t f = 0; f < rows; ++f) {
      uint8_t* d = pictureRow(f);
      src.Read(h.pixelOffset + stride * static_cast<uint64_t>(f), d + at, rowBytes);
      decodeRow(d + at, d);
    }
    return;
  }
  std::vector<uint8_t> band(static_cast<size_t>(bandRows * stride));
  for (int64_t f0 = 0; f0 < rows; f0 += static_cast<int64_t>(bandRows)) {
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(bandRows), rows - f0);
    // The last row of the file may lack its padding.
    src.Read(h.pixelOffset + stride * static_cast<uint64_t>(f0), band.data(),
             static_cast<size_t>(stride * static_cast<uint64_t>(n - 1)) + rowBytes);
    for (int64_t i = 0; i < n; ++i) decodeRow(band.data() + stride * static_cast<uint64_t>(i), pictureRow(f0 + i));
  }
}

// Reads a byte range of the file front to back through a buffer.
class TByteStream {
 public:
  TByteStream(const TBmpSource& src, uint64_t from, uint64_t length)
      : src_(src),
        next_(from),
        end_(from + length),
        buffer_(static_cast<size_t>(std::min<uint64_t>(length, kBuffer))) {}
  // Points at the next n (at most kMaxTake) bytes, or null when fewer are left.
  const uint8_t* Peek(size_t n) {
    if (len_ - pos_ < n) Refill();
    return len_ - pos_ < n ? nullptr : buffer_.data() + pos_;
  }
  void Skip(size_t n) { pos_ += n; }
  // Skips up to n bytes; fewer at the end.
  void SkipUpTo(size_t n) {
    while (n > 0) {
      if (pos_ == len_) Refill();
      size_t k = std::min(n, len_ - pos_);
      if (k == 0) return;
      pos_ += k;
      n -= k;
    }
  }
  [[maybe_unused]] static constexpr size_t kMaxTake = 1024;

 private:
  static constexpr size_t kBuffer = size_t(64) << 10;
  void Refill() {
    std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - len_, end_ - next_));
    size_t got = src_.ReadAt(next_, buffer_.data() + len_, want);
    next_ += got;
    len_ += got;
    if (got < want) end_ = next_;  // the file ended early
  }
  const TBmpSource& src_;
  uint64_t next_, end_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, len_ = 0;
};

// Run-length data: pairs (count, value) and escapes 0,0 end of line, 0,1 end of picture,
// 0,2,dx,dy move, 0,n followed by n literal pixels padded to an even length. Pixels outside the
// picture are dropped, pixels the data skips stay black; data that stops before the end marker
// makes the file invalid.
void DecodeRle(const Header& h, const TBmpSource& src, const uint8_t* prefix, TBitmap& out) {
  const Palette pal = h.coding == Coding::Rle24 ? Palette{} : ReadPalette(h, prefix);
  TByteStream in(src, h.pixelOffset, CompressedLength(h, src.Size()));
  ClearToBlack(out);

  const int64_t w = out.Width(), rows = out.Height();
  int64_t x = 0, y = 0;  // y counts file rows from the bottom
  auto put = [&](const uint8_t* bgr) {
    if (x < w && y < rows) std::memcpy(out.ScanLine(static_cast<int>(rows - 1 - y)) + 3 * x, bgr, 3);
    ++x;
  };
  while (true) {
    const uint8_t* p = in.Peek(2);
    if (!p) Bad("the compressed data ends before its end marker");
    uint8_t a = p[0], b = p[1];
    in.Skip(2);
    if (a > 0) {
      // A run of a pixels of one value (RLE4: two alternating values).
      if (h.coding == Coding::Rle24) {
        const uint8_t* q = in.Peek(2);
        if (!q) Bad("the compressed data ends inside a run");
        uint8_t px[3] = {b, q[0], q[1]};
        in.Skip(2);
        for (int i = 0; i < a && x < w; ++i) put(px);
      } else if (h.coding == Coding::Rle8) {
        for (int i = 0; i < a && x < w; ++i) put(pal[b].data());
      } else {
        for (int i = 0; i < a && x < w; ++i) put(pal[i % 2 ? b & 15 : b >> 4].data());
      }
      x = std::min(x, w);
    } else if (b == 0) {
      x = 0, ++y;
    } else if (b == 1) {
      return;
    } else if (b == 2) {
      const uint8_t* q = in.Peek(2);
      if (!q) Bad("the compressed data ends inside a move");
      x = std::min<int64_t>(x + q[0], w);
      y = std::min<int64_t>(y + q[1], rows);
      in.Skip(2);
    } else {
      size_t bytes = h.coding == Coding::Rle24 ? 3u * b : h.coding == Coding::Rle8 ? b : (b + 1u) / 2;
      const uint8_t* q = in.Peek(bytes);
      if (!q) Bad("the compressed data ends inside a literal run");
      for (int i = 0; i < b && x < w; ++i) {
        if (h.coding == Coding::Rle24) put(q + 3 * i);
        else if (h.coding == Coding::Rle8) put(pal[q[i]].data());
        else put(pal[i % 2 ? q[i / 2] & 15 : q[i / 2] >> 4].data());
      }
      x = std::min(x, w);
      in.Skip(bytes);
      if (bytes & 1) in.SkipUpTo(1);
    }
  }
}

void DecodeEmbeddedJpeg(const Header& h, const TBmpSource& src, TBitmap& out) {
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(CompressedLength(h, src.Size())));
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to read the picture");
  }
  data.resize(src.ReadAt(h.pixelOffset, data.data(), data.size()));
  try {
    TJPEGImage jpg;
    jpg.LoadFromMemory(data.data(), data.size());
    jpg.DecodeTo(out);
  } catch (const EJPEGError& e) {
    Bad(std::string("its embedded JPEG picture cannot be read: ") + e.what());
  }
}

// Writes a 24-bit BMP (32-bit for pf32bit pictures), rows bottom-up, one row at a time.
void EncodeBmp(const TBitmap& b, TByteSink& sink) {
  const int width = b.Width(), height = b.Height();
  if (width <= 0 || height <= 0) throw EInvalidGraphic("An empty picture cannot be saved as BMP");
  const bool wide = b.PixelFormat() == pf32bit;
  const uint32_t bits = wide ? 32 : 24;
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t imageBytes = stride * static_cast<uint64_t>(height);
  const uint64_t headers = kFileHeaderSize + kInfoHeaderSize;
  if (headers + imageBytes > std::numeric_limits<uint32_t>::max())
    throw ELimitError("The picture is too large for a BMP file");

  uint8_t f[kFileHeaderSize + kInfoHeaderSize] = {};
  f[0] = 'B', f[1] = 'M';
  Put32(f + 2, static_cast<uint32_t>(headers + imageBytes));
  Put32(f + 10, static_cast<uint32_t>(headers));
  uint8_t* i = f + kFileHeaderSize;
  Put32(i, kInfoHeaderSize);
  Put32(i + 4, static_cast<uint32_t>(width));
  Put32(i + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(i + 12, 1);
  Put16(i + 14, bits);
  Put32(i + 16, 0);  // no compression
  Put32(i + 20, static_cast<uint32_t>(imageBytes));
  Put32(i + 24, 3780);  // 96 dots per inch
  Put32(i + 28, 3780);
  sink.Write(f, sizeof f);

  // A 24-bit picture's rows are laid out as the file's (padding included) and go out as they
  // are; other formats are converted one row at a time.
  const bool direct = b.PixelFormat() == pf24bit && static_cast<uint64_t>(b.RowStep()) == stride;
  std::vector<uint8_t> row(direct ? 0 : static_cast<size_t>(stride), 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* s = b.ScanLine(y);
    if (direct) {
      sink.Write(s, static_cast<size_t>(stride));
      continue;
    }
    uint8_t* d = row.data();
    if (b.PixelFormat() == pf24bit) {
      std::memcpy(d, s, static_cast<size_t>(width) * 3);
    } else if (wide) {
      for (int x = 0; x < width; ++x) d[4 * x] = s[4 * x], d[4 * x + 1] = s[4 * x + 1], d[4 * x + 2] = s[4 * x + 2];
    } else {
      const TColor* pal = TBitmap::Palette8();
      for (int x = 0; x < width; ++x) {
        TColor c = pal[s[x]];
        d[3 * x] = static_cast<uint8_t>(GetBValue(c));
        d[3 * x + 1] = static_cast<uint8_t>(GetGValue(c));
        d[3 * x + 2] = static_cast<uint8_t>(GetRValue(c));
      }
    }
    sink.Write(d, row.size());
  }
}

}  // namespace

void TBitmap::LoadBmp(const TBmpSource& src) {
  uint8_t prefix[kPrefixSize] = {};
  src.ReadAt(0, prefix, static_cast<size_t>(std::min<uint64_t>(src.Size(), kPrefixSize)));
  Header h = ReadHeader(prefix, src.Size());
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  CheckPictureSize(h.width, rows);

  TBitmap tmp;
  if (h.coding == Coding::Jpeg) {
    DecodeEmbeddedJpeg(h, src, tmp);
  } else {
    tmp.format_ = h.bitCount == 32 ? pf32bit : pf24bit;
    if (h.coding == Coding::Plain || h.coding == Coding::BitFields) {
      // The rows must be there before room is made for them.
      CheckPlainRows(h, rows, src.Size());
      tmp.Reallocate(static_cast<int>(h.width), static_cast<int>(rows), tmp.format_, false);
      DecodePlain(h, src, prefix, tmp);
    } else {
      uint64_t length = CompressedLength(h, src.Size());
      CheckCompressedSize(h.width, rows, static_cast<size_t>(std::min<uint64_t>(length, SIZE_MAX)));
      tmp.Reallocate(static_cast<int>(h.width), static_cast<int>(rows), tmp.format_, false);
      DecodeRle(h, src, prefix, tmp);
    }
  }

  // Profiles are a few kilobytes; one claiming more than 16 MB is not read.
  if (h.profileSize > 0 && h.profileSize <= (size_t(16) << 20) && h.coding != Coding::Jpeg) {
    std::vector<uint8_t> profile(h.profileSize);
    src.ReadAt(h.profileOffset, profile.data(), profile.size());
    ConvertProfileToSrgb(profile.data(), profile.size(), tmp);
  }
  // Take the decoded pixels; display settings (transparency, canvas) stay the caller's.
  tmp.transparent_ = transparent_;
  tmp.transparentColor_ = transparentColor_;
  Assign(std::move(tmp));
}

void TBitmap::LoadFromMemory(const uint8_t* data, size_t size) {
  if (data == nullptr) size = 0;
  LoadBmp(TMemorySource(data, size));
}

void TBitmap::LoadFromFile(const std::string& path) {
  TInputFile file(path);
  if (file.Size() > MaxPictureFileBytes())
    throw ELimitError("The file " + path + " is " + std::to_string(file.Size()) + " bytes, larger than Vorbel reads");
  try {
    LoadBmp(TFileSource(file));
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(path + ": " + e.what());
  }
}

std::vector<uint8_t> TBitmap::SaveToMemory() const {
  struct Sink : TByteSink {
    std::vector<uint8_t> bytes;
    void Write(const void* data, size_t size) override {
      const auto* p = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), p, p + size);
    }
  } sink;
  try {
    EncodeBmp(*this, sink);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to save the picture");
  }
  return std::move(sink.bytes);
}

void TBitmap::SaveToFile(const std::string& path) const {
  if (width_ <= 0 || height_ <= 0) throw EInvalidGraphic("An empty picture cannot be saved as BMP");
  WriteFileSafely(path, [this](TByteSink& sink) { EncodeBmp(*this, sink); });
}

}  // namespace vorbel
