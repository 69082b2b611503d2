// GIF files for the decoder's tests, fuzz seeds and benchmarks, with their
// own LZW encoder: global and local colour tables, interlaced images,
// graphic control extensions (delay, disposal, user input, transparency),
// comment, application and plain-text extensions, clear codes on demand and
// a table that fills to 4,096 entries and goes on without a clear.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_fixtures {

using Bytes = std::vector<uint8_t>;

struct LzwOptions {
  // A clear code after this many codes (0: only when the table is full).
  uint32_t clearEvery = 0;
  // At a full table go on at 12 bits without a clear code.
  bool keepFullTable = false;
  // No end code after the data.
  bool omitEnd = false;
};

// The LZW code stream of `indices` (each below 2^minimumCodeSize), packed
// least significant bit first, not yet split into sub-blocks.
Bytes LzwEncode(const std::vector<uint8_t>& indices, uint32_t minimumCodeSize, const LzwOptions& options = {});
// The LZW code stream of `count` copies of `index`: every code names the
// longest run the table holds, the table fills with ever longer runs and then
// stays full (no clear code), so that each 12-bit code gives 4,096 - 2^size
// indices. The indices themselves are never held in memory.
Bytes LzwRun(uint8_t index, uint64_t count, uint32_t minimumCodeSize);
// Data split into sub-blocks of up to 255 bytes, with the closing empty block.
Bytes SubBlocks(const Bytes& data);

struct GifImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  std::vector<uint8_t> indices;      // width x height, rows top-down
  std::vector<uint32_t> localTable;  // 0x00RRGGBB; empty: the global table
  bool interlaced = false;
  // Graphic control extension before the image.
  bool control = false;
  uint16_t delay = 0;          // hundredths of a second
  uint8_t disposalMethod = 0;  // the file's method field, 0 to 7
  bool userInput = false;
  bool transparent = false;
  uint8_t transparentIndex = 0;
  uint32_t minimumCodeSize = 0;  // 0: from the table's size (at least 2)
  LzwOptions lzw;
  Bytes rawData;  // when not empty: the LZW data written instead of encoding
};

struct GifSpec {
  std::string version = "GIF89a";
  uint16_t width = 1;
  uint16_t height = 1;
  std::vector<uint32_t> globalTable = {0x000000, 0xFFFFFF};  // empty: none
  uint8_t background = 0;
  bool comment = false;      // a comment extension first
  bool application = false;  // a looping application extension first
  bool plainText = false;    // a plain-text extension first
  std::vector<GifImage> images;
  bool trailer = true;
};

Bytes WriteGif(const GifSpec& spec);
// The table's size field: n with 2^(n + 1) entries covering `entries`.
uint8_t TableBits(size_t entries);

} // namespace gif_fixtures
