// The Adler-32 checksum of RFC 1950, continued from a running state: low 16
// bits the byte sum, high 16 bits the sum of the sums. A fresh state is 1.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kAdler32Initial = 1;

// Continues the checksum in `state` over `length` bytes and returns it (also
// stored in `state`). A null `bytes` resets the state to 1.
uint32_t Adler32Update(uint32_t& state, const uint8_t* bytes, size_t length);
