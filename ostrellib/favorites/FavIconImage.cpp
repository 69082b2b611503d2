#include "ostrellib/favorites/FavIconImage.h"

#include "ostrellib/graphic/Image.h"

namespace ostrellib::favorites {

// The image record of today decodes the engine's own format only; bitmaps
// and the cache key arrive with the full record.
bool DecodeApiIcon(Image* image, const uint8_t* data) {
  return image != nullptr && data != nullptr && image->LoadEngineImageFromMemory(data);
}

bool DecodeBmpIcon(Image* /*image*/, const uint8_t* /*data*/) {
  return false;
}

void SetIconCacheKey(Image* /*image*/, uint32_t /*key*/) {}

} // namespace ostrellib::favorites
