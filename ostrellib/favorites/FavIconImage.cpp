/*
 * Passes a stored icon's bytes to the image's own loaders, answering false for a null image or
 * null data before any loader runs, and sets both cache key words.
 */
#include "ostrellib/favorites/FavIconImage.h"

#include "ostrellib/graphic/Image.h"

namespace ostrellib::favorites {

bool DecodeApiIcon(Image* image, const uint8_t* data, uint32_t length) {
  return image != nullptr && data != nullptr && image->LoadApiFromMemory(data, length);
}

bool DecodeBmpIcon(Image* image, const uint8_t* data, uint32_t length) {
  return image != nullptr && data != nullptr && image->LoadBmpFromMemory(data, length);
}

void SetIconCacheKey(Image* image, uint32_t key) {
  if (image == nullptr) return;
  image->cacheKey[0] = key;
  image->cacheKey[1] = 0;
}

} // namespace ostrellib::favorites
