// The element reader's work record: one decoded "GRAF" record, reused for
// every record the reader decodes. Its shape is written into its own inline
// area, which never grows; a shape that does not fit is cut there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapePart.h"

// Writes a shape chain part by part into a fixed buffer: every part starts
// with its header {parts from it to the end, point count} and its bounds;
// points extend the current part's bounds.
struct FixedShapeWriter {
  uint32_t* data = nullptr;
  uint32_t capacity = 0;  // bytes
  uint32_t used = 0;      // bytes
  uint32_t partCount = 0;
  uint32_t pointCount = 0;
  uint32_t currentPart = 0;  // byte offset of the current part
  uint32_t currentCount = 0;

  void Reset(uint32_t* buffer, uint32_t bytes);
  // False when the header no longer fits.
  bool BeginPart();
  // A part without points whose bounds are the two corners (flags cleared).
  bool AddRectPart(const GeoPoint& first, const GeoPoint& second);
  // False when the point no longer fits.
  bool AddPoint(const GeoPoint& point);
  // Every part's first word becomes the number of parts from it to the end
  // (the last part holds 1). Done once when the chain is complete.
  void Renumber();
  // The chain; null while it holds no part.
  const ShapePart* Chain() const { return used != 0 ? reinterpret_cast<const ShapePart*>(data) : nullptr; }

private:
  bool AppendHeader(const GeoRect& bounds);
};

struct RawElement {
  static constexpr uint32_t kShapeBytes = 131072;
  static constexpr uint32_t kMaxAttributes = 512;
  static constexpr uint32_t kMaxReferences = 2048;
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;

  RawElement() { shape.Reset(shapeArea, kShapeBytes); }
  RawElement(const RawElement&) = delete;
  RawElement& operator=(const RawElement&) = delete;

  uint32_t Class() const { return (kind >> 4) & 0x0F; }
  uint32_t SubClass() const { return kind & 0x0F; }
  const ShapePart* Shape() const { return shape.Chain(); }
  // The shape bytes written (the chain's size).
  uint32_t ShapeBytes() const { return shape.used; }

  std::vector<uint32_t> values;
  std::string name;
  FixedShapeWriter shape;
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
