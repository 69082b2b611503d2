// Builds shape chains word by word for the tests, independently of the
// library's own builder.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ostrellib/geomath/ShapePart.h"

namespace geomath_test {

struct PartSpec {
  uint32_t kind = 0;
  GeoRect bounds;
  std::vector<GeoPoint> points;
  uint32_t countFlags = 0;  // ORed into the count word
};

// The chain's words, parts back to back, 4-byte aligned.
inline std::vector<uint32_t> ChainWords(const std::vector<PartSpec>& parts) {
  std::vector<uint32_t> words;
  for (const PartSpec& part : parts) {
    words.push_back(part.kind);
    words.push_back(static_cast<uint32_t>(part.points.size()) | part.countFlags);
    words.push_back(static_cast<uint32_t>(part.bounds.lon0));
    words.push_back(part.bounds.lat0);
    words.push_back(static_cast<uint32_t>(part.bounds.lon1));
    words.push_back(part.bounds.lat1);
    for (const GeoPoint& p : part.points) {
      words.push_back(static_cast<uint32_t>(p.lon));
      words.push_back(p.lat);
    }
  }
  return words;
}

inline const ShapePart* AsChain(const std::vector<uint32_t>& words) {
  return reinterpret_cast<const ShapePart*>(words.data());
}

// Reads a chain back into specs, up to the part whose first word is 1 or
// less (the library writes part counts there).
inline std::vector<PartSpec> ReadChain(const void* chain) {
  std::vector<PartSpec> parts;
  const auto* part = static_cast<const ShapePart*>(chain);
  for (;;) {
    PartSpec spec;
    spec.kind = part->kind;
    spec.bounds = part->bounds;
    spec.countFlags = part->count & ~ShapePart::kCountMask;
    spec.points.assign(part->Points(), part->Points() + part->PointCount());
    parts.push_back(spec);
    if (part->kind <= 1) {
      return parts;
    }
    part = part->Next();
  }
}

} // namespace geomath_test
