// A display entry: one map element that the map view shows, with what the
// view derives from it (its shape thinned for the zoom level and clipped to
// the view) and the marks (labels, icons) that belong to it. The entry lists
// its marks but never deletes them: the mark layer owns marks.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/address/ARelement.h"
#include "ostrellib/core/Aseznam.h"
#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapeBuilder.h"

namespace ostrellib::ui {

class AmsBlok;

// Classes drawn as lines: 6, 8, 9, 10, and 14 with sub-class 0.
bool IsLineClass(const ARelement& element);

class AesBlok : public Aprvek {
public:
  static constexpr uint32_t kMarkStep = 8;
  // Between zoom level and thinning step.
  static constexpr uint32_t kLevelShift = 2;
  // Growth of the builder that collects a view shape.
  static constexpr uint32_t kViewShapeGrowth = 16384;

  AesBlok();
  ~AesBlok() override;

  // Appends a mark; false (the caller keeps it) when the array cannot grow.
  bool AddMark(AmsBlok* mark);
  // The last mark, taken off; null when there is none.
  AmsBlok* PopMark();
  int32_t MarkCount() const { return markCount_; }
  int32_t MarkCapacity() const { return markCapacity_; }
  AmsBlok* Mark(int32_t index) const { return marks_[index]; }
  bool HasTrafficEventMark() const;
  bool HasTrafficSignMark() const;

  // The level the view shape was built for (byte 3 of the kind word).
  uint8_t Level() const { return static_cast<uint8_t>(element.kind >> 24); }
  // Thins the element's shape for a new level into the view shape, using
  // the caller's work builder.
  void SetLevel(uint8_t level, ShapeBuilder& work);
  // Clips and thins the element's shape to the view, from `firstPoint` of
  // its first part on; the view shape's bounds become `bounds` (or the view's).
  void BuildViewShape(uint8_t level, const GeoRect* view, const GeoRect* bounds, int32_t firstPoint,
                      ShapeBuilder& work);
  // The view shape; null when the element's own shape serves.
  const ShapePart* ViewShape() const;
  const GeoRect& ViewBounds() const { return viewBounds_; }

  // The thinning step of a level, and the stride of the view clipping for a
  // part of `pointCount` points.
  static uint32_t Step(uint8_t level);
  static uint32_t Stride(uint8_t level, uint32_t pointCount);

  // The display list's key: (map tag << 32) | record offset.
  uint64_t Key() const { return key_; }
  void SetKey(uint64_t key) { key_ = key; }

  ARelement element;
  uint32_t spare = 0;
  uint8_t marksHidden = 0;
  uint8_t displayFlags = 1;

private:
  void SetViewShape(const ShapePart* chain);
  void SetEmptyViewShape(const GeoRect& bounds);
  void FreeViewShape();

  std::unique_ptr<AmsBlok*[]> marks_;
  int32_t markCount_ = 0;
  int32_t markCapacity_ = 0;
  GeoRect viewBounds_;
  uint64_t key_ = 0;
};

}  // namespace ostrellib::ui
