/*
 * Turns a spec and packed samples into a PNG through libpng, reads files back through libpng in
 * one common 8-bit form, and edits files chunk by chunk without a decoder. Generators and writer
 * share the row length from RowBytes, so generated samples fit WritePng as long as the spec stays
 * the same. Libpng reports errors by a long jump, which the two codec functions turn into an empty
 * or false result. Chunk edits start from SplitChunks and end in JoinChunks, which works out
 * lengths and CRCs afresh.
 */
#include "tests/images/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace png_fixtures {

namespace {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// The io pointer is the output vector given to png_set_write_fn; libpng delivers the file in
// pieces, in order, so appending is enough.
void WriteToBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

struct ReadCursor {
  const Bytes* file;
  size_t at;
};

void ReadFromBytes(png_structp png, png_bytep data, size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  // png_error jumps back to the setjmp in DecodeWithLibpng and does not return, so the copy below
  // runs only when enough bytes remain.
  if (cursor->at + length > cursor->file->size()) {
    png_error(png, "read past the end");
  }
  std::memcpy(data, cursor->file->data() + cursor->at, length);
  cursor->at += length;
}

void PutBe32(Bytes* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<uint8_t>(value >> shift));
  }
}

} // namespace

// Rounds a row up to whole bytes. Five palette samples of 4 bits are 20 bits, and (20 + 7) / 8
// gives 3 bytes. Widening the width first keeps the product out of 32-bit arithmetic.
size_t RowBytes(const PngSpec& spec) {
  return (size_t{spec.width} * spec.bitDepth * Channels(spec.colourType) + 7) / 8;
}

Bytes RandomSamples(const PngSpec& spec, std::mt19937& random) {
  const size_t rowBytes = RowBytes(spec);
  Bytes samples(rowBytes * spec.height);
  // Outside palette images every bit pattern is a valid sample, so whole bytes can be random
  // whatever the depth.
  if (spec.colourType != PNG_COLOR_TYPE_PALETTE) {
    for (uint8_t& b : samples) {
      b = static_cast<uint8_t>(random());
    }
    return samples;
  }
  // At least one entry, so that an empty palette gives index 0 instead of a division by zero. The
  // palette must not exceed 2^bitDepth entries, or an index would spill into its neighbour's bits.
  const uint32_t entries = std::max<uint32_t>(1, static_cast<uint32_t>(spec.palette.size()));
  const int perByte = 8 / spec.bitDepth;
  for (uint32_t y = 0; y < spec.height; ++y) {
    for (uint32_t x = 0; x < spec.width; ++x) {
      const uint32_t index = random() % entries;
      // The leftmost pixel takes the highest bits. At 2 bits, x = 5 falls in byte 1 as the second
      // of four samples: 8 - 2 * 2 = shift 4.
      const int shift = 8 - spec.bitDepth * (static_cast<int>(x % perByte) + 1);
      samples[y * rowBytes + x / perByte] |= static_cast<uint8_t>(index << shift);
    }
  }
  return samples;
}

Bytes SmoothSamples(const PngSpec& spec) {
  const size_t rowBytes = RowBytes(spec);
  Bytes samples(rowBytes * spec.height);
  for (uint32_t y = 0; y < spec.height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // Slow slopes plus a small ripple of 0 to 4, wrapped to a byte below. For i = 10 and y = 4:
      // 30 + 8 + 0 + 14 % 5 = 42.
      const uint32_t v = static_cast<uint32_t>(i * 3 + y * 2 + ((i * y) >> 6) + (i ^ y) % 5);
      samples[y * rowBytes + i] = static_cast<uint8_t>(v);
    }
  }
  // Only at 8 bits is a byte exactly one index, so only there can a modulo bring it into the
  // palette.
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE && !spec.palette.empty() && spec.bitDepth == 8) {
    for (uint8_t& b : samples) {
      b = static_cast<uint8_t>(b % spec.palette.size());
    }
  }
  return samples;
}

