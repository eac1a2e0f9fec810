// GIF through giflib: the first frame, placed on the file's logical screen. Where the frame does
// not reach, and where its pixels are transparent, the picture is white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/codecs.h"
#include "platform/errors.h"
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

  // Pixel values run from 0 to 255, so -1 matches none and every pixel is drawn.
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
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // would be looked for inside this extension.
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
  // A screen 100 high with a frame at Top 90 and Height 20 gives 110, so every frame row has a
  // scan line to go to.
  const int64_t h = std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height);
  CheckPictureSize(w, h);
  // LZW codes are at least 3 bits and stand for at most 4096 pixels.
  CheckCompressedSize(w, h, size, 4096 * 8 / 3 + 1);
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) Bad("the file has no colour table");

  TBitmap decoded;
  AllocateDecoded(decoded, static_cast<int>(w), static_cast<int>(h));
  for (int y = 0; y < decoded.Height(); ++y) std::memset(decoded.ScanLine(y), 255, static_cast<size_t>(w) * 3);
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  auto putRow = [&](int row) {
    uint8_t* d = decoded.ScanLine(frame.Top + row) + static_cast<size_t>(frame.Left) * 3;
    for (int x = 0; x < frame.Width; ++x, d += 3) {
      int i = line[x];
      if (i == transparent) continue;
      // Indices beyond the colour table give black.
      if (i >= map->ColorCount) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      const GifColorType& c = map->Colors[i];
      d[0] = c.Blue, d[1] = c.Green, d[2] = c.Red;
    }
  };
  auto readRow = [&](int row) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Bad(ErrorText(gif->Error));
    putRow(row);
  };
  if (frame.Interlace) {
    // Interlaced rows arrive in stored order, four passes over the frame, so the target row is
    // worked out here: a height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) readRow(y);
  } else {
    for (int y = 0; y < frame.Height; ++y) readRow(y);
  }
  // dest is touched only here, after the last row has decoded, so a throw before this leaves it as
  // it was.
  TakeDecoded(dest, decoded);
}

}  // namespace vorbel
