// A test-side writer of ".api" pictures: it encodes given pictures with
// randomly chosen shapes of every kind, so that decoding them must give the
// picture back exactly. Also the bit writer and header of hand-made streams.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace api_fixtures {

using Bytes = std::vector<uint8_t>;

// MSB-first bits, as the format reads them.
class BitWriter {
public:
  explicit BitWriter(Bytes* out) : out_(out) {}
  void Put(uint32_t value, int bits);
  // Pads the last byte with zero bits.
  void Align();

private:
  Bytes* out_;
  int used_ = 8;  // bits used in the last byte
};

void PutU16(Bytes* out, uint32_t value);
void PutU32(Bytes* out, uint32_t value);
// Magic, sizes and palette counts (12 bytes).
Bytes ApiHeader(uint32_t width, uint32_t height, uint32_t frames, uint32_t alphaEntries, uint32_t colourEntries);

struct ApiPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> colours;                    // the colour palette
  std::vector<std::vector<uint32_t>> colourIndex;   // per frame, width x height indices
  std::vector<uint8_t> alphas;                      // the alpha palette; empty: no alpha plane
  std::vector<std::vector<uint32_t>> alphaIndex;    // per frame
  std::vector<uint32_t> durations;                  // per frame
};

// How often each shape was written: small kinds 0-3, then large kinds 0-7.
using ShapeCounts = std::array<int, 12>;

// Encodes the picture; every shape paints only pixels of its own colour, so
// the order of shapes never changes the result.
Bytes EncodeApi(const ApiPicture& picture, std::mt19937& random, ShapeCounts* counts);

// A random picture of areas, runs and single pixels, with up to `maxFrames`
// frames, an alpha plane on some.
ApiPicture RandomApiPicture(std::mt19937& random, uint32_t maxWidth, uint32_t maxHeight, uint32_t maxFrames);

} // namespace api_fixtures
