/*
 * Appends parts and points to the end of one contiguous buffer, where used_ is the next free byte
 * and currentPart_ the offset of the last header. An append calls Reserve first, which may move
 * the buffer, and changes the counters only once that succeeds, so offsets are kept instead of
 * pointers. Points always go behind the last part, so a part has to be begun or copied before
 * AddPoint and can take no more points once another follows it.
 */
#include "ostrellib/geomath/ShapeBuilder.h"

#include <cstring>
#include <limits>
#include <new>

ShapeBuilder::ShapeBuilder(uint32_t growthStep) : growthStep_(growthStep) {}

ShapeBuilder::ShapeBuilder(uint8_t* area, uint32_t capacity) : data_(area), capacity_(capacity) {}

// The old bytes stay in the buffer, so Used() or PartCount(), not Chain(), tells whether anything
// has been written since.
void ShapeBuilder::Rewind() {
  used_ = 0;
  partCount_ = 0;
  pointCount_ = 0;
  currentPart_ = 0;
  currentCount_ = 0;
}

void ShapeBuilder::Clear() {
  Rewind();
  // A fixed builder's area belongs to its owner: it is neither freed nor dropped.
  if (growthStep_ != 0) {
    owned_.reset();
    data_ = nullptr;
    capacity_ = 0;
  }
}

bool ShapeBuilder::Reserve(uint32_t bytes) {
  if (uint64_t{used_} + bytes <= capacity_) {
    return true;
  }
  if (growthStep_ == 0) {
    return false;
  }
  const uint64_t step = growthStep_;
  // Adding a whole step before rounding down keeps the result above used_ + bytes + 8: with step
  // 1024, used_ 1020 and bytes 8, 2060 / 1024 gives 2 steps, or 2048 bytes.
  const uint64_t newCapacity = (used_ + step + bytes + 8) / step * step;
  if (newCapacity > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[newCapacity]);
  if (!grown) {
    return false;
  }
  if (data_) {
    std::memcpy(grown.get(), data_, used_);
  }
  // The copy above has to come first, because this assignment frees the block data_ still points
  // to.
  owned_ = std::move(grown);
  data_ = owned_.get();
  capacity_ = static_cast<uint32_t>(newCapacity);
  return true;
}

bool ShapeBuilder::AppendEmptyPart(const GeoRect& bounds) {
  if (!Reserve(ShapePart::kHeaderSize)) {
    return false;
  }
  ++partCount_;
  currentPart_ = used_;
  currentCount_ = 0;
  ShapePart* part = CurrentPart();
  part->kind = 1;
  part->count = 0;
  part->bounds = bounds;
  used_ += ShapePart::kHeaderSize;
  Renumber();
  return true;
}

bool ShapeBuilder::BeginPart() { return AppendEmptyPart(GeoRect{}); }

bool ShapeBuilder::AddRectPart(const GeoPoint& first, const GeoPoint& second) {
  return AppendEmptyPart(
      GeoRect{first.lon, first.lat & kGeoLatitudeMask, second.lon, second.lat & kGeoLatitudeMask});
}

bool ShapeBuilder::CopyPart(const ShapePart& part) {
  const uint32_t points = part.PointCount();
  const uint64_t size = ShapePart::kHeaderSize + uint64_t{8} * points;
  if (size > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  // A part inside this builder's own buffer is found again at its offset
  // after the buffer grows.
  const auto* source = reinterpret_cast<const uint8_t*>(&part);
  // Compared as integers, since the order of pointers into unrelated buffers is unspecified.
  const auto address = reinterpret_cast<uintptr_t>(source);
  const auto start = reinterpret_cast<uintptr_t>(data_);
  const bool inOwnBuffer = data_ && address >= start && address < start + used_;
  const size_t sourceOffset = inOwnBuffer ? address - start : 0;
  if (!Reserve(static_cast<uint32_t>(size))) {
    return false;
  }
  if (inOwnBuffer) {
    source = data_ + sourceOffset;
  }
  ++partCount_;
  pointCount_ += points;
  currentPart_ = used_;
  currentCount_ = points;
  std::memmove(data_ + used_, source, static_cast<size_t>(size));
  used_ += static_cast<uint32_t>(size);
  // The copied header still carries its number from the source chain until this replaces it.
  Renumber();
  return true;
}

bool ShapeBuilder::AddPoint(const GeoPoint& point) {
  if (partCount_ == 0 || !Reserve(sizeof(GeoPoint))) {
    return false;
  }
  std::memcpy(data_ + used_, &point, sizeof point);
  used_ += sizeof(GeoPoint);
  ShapePart* part = CurrentPart();
  // The first point sets the part's bounds: extending the zero bounds would
  // take a first point at (0, 0) for an empty rectangle and forget it.
  if (currentCount_ == 0) {
    const uint32_t lat = point.lat & kGeoLatitudeMask;
    // Bounds given to AddRectPart are replaced here too, since such a part also starts with a
    // count of 0.
    part->bounds = GeoRect{point.lon, lat, point.lon, lat};
  } else {
    GeoRect& bounds = part->bounds;
    const int32_t lat = point.Lat();
    if (point.lon < bounds.lon0) {
      bounds.lon0 = point.lon;
    }
    if (lat < bounds.Lat0()) {
      bounds.lat0 = static_cast<uint32_t>(lat);
    }
    if (point.lon > bounds.lon1) {
      bounds.lon1 = point.lon;
    }
    if (lat > bounds.Lat1()) {
      bounds.lat1 = static_cast<uint32_t>(lat);
    }
  }
  ++pointCount_;
  ++currentCount_;
  part->count = currentCount_;
  return true;
}

// False means either a repeated point or a failed append. Only the current part is checked, so a
// new part may open on the point that ended the previous one.
bool ShapeBuilder::AddPointIfNew(const GeoPoint& point) {
  const GeoPoint* last = LastPoint();
  if (last && last->lon == point.lon && last->Lat() == point.Lat()) {
    return false;
  }
  return AddPoint(point);
}

// The pointer goes stale when the buffer next grows or is cleared.
GeoPoint* ShapeBuilder::LastPoint() {
  if (currentCount_ == 0) {
    return nullptr;
  }
  return CurrentPart()->Points() + (currentCount_ - 1);
}

ShapeChainPtr ShapeBuilder::MakeCopy() const {
  if (!data_ || used_ == 0) {
    return nullptr;
  }
  ShapeChainPtr copy = AllocateShapeChain(used_);
  if (copy) {
    std::memcpy(copy.get(), data_, used_);
  }
  return copy;
}

// Walks the chain from its start, since one more part raises every earlier number: three parts get
// 3, 2 and 1.
void ShapeBuilder::Renumber() {
  uint32_t offset = 0;
  for (uint32_t k = 0; k < partCount_; ++k) {
    auto* part = reinterpret_cast<ShapePart*>(data_ + offset);
    part->kind = partCount_ - k;
    offset += part->SizeInBytes();
  }
}
