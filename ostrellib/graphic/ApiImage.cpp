// The engine's own compressed picture format, ".api". Little-endian:
//
//   magic "API\0", u16 width, u16 height, u8 frames F, u8 alpha entries A
//   (0: no alpha plane), u16 colour entries C, C RGB565 colours,
//   F colour frames, [A alpha bytes, F alpha frames], F u32 durations.
//
// A frame is a stream of shapes, read MSB-first and starting on a byte
// boundary. Each shape starts at the first pixel not yet painted in this
// frame and carries a palette index and a shape code (runs, squares,
// triangles, 3x3 and 4x4 patterns, rectangles); pixels are addressed by
// linear index, so a shape that passes the right edge continues on the next
// row. The frame ends when every pixel is painted.
//
// A palette index at or beyond the palette (possible when its size is not a
// power of two), an empty colour palette and a shape leaving the frame fail
// the load; so does running out of bytes, in memory and over a stream.
#include <cstring>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageByteSource.h"

namespace {

constexpr uint32_t kApiMagic = 0x00495041;

// One frame's bits, MSB-first; whole bytes are fetched only as bits are asked for.
class ApiBitReader {
public:
  explicit ApiBitReader(ImageByteSource* source) : source_(source) {}

  bool Read(int count, uint32_t* value) {
    while (bitCount_ < count) {
      uint8_t byte = 0;
      if (!source_->ReadU8(&byte)) {
        return false;
      }
      bits_ = (bits_ << 8) | byte;
      bitCount_ += 8;
    }
    bitCount_ -= count;
    *value = static_cast<uint32_t>((bits_ >> bitCount_) & ((uint64_t{1} << count) - 1));
    bits_ &= (uint64_t{1} << bitCount_) - 1;
    return true;
  }

private:
  ImageByteSource* source_;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
};

// Paints one frame's plane (colours or alpha weights) from its shape stream.
template <typename Pixel>
class ApiFrameDecoder {
public:
  ApiFrameDecoder(uint32_t width, uint32_t pixelCount, const uint16_t* palette, uint32_t paletteCount,
                  Pixel* plane, uint8_t* coverage)
      : width_(width), pixelCount_(pixelCount), palette_(palette), paletteCount_(paletteCount), plane_(plane),
        coverage_(coverage) {
    while (indexBits_ < 16 && ((paletteCount - 1) >> indexBits_) != 0) {
      ++indexBits_;
    }
  }

  // `coverageClear`: the coverage map is still all zero (a fresh one).
  bool Decode(ImageByteSource* source, bool coverageClear) {
    if (!coverageClear) {
      std::memset(coverage_, 0, pixelCount_);
    }
    ApiBitReader reader(source);
    uint32_t position = 0;
    for (;;) {
      while (position < pixelCount_ && coverage_[position] != 0) {
        ++position;
      }
      if (position == pixelCount_) {
        return true;
      }
      uint32_t index = 0;
      uint32_t large = 0;
      if (!reader.Read(indexBits_, &index) || index >= paletteCount_ || !reader.Read(1, &large)) {
        return false;
      }
      value_ = static_cast<Pixel>(palette_[index]);
      const bool painted = large != 0 ? LargeShape(&reader, position) : SmallShape(&reader, position);
      if (!painted) {
        return false;
      }
    }
  }

private:
  bool Paint(uint64_t at) {
    if (at >= pixelCount_) {
      return false;
    }
    plane_[at] = value_;
    coverage_[at] = 1;
    return true;
  }
  bool Block(uint64_t at, uint32_t columns, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        if (!Paint(at + uint64_t{width_} * r + c)) {
          return false;
        }
      }
    }
    return true;
  }
  // A pattern of side x side cells, the first cell at the mask's top bit.
  bool Pattern(uint64_t at, uint32_t mask, uint32_t top, uint32_t side) {
    for (uint32_t r = 0; r < side; ++r) {
      for (uint32_t c = 0; c < side; ++c, top >>= 1) {
        if ((mask & top) != 0 && !Paint(at + uint64_t{width_} * r + c)) {
          return false;
        }
      }
    }
    return true;
  }

  bool SmallShape(ApiBitReader* reader, uint32_t at) {
    uint32_t kind = 0;
    uint32_t n = 0;
    if (!reader->Read(2, &kind) || !reader->Read(4, &n)) {
      return false;
    }
    const uint32_t size = kind == 0 ? n + 1 : n + 2;
    switch (kind) {
      case 0:
        return Block(at, size, 1);
      case 1:
        return Block(at, 1, size);
      case 2:
        return Block(at, size, size);
      default:
        for (uint32_t r = 0; r < size; ++r) {
          if (!Block(at + uint64_t{width_} * r, size - r, 1)) {
            return false;
          }
        }
        return true;
    }
  }

  bool LargeShape(ApiBitReader* reader, uint32_t at) {
    uint32_t kind = 0;
    uint32_t value = 0;
    if (!reader->Read(3, &kind)) {
      return false;
    }
    switch (kind) {
      case 0:
        return reader->Read(10, &value) && Block(at, value + 17, 1);
      case 1:
        return reader->Read(10, &value) && Block(at, 1, value + 18);
      case 2:
        return reader->Read(8, &value) && Pattern(at, value | 0x100, 0x100, 3);
      case 3:
        // 16 bits are read although the top one is always set.
        return reader->Read(16, &value) && Pattern(at, value | 0x8000, 0x8000, 4);
      default: {
        const int bits = 3 + 2 * static_cast<int>(kind - 4);
        uint32_t columns = 0;
        uint32_t rows = 0;
        return reader->Read(bits, &columns) && reader->Read(bits, &rows) && Block(at, columns + 2, rows + 2);
      }
    }
  }

  uint32_t width_;
  uint32_t pixelCount_;
  const uint16_t* palette_;
  uint32_t paletteCount_;
  Pixel* plane_;
  uint8_t* coverage_;
  int indexBits_ = 1;
  Pixel value_ = 0;
};

