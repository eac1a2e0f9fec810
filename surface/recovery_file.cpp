/*
 * Turns a picture snapshot into a recovery file and back. The writer puts down a lead, a header
 * body and then an LZ4 frame that repeats the body before the tiles. Reading goes in two stages:
 * the lead and body are parsed and checked first, and the sizes they give then bound the file
 * read, the frame's content and the memory for it. Both directions build the body with the same
 * function, so the copy in the frame can be compared byte for byte. A file that fails a check ends
 * in an exception before the caller's bitmap is touched.
 */
#include "surface/recovery_file.h"

#include <lz4frame.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

// "VRECOVER", the version, the length of the header's body; then the body: width, height,
// pixel format (0 = 8, 1 = 24, 2 = 32 bits), tile width and height, time, the original path and
// the file name (each a length and UTF-8 bytes). All numbers little-endian.
constexpr char kMagic[8] = {'V', 'R', 'E', 'C', 'O', 'V', 'E', 'R'};
constexpr uint32_t kVersion = 1;
// The magic's 8 bytes, then version and body length at 4 bytes each: 16 in all.
constexpr size_t kLead = sizeof kMagic + 8;
constexpr uint32_t kMaxText = 1 << 16;
// 28 is five 4-byte numbers and the 8-byte time; 8 is the two text lengths. A body is thus at most
// 36 + 2 * 65536 = 131108 bytes, which bounds what ReadRecoveryInfo allocates for a length read
// from the file.
constexpr uint32_t kMaxBody = 28 + 8 + 2 * kMaxText;

