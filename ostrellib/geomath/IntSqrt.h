// Integer square roots, rounded: the bit-by-bit root, plus one when the
// remainder exceeds half the root.
#pragma once

#include <cstdint>

// -1 for a negative value.
int32_t IntSqrt(int32_t value);
// Values up to 0x3FFFFFFF go through IntSqrt; a negative value gives what
// IntSqrt gives for its low 32 bits.
int64_t IntSqrt64(int64_t value);
