// Windows bitmaps ("BM" files, uncompressed), read into an Image.
//
// The memory form reads only the plain layout the engine stores itself: a
// 40-byte header right before the pixel data (offset 54), 24 or 32 bits per
// pixel. The stream form also reads longer headers, gaps before the pixel
// data, paletted pictures of 1, 2, 4 and 8 bits per pixel and 16-bit pixels
// (taken as RGB565 unchanged); with bit-field compression (3 or 6) the channel
// masks are passed over, not applied.
//
// Every size is checked before it is used: widths and heights that are not
// positive (a negative height only marks top-down rows), pictures above the
// image's pixel limit, bit counts that make no whole pixels, palettes larger
// than the gap that holds them, pixel data that would overlap the headers, a
// palette index beyond the entries read, and data that ends early all fail.
#include <algorithm>
#include <climits>
#include <vector>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageByteSource.h"

namespace {

constexpr uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpPaletteLimit = 256;  // 8 bits of index

struct BmpLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  uint64_t rowBytes = 0;  // with the padding to a multiple of 4
};

bool BmpBitsMakeWholePixels(uint32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Width, height and rows from the header's fields; false for sizes no picture has.
bool MakeBmpLayout(int32_t width, int32_t height, uint32_t bits, BmpLayout* layout) {
  if (width <= 0 || height == 0 || height == INT32_MIN || !BmpBitsMakeWholePixels(bits)) {
    return false;
  }
  layout->width = static_cast<uint32_t>(width);
  layout->topDown = height < 0;
  layout->height = static_cast<uint32_t>(height < 0 ? -height : height);
  layout->bits = bits;
  layout->rowBytes = (uint64_t{layout->width} * bits + 31) / 32 * 4;
  return uint64_t{layout->width} * layout->height <= Image::kMaxPixels;
}

// Reads the rows into frame 0. `palette` holds the RGB565 form of the first
// `paletteEntries` entries read (paletted pictures only).
bool ReadBmpRows(Image& image, const BmpLayout& layout, const uint16_t* palette, uint32_t paletteEntries,
                 ImageByteSource* source) {
  if (layout.rowBytes * layout.height > source->Left() || !image.Allocate(layout.width, layout.height, 1)) {
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(layout.rowBytes));
  const uint32_t bits = layout.bits;
  for (uint32_t s = 0; s < layout.height; ++s) {
    if (!source->Read(row.data(), static_cast<uint32_t>(layout.rowBytes))) {
      return false;
    }
    const uint32_t y = layout.topDown ? s : layout.height - 1 - s;
    uint16_t* out = image.pixels.get() + uint64_t{y} * layout.width;
    const uint8_t* in = row.data();
    for (uint32_t x = 0; x < layout.width; ++x) {
      if (bits <= 8) {
        const uint64_t bit = uint64_t{x} * bits;
        const uint32_t index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= paletteEntries) {
          return false;
        }
        out[x] = palette[index];
      } else if (bits == 16) {
        out[x] = static_cast<uint16_t>(in[2 * x] | (in[2 * x + 1] << 8));
      } else {
        const uint8_t* p = in + uint64_t{x} * (bits / 8);
        out[x] = Rgb888ToRgb565((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
      }
    }
  }
  return true;
}

} // namespace

bool Image::LoadBmpFromMemory(const uint8_t* data, uint32_t length) {
  Free(false);
  ImageByteSource source(data, length);
  uint16_t magic = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t ignored = 0;
  uint32_t offset = 0;
  uint32_t headerSize = 0;
  uint32_t compression = 0;
  int32_t width = 0;
  int32_t height = 0;
  if (!source.ReadU16(&magic) || !source.ReadU32(&ignored) || !source.ReadU32(&ignored) ||
      !source.ReadU32(&offset) || !source.ReadU32(&headerSize) ||
      !source.ReadU32(reinterpret_cast<uint32_t*>(&width)) || !source.ReadU32(reinterpret_cast<uint32_t*>(&height)) ||
      !source.ReadU16(&planes) || !source.ReadU16(&bits) || !source.ReadU32(&compression) ||
      !source.Skip(kBmpInfoHeaderSize - 20)) {
    return false;
  }
  BmpLayout layout;
  if (magic != kBmpMagic || offset != kBmpFileHeaderSize + kBmpInfoHeaderSize || headerSize != kBmpInfoHeaderSize ||
      planes > 1 || (bits != 24 && bits != 32) || compression != 0 || !MakeBmpLayout(width, height, bits, &layout)) {
    return false;
  }
  return ReadBmpRows(*this, layout, nullptr, 0, &source);
}

bool Image::LoadBmpFromStream(Astream* stream) {
  Free(false);
  if (stream == nullptr) {
    return false;
  }
  ImageByteSource source(stream);
  uint16_t magic = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t ignored = 0;
  uint32_t offset = 0;
  uint32_t headerSize = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  int32_t width = 0;
  int32_t height = 0;
  if (!source.ReadU16(&magic) || magic != kBmpMagic || !source.ReadU32(&ignored) || !source.ReadU32(&ignored) ||
      !source.ReadU32(&offset) || offset < kBmpInfoHeaderSize) {
    return false;
  }
  if (!source.ReadU32(&headerSize) || headerSize < kBmpInfoHeaderSize ||
      !source.ReadU32(reinterpret_cast<uint32_t*>(&width)) || !source.ReadU32(reinterpret_cast<uint32_t*>(&height)) ||
      !source.ReadU16(&planes) || planes > 1 || !source.ReadU16(&bits) || !source.ReadU32(&compression) ||
      !source.ReadU32(&ignored) || !source.ReadU32(&ignored) || !source.ReadU32(&ignored) ||
      !source.ReadU32(&coloursUsed) || !source.ReadU32(&ignored) || !source.Skip(headerSize - kBmpInfoHeaderSize)) {
    return false;
  }
  BmpLayout layout;
  if ((compression != 0 && compression != 3 && compression != 6) || !MakeBmpLayout(width, height, bits, &layout)) {
    return false;
  }
  // The palette and whatever else lies between the headers and the pixel data.
  const bool paletted = bits <= 8;
  const uint64_t paletteBytes =
      coloursUsed != 0 ? uint64_t{coloursUsed} * 4 : (paletted ? (uint64_t{1} << bits) * 4 : 0);
  if (uint64_t{offset} < uint64_t{kBmpFileHeaderSize} + headerSize) {
    return false;  // the pixel data would start inside the headers
  }
  const uint64_t gap = uint64_t{offset} - headerSize - kBmpFileHeaderSize;
  if (paletteBytes > gap) {
    return false;
  }
  uint16_t palette[kBmpPaletteLimit] = {};
  uint32_t paletteEntries = 0;
  if (paletted) {
    // Only the first 2^bits entries can be indexed; the rest are passed over.
    const uint64_t entries = paletteBytes / 4;
    paletteEntries = static_cast<uint32_t>(std::min<uint64_t>(entries, kBmpPaletteLimit));
    for (uint32_t i = 0; i < paletteEntries; ++i) {
      uint32_t bgrx = 0;
      if (!source.ReadU32(&bgrx)) {
        return false;
      }
      palette[i] = Rgb888ToRgb565(bgrx);
    }
    if (!source.Skip(paletteBytes - uint64_t{paletteEntries} * 4)) {
      return false;
    }
  } else if (!source.Skip(paletteBytes)) {
    return false;
  }
  return source.Skip(gap - paletteBytes) && ReadBmpRows(*this, layout, palette, paletteEntries, &source);
}
