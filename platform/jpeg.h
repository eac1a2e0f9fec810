// JPEG pictures through libjpeg: quality 1..100, optional single grey component. Colour is
// written at full resolution (4:4:4) from FullColourQuality on and at half resolution (4:2:0)
// below; the Huffman tables are always optimised for the picture.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorbel {

class TBitmap;

constexpr int FullColourQuality = 90;

class TJPEGImage {
 public:
  int CompressionQuality() const { return quality_; }
  // Held inside 1..100. Changing quality or grey after Assign compresses again when the data
  // is next needed.
  void SetCompressionQuality(int q);
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool g);

  // Takes a copy of the picture to compress (any pixel format).
  void Assign(const TBitmap& bmp);
  // Compresses the assigned picture into the held JPEG data; throws EJPEGError when there is
  // no picture.
  void Compress();
  // Compresses bmp straight from its rows with the current settings, without keeping a copy:
  // settings changed afterwards apply only after another Assign or Compress.
  void Compress(const TBitmap& bmp);
  // The held JPEG data, compressed first when the picture or the settings changed.
  const std::vector<uint8_t>& Data() const;
  size_t Size() const { return Data().size(); }
  // Size of the held picture (assigned or loaded); 0 when empty.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Writes the held data (compressing first if needed); atomic for files.
  void SaveToFile(const std::string& path) const;
  void SaveToMemory(std::vector<uint8_t>& out) const;
  // Reads JPEG data after checking its header and size; throws EJPEGError / EFileError /
  // ELimitError and leaves the held data as it was.
  void LoadFromFile(const std::string& path);
  void LoadFromMemory(const uint8_t* data, size_t size);
  // Decodes the held data into a 24-bit bitmap; dest is untouched on failure. Grey, RGB,
  // YCbCr, CMYK and YCCK files decode; damaged data after the header decodes as far as it goes
  // (libjpeg's warnings do not stop it; the missing part comes out grey) and sets *damaged,
  // when given, to whether that happened. A broken header or stream throws EJPEGError. An
  // embedded RGB or grey ICC profile is converted to sRGB, and CMYK or YCCK pixels go through an
  // embedded CMYK profile (without one, or when Little CMS refuses it, a plain ink formula).
  void DecodeTo(TBitmap& dest, bool* damaged = nullptr) const;

  // Progressive files with more scans than this are refused: each scan decodes the whole
  // picture again, so a small file could keep the decoder busy for minutes.
  static constexpr int MaxScans = 1000;

 private:
  void EnsureCompressed() const;
  std::vector<uint8_t> Encode(const uint8_t* pixels, size_t stride, int components, int w, int h) const;

  int quality_ = 90;
  bool grayscale_ = false;
  mutable std::vector<uint8_t> data_;
  struct FreeBuffer {
    void operator()(uint8_t* p) const;
  };
  // Picture waiting for Compress, as 24-bit rows of width_ * 3 bytes; null after loading.
  std::unique_ptr<uint8_t[], FreeBuffer> pixels_;
  int width_ = 0, height_ = 0;
  mutable bool dirty_ = false;
};

// DecodeTo, with the picture turned upright as a stored orientation 1..8 says (see
// OrientUpright): the rows are turned band by band as they are decoded, on the pool beside the
// decoder, into the upright bitmap, so that no picture as stored is made whole first.
void DecodeJpegUpright(const TJPEGImage& jpg, int orientation, TBitmap& dest, bool* damaged = nullptr);

}  // namespace vorbel
