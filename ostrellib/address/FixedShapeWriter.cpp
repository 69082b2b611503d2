/*
 * Lays out shape parts one after another in a caller's buffer of fixed size: a 24-byte header,
 * then 8 bytes per point. Reset comes first, BeginPart or AddRectPart opens a part, and AddPoint
 * extends the latest one. When space runs out they return false and change nothing.
 */
#include "ostrellib/address/RawElement.h"

#include <cstring>

namespace {

constexpr uint32_t kPartHeaderBytes = 24;

ShapePart* PartAt(uint32_t* data, uint32_t offset) {
  return reinterpret_cast<ShapePart*>(reinterpret_cast<uint8_t*>(data) + offset);
}

} // namespace

void FixedShapeWriter::Reset(uint32_t* buffer, uint32_t bytes) {
  data = buffer;
  capacity = bytes;
  used = 0;
  partCount = 0;
  pointCount = 0;
  currentPart = 0;
  currentCount = 0;
}

bool FixedShapeWriter::AppendHeader(const GeoRect& bounds) {
  if (capacity - used < kPartHeaderBytes) {
    return false;
  }
  ShapePart* part = PartAt(data, used);
  part->kind = 1;
  part->count = 0;
  part->bounds = bounds;
  ++partCount;
  currentPart = used;
  currentCount = 0;
  used += kPartHeaderBytes;
  return true;
}

// Numbers the parts downwards, so three parts get 3, 2, 1 and the last has 1. Each point count
// gives the distance to the next header.
void FixedShapeWriter::Renumber() {
  uint32_t offset = 0;
  for (uint32_t k = 0; k < partCount; ++k) {
    ShapePart* renumbered = PartAt(data, offset);
    renumbered->kind = partCount - k;
    offset += kPartHeaderBytes + 8 * renumbered->PointCount();
  }
}

bool FixedShapeWriter::BeginPart() {
  return AppendHeader(GeoRect{});
}

// The corners become the bounds in the order given, without latitude flags; the part starts with
// no points.
bool FixedShapeWriter::AddRectPart(const GeoPoint& first, const GeoPoint& second) {
  GeoRect bounds;
  bounds.lon0 = first.lon;
  bounds.lat0 = first.lat & kGeoLatitudeMask;
  bounds.lon1 = second.lon;
  bounds.lat1 = second.lat & kGeoLatitudeMask;
  return AppendHeader(bounds);
}

bool FixedShapeWriter::AddPoint(const GeoPoint& point) {
  if (partCount == 0 || capacity - used < 8) {
    return false;
  }
  GeoPoint* slot = reinterpret_cast<GeoPoint*>(reinterpret_cast<uint8_t*>(data) + used);
  *slot = point;
  used += 8;
  ShapePart* part = PartAt(data, currentPart);
  part->bounds.ExtendByPoint(point);
  ++pointCount;
  ++currentCount;
  part->count = currentCount;
  return true;
}
