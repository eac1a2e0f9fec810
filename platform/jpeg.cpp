// Placeholder JPEG class until the libjpeg codec lands.
#include "platform/jpeg.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace vorbel {

void TJPEGImage::SetCompressionQuality(int q) { quality_ = std::clamp(q, 1, 100); }
void TJPEGImage::Assign(const TBitmap&) { dirty_ = true; }
void TJPEGImage::Compress() { throw EJPEGError("JPEG is not available yet"); }
void TJPEGImage::SaveToFile(const std::string&) { throw EJPEGError("JPEG is not available yet"); }
void TJPEGImage::SaveToMemory(std::vector<uint8_t>&) { throw EJPEGError("JPEG is not available yet"); }
void TJPEGImage::LoadFromFile(const std::string&) { throw EJPEGError("JPEG is not available yet"); }
void TJPEGImage::LoadFromMemory(const uint8_t*, size_t) { throw EJPEGError("JPEG is not available yet"); }
void TJPEGImage::DecodeTo(TBitmap&) const { throw EJPEGError("JPEG is not available yet"); }

}  // namespace vorbel
