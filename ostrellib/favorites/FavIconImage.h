// The favourites' one contact with the display engine's image record:
// decoding a stored icon and marking the image with its cache key. Kept in
// one place so that the image record can change under it.
#pragma once

#include <cstdint>

class Image;

namespace ostrellib::favorites {

// The decoders of the library's own picture format and of Windows bitmaps,
// reading no further than length bytes.
bool DecodeApiIcon(Image* image, const uint8_t* data, uint32_t length);
bool DecodeBmpIcon(Image* image, const uint8_t* data, uint32_t length);
// The key under which the renderer's image cache will know the image.
void SetIconCacheKey(Image* image, uint32_t key);

} // namespace ostrellib::favorites
