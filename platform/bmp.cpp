// Placeholder BMP codec until the real decoder lands.
#include "platform/bitmap.h"
#include "platform/errors.h"

namespace vorbel {

void TBitmap::LoadFromFile(const std::string& path) { throw EInvalidGraphic("BMP reading is not available yet"); }
void TBitmap::SaveToFile(const std::string& path) const { throw EFileError("BMP writing is not available yet"); }
void TBitmap::LoadFromMemory(const uint8_t*, size_t) { throw EInvalidGraphic("BMP reading is not available yet"); }
std::vector<uint8_t> TBitmap::SaveToMemory() const { return {}; }

}  // namespace vorbel
