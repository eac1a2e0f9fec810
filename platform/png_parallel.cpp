// PNG pixel data in parts on the pool, joined into one zlib stream with zlib alone: each part is
// a raw deflate stream primed with the 32 KB of filtered data before it, ended with a sync flush
// (an empty stored block, so the next part starts on a byte boundary), the last with the final
// block; the stream's header goes before the first part and the Adler-32 of all the filtered
// data, combined from the parts' own, after the last.
#include "platform/png_parallel.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/errors.h"
#include "platform/parallel.h"

namespace vorbel {

namespace {

constexpr size_t kPartBytes = size_t(1) << 18;  // filtered bytes a part aims at
constexpr size_t kWindow = 32768;               // deflate's window: the dictionary a part gets

void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// How far a filtered byte is from zero as a signed value: libpng's measure of a filter's row.
inline uint32_t Cost(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one row of RGB bytes (n bytes, prev the row above or zeros) into out: the filter type
// byte and the row, with the filter of the least cost (the first of equal ones), as libpng's
// adaptive choice. `trial` holds 4 rows of scratch.
void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, uint8_t* out, uint8_t* trial) {
  constexpr size_t bpp = 3;
  uint8_t* sub = trial;
  uint8_t* up = trial + n;
  uint8_t* avg = trial + 2 * n;
  uint8_t* paeth = trial + 3 * n;
  uint32_t costs[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < bpp && i < n; ++i) {
    sub[i] = cur[i];
    up[i] = static_cast<uint8_t>(cur[i] - prev[i]);
    avg[i] = static_cast<uint8_t>(cur[i] - (prev[i] >> 1));
    paeth[i] = static_cast<uint8_t>(cur[i] - prev[i]);  // Paeth of (0, b, 0) is b
  }
  for (size_t i = bpp; i < n; ++i) {
    sub[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
    up[i] = static_cast<uint8_t>(cur[i] - prev[i]);
    avg[i] = static_cast<uint8_t>(cur[i] - ((prev[i] + cur[i - bpp]) >> 1));
  }
  for (size_t i = bpp; i < n; ++i)
    paeth[i] = static_cast<uint8_t>(cur[i] - Paeth(cur[i - bpp], prev[i], prev[i - bpp]));
  for (size_t i = 0; i < n; ++i) {
    costs[0] += Cost(cur[i]);
    costs[1] += Cost(sub[i]);
    costs[2] += Cost(up[i]);
    costs[3] += Cost(avg[i]);
    costs[4] += Cost(paeth[i]);
  }
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (costs[f] < costs[best]) best = f;
  const uint8_t* rows[5] = {cur, sub, up, avg, paeth};
  out[0] = static_cast<uint8_t>(best);
  std::memcpy(out + 1, rows[best], n);
}

// The picture's row y as R, G, B bytes.
void RgbRow(const TBitmap& pic, int y, uint8_t* out) {
  const uint8_t* s = pic.ScanLine(y);
  for (int x = 0, w = pic.Width(); x < w; ++x, s += 3, out += 3) {
    out[0] = s[2];
    out[1] = s[1];
    out[2] = s[0];
  }
}

struct TPart {
  std::vector<uint8_t> chunk;  // the whole IDAT chunk but the last part's Adler-32
  uint32_t adler = 1, crc = 0;
  size_t filtered = 0;  // bytes of filtered data
};

struct TDeflater {
  z_stream z{};
  bool open = false;
  ~TDeflater() {
    if (open) deflateEnd(&z);
  }
};

// Filters and deflates rows [y0, y1) of the picture into part.
void MakePart(const TBitmap& pic, int level, int y0, int y1, bool last, TPart& part) {
  const size_t n = static_cast<size_t>(pic.Width()) * 3, line = n + 1;
  // The rows before y0 whose filtered bytes make up the dictionary, and the row above them.
  const int primeRows = y0 == 0 ? 0 : std::min<int>(y0, static_cast<int>((kWindow + line - 1) / line));
  const int first = y0 - primeRows;
  std::vector<uint8_t> filtered(static_cast<size_t>(y1 - first) * line), rgb(2 * n), trial(4 * n);
  uint8_t* prev = rgb.data();
  uint8_t* cur = rgb.data() + n;
  if (first > 0) RgbRow(pic, first - 1, prev);
  else std::fill(prev, prev + n, 0);
  for (int y = first; y < y1; ++y) {
    RgbRow(pic, y, cur);
    FilterRow(cur, prev, n, filtered.data() + static_cast<size_t>(y - first) * line, trial.data());
    std::swap(prev, cur);
  }
  const uint8_t* data = filtered.data() + static_cast<size_t>(primeRows) * line;
  const size_t size = static_cast<size_t>(y1 - y0) * line;
  part.filtered = size;
  part.adler = static_cast<uint32_t>(adler32_z(1, data, size));

  TDeflater d;
  if (deflateInit2(&d.z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  d.open = true;
  if (primeRows > 0) {
    const size_t dict = std::min(kWindow, static_cast<size_t>(primeRows) * line);
    deflateSetDictionary(&d.z, data - dict, static_cast<uInt>(dict));
  }
  // Chunk length and type, the stream's header before the first part, the data, room to spare.
  const size_t head = 8 + (y0 == 0 ? 2 : 0);
  part.chunk.resize(head + deflateBound(&d.z, size) + 64);
  if (y0 == 0) {
    // CMF: deflate with a 32 KB window; FLG: the level's class, checked to a multiple of 31.
    const unsigned cmf = 0x78, flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    part.chunk[8] = static_cast<uint8_t>(cmf);
    part.chunk[9] = static_cast<uint8_t>(flg);
  }
  d.z.next_in = const_cast<Bytef*>(data);
  d.z.avail_in = static_cast<uInt>(size);
  d.z.next_out = part.chunk.data() + head;
  d.z.avail_out = static_cast<uInt>(part.chunk.size() - head);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    const int rc = deflate(&d.z, flush);
    if (last ? rc == Z_STREAM_END : rc == Z_OK && d.z.avail_in == 0 && d.z.avail_out > 0) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EVorbelError("zlib refused the PNG picture's data");
    const size_t used = part.chunk.size() - d.z.avail_out;
    part.chunk.resize(part.chunk.size() * 2);
    d.z.next_out = part.chunk.data() + used;
    d.z.avail_out = static_cast<uInt>(part.chunk.size() - used);
  }
  part.chunk.resize(part.chunk.size() - d.z.avail_out);
  const size_t length = part.chunk.size() - 8 + (last ? 4 : 0);
  PutBig32(part.chunk.data(), static_cast<uint32_t>(length));
  std::memcpy(part.chunk.data() + 4, "IDAT", 4);
  part.crc = static_cast<uint32_t>(crc32_z(0, part.chunk.data() + 4, part.chunk.size() - 4));
}

}  // namespace

int PngRowsPerPart(int width) {
  const size_t line = static_cast<size_t>(width) * 3 + 1;
  return static_cast<int>(std::max<size_t>(1, kPartBytes / line));
}

bool PngSavesInParts(int width, int height) {
  return (static_cast<size_t>(width) * 3 + 1) * static_cast<size_t>(height) >= 4 * kPartBytes;
}

void AppendPngPixelChunks(const TBitmap& picture, int level, std::vector<uint8_t>& out) {
  const int h = picture.Height(), rows = PngRowsPerPart(picture.Width());
  const int count = (h + rows - 1) / rows;
  std::vector<TPart> parts(static_cast<size_t>(count));
  // One task a part, so that a thread the machine holds back delays only one part.
  RunTaskGraph(std::vector<int>(static_cast<size_t>(count), 0), [&](int i, detail::TTaskRelease&) {
    const int y0 = i * rows;
    MakePart(picture, level, y0, std::min(h, y0 + rows), i == count - 1, parts[static_cast<size_t>(i)]);
  });
  uint32_t adler = 1;
  for (const TPart& p : parts)
    adler = static_cast<uint32_t>(adler32_combine(adler, p.adler, static_cast<z_off_t>(p.filtered)));
  TPart& last = parts.back();
  uint8_t tail[4];
  PutBig32(tail, adler);
  last.crc = static_cast<uint32_t>(crc32(last.crc, tail, 4));
  last.chunk.insert(last.chunk.end(), tail, tail + 4);
  // Each chunk and its CRC copied to its place in the file on the pool.
  std::vector<size_t> at(parts.size() + 1, out.size());
  for (size_t i = 0; i < parts.size(); ++i) at[i + 1] = at[i] + parts[i].chunk.size() + 4;
  out.resize(at.back());
  ParallelRowsQuiet(0, count, [&](int b, int e) {
    for (int i = b; i < e; ++i) {
      TPart& p = parts[static_cast<size_t>(i)];
      uint8_t* d = out.data() + at[static_cast<size_t>(i)];
      std::memcpy(d, p.chunk.data(), p.chunk.size());
      PutBig32(d + p.chunk.size(), p.crc);
      std::vector<uint8_t>().swap(p.chunk);
    }
  });
}

}  // namespace vorbel
