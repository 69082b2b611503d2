// Writes a shape chain (layout in ShapePart.h) part by part, into a buffer
// that grows in whole growth steps or into a fixed area that its owner
// provides.
//
// After every operation that adds a part, the first word of each part is the
// number of parts from it to the end of the chain, so the last part holds 1.
// Every operation that adds bytes returns false and leaves the builder as it
// was when it cannot reserve its room (a full fixed area, or growth that
// cannot be allocated): what was written stays a valid chain.
//
// A builder is used by one thread at a time; it is not copyable.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/geomath/ShapeChain.h"
#include "ostrellib/geomath/ShapePart.h"

class ShapeBuilder {
public:
  // A growing builder; it holds no buffer until its first growth.
  explicit ShapeBuilder(uint32_t growthStep);
  // A fixed builder over `capacity` bytes at `area` (4-byte aligned), which
  // the owner keeps alive; it never grows.
  ShapeBuilder(uint8_t* area, uint32_t capacity);
  ~ShapeBuilder() = default;
  ShapeBuilder(const ShapeBuilder&) = delete;
  ShapeBuilder& operator=(const ShapeBuilder&) = delete;

  // Starts a new chain in the same buffer.
  void Rewind();
  // A growing builder frees its buffer; both kinds start again empty (a
  // fixed builder keeps its area).
  void Clear();

  // Makes room for `bytes` more bytes.
  bool Reserve(uint32_t bytes);

  // Starts a part without points.
  bool BeginPart();
  // Adds a part without points whose bounds are the two corners (flags cleared).
  bool AddRectPart(const GeoPoint& first, const GeoPoint& second);
  // Adds a copy of a part (header, bounds and points as they are); the part
  // may lie in this builder's own buffer.
  bool CopyPart(const ShapePart& part);

  // Appends a point (flags kept) to the current part, whose bounds grow by
  // it. False when no part was begun.
  bool AddPoint(const GeoPoint& point);
  // As AddPoint, unless the current part's last point is the same place
  // (same longitude, same latitude without flags): false, nothing added.
  bool AddPointIfNew(const GeoPoint& point);
  // The current part's last point; null when it has none.
  GeoPoint* LastPoint();

  // A copy of the chain in a block of its own; null when nothing was written.
  ShapeChainPtr MakeCopy() const;

  // The chain written so far (null when the buffer was never allocated).
  const ShapePart* Chain() const { return reinterpret_cast<const ShapePart*>(data_); }
  const uint8_t* Data() const { return data_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Used() const { return used_; }
  uint32_t GrowthStep() const { return growthStep_; }
  uint32_t PartCount() const { return partCount_; }
  uint32_t PointCount() const { return pointCount_; }
  uint32_t CurrentCount() const { return currentCount_; }

private:
  ShapePart* CurrentPart() { return reinterpret_cast<ShapePart*>(data_ + currentPart_); }
  // Appends a part header with the given bounds and no points.
  bool AppendEmptyPart(const GeoRect& bounds);
  // Writes to every part's first word the number of parts from it to the end.
  void Renumber();

  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
  uint32_t growthStep_ = 0;
  uint32_t partCount_ = 0;
  uint32_t pointCount_ = 0;
  uint32_t currentPart_ = 0;
  uint32_t currentCount_ = 0;
  std::unique_ptr<uint8_t[]> owned_;  // a growing builder's buffer
};
