// The element reader's work record: one decoded "GRAF" record, reused for
// every record the reader decodes. Its shape is written into its own inline
// area, which never grows; a shape that does not fit is cut there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapeBuilder.h"
#include "ostrellib/geomath/ShapePart.h"

struct RawElement {
  static constexpr uint32_t kShapeBytes = 131072;
  static constexpr uint32_t kMaxAttributes = 512;
  static constexpr uint32_t kMaxReferences = 2048;
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;

  RawElement() = default;
  RawElement(const RawElement&) = delete;
  RawElement& operator=(const RawElement&) = delete;

  uint32_t Class() const { return (kind >> 4) & 0x0F; }
  uint32_t SubClass() const { return kind & 0x0F; }
  // The shape chain; null while it holds no part.
  const ShapePart* Shape() const { return shape.Used() != 0 ? shape.Chain() : nullptr; }
  // The shape bytes written (the chain's size).
  uint32_t ShapeBytes() const { return shape.Used(); }

  std::vector<uint32_t> values;
  std::string name;
  // Writes into the inline area below and never grows.
  ShapeBuilder shape{reinterpret_cast<uint8_t*>(shapeArea), kShapeBytes};
  GeoRect bounds;
  // Byte 0 kind, byte 1 second kind, byte 2 map tag, byte 3 level (the display code's).
  uint32_t kind = 0;
  uint32_t id = kNoId;
  uint8_t extra[8] = {};
  uint32_t sizeValue = 0;  // also read as four bytes, little-endian
  uint8_t attributes[kMaxAttributes] = {};
  alignas(8) uint32_t shapeArea[kShapeBytes / 4];
  uint16_t flags = 0;
  uint32_t attributeLength = 0;
  uint32_t references[kMaxReferences];
  uint16_t referenceCount = 0;
  GeoPoint previous;
  GeoPoint current;
  // The record is invalid: what was decoded before the fault is kept, but
  // walks skip the element and lookups by segment id do not find it.
  bool malformed = false;
};
