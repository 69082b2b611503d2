/*
 * Continues an Adler-32 checksum and puts off the costly modulo until the sums could overflow.
 * From state 1, the single byte 97 gives a = 98 and b = 98, so the state becomes 0x00620062.
 */
#include "ostrellib/geomath/Adler32.h"

namespace {

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes that can be summed before the 32-bit sums must be reduced.
constexpr size_t kAdlerBlock = 5552;

} // namespace

uint32_t Adler32Update(uint32_t& state, const uint8_t* bytes, size_t length) {
  if (!bytes) {
    state = kAdler32Initial;
    return state;
  }
  uint32_t a = state & 0xFFFF;
  uint32_t b = state >> 16;
  if (length == 1) {
    a = (a + bytes[0]) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
  } else {
    while (length >= kAdlerBlock) {
      length -= kAdlerBlock;
      // 5552 is 347 x 16, so steps of 16 end exactly at the block's end.
      for (size_t i = 0; i < kAdlerBlock; i += 16) {
        for (size_t k = 0; k < 16; ++k) {
          a += bytes[k];
          b += a;
        }
        bytes += 16;
      }
      a %= kAdlerModulus;
      b %= kAdlerModulus;
    }
    // Fewer than 5552 bytes remain, so one reduction after both loops is enough.
    while (length >= 16) {
      length -= 16;
      for (size_t k = 0; k < 16; ++k) {
        a += bytes[k];
        b += a;
      }
      bytes += 16;
    }
    while (length > 0) {
      --length;
      a += *bytes++;
      b += a;
    }
    a %= kAdlerModulus;
    b %= kAdlerModulus;
  }
  state = a | (b << 16);
  return state;
}
