#include "ostrellib/geomath/IntSqrt.h"

namespace {

// The bit-by-bit root of `value` starting from `bit` (a power of four), with
// the final rounding rule. Unsigned, so that root + bit never overflows.
uint64_t BitwiseRoot(uint64_t value, uint64_t bit) {
  while (bit > value) {
    bit >>= 2;
  }
  uint64_t root = 0;
  while (bit != 0) {
    if (value >= root + bit) {
      value -= root + bit;
      root += 2 * bit;
    }
    root >>= 1;
    bit >>= 2;
  }
  return value > root / 2 ? root + 1 : root;
}

} // namespace

int32_t IntSqrt(int32_t value) {
  if (value < 0) {
    return -1;
  }
  return static_cast<int32_t>(BitwiseRoot(static_cast<uint64_t>(value), uint64_t{1} << 30));
}

int64_t IntSqrt64(int64_t value) {
  if (value < 0) {
    return IntSqrt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
  }
  if (value <= 0x3FFFFFFF) {
    return IntSqrt(static_cast<int32_t>(value));
  }
  return static_cast<int64_t>(BitwiseRoot(static_cast<uint64_t>(value), uint64_t{1} << 62));
}
