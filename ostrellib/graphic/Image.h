// Image: every picture the display engine draws (icons, map-mark bitmaps,
// widget backgrounds, favourite-category icons). An RGB565 pixel plane with an
// optional 8-bit alpha plane, one or more animation frames laid out one after
// the other (each width x height, rows top-down) and one display time per
// frame.
//
// The record is filled by its own loaders (the engine's ".api" format and
// Windows bitmaps, from memory or from a stream) and by the picture-file
// decoders, which use Allocate, AllocateAlpha and the palette helpers. Its
// buffers are owned: the destructor frees them, Free(false) empties the record
// for reuse.
//
// Loaders report failure by their result and log nothing; a failed load may
// leave a partly filled record, which the caller frees or loads again.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ostrellib/graphic/interfaces/ImageLoader.h"

class Astream;

// The one conversion of a 24-bit colour 0x00RRGGBB to RGB565 (red in bits
// 11-15, green 5-10, blue 0-4); an alpha byte above bit 23 is ignored.
constexpr uint16_t Rgb888ToRgb565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// Zeroed buffers of the image, from calloc: a large plane costs no page until
// it is written.
struct ImageBufferFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using ImageBuffer = std::unique_ptr<T[], ImageBufferFree>;

// `count` zeroed elements; null for 0 or when they cannot be allocated.
template <typename T>
ImageBuffer<T> MakeImageBuffer(uint64_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(T)) {
    return nullptr;
  }
  return ImageBuffer<T>(static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T))));
}

class Image final : public ImageLoader {
public:
  // The most pixels an image holds over all its frames (2^26).
  static constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

  Image() = default;
  ~Image() override = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Always releases the palette; without decodeBuffersOnly also the planes
  // and durations, and every size, frame and cache field returns to 0.
  void Free(bool decodeBuffersOnly);
  // Zeroed pixels and durations for `frames` frames of width x height, frame
  // 0 current, no alpha plane. Zero sizes, more than kMaxPixels pixels over
  // all frames or a failed allocation give false and leave the record as it
  // was.
  bool Allocate(uint32_t newWidth, uint32_t newHeight, uint32_t frames);
  // A zeroed alpha plane for every allocated frame; false without frames or
  // when it cannot be allocated.
  bool AllocateAlpha();
  // A zeroed palette of `count` entries replacing the held one (0: none).
  bool AllocatePalette(uint32_t count);
  // A grey ramp from black to white in `count` entries; 1 gives one black
  // entry, 0 none.
  bool MakeGreyPalette(uint32_t count);
  // Makes frame `index` current; an index beyond the frames is ignored.
  void SetFrame(uint32_t index);
  // Advances the frames by the time elapsed since the last call (the clock's
  // unit is the durations' unit; a duration of 0 holds its frame for ever).
  // True when the shown frame changed or the animation started; always false
  // for an image without frames.
  bool Animate(uint32_t now);
  // Releases the palette; returns the memory the image occupies.
  uint32_t Compact();

  // The engine's ".api" format (see ApiImage.cpp).
  bool LoadApiFromMemory(const uint8_t* data, uint32_t length) override;
  bool LoadApiFromStream(Astream* stream) override;
  // Windows bitmaps (see BmpImage.cpp): from memory, uncompressed 24- and
  // 32-bit pictures with the plain 40-byte header right before the pixels;
  // from a stream, also 1-, 2-, 4- and 8-bit paletted and 16-bit pictures,
  // longer headers and gaps before the pixels.
  bool LoadBmpFromMemory(const uint8_t* data, uint32_t length);
  bool LoadBmpFromStream(Astream* stream);

  uint32_t width = 0;  // pixels per row, also the row stride of every plane
  uint32_t height = 0;
  ImageBuffer<uint16_t> palette;  // while a paletted source is decoded
  ImageBuffer<uint16_t> pixels;   // all frames, frame after frame
  ImageBuffer<uint8_t> alpha;     // null when the image has no alpha
  uint32_t paletteCount = 0;
  uint32_t frameCount = 0;
  uint32_t currentFrame = 0;
  ImageBuffer<uint32_t> durations;  // one per frame
  uint16_t* framePixels = nullptr;  // the current frame inside pixels
  uint8_t* frameAlpha = nullptr;    // the current frame inside alpha, or null
  uint32_t lastTime = 0;            // clock of the last Animate; 0: not started
  uint32_t remaining = 0;           // time left for the current frame
  uint32_t cacheKey[2] = {0, 0};    // the renderer's cache key; 0 outside it
  uint32_t refCount = 0;            // users of the cached image
  uint8_t frameChanged = 0;         // the last Animate changed or started the frame

private:
  // Pixels of one frame.
  uint64_t FrameSize() const { return uint64_t{width} * height; }
};
