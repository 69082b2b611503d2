// PNG files for the decoder's tests, fuzz seeds and benchmarks, written by
// libpng (every colour type and bit depth it writes, each filter, every
// compression level and strategy, interlaced or not), and libpng's own
// decoding of a file for comparison. Helpers take files apart into chunks
// and put them together again, so that tests can re-split the image data
// or damage one chunk.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace png_fixtures {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
  uint32_t width = 4;
  uint32_t height = 3;
  int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha
  int bitDepth = 8;
  // A libpng filter choice (PNG_FILTER_NONE ... PNG_ALL_FILTERS); 0 leaves
  // libpng's default.
  int filters = 0;
  int level = 6;     // zlib level 0-9
  int strategy = 0;  // zlib strategy (Z_DEFAULT_STRATEGY ... Z_FIXED)
  bool interlaced = false;
  std::vector<uint32_t> palette;  // 0x00RRGGBB, for colour type 3
};

// Bytes per row of the described image's packed samples (no filter byte).
size_t RowBytes(const PngSpec& spec);
// Random packed samples for the described image (height x RowBytes); palette indices
// stay below the palette's size.
Bytes RandomSamples(const PngSpec& spec, std::mt19937& random);
// Smooth, photo-like samples (compress as real pictures do).
Bytes SmoothSamples(const PngSpec& spec);
// The file libpng writes for the described image and its packed samples.
Bytes WritePng(const PngSpec& spec, const Bytes& samples);

// libpng's decoding of a file, expanded to 8-bit RGB or RGBA.
struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;  // 4 channels, else 3
  Bytes pixels;        // rows of RGB or RGBA
};
bool DecodeWithLibpng(const Bytes& file, Decoded* out);

// One chunk: type and data (its length and CRC are written by JoinChunks).
struct Chunk {
  std::string type;
  Bytes data;
};
// The chunks of a file after its signature; empty when it does not parse.
std::vector<Chunk> SplitChunks(const Bytes& file);
// The signature and the chunks, each with its length and CRC.
Bytes JoinChunks(const std::vector<Chunk>& chunks);
// The file with its image data rewritten as chunks of the given sizes (the
// last one takes what remains; a size of 0 writes an empty chunk).
Bytes RechunkImageData(const Bytes& file, const std::vector<size_t>& sizes);
// All image data of a file joined: the zlib stream.
Bytes ImageData(const Bytes& file);

} // namespace png_fixtures
