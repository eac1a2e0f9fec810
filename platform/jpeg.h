// JPEG pictures through libjpeg: quality 1..100, optional single grey component.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorbel {

class TBitmap;

class TJPEGImage {
 public:
  int CompressionQuality() const { return quality_; }
  // Held inside 1..100.
  void SetCompressionQuality(int q);
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool g) { grayscale_ = g; }

  // Takes the picture to compress (any pixel format).
  void Assign(const TBitmap& bmp);
  // Compresses the assigned picture into the held JPEG data.
  void Compress();
  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }

  // Writes the held data (compressing first if needed); atomic for files.
  void SaveToFile(const std::string& path);
  void SaveToMemory(std::vector<uint8_t>& out);
  // Reads JPEG data; throws EJPEGError / EFileError and leaves the held data as it was.
  void LoadFromFile(const std::string& path);
  void LoadFromMemory(const uint8_t* data, size_t size);
  // Decodes the held data into a 24-bit bitmap; dest is untouched on failure.
  void DecodeTo(TBitmap& dest) const;

 private:
  int quality_ = 90;
  bool grayscale_ = false;
  std::vector<uint8_t> data_;
  // Picture waiting for Compress, as 24-bit rows.
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  bool dirty_ = false;
};

}  // namespace vorbel
