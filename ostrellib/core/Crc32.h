// The standard CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, initial
// and final inversion inside the update): pass 0 to start, and the previous
// result to continue over further bytes.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);
