#include "codec_formats_writers.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorbel::testing {

namespace {

// libpng requires that an error handler does not return. Aborting meets that without a setjmp in
// WritePng, at the price of ending the whole test process.
[[noreturn]] void PngAbort(png_structp, png_const_charp message) {
  std::fprintf(stderr, "libpng failed in a test writer: %s\n", message);
  std::abort();
}

// The io pointer is the vector that WritePng passed to png_set_write_fn, so it has to outlive the
// write struct.
void PngWrite(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Has to exist although there is nothing to flush: with a null flush function libpng falls back to
// its stdio one, which would treat the vector as a FILE.
void PngFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> WritePng(int w, int h, const TPngLayout& l, const std::vector<uint16_t>& samples,
                              const TPngPalette& palette, const std::vector<uint8_t>& icc) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbort, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, w, h, l.depth, l.colorType, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (l.colorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> pal(palette.rgb.size() / 3);
    for (size_t i = 0; i < pal.size(); ++i)
      pal[i] = {palette.rgb[3 * i], palette.rgb[3 * i + 1], palette.rgb[3 * i + 2]};
    png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
    // A tRNS chunk shorter than the palette is legal; the colours past its end count as opaque.
    if (!palette.alpha.empty())
      png_set_tRNS(png, info, palette.alpha.data(), static_cast<int>(palette.alpha.size()), nullptr);
  }
  // The test is >= 0 because 0 is a valid transparent grey; only a negative value means no tRNS
  // chunk.
  if (l.transparentGrey >= 0) {
    png_color_16 t{};
    t.gray = static_cast<png_uint_16>(l.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &t);
  }
  if (!icc.empty()) png_set_iCCP(png, info, "test", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  // Packs the samples into rows of the file's depth, most significant bits first.
  const size_t rowBytes = (static_cast<size_t>(w) * channels * l.depth + 7) / 8;
  // The zero fill matters for depths below 8, where samples are OR-ed into their byte.
  std::vector<uint8_t> rows(rowBytes * h, 0);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * channels; ++i) {
      uint16_t v = samples[static_cast<size_t>(y) * w * channels + i];
      uint8_t* row = rows.data() + y * rowBytes;
      // PNG stores 16-bit samples high byte first. Below 8 bits, take depth 2 and i = 5: the byte
      // is 5 * 2 / 8 = 1 and the shift 8 - 2 - 10 % 8 = 4, so the sample fills bits 5 and 4. A
      // value too large for the depth would spill into its neighbours.
      if (l.depth == 16) row[2 * i] = v >> 8, row[2 * i + 1] = v & 255;
      else if (l.depth == 8) row[i] = static_cast<uint8_t>(v);
      else row[i * l.depth / 8] |= static_cast<uint8_t>(v << (8 - l.depth - (i * l.depth) % 8));
    }
  std::vector<png_bytep> pointers(h);
  for (int y = 0; y < h; ++y) pointers[y] = rows.data() + y * rowBytes;
  // Takes the complete rows even for Adam7; libpng picks out the pixels of each pass itself.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void WriteTiff(const std::string& path, int w, int h, const TTiffLayout& l, const std::vector<uint16_t>& samples) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) std::abort();
  for (int page = 0; page < l.pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const int photometric = l.photometric >= 0 ? l.photometric : l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    if (l.floats) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    if (l.spp == 2 || (l.spp == 4 && photometric == PHOTOMETRIC_RGB)) {
      uint16_t extra = static_cast<uint16_t>(l.extra);
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!l.icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(l.icc.size()), l.icc.data());
    const size_t bps = l.bits / 8, px = static_cast<size_t>(l.spp) * bps;
    auto sample = [&](int x, int y, int c) -> uint16_t {
      return page == 0 ? samples[(static_cast<size_t>(y) * w + x) * l.spp + c] : 0;
    };
    auto put = [&](uint8_t* d, uint16_t v) {
      if (bps == 4) {
        const float f = static_cast<int16_t>(v) / 1000.0f;
        std::memcpy(d, &f, 4);
      } else if (bps == 2) {
        std::memcpy(d, &v, 2);
      } else {
        *d = static_cast<uint8_t>(v);
      }
    };
    if (l.tiled) {
      const int tw = 16, th = 16;
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
      std::vector<uint8_t> tile(tw * th * px);
      for (int ty = 0; ty < h; ty += th)
        for (int tx = 0; tx < w; tx += tw) {
          std::fill(tile.begin(), tile.end(), 0);
          for (int y = ty; y < std::min(h, ty + th); ++y)
            for (int x = tx; x < std::min(w, tx + tw); ++x)
              for (int c = 0; c < l.spp; ++c) put(&tile[((y - ty) * tw + (x - tx)) * px + c * bps], sample(x, y, c));
          TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
        }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
      std::vector<uint8_t> row(w * px);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < l.spp; ++c) put(&row[x * px + c * bps], sample(x, y, c));
        TIFFWriteScanline(tif, row.data(), y, 0);
      }
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

namespace {

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  // giflib takes a count other than n as a failed write.
  return n;
}

}  // namespace

std::vector<uint8_t> WriteGif(const TGifLayout& l, const std::vector<uint8_t>& rgbTable,
                              const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  // GIF colour tables hold a power of two entries, and GifMakeMapObject refuses other sizes. Five
  // colours give 2, 4, 8, leaving three spare entries.
  int count = static_cast<int>(rgbTable.size() / 3), size = 2;
  while (size < count) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (int i = 0; i < count; ++i) map->Colors[i] = {rgbTable[3 * i], rgbTable[3 * i + 1], rgbTable[3 * i + 2]};
  // Selects GIF89a, the version that defines the graphics control extension written before each
  // frame.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, l.screenW, l.screenH, 8, 0, map);
  for (int frame = 0; frame < 2; ++frame) {
    GraphicsControlBlock gcb{};
    // The second frame is opaque even if index 0 is the transparent one, so it covers the first.
    gcb.TransparentColor = frame == 0 ? l.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    EGifPutImageDesc(gif, l.left, l.top, l.frameW, l.frameH, l.interlaced, nullptr);
    std::vector<GifPixelType> line(l.frameW);
    // Interlaced frames store their rows in four passes.
    std::vector<int> order;
    if (l.interlaced) {
      // giflib writes lines in the order they come, so the passes are laid out here. A frame 10
      // rows high gives 0 8, 4, 2 6, 1 3 5 7 9.
      for (int y = 0; y < l.frameH; y += 8) order.push_back(y);
      for (int y = 4; y < l.frameH; y += 8) order.push_back(y);
      for (int y = 2; y < l.frameH; y += 4) order.push_back(y);
      for (int y = 1; y < l.frameH; y += 2) order.push_back(y);
    } else {
      for (int y = 0; y < l.frameH; ++y) order.push_back(y);
    }
    for (int y : order) {
      // The indices are laid out by the frame's width, not the screen's.
      for (int x = 0; x < l.frameW; ++x) line[x] = frame == 0 ? indices[y * l.frameW + x] : 0;
      EGifPutLine(gif, line.data(), l.frameW);
    }
  }
  GifFreeMapObject(map);
  // Closing writes the trailer byte, so out is complete only after this call.
  EGifCloseFile(gif, &err);
  return out;
}

namespace {

std::vector<uint8_t> Save(cmsHPROFILE p) {
  cmsUInt32Number n = 0;
  // With a null buffer Little CMS only reports the size needed; the second call fills the buffer.
  // The profile is closed here too, so callers must not use it afterwards.
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> out(n);
  cmsSaveProfileToMem(p, out.data(), &n);
  cmsCloseProfile(p);
  return out;
}

}  // namespace

std::vector<uint8_t> SwappedProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  // sRGB's primaries with red and green exchanged.
  cmsCIExyYTRIPLE primaries = {{0.3000, 0.6000, 1.0}, {0.6400, 0.3300, 1.0}, {0.1500, 0.0600, 1.0}};
  // Parameters g, a, b, c, d of Little CMS curve type 4: (a * x + b) ^ g from d upwards and c * x
  // below it.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  // One curve serves all three channels, so it is freed once, after the profile has been saved.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  std::vector<uint8_t> out = Save(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  return out;
}

std::vector<uint8_t> LinearGreyProfile() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  std::vector<uint8_t> out = Save(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  return out;
}

std::vector<uint8_t> WriteJpegWithProfile(int w, int h, const std::vector<uint8_t>& bgr,
                                          const std::vector<uint8_t>& icc) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer of size 0 makes libjpeg allocate one with malloc and enlarge it as needed; the
  // caller has to free it.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  // A libjpeg-turbo extension that takes B, G, R rows as they are, without a swapped copy.
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The profile goes into APP2 markers, which are allowed only between jpeg_start_compress and the
  // first scanline.
  jpeg_write_icc_profile(&c, icc.data(), static_cast<unsigned>(icc.size()));
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(bgr.data() + static_cast<size_t>(y) * w * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  // Sets the final values of mem and size, so the copy into out must come after it.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

}  // namespace vorbel::testing
