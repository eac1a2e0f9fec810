// GIF through giflib: the first frame, placed on the file's logical screen. Where the frame does
// not reach, and where its pixels are transparent, the picture is white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Not a valid GIF picture: " + why); }

// The file bytes in memory and how far giflib has read them. pos never passes size, so size - pos
// in Read cannot wrap around.
struct Source {
  const uint8_t* data;
  size_t size, pos;
};

// The input callback of giflib. Near the end it hands over what is left: with 10 bytes remaining
// and 16 asked for, it copies 10 and returns 10, a short count that giflib reports as a failed
// read.
int Read(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  size_t k = std::min(static_cast<size_t>(std::max(n, 0)), s->size - s->pos);
  std::memcpy(out, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

std::string ErrorText(int code) {
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON) return "the file is cut off";
  const char* t = GifErrorString(code);
  return t ? t : "giflib refused it";
}

// Closes the decoder on every way out of DecodeGif, including the exceptions Bad throws. It is
// declared after src there, so the handle goes before the bytes it reads.
struct Closer {
  GifFileType* gif;
  ~Closer() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
};

}  // namespace

void DecodeGif(const uint8_t* data, size_t size, TBitmap& dest) {
  if (!data || size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    Bad("the file does not start with \"GIF87a\" or \"GIF89a\"");
  Source src{data, size, 0};
  int err = 0;
  Closer c{DGifOpen(&src, Read, &err)};
  GifFileType* gif = c.gif;
  if (!gif) Bad(ErrorText(err));

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) Bad(ErrorText(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) Bad("the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Bad(ErrorText(gif->Error));
      // The graphic control block before the frame names its transparent colour.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Bad(ErrorText(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) Bad(ErrorText(gif->Error));
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) Bad("the first frame is empty");
  // A frame reaching past the logical screen widens it, as viewers do.
  const int64_t w = std::max<int64_t>(gif->SWidth, int64_t(frame.Left) + frame.Width);
  const int64_t h = std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height);
  CheckPictureSize(w, h);
  // LZW codes are at least 3 bits and stand for at most 4096 pixels.
  CheckCompressedSize(w, h, size, 4096 * 8 / 3 + 1);
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) Bad("the file has no colour table");

  // Each colour as the picture's B, G, R: the transparent one white (the screen shows through),
  // indices beyond the colour table black.
  uint8_t colours[256 * 3];
  for (int i = 0; i < 256; ++i) {
    uint8_t* c = colours + 3 * i;
    if (i == transparent) c[0] = c[1] = c[2] = 255;
    else if (i >= map->ColorCount) c[0] = c[1] = c[2] = 0;
    else c[0] = map->Colors[i].Blue, c[1] = map->Colors[i].Green, c[2] = map->Colors[i].Red;
  }

  TBitmap decoded;
  AllocateDecoded(decoded, static_cast<int>(w), static_cast<int>(h));
  // White where the frame does not reach (the whole rows, filled on the pool, which also brings
  // the fresh memory in on many threads at once).
  const int fw = frame.Width, fh = frame.Height, left = frame.Left, top = frame.Top;
  ParallelRowsQuiet(0, decoded.Height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = decoded.ScanLine(y);
      if (y < top || y >= top + fh) std::memset(row, 255, static_cast<size_t>(w) * 3);
      else {
        std::memset(row, 255, static_cast<size_t>(left) * 3);
        std::memset(row + static_cast<size_t>(left + fw) * 3, 255, static_cast<size_t>(w - left - fw) * 3);
      }
    }
  });
  // The frame's indices go into the last third of its own pixels' bytes in each row, and are
  // then widened in place from the front: pixel x's three bytes end before index x + 1.
  auto frameRow = [&](int row) { return decoded.ScanLine(top + row) + static_cast<size_t>(left) * 3; };
  auto readRow = [&](int row) {
    if (DGifGetLine(gif, frameRow(row) + 2 * static_cast<size_t>(fw), fw) == GIF_ERROR) Bad(ErrorText(gif->Error));
  };
  if (frame.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < fh; y += kStep[pass]) readRow(y);
  } else {
    for (int y = 0; y < fh; ++y) readRow(y);
  }
  ParallelRowsQuiet(0, fh, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* d = frameRow(y);
      const uint8_t* s = d + 2 * static_cast<size_t>(fw);
      for (int x = 0; x < fw; ++x, d += 3) {
        const uint8_t* c = colours + 3 * s[x];
        const uint8_t b = c[0], g = c[1], r = c[2];
        d[0] = b, d[1] = g, d[2] = r;
      }
    }
  });
  TakeDecoded(dest, decoded);
}

}  // namespace vorbel
