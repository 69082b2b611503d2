// The display engine's object for one open map: the map archive together
// with the map's property record. The core library reads two properties.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ostrellib/files/BlockArchive.h"

// One property entry: a 32-bit field of the engine's, then the value bytes.
struct MapPropertyEntry {
  uint32_t field = 0;
  std::string value;
};

// Pointers to the map's property entries; every pointer refers to an entry.
struct MapProperties {
  const MapPropertyEntry* code = nullptr;
  const MapPropertyEntry* sideFlag = nullptr;

  // True when the side flag's value holds at least one byte and its first byte is 1.
  bool IsSideFlagSet() const;
};

class MapArchive {
public:
  MapArchive() = default;

  // The first three bytes of the code value and a zero byte when the value
  // holds at least four bytes; otherwise four zero bytes (no code).
  std::array<char, 4> GetCode() const;

  ostrellib::files::BlockArchive& Archive() { return archive_; }
  MapProperties& Properties() { return properties_; }
  const MapProperties& Properties() const { return properties_; }

private:
  ostrellib::files::BlockArchive archive_;
  MapProperties properties_;
};
