#include "ostrellib/graphic/PixelSpans.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/graphic/Renderer.h"

namespace ostrellib::graphic {
namespace {

// The loops below are built for the wider vector units as well, and the
// loader picks the widest the processor has. Not under the thread
// sanitizer: the loader runs the clones' resolver before the sanitizer's
// run time is up, and every program linking this file crashes on start.
#if defined(__SANITIZE_THREAD__)
#define LMV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LMV_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && !defined(LMV_THREAD_SANITIZER)
#define LMV_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define LMV_PIXEL_LOOP
#endif

LMV_PIXEL_LOOP void FillRun(uint16_t* pixels, size_t count, uint16_t c) {
  for (size_t i = 0; i < count; ++i) {
    pixels[i] = c;
  }
}

// The blend of BlendRgb565 with the source's share of each channel formed
// once: a plain loop the compiler turns into vector code.
LMV_PIXEL_LOOP void BlendSpan(uint16_t* pixels, size_t count, uint16_t c, uint32_t w) {
  const uint32_t keep = 16 - w;
  const uint32_t red = (w * (c & 0xF800u)) >> 4;
  const uint32_t green = (w * (c & 0x07E0u)) >> 4;
  const uint32_t blue = (w * (c & 0x001Fu)) >> 4;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t d = pixels[i];
    pixels[i] = static_cast<uint16_t>(((((keep * (d & 0xF800u)) >> 4) + red) & 0xF800u) |
                                      ((((keep * (d & 0x07E0u)) >> 4) + green) & 0x07E0u) |
                                      ((((keep * (d & 0x001Fu)) >> 4) + blue) & 0x001Fu));
  }
}

// BlendRgb565 without its two branches: at weight 0 and at 16 (held
// there) the sums give the destination and the source exactly.
LMV_PIXEL_LOOP void BlendAlphaRow(uint16_t* pixels, const uint16_t* source, const uint8_t* alpha, size_t count,
                                  uint32_t weight) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t w = std::min<uint32_t>(((uint32_t{alpha[i]} * 17) >> 8) * weight / 16, 16);
    const uint32_t keep = 16 - w;
    const uint32_t d = pixels[i];
    const uint32_t s = source[i];
    pixels[i] = static_cast<uint16_t>(((((keep * (d & 0xF800u)) >> 4) + ((w * (s & 0xF800u)) >> 4)) & 0xF800u) |
                                      ((((keep * (d & 0x07E0u)) >> 4) + ((w * (s & 0x07E0u)) >> 4)) & 0x07E0u) |
                                      ((((keep * (d & 0x001Fu)) >> 4) + ((w * (s & 0x001Fu)) >> 4)) & 0x001Fu));
  }
}

} // namespace

void BlendAlphaRow565(uint16_t* pixels, const uint16_t* source, const uint8_t* alpha, size_t count, uint8_t weight) {
  BlendAlphaRow(pixels, source, alpha, count, weight);
}

void FillSpan565(uint16_t* pixels, uint8_t* opacity, size_t count, uint16_t c, uint8_t w) {
  if (opacity == nullptr) {
    if (w >= 16) {
      if ((c & 0xFF) == (c >> 8)) {
        std::memset(pixels, c & 0xFF, count * sizeof(uint16_t));
      } else {
        FillRun(pixels, count, c);
      }
    } else if (w != 0) {
      BlendSpan(pixels, count, c, w);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    if (opacity[i] == 0) {
      pixels[i] = c;
      opacity[i] = w;
    } else {
      pixels[i] = BlendRgb565(w, c, pixels[i]);
      opacity[i] = std::max(opacity[i], w);
    }
  }
}

} // namespace ostrellib::graphic
