// The fixed file-version record that our handheld binaries embed, laid out as
// the system's fixed file information: a signature, the record's version,
// then the file and product versions as pairs of 32-bit words (major << 16 |
// minor, build << 16 | revision), flags, system, type and date words.
// The agent's version reader finds it by scanning a binary for the signature.
#pragma once

#include <cstdint>

namespace platform::wince {

inline constexpr uint32_t kFixedFileVersionSignature = 0xFEEF04BD;
inline constexpr uint32_t kFixedFileVersionStrucVersion = 0x00010000;

struct FixedFileVersion {
  uint32_t signature;
  uint32_t strucVersion;
  uint32_t fileVersionMS;
  uint32_t fileVersionLS;
  uint32_t productVersionMS;
  uint32_t productVersionLS;
  uint32_t fileFlagsMask;
  uint32_t fileFlags;
  uint32_t fileOS;
  uint32_t fileType;
  uint32_t fileSubtype;
  uint32_t fileDateMS;
  uint32_t fileDateLS;
};

static_assert(sizeof(FixedFileVersion) == 52);

// The record of an application with the given version (file and product alike).
constexpr FixedFileVersion MakeFixedFileVersion(uint16_t major, uint16_t minor, uint16_t build,
                                                uint16_t revision) {
  const uint32_t high = (static_cast<uint32_t>(major) << 16) | minor;
  const uint32_t low = (static_cast<uint32_t>(build) << 16) | revision;
  return FixedFileVersion{kFixedFileVersionSignature,
                          kFixedFileVersionStrucVersion,
                          high,
                          low,
                          high,
                          low,
                          0x3F,
                          0,
                          0x00050004, // the handheld system, 32-bit
                          1,          // an application
                          0,
                          0,
                          0};
}

} // namespace platform::wince
