// Decodes one raw LZMA chunk (the 5 property bytes, then the LZMA stream)
// into a buffer of known decoded size, through liblzma's raw LZMA1 decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ostrellib::files {

class LzmaChunkDecoder {
public:
  LzmaChunkDecoder();
  ~LzmaChunkDecoder();
  LzmaChunkDecoder(const LzmaChunkDecoder&) = delete;
  LzmaChunkDecoder& operator=(const LzmaChunkDecoder&) = delete;

  // True only when exactly `outputSize` bytes were decoded from the input.
  bool Decode(const uint8_t properties[5], const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize);

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace ostrellib::files