Bytes WritePng(const PngSpec& spec, const Bytes& samples) {
  // Everything that owns memory lives outside the jump's reach.
  Bytes out;
  std::vector<png_color> palette;
  std::vector<png_bytep> rows(spec.height);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Libpng errors after this point land here, and the caller sees them as an empty file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToBytes, Flush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  for (const uint32_t c : spec.palette) {
    palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  if (!palette.empty()) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  png_set_compression_level(png, spec.level);
  png_set_compression_strategy(png, spec.strategy);
  if (spec.filters != 0) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filters);
  }
  png_write_info(png, info);
  // PNG stores 16-bit samples high byte first. The swap concerns the rows only, so it is set after
  // the header has been written.
  if (spec.bitDepth == 16) {
    png_set_swap(png);  // samples are given little-endian, as the machine holds them
  }
  const size_t rowBytes = RowBytes(spec);
  // Libpng takes an array of row pointers. The samples must hold height * RowBytes bytes, since
  // nothing here checks their size.
  for (uint32_t y = 0; y < spec.height; ++y) {
    rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
  }
  // Given all rows at once, libpng makes the seven Adam7 passes itself when the image is
  // interlaced.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool DecodeWithLibpng(const Bytes& file, Decoded* out) {
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On a libpng error the result is false, and `out` may already hold the size or part of the
  // pixels.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  ReadCursor cursor{&file, 0};
  png_set_read_fn(png, &cursor, ReadFromBytes);
  png_read_info(png, info);
  // The three transforms bring every colour type to 8-bit RGB or RGBA: palettes and low grey
  // depths are expanded, transparency becomes an alpha channel, grey is tripled and 16 bits are
  // cut to 8.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_strip_16(png);
  // Must precede the queries below, so that channels and row bytes describe the transformed rows
  // and the buffer gets the right size.
  png_read_update_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  out->alpha = channels == 4;
  const size_t rowBytes = png_get_rowbytes(png, info);
  out->pixels.assign(rowBytes * out->height, 0);
  rows.resize(out->height);
  for (uint32_t y = 0; y < out->height; ++y) {
    rows[y] = out->pixels.data() + y * rowBytes;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::vector<Chunk> SplitChunks(const Bytes& file) {
  std::vector<Chunk> chunks;
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    return chunks;
  }
  size_t at = 8;
  // Twelve bytes are the least a chunk takes: length, type and CRC of four bytes each. A shorter
  // rest at the end is ignored, and the CRC is skipped without being compared.
  while (at + 12 <= file.size()) {
    const uint32_t length = (uint32_t{file[at]} << 24) | (uint32_t{file[at + 1]} << 16) |
                            (uint32_t{file[at + 2]} << 8) | file[at + 3];
    // A chunk reaching past the end voids the whole result, including the chunks already found.
    if (at + 12 + length > file.size()) {
      return {};
    }
    Chunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    chunk.data.assign(file.begin() + static_cast<ptrdiff_t>(at + 8),
                      file.begin() + static_cast<ptrdiff_t>(at + 8 + length));
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

Bytes JoinChunks(const std::vector<Chunk>& chunks) {
  Bytes out(kSignature, kSignature + 8);
  for (const Chunk& chunk : chunks) {
    PutBe32(&out, static_cast<uint32_t>(chunk.data.size()));
    // The CRC covers type and data but not the length, so its start is noted after the length is
    // written.
    const size_t typeAt = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    PutBe32(&out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
  }
  return out;
}

Bytes ImageData(const Bytes& file) {
  Bytes data;
  for (const Chunk& chunk : SplitChunks(file)) {
    if (chunk.type == "IDAT") {
      data.insert(data.end(), chunk.data.begin(), chunk.data.end());
    }
  }
  return data;
}

// All new chunks go where the first image chunk stood, and later ones are dropped. Ten bytes with
// sizes 4, 0, 3 become chunks of 4, 0 and 6, because the last size is replaced by the rest. An
// empty size list leaves no image data.
Bytes RechunkImageData(const Bytes& file, const std::vector<size_t>& sizes) {
  const Bytes data = ImageData(file);
  std::vector<Chunk> out;
  bool written = false;
  for (const Chunk& chunk : SplitChunks(file)) {
    if (chunk.type != "IDAT") {
      out.push_back(chunk);
      continue;
    }
    if (written) {
      continue;
    }
    written = true;
    size_t at = 0;
    for (size_t i = 0; i < sizes.size() && at <= data.size(); ++i) {
      // Clamping to the remaining bytes means that sizes beyond the end of the data yield empty
      // chunks.
      const size_t n = i + 1 == sizes.size() ? data.size() - at : std::min(sizes[i], data.size() - at);
      out.push_back(Chunk{"IDAT", Bytes(data.begin() + static_cast<ptrdiff_t>(at),
                                        data.begin() + static_cast<ptrdiff_t>(at + n))});
      at += n;
    }
  }
  return JoinChunks(out);
}

} // namespace png_fixtures
