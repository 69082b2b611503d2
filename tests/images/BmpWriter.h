// A test-side writer of Windows bitmaps with every header field settable,
// for well-formed pictures and for each malformed field.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bmp_fixtures {

using Bytes = std::vector<uint8_t>;

struct BmpSpec {
  int32_t width = 2;
  int32_t height = 2;  // negative: rows top-down
  uint16_t bits = 24;
  uint16_t planes = 1;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t coloursUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB entries, written in full
  uint32_t gapAfterPalette = 0;   // extra bytes before the pixel data
  int64_t offsetAdjust = 0;       // added to the pixel data offset written
  // The value of pixel (x, y), y counted from the top: a palette index, a
  // 16-bit pixel or 0x00RRGGBB.
  std::function<uint32_t(uint32_t x, uint32_t y)> pixel = [](uint32_t x, uint32_t y) {
    return 0x102030u * (x + 1) + 0x0A0B0Cu * y;
  };
};

Bytes WriteBmp(const BmpSpec& spec);
// The RGB565 value that pixel (x, y) of the described bitmap decodes to.
uint16_t ExpectedPixel(const BmpSpec& spec, uint32_t x, uint32_t y);

} // namespace bmp_fixtures
