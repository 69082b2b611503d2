// The point-of-interest categories that an address tree node carries: a
// fixed set of 256 bits (32 bytes), read from the map data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

namespace ostrellib::geomath {

class PoiCategories {
public:
  static constexpr size_t kBytes = 32;

  // Reads up to `count` bytes from the stream into the start of the set and
  // zeroes the rest of it (from the bytes actually read on). A count above
  // the set's size is refused: it is logged (module "Poi") and the set stays
  // as it was.
  void Set(uint32_t count, std::istream& stream);

  const uint8_t* Data() const { return data_; }

  friend bool operator==(const PoiCategories&, const PoiCategories&) = default;

private:
  uint8_t data_[kBytes] = {};
};

} // namespace ostrellib::geomath