// Decodes every frame of one pass (colours or alpha) into `plane`.
template <typename Pixel>
bool DecodeApiPass(Image& image, ImageByteSource* source, Pixel* plane, uint8_t* coverage, bool* coverageClear) {
  const uint32_t pixelCount = image.width * image.height;  // at most 2^26
  for (uint32_t f = 0; f < image.frameCount; ++f) {
    ApiFrameDecoder<Pixel> frame(image.width, pixelCount, image.palette.get(), image.paletteCount,
                                 plane + uint64_t{pixelCount} * f, coverage);
    const bool decoded = frame.Decode(source, *coverageClear);
    *coverageClear = false;
    if (!decoded) {
      return false;
    }
  }
  return true;
}

bool LoadApi(Image& image, ImageByteSource* source) {
  image.Free(false);
  uint32_t magic = 0;
  if (!source->ReadU32(&magic) || magic != kApiMagic) {
    return false;
  }
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t frames = 0;
  uint8_t alphaEntries = 0;
  uint16_t colourEntries = 0;
  if (!source->ReadU16(&width) || !source->ReadU16(&height) || !source->ReadU8(&frames) ||
      !source->ReadU8(&alphaEntries) || !source->ReadU16(&colourEntries)) {
    return false;
  }
  if (colourEntries == 0 || !image.Allocate(width, height, frames)) {
    return false;
  }
  ImageBuffer<uint8_t> coverage = MakeImageBuffer<uint8_t>(uint64_t{width} * height);
  if (coverage == nullptr || !image.AllocatePalette(colourEntries)) {
    return false;
  }
  for (uint32_t i = 0; i < colourEntries; ++i) {
    if (!source->ReadU16(&image.palette[i])) {
      return false;
    }
  }
  bool coverageClear = true;  // calloc'ed: a large frame costs no page before it is painted
  if (!DecodeApiPass(image, source, image.pixels.get(), coverage.get(), &coverageClear)) {
    return false;
  }
  if (alphaEntries > 0) {
    if (!image.AllocateAlpha() || !image.AllocatePalette(alphaEntries)) {
      return false;
    }
    for (uint32_t i = 0; i < alphaEntries; ++i) {
      uint8_t weight = 0;
      if (!source->ReadU8(&weight)) {
        return false;
      }
      image.palette[i] = weight;
    }
    if (!DecodeApiPass(image, source, image.alpha.get(), coverage.get(), &coverageClear)) {
      return false;
    }
  }
  image.Free(true);
  for (uint32_t f = 0; f < image.frameCount; ++f) {
    if (!source->ReadU32(&image.durations[f])) {
      return false;
    }
  }
  image.SetFrame(0);
  return true;
}

} // namespace

bool Image::LoadApiFromMemory(const uint8_t* data, uint32_t length) {
  ImageByteSource source(data, length);
  return LoadApi(*this, &source);
}

bool Image::LoadApiFromStream(Astream* stream) {
  if (stream == nullptr) {
    Free(false);
    return false;
  }
  ImageByteSource source(stream);
  return LoadApi(*this, &source);
}
