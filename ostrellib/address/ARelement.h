// A compact, heap-owned copy of one decoded map element, shared by the
// routing, position and journey code through a shared pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapePart.h"

class ElementReader;
struct RawElement;

class ARelement {
public:
  static constexpr uint8_t kNoSign = 8;
  // The extra block: 8 extra bytes, the 4-byte size value, the attribute
  // bytes and two spare bytes.
  static constexpr uint32_t kExtraBlockOverhead = 14;

  ARelement() = default;
  // A copy of the reader's decoded element, extras included.
  explicit ARelement(ElementReader& reader);
  ARelement(const ARelement& other);
  // Deep copy; the auxiliary buffer is not copied.
  ARelement& operator=(const ARelement& other);
  ~ARelement() = default;

  void AssignFromRaw(const RawElement& raw, bool copyExtras);

  // The attribute bytes of a road (flag 0x04, class 10) with an extra block; else null.
  const uint8_t* GetRoadAttributes() const;
  uint32_t DisplayClass() const;

  uint32_t Class() const { return (kind >> 4) & 0x0F; }
  uint32_t SubClass() const { return kind & 0x0F; }
  // The shape chain; null when there is none.
  const ShapePart* Shape() const {
    return shape.empty() ? nullptr : reinterpret_cast<const ShapePart*>(shape.data());
  }
  const uint8_t* ExtraBlock() const { return extra.empty() ? nullptr : extra.data(); }

  std::vector<uint32_t> values;
  std::string name;
  uint32_t kind = 0;
  uint32_t id = 0;
  GeoRect bounds;
  std::vector<uint32_t> shape;       // the chain's words; empty when none
  std::vector<uint32_t> references;  // their count is the size
  // A buffer the display code may attach; freed with the element, not copied.
  std::unique_ptr<uint8_t[]> auxiliary;
  std::vector<uint8_t> extra;        // empty when absent
  // Up to 510 attribute bytes (or 512 from the two attribute fields together):
  // kept in 16 bits.
  uint16_t attributeLength = 0;
  // Bits 0-1 = bits 13-14 of the first attribute word, bit 2 = bit 24,
  // bit 3 = bit 27, bit 4 = bit 23, bit 5 = bits 2, 3 and 4 all set.
  uint8_t roadBits = 0;
  uint8_t signKind = kNoSign;
  uint32_t signValue = 0;
  uint16_t flags = 0;
};