// Lowest byte first whatever the machine's own order: 0x00010203 goes out as 03 02 01 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& b, const std::string& s) {
  Put32(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Reads the body's fields in order; any read past its end marks it bad.
struct TReader {
  const uint8_t* p;
  size_t left;
  bool bad = false;
  // A read that does not fit returns 0 and leaves p and left alone. The flag is not cleared again,
  // so a caller may read a run of fields and test bad once at the end.
  uint64_t Get(int bytes) {
    if (left < static_cast<size_t>(bytes)) {
      bad = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
    p += bytes;
    left -= bytes;
    return v;
  }
  std::string Text() {
    const uint64_t n = Get(4);
    // The length is held against what is left before the string is made, so a wrong one can
    // neither allocate much nor read past the body.
    if (bad || n > kMaxText || n > left) {
      bad = true;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

// Bytes, not bits: 1, 3 or 4.
int BppOf(TPixelFormat f) { return f == pf8bit ? 1 : f == pf24bit ? 3 : 4; }

// The result must depend on info alone and survive a round trip: ReadRecoveryFile builds it again
// from the parsed fields to find where the pixels start and to compare the two copies. The texts
// are cut to the length TReader::Text accepts.
std::vector<uint8_t> Body(const TRecoveryInfo& info) {
  std::vector<uint8_t> b;
  Put32(b, static_cast<uint32_t>(info.Width));
  Put32(b, static_cast<uint32_t>(info.Height));
  Put32(b, info.Format == pf8bit ? 0 : info.Format == pf24bit ? 1 : 2);
  Put32(b, THistory::TileWidth);
  Put32(b, THistory::TileHeight);
  Put64(b, static_cast<uint64_t>(info.Time));
  PutText(b, info.OriginalPath.substr(0, kMaxText));
  PutText(b, info.FileName.substr(0, kMaxText));
  return b;
}

[[noreturn]] void Refuse(const std::string& path, const char* why) {
  throw EInvalidGraphic("The recovery file " + path + " " + why + ".");
}

// The header's body; throws for a foreign, damaged or impossible one.
TRecoveryInfo ParseBody(const std::string& path, const uint8_t* body, size_t size) {
  TReader r{body, size};
  TRecoveryInfo info;
  const uint64_t w = r.Get(4), h = r.Get(4), format = r.Get(4), tw = r.Get(4), th = r.Get(4);
  info.Time = static_cast<int64_t>(r.Get(8));
  info.OriginalPath = r.Text();
  info.FileName = r.Text();
  // The fields must use up the body exactly. Other tile sizes are refused because the pixels are
  // stored in tile order and would land in the wrong places.
  if (r.bad || r.left != 0 || format > 2 || tw != THistory::TileWidth || th != THistory::TileHeight || w == 0 || h == 0)
    Refuse(path, "is damaged");
  // Must come before the casts below: the stored sizes are unsigned 32-bit numbers and need not
  // fit an int.
  CheckPictureSize(static_cast<int64_t>(w), static_cast<int64_t>(h));
  info.Width = static_cast<int>(w);
  info.Height = static_cast<int>(h);
  info.Format = format == 0 ? pf8bit : format == 1 ? pf24bit : pf32bit;
  return info;
}

// The lead's body length, after checking the magic and the version.
uint32_t ParseLead(const std::string& path, const uint8_t* lead, size_t size) {
  if (size < kLead || std::memcmp(lead, kMagic, sizeof kMagic) != 0) Refuse(path, "is not a Vorbel recovery file");
  TReader r{lead + sizeof kMagic, 8};
  const uint64_t version = r.Get(4), body = r.Get(4);
  if (version != kVersion) Refuse(path, "was written by another version of Vorbel");
  if (body > kMaxBody) Refuse(path, "is damaged");
  return static_cast<uint32_t>(body);
}

// With contentSize set, LZ4 stores the size in the frame's header and reports an error at the end
// if another amount was fed in, so the writer must add exactly the body and PixelBytes.
LZ4F_preferences_t FramePreferences(uint64_t contentSize) {
  LZ4F_preferences_t prefs;
  std::memset(&prefs, 0, sizeof prefs);
  prefs.frameInfo.blockSizeID = LZ4F_max4MB;
  prefs.frameInfo.blockMode = LZ4F_blockIndependent;
  prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  prefs.frameInfo.contentSize = contentSize;
  return prefs;
}

// Tiles are stored without row padding, so 1000 x 500 at 24 bits is 1,500,000 bytes. The product
// is formed in 64 bits.
uint64_t PixelBytes(const TRecoveryInfo& info) {
  return static_cast<uint64_t>(info.Width) * static_cast<uint64_t>(info.Height) * BppOf(info.Format);
}

}  // namespace

void WriteRecoveryFile(const std::string& path, const TTileSnapshot& picture, TRecoveryInfo info) {
  // The caller's size and format are overwritten before Body reads them, so header and tiles
  // agree.
  info.Width = picture.Width;
  info.Height = picture.Height;
  info.Format = picture.Format;
  const std::vector<uint8_t> body = Body(info);
  std::vector<uint8_t> lead(kMagic, kMagic + sizeof kMagic);
  Put32(lead, kVersion);
  Put32(lead, static_cast<uint32_t>(body.size()));

  const LZ4F_preferences_t prefs = FramePreferences(body.size() + PixelBytes(info));
  const size_t bpp = static_cast<size_t>(picture.BytesPerPixel());
  // The output buffer is reused for every LZ4 call, so it is sized for the largest single input, a
  // full tile or a long body, and for at least the frame's header.
  const size_t largest = std::max(body.size(), size_t{THistory::TileWidth} * THistory::TileHeight * bpp);
  std::vector<uint8_t> out(std::max(LZ4F_compressBound(largest, &prefs), size_t{LZ4F_HEADER_SIZE_MAX}));
  LZ4F_cctx* raw = nullptr;
  if (LZ4F_isError(LZ4F_createCompressionContext(&raw, LZ4F_VERSION))) throw std::bad_alloc();
  std::unique_ptr<LZ4F_cctx, decltype(&LZ4F_freeCompressionContext)> cctx(raw, &LZ4F_freeCompressionContext);
  auto check = [](size_t n) {
    if (LZ4F_isError(n)) throw EFileError(std::string("Cannot compress the recovery copy: ") + LZ4F_getErrorName(n));
    return n;
  };

  WriteFileSafely(path, [&](TByteSink& sink) {
    sink.Write(lead.data(), lead.size());
    sink.Write(body.data(), body.size());
    sink.Write(out.data(), check(LZ4F_compressBegin(cctx.get(), out.data(), out.size(), &prefs)));
    auto add = [&](const void* data, size_t n) {
      const size_t got = check(LZ4F_compressUpdate(cctx.get(), out.data(), out.size(), data, n, nullptr));
      // LZ4 gathers input until it has a block, so an update may well give no output yet.
      if (got) sink.Write(out.data(), got);
    };
    add(body.data(), body.size());
    for (size_t i = 0; i < picture.Tiles.size(); ++i) {
      const TRect r = picture.TileRect(static_cast<int>(i));
      // Tiles at the right and bottom edges may be smaller; their length comes from TileRect, not
      // from the full tile size.
      add(picture.Tiles[i].get(), static_cast<size_t>(r.Width()) * r.Height() * bpp);
    }
    // Flushes what LZ4 still holds, then writes the end mark and the checksum.
    sink.Write(out.data(), check(LZ4F_compressEnd(cctx.get(), out.data(), out.size(), nullptr)));
  });
}

TRecoveryInfo ReadRecoveryInfo(const std::string& path) {
  TInputFile in(path);
  uint8_t lead[kLead];
  const size_t got = in.ReadAt(0, lead, kLead);
  // A file shorter than the lead gives a small count here, which ParseLead refuses.
  const uint32_t n = ParseLead(path, lead, got);
  std::vector<uint8_t> body(n);
  if (in.ReadAt(kLead, body.data(), n) != n) Refuse(path, "is incomplete");
  return ParseBody(path, body.data(), n);
}

TRecoveryInfo ReadRecoveryFile(const std::string& path, TBitmap& dest) {
  TRecoveryInfo info = ReadRecoveryInfo(path);
  // The header is sound: the file can be at most a frame of that content long.
  const uint32_t bodySize = static_cast<uint32_t>(Body(info).size());
  const uint64_t content = bodySize + PixelBytes(info);
  const LZ4F_preferences_t prefs = FramePreferences(content);
  const std::vector<uint8_t> file = ReadFileBytes(path, kLead + bodySize + LZ4F_compressFrameBound(content, &prefs));
  const size_t start = kLead + bodySize;
  if (file.size() <= start) Refuse(path, "is incomplete");

  LZ4F_dctx* raw = nullptr;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&raw, LZ4F_VERSION))) throw std::bad_alloc();
  std::unique_ptr<LZ4F_dctx, decltype(&LZ4F_freeDecompressionContext)> dctx(raw, &LZ4F_freeDecompressionContext);
  LZ4F_frameInfo_t frame;
  std::memset(&frame, 0, sizeof frame);
  size_t used = file.size() - start;
  // Reads the frame's header only; used becomes the bytes it took, and hint is 0 only once a frame
  // has ended.
  size_t hint = LZ4F_getFrameInfo(dctx.get(), &frame, file.data() + start, &used);
  if (LZ4F_isError(hint)) Refuse(path, "is damaged");
  if (frame.contentSize != content) Refuse(path, "is damaged");

  std::vector<uint8_t> data;
  try {
    // Reached only after the frame's own content size matched the header's, whose dimensions have
    // passed the picture limits.
    data.resize(content);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to read the recovery file " + path + ".");
  }
  size_t inPos = start + used, outPos = 0;
  while (hint != 0) {
    if (inPos >= file.size()) Refuse(path, "is incomplete");
    // Both sizes go in as room available and come back as bytes used.
    size_t inSize = file.size() - inPos, outSize = data.size() - outPos;
    hint = LZ4F_decompress(dctx.get(), data.data() + outPos, &outSize, file.data() + inPos, &inSize, nullptr);
    if (LZ4F_isError(hint)) Refuse(path, "is damaged");
    // Without progress the loop would not end, for instance when data is full but the frame still
    // holds more.
    if (inSize == 0 && outSize == 0 && hint != 0) Refuse(path, "is damaged");
    inPos += inSize;
    outPos += outSize;
  }
  // The whole frame ended, its checksum held; nothing may follow it, and it must have given the
  // header's copy and every pixel.
  if (inPos != file.size() || outPos != data.size()) Refuse(path, "is damaged");
  std::vector<uint8_t> body = Body(info);
  if (std::memcmp(data.data(), body.data(), body.size()) != 0) Refuse(path, "is damaged");

  TBitmap pic;
  pic.Allocate(info.Width, info.Height, info.Format);
  // Holds no tiles; it only lends its geometry, so tiles are placed as TileRect gave them to the
  // writer.
  TTileSnapshot shape;
  shape.Width = info.Width;
  shape.Height = info.Height;
  shape.Format = info.Format;
  const size_t bpp = static_cast<size_t>(BppOf(info.Format));
  const uint8_t* p = data.data() + body.size();
  const int tiles = shape.TilesX() * shape.TilesY();
  for (int i = 0; i < tiles; ++i) {
    const TRect r = shape.TileRect(i);
    const size_t n = static_cast<size_t>(r.Width()) * bpp;
    // Tile rows follow one another in p, while the bitmap's rows are reached through ScanLine, so
    // a tile is copied row by row.
    for (int y = r.Top; y < r.Bottom; ++y, p += n) std::memcpy(pic.ScanLine(y) + r.Left * bpp, p, n);
  }
  // The last step, after all checks and copying, so that a failure above leaves dest as it was.
  dest.Assign(std::move(pic));
  return info;
}

}  // namespace vorbel
