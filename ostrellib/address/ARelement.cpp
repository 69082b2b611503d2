/*
 * Fills an element from the reader's raw form or from another element, and derives values from it.
 * Every variable-length part is copied into the element's own vectors, so it doesn't depend on the
 * raw element afterwards. The raw attribute bytes go into one packed extra block, which the road
 * accessor later points into. The road bits are worked out at assignment, while the display class
 * is computed from the kind on each call.
 */
#include "ostrellib/address/ARelement.h"

#include <cstring>

#include "ostrellib/address/ElementReader.h"
#include "ostrellib/address/RawElement.h"

ARelement::ARelement(ElementReader& reader) {
  AssignFromRaw(reader.GetElement(), true);
}

ARelement::ARelement(const ARelement& other) {
  *this = other;
}

// A field added to the class must be added here too, as the copy constructor also relies on this
// list. An auxiliary buffer the target already has stays attached to it.
ARelement& ARelement::operator=(const ARelement& other) {
  if (this == &other) {
    return *this;
  }
  values = other.values;
  name = other.name;
  kind = other.kind;
  id = other.id;
  bounds = other.bounds;
  shape = other.shape;
  references = other.references;
  extra = other.extra;
  attributeLength = other.attributeLength;
  roadBits = other.roadBits;
  signKind = other.signKind;
  signValue = other.signValue;
  flags = other.flags;
  return *this;
}

// Replaces what comes from the raw element. The sign fields and the auxiliary buffer are left as
// they were, which matters when an element is reused.
void ARelement::AssignFromRaw(const RawElement& raw, bool copyExtras) {
  flags = raw.flags;
  kind = raw.kind;
  id = raw.id;
  values = raw.values;
  name = raw.name;
  extra.clear();
  attributeLength = 0;
  roadBits = 0;
  // Flag 0x02 alone brings no extra block: 0x02 masks to 0, while 0x06 leaves 0x04 and does.
  if (copyExtras && (raw.flags & ~0x02u) != 0) {
    const uint32_t length = raw.attributeLength <= RawElement::kMaxAttributes ? raw.attributeLength
                                                                              : RawElement::kMaxAttributes;
    // With 6 attribute bytes the block has 20: 8 extra, 4 of size value, 6 attributes and 2 spare
    // bytes that stay zero.
    extra.assign(length + kExtraBlockOverhead, 0);
    std::memcpy(extra.data(), raw.extra, 8);
    for (int i = 0; i < 4; ++i) {
      extra[8 + i] = static_cast<uint8_t>(raw.sizeValue >> (8 * i));
    }
    std::memcpy(extra.data() + 12, raw.attributes, length);
    attributeLength = static_cast<uint16_t>(length);
  }
  // Read from the raw element, so the road bits are set even when the extras are not copied.
  if ((raw.flags & 0x04) && raw.Class() == 10) {
    const uint32_t word = uint32_t(raw.attributes[0]) | (uint32_t(raw.attributes[1]) << 8) |
                          (uint32_t(raw.attributes[2]) << 16) | (uint32_t(raw.attributes[3]) << 24);
    // The word 0x0900601C gives 3 from bits 13-14, 4 from bit 24, 8 from bit 27 and 0x20 from bits
    // 2-4: together 0x2F.
    roadBits = static_cast<uint8_t>(((word >> 13) & 0x03) | (((word >> 24) & 1) << 2) | (((word >> 27) & 1) << 3) |
                                    (((word >> 23) & 1) << 4) | (((word & 0x1C) == 0x1C) ? 0x20 : 0));
  }
  if (raw.ShapeBytes() != 0) {
    shape.assign(raw.shapeArea, raw.shapeArea + raw.ShapeBytes() / 4);
    bounds = raw.bounds;
  } else {
    shape.clear();
    bounds = GeoRect{};
  }
  references.assign(raw.references, raw.references + raw.referenceCount);
}

const uint8_t* ARelement::GetRoadAttributes() const {
  if (extra.empty() || (flags & 0x04) == 0 || Class() != 10) {
    return nullptr;
  }
  // The attributes follow the 8 extra bytes and the 4-byte size value. The pointer is valid only
  // until the element is assigned again or destroyed.
  return extra.data() + 12;
}

uint32_t ARelement::DisplayClass() const {
  switch (Class()) {
    case 1: return 0x00;
    case 2: return 0x20;
    case 3: return SubClass() == 1 ? 0x10 : 0x11;
    case 4: return 0x30;
    case 5:
    case 6: return 0x40;
    case 7: return 0x50;
    case 8: return 0x60;
    case 9: return 0x70;
    // The subclass has 4 bits, so the result stays within 0x80-0x8F and never reaches the next
    // class: kind 0xA3 gives 0x83.
    case 10: return 0x80 + SubClass();
    case 11:
    case 12:
    case 13: return 0x90;
    default: return 0xA0;
  }
}
