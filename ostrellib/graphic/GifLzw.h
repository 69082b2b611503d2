// GifLzw: the variable-length LZW decoder of GIF images. Codes are read
// least significant bit first from the image's data sub-blocks joined
// together; the output is one colour index per pixel.
//
// The decoder refuses what would make it guess: a first code (after the
// start or a clear code) that is not a single index, a later code beyond the
// next free one, and more indices than the image has pixels. A full table
// (4,096 entries) stops growing and decoding goes on at 12 bits until a clear
// code. Data that ends between codes ends decoding with what was decoded.
// One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

class GifLzw {
public:
  static constexpr uint32_t kMaxCodes = 4096;
  static constexpr uint32_t kMaxCodeWidth = 12;

  // Decodes `size` bytes of LZW data with the image's minimum code size (1
  // to 8) into at most `capacity` indices. False on any refusal above.
  bool Decode(const uint8_t* data, uint64_t size, uint32_t minimumCodeSize, uint64_t capacity);

  const std::vector<uint8_t>& Indices() const { return output_; }

private:
  // Restores the table to the single indices (after the start and every clear).
  void ClearTable();

  std::vector<uint8_t> output_;
  // The table: each code's string is its prefix code's string followed by its
  // last index; its first index and length are kept for speed.
  uint16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
  uint8_t first_[kMaxCodes] = {};
  uint16_t length_[kMaxCodes] = {};
  uint32_t clearCode_ = 0;
  uint32_t nextCode_ = 0;
  uint32_t codeWidth_ = 0;
  uint32_t minimumCodeSize_ = 0;
};
