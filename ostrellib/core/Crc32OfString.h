// The checksum of names that the display engine and the text tables share:
// the standard CRC-32 of a NUL-terminated string's bytes; 0 for a null or
// an empty string.
#pragma once

#include <cstdint>

uint32_t Crc32OfString(const char* text);
