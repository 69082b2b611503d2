/*
 * Builds a bitmap in memory from a description and computes the pixels expected from decoding it.
 * Header fields are written as given, even where they contradict the pixel data that follows.
 */
#include "tests/images/BmpWriter.h"

#include <cstdlib>

#include "ostrellib/graphic/Image.h"

namespace bmp_fixtures {

namespace {

// Writes the lowest bytes first and drops the higher ones.
void Put(Bytes* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

} // namespace

Bytes WriteBmp(const BmpSpec& spec) {
  const uint32_t width = static_cast<uint32_t>(spec.width);
  const uint32_t height = static_cast<uint32_t>(std::llabs(spec.height));
  // Rows are padded to 4 bytes: 3 pixels of 24 bits need 9 and take 12.
  const uint32_t rowBytes = (width * spec.bits + 31) / 32 * 4;
  const uint64_t offset = 14 + uint64_t{spec.headerSize} + 4 * spec.palette.size() + spec.gapAfterPalette;
  Bytes out;
  Put(&out, 0x4D42, 2);
  Put(&out, offset + uint64_t{rowBytes} * height, 4);
  Put(&out, 0, 4);
  // The adjustment changes only this field; the pixel data stays where it is.
  Put(&out, static_cast<uint64_t>(static_cast<int64_t>(offset) + spec.offsetAdjust), 4);
  Put(&out, spec.headerSize, 4);
  Put(&out, static_cast<uint32_t>(spec.width), 4);
  Put(&out, static_cast<uint32_t>(spec.height), 4);
  Put(&out, spec.planes, 2);
  Put(&out, spec.bits, 2);
  Put(&out, spec.compression, 4);
  Put(&out, uint64_t{rowBytes} * height, 4);
  Put(&out, 2835, 4);
  Put(&out, 2835, 4);
  Put(&out, spec.coloursUsed, 4);
  Put(&out, 0, 4);
  // The fields above fill 40 header bytes. A larger header is padded with zeros, a smaller one
  // cuts them off.
  out.resize(14 + spec.headerSize, 0);
  for (uint32_t entry : spec.palette) {
    Put(&out, entry, 4);
  }
  out.resize(out.size() + spec.gapAfterPalette, 0xEE);
  for (uint32_t s = 0; s < height; ++s) {
    const uint32_t y = spec.height < 0 ? s : height - 1 - s;
    Bytes row(rowBytes, 0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t value = spec.pixel(x, y);
      // Bit counts that make no whole pixels get rows of zeros.
      if (spec.bits == 1 || spec.bits == 2 || spec.bits == 4 || spec.bits == 8) {
        const uint32_t bit = x * spec.bits;
        // The leftmost pixel takes the highest bits. A value wider than the pixel would spill into
        // its neighbour.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (value << (8 - spec.bits - bit % 8)));
      } else if (spec.bits % 8 == 0) {
        for (uint32_t b = 0; b < spec.bits / 8u && b < 4; ++b) {
          row[x * (spec.bits / 8u) + b] = static_cast<uint8_t>(value >> (8 * b));
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

uint16_t ExpectedPixel(const BmpSpec& spec, uint32_t x, uint32_t y) {
  const uint32_t value = spec.pixel(x, y);
  if (spec.bits <= 8) {
    // An index outside the palette throws here.
    return Rgb888ToRgb565(spec.palette.at(value));
  }
  return spec.bits == 16 ? static_cast<uint16_t>(value) : Rgb888ToRgb565(value);
}

} // namespace bmp_fixtures
