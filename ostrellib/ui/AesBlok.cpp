/*
 * Keeps, for one map element, a list of pointers to its marks and a reduced copy of its shape.
 * SetLevel thins the whole shape for a level, while BuildViewShape cuts it to a view rectangle,
 * thins the runs left inside and stores them, or stores a part without points when nothing is
 * left. Both keep the result as one block of bytes in element.auxiliary and write the level into
 * the top byte of element.kind. The element's own shape is only read, so a view shape can be built
 * again for another level.
 */
#include "ostrellib/ui/AesBlok.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ostrellib/geomath/SimplifyShape.h"
#include "ostrellib/ui/MapMark.h"

namespace ostrellib::ui {
namespace {

// Flag in a point's latitude field; ClipPart uses such a point whatever the stride.
constexpr uint32_t kMarkedPoint = 0x80000000u;
// The largest thinning step whose tolerance fits a signed 32-bit value.
constexpr uint32_t kMaxStep = 30;

// Classes whose view shape is never thinned: points and labels.
bool KeepsOwnShape(const ARelement& element) {
  const uint32_t cls = element.Class();
  if (cls >= 11 && cls <= 13) return true;
  if (cls == 14 && element.SubClass() == 1) return true;
  return !element.references.empty();
}

bool DropsSmallParts(const ARelement& element) { return !IsLineClass(element) || element.Class() == 9; }

bool SmallByMinExtent(const ARelement& element) {
  const uint32_t cls = element.Class();
  return (cls >= 1 && cls <= 5) || cls == 7;
}

// The results are only compared with each other, so no root is taken; 64 bits because the squares
// outgrow 32.
int64_t DistanceSquared(const GeoPoint& a, const GeoPoint& b) {
  const int64_t dx = int64_t{a.lon} - b.lon;
  const int64_t dy = int64_t{a.Lat()} - b.Lat();
  return dx * dx + dy * dy;
}

// Collects the runs of points inside the view and appends each closed run
// of two or more points to the output, thinned above level 1.
class RunCollector {
public:
  // work is rewound for each run, so it must not be the builder that collects the output.
  RunCollector(ShapeBuilder& work, ShapeBuilder& output, uint8_t level)
      : work_(work), output_(output), thin_(AesBlok::kViewShapeGrowth), level_(level) {}

  void Add(const GeoPoint& point) {
    if (!open_) {
      work_.Rewind();
      open_ = work_.BeginPart();
      if (!open_) return;
    }
    work_.AddPointIfNew(point);
  }

