// The constant tables of the character-set registry (generated source).
#pragma once

#include <cstdint>

namespace ostrellib::core {

// One registered character-set name and its byte-to-code-point tables.
struct CharsetEntry {
  const char* name;     // already in normalised form (upper case, no '-')
  const int32_t* low;   // code points of the bytes 0 to 127, or null for the identity
  const int32_t* high;  // code points of the bytes 128 to 255
};

inline constexpr int kCharsetEntryCount = 56;
extern const CharsetEntry kCharsetEntries[kCharsetEntryCount];

} // namespace ostrellib::core
