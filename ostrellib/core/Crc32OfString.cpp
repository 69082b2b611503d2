/*
 * Feeds a string's bytes, without the NUL, to one Crc32Update call.
 */
#include "ostrellib/core/Crc32OfString.h"

#include <cstring>

#include "ostrellib/core/Crc32.h"

uint32_t Crc32OfString(const char* text) {
  if (text == nullptr || *text == 0) {
    return 0;
  }
  return Crc32Update(0, text, std::strlen(text));
}
