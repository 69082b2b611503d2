/*
 * Continues a CRC-32 through liblzma; empty input returns crc without reading data.
 */
#include "ostrellib/core/Crc32.h"

#include <lzma.h>

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  if (size == 0) {
    return crc;
  }
  return lzma_crc32(static_cast<const uint8_t*>(data), size, crc);
}
