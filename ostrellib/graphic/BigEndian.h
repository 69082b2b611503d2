// Big-endian words in byte buffers (PNG chunks, zlib trailers).
#pragma once

#include <cstdint>

inline uint32_t ReadBe32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}