  void Close() {
    if (!open_) return;
    open_ = false;
    if (work_.CurrentCount() < 2) return;
    const ShapePart* run = work_.Chain();
    if (level_ > 1) {
      thin_.Rewind();
      ShapeChainPtr thinned =
          SimplifyShape(thin_, run, int32_t{1} << AesBlok::Step(level_), /*dropSmallParts=*/true,
                        /*smallByMinExtent=*/false);
      if (thinned) {
        for (const ShapePart* part = thinned.get();; part = part->Next()) {
          if (part->PointCount() >= 2) output_.CopyPart(*part);
          // A kind of 0 or 1 marks the last part of a chain.
          if (part->kind <= 1) break;
        }
        return;
      }
    }
    // Reached at levels 0 and 1, and when thinning gives nothing, so the run is kept as it is.
    output_.CopyPart(*run);
  }

private:
  ShapeBuilder& work_;
  ShapeBuilder& output_;
  ShapeBuilder thin_;
  uint8_t level_;
  bool open_ = false;
};

// Walks one part's used points against the view, feeding the collector.
void ClipPart(const ShapePart& part, uint32_t start, uint32_t stride, const GeoRect& view,
              RunCollector& runs) {
  const uint32_t count = part.PointCount();
  const GeoPoint* points = part.Points();
  GeoPoint previous;
  uint32_t previousCode = 0;
  bool havePrevious = false;
  for (uint32_t i = start; i < count; ++i) {
    const GeoPoint& point = points[i];
    // Counts from start: with start 2 and stride 3 the points 2, 5 and 8 are used, and any marked
    // point between them.
    const bool used = (i - start) % stride == 0 || (point.lat & kMarkedPoint) != 0;
    if (!used) continue;
    // The code is 0 inside the view and has a bit for each side the point lies beyond; two outside
    // points sharing a bit cannot have the view between them, so their segment is skipped.
    const uint32_t code = view.OutCode(point);
    GeoPoint a;
    GeoPoint b;
    if (!havePrevious) {
      if (code == 0) runs.Add(point);
    } else if (previousCode == 0 && code == 0) {
      runs.Add(point);
    } else if (previousCode == 0) {
      // Leaving the view: the exit crossing closes the run.
      if (view.ClipSegment(previous, point, a, b, int32_t(previousCode), int32_t(code))) {
        // One clipped end is the inside point itself, so the farther one is the crossing; it takes
        // over the mark of the outside point it replaces.
        GeoPoint exit = DistanceSquared(previous, a) >= DistanceSquared(previous, b) ? a : b;
        exit.lat |= point.lat & kMarkedPoint;
        runs.Add(exit);
      }
      runs.Close();
    } else if (code == 0) {
      // Entering the view: the entry crossing opens the run.
      if (view.ClipSegment(previous, point, a, b, int32_t(previousCode), int32_t(code))) {
        GeoPoint entry = DistanceSquared(previous, a) <= DistanceSquared(previous, b) ? a : b;
        entry.lat |= previous.lat & kMarkedPoint;
        runs.Add(entry);
      }
      runs.Add(point);
    } else if ((previousCode & code) == 0) {
      // Both ends outside on different sides: the segment may cross the view.
      if (view.ClipSegment(previous, point, a, b, int32_t(previousCode), int32_t(code))) {
        // Put in walking order, so the run keeps the direction of the part.
        if (DistanceSquared(previous, b) < DistanceSquared(previous, a)) std::swap(a, b);
        a.lat |= previous.lat & kMarkedPoint;
        b.lat |= point.lat & kMarkedPoint;
        runs.Add(a);
        runs.Add(b);
        runs.Close();
      }
    }
    // The last used point, not the last in the array: segments span the points skipped by the
    // stride.
    previous = point;
    previousCode = code;
    havePrevious = true;
  }
  runs.Close();
}

}  // namespace

bool IsLineClass(const ARelement& element) {
  switch (element.Class()) {
    case 6:
    case 8:
    case 9:
    case 10:
      return true;
    case 14:
      return element.SubClass() == 0;
    default:
      return false;
  }
}

AesBlok::AesBlok() = default;

AesBlok::~AesBlok() = default;

// Grows by kMarkStep pointers; when memory runs out the list is unchanged and the mark not added.
// Only the array is owned, not the marks.
bool AesBlok::AddMark(AmsBlok* mark) {
  if (markCount_ == markCapacity_) {
    const int32_t capacity = markCapacity_ + int32_t{kMarkStep};
    std::unique_ptr<AmsBlok*[]> grown(new (std::nothrow) AmsBlok*[capacity]);
    if (!grown) return false;
    std::copy(marks_.get(), marks_.get() + markCount_, grown.get());
    marks_ = std::move(grown);
    markCapacity_ = capacity;
  }
  marks_[markCount_++] = mark;
  return true;
}

AmsBlok* AesBlok::PopMark() {
  if (markCount_ == 0) return nullptr;
  AmsBlok* mark = marks_[--markCount_];
  if (markCount_ == 0) {
    marks_.reset();
    markCapacity_ = 0;
  } else if (markCapacity_ - markCount_ >= int32_t{kMarkStep}) {
    const int32_t capacity = markCapacity_ - int32_t{kMarkStep};
    std::unique_ptr<AmsBlok*[]> shrunk(new (std::nothrow) AmsBlok*[capacity]);
    // Shrinking is optional: without memory the larger array stays and the mark is still returned.
    if (shrunk) {
      std::copy(marks_.get(), marks_.get() + markCount_, shrunk.get());
      marks_ = std::move(shrunk);
      markCapacity_ = capacity;
    }
  }
  return mark;
}

bool AesBlok::HasTrafficEventMark() const {
  return std::any_of(marks_.get(), marks_.get() + markCount_,
                     [](const AmsBlok* mark) { return (mark->flags & kMarkTrafficEvent) != 0; });
}

bool AesBlok::HasTrafficSignMark() const {
  return std::any_of(marks_.get(), marks_.get() + markCount_,
                     [](const AmsBlok* mark) { return (mark->flags & kMarkTrafficSign) != 0; });
}

// Gives the exponent of the thinning tolerance, 1 << step: level 3 gives step 5 and tolerance 32
// while 5 is below kLevelShift; from there on kLevelShift is subtracted.
uint32_t AesBlok::Step(uint8_t level) {
  uint32_t step = uint32_t{level} + 2;
  if (step >= kLevelShift) step -= kLevelShift;
  return std::min(step, kMaxStep);
}

// Level 10 gives 8, or 4 for a count under 300; below level 10 the stride is 1.
uint32_t AesBlok::Stride(uint8_t level, uint32_t pointCount) {
  uint32_t stride = level < 10 ? 1 : uint32_t{level} - 2;
  if (pointCount < 300 && stride > 1) stride /= 2;
  return std::max(stride, 1u);
}

const ShapePart* AesBlok::ViewShape() const {
  return reinterpret_cast<const ShapePart*>(element.auxiliary.get());
}

void AesBlok::FreeViewShape() { element.auxiliary.reset(); }

void AesBlok::SetViewShape(const ShapePart* chain) {
  // The chain is copied byte for byte, so its parts must lie in one contiguous block. If the
  // allocation fails, no view shape is left.
  const uint32_t bytes = ShapeChainSize(chain);
  element.auxiliary.reset(new (std::nothrow) uint8_t[bytes]);
  if (element.auxiliary) std::memcpy(element.auxiliary.get(), chain, bytes);
}

void AesBlok::SetEmptyViewShape(const GeoRect& bounds) {
  // One part without points, its bounds, and one zero point after the header.
  constexpr uint32_t kBytes = ShapePart::kHeaderSize + sizeof(GeoPoint);
  element.auxiliary.reset(new (std::nothrow) uint8_t[kBytes]());
  if (!element.auxiliary) return;
  auto* part = reinterpret_cast<ShapePart*>(element.auxiliary.get());
  part->kind = 1;
  part->count = 0;
  part->bounds = bounds;
}

void AesBlok::SetLevel(uint8_t level, ShapeBuilder& work) {
  if (level == Level()) return;
  if (!KeepsOwnShape(element)) {
    FreeViewShape();
    work.Rewind();
    ShapeChainPtr thinned = SimplifyShape(work, element.Shape(), int32_t{1} << Step(level),
                                          DropsSmallParts(element), SmallByMinExtent(element));
    if (thinned) SetViewShape(thinned.get());
  }
  // Only the top byte changes: level 5 turns 0x0200000B into 0x0500000B.
  element.kind = (element.kind & 0x00FFFFFFu) | (uint32_t{level} << 24);
}

void AesBlok::BuildViewShape(uint8_t level, const GeoRect* view, const GeoRect* bounds, int32_t firstPoint,
                             ShapeBuilder& work) {
  FreeViewShape();
  element.kind = (element.kind & 0x00FFFFFFu) | (uint32_t{level} << 24);
  viewBounds_ = bounds != nullptr ? *bounds : (view != nullptr ? *view : GeoRect{});

  const ShapePart* shape = element.Shape();
  GeoRect shapeBounds;
  if (shape != nullptr) shapeBounds.ExtendByShape(shape);
  const uint32_t firstCount = shape != nullptr ? shape->PointCount() : 0;
  // firstCount < 4 is tested before firstCount - 1 is formed, which keeps the unsigned subtraction
  // from wrapping at 0.
  if (view == nullptr || shape == nullptr || firstCount < 4 || firstPoint < 0 ||
      uint32_t(firstPoint) >= firstCount - 1 || !shapeBounds.OverlapsInclusive(*view)) {
    SetEmptyViewShape(viewBounds_);
    return;
  }

  const uint32_t stride = Stride(level, firstCount);
  ShapeBuilder output(kViewShapeGrowth);
  RunCollector runs(work, output, level);
  uint32_t start = uint32_t(firstPoint);
  for (const ShapePart* part = shape;; part = part->Next()) {
    ClipPart(*part, start, stride, *view, runs);
    // firstPoint applies to the first part alone.
    start = 0;
    if (part->kind <= 1) break;
  }
  if (output.Used() == 0) {
    SetEmptyViewShape(viewBounds_);
    return;
  }
  SetViewShape(output.Chain());
}

}  // namespace ostrellib::ui
