// The display engine's checksum of names: the standard CRC-32 of a
// NUL-terminated string's bytes; 0 for a null or an empty string.
#pragma once

#include <cstdint>

uint32_t Crc32OfString(const char* text);
