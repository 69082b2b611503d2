#include "ostrellib/ui/MarkDrawing.h"

#include <algorithm>
#include <limits>

#include "ostrellib/geomath/ShapePart.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/MapMark.h"
#include "ostrellib/ui/MarkLayer.h"

namespace ostrellib::ui {

namespace {

// The farthest layer at which numbered road labels (levels 82..90) and road
// names (levels 92..101) are still drawn.
constexpr uint8_t kFirstNumberedLevel = 82;
constexpr uint8_t kNumberedLayers[] = {13, 11, 9, 7, 7, 7, 7, 7, 7};
constexpr uint8_t kFirstNameLevel = 92;
constexpr uint8_t kNameLayers[] = {6, 6, 6, 6, 3, 3, 3, 3, 2, 2};

// Screen points are kept in 16 bits: a projection beyond that range is held
// at its end, far outside any view, rather than wrapped onto the screen.
int16_t ScreenCoordinate(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// Whether the point lies in the visible area, directly or one turn east;
// `offset` is the longitude shift that puts it there.
bool InView(const MarkFrame& frame, const GeoPoint& point, int32_t& offset) {
  offset = 0;
  return frame.visible.ContainsPointInclusive(point, &offset);
}

void Project(const MarkFrame& frame, AmsBlok* mark, const GeoPoint& point, int32_t offset) {
  int32_t x = 0;
  int32_t y = 0;
  frame.painter->MapToScreen(x, y, &point, offset);
  mark->screenX = ScreenCoordinate(x);
  mark->screenY = ScreenCoordinate(y);
}

// Projects the mark when its position is in view; false when it is not.
bool ProjectIfInView(const MarkFrame& frame, AmsBlok* mark) {
  int32_t offset = 0;
  if (!InView(frame, mark->geoPosition, offset)) return false;
  Project(frame, mark, mark->geoPosition, offset);
  return true;
}

bool Fits(const MarkFrame& frame, const AmsBlok* mark) { return mark->FitsWithin(frame.screen, frame.screen); }

void DrawAtScreenPoint(const MarkFrame& frame, AmsBlok* mark) {
  mark->Draw(frame.painter, frame.layer->drawContext, mark->screenX - mark->anchorX, mark->screenY - mark->anchorY,
             frame.clip);
}

void DrawShown(const MarkFrame& frame, AmsBlok* mark) {
  DrawAtScreenPoint(frame, mark);
  frame.layer->ShowPlaced(mark);
}

bool OverlapsPlaced(const MarkFrame& frame, const AmsBlok* mark) {
  return frame.overlaps ? frame.overlaps(mark) : frame.layer->Overlaps(mark);
}

bool InsideRect(const ScreenRect& rect, int32_t x, int32_t y) {
  return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

GeoPoint Midpoint(const GeoPoint& a, const GeoPoint& b) {
  return GeoPoint{static_cast<int32_t>((int64_t{a.lon} + b.lon) / 2),
                  static_cast<uint32_t>((int64_t{a.Lat()} + b.Lat()) / 2)};
}

// The search for a line label's place: the acceptable candidate nearest to
// the target screen point, the first one found winning ties.
class LabelPlacement {
public:
  LabelPlacement(const MarkFrame& frame, AmsBlok* label, int32_t targetX, int32_t targetY)
      : frame_(frame), label_(label), targetX_(targetX), targetY_(targetY) {}

  void TryEntry(AesBlok* entry) {
    const ShapePart* part = entry->ViewShape() != nullptr ? entry->ViewShape() : entry->element.Shape();
    for (; part != nullptr; part = part->kind <= 1 ? nullptr : part->Next()) {
      const uint32_t count = part->PointCount();
      if (count < 2) continue;
      const GeoPoint* points = part->Points();
      for (uint32_t k = 0; k + 1 < count; ++k) {
        if (k != 0) Try(points[k], entry);
        Try(Midpoint(points[k], points[k + 1]), entry);
      }
    }
  }

  // Moves the label to the winner; false without one.
  bool Commit() {
    if (entry_ == nullptr) return false;
    label_->geoPosition = point_;
    label_->screenX = ScreenCoordinate(x_);
    label_->screenY = ScreenCoordinate(y_);
    label_->SetPlacedEntry(entry_);
    return true;
  }

private:
  void Try(const GeoPoint& candidate, AesBlok* entry) {
    int32_t offset = 0;
    if (!InView(frame_, candidate, offset)) return;
    int32_t x = 0;
    int32_t y = 0;
    frame_.painter->MapToScreen(x, y, &candidate, offset);
    const int64_t dx = int64_t{x} - targetX_;
    const int64_t dy = int64_t{y} - targetY_;
    const int64_t distance = dx * dx + dy * dy;
    // Only a nearer candidate can win: the box tests are spared for the rest.
    if (entry_ != nullptr && distance >= distance_) return;
    label_->screenX = ScreenCoordinate(x);
    label_->screenY = ScreenCoordinate(y);
    if (!Fits(frame_, label_) || OverlapsPlaced(frame_, label_)) return;
    entry_ = entry;
    point_ = candidate;
    x_ = x;
    y_ = y;
    distance_ = distance;
  }

  const MarkFrame& frame_;
  AmsBlok* label_;
  int32_t targetX_;
  int32_t targetY_;
  AesBlok* entry_ = nullptr;
  GeoPoint point_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int64_t distance_ = 0;
};

}  // namespace

bool LevelShownAtLayer(uint8_t level, int32_t zoomLayer) {
  if (level >= kFirstNumberedLevel && level < kFirstNumberedLevel + std::size(kNumberedLayers)) {
    return zoomLayer <= kNumberedLayers[level - kFirstNumberedLevel];
  }
  if (level >= kFirstNameLevel && level < kFirstNameLevel + std::size(kNameLayers)) {
    return zoomLayer <= kNameLayers[level - kFirstNameLevel];
  }
  return true;
}

bool PlaceLabelOnLine(const MarkFrame& frame, AmsBlok* label) {
  GeoRect bounds;
  bool anyShown = false;
  for (uint32_t i = 0; i < label->GetEntryCount(); ++i) {
    const AesBlok* entry = label->GetEntry(i);
    if (entry->marksHidden != 0) continue;
    bounds.ExtendByPoint(entry->element.bounds.SouthWest());
    bounds.ExtendByPoint(entry->element.bounds.NorthEast());
    anyShown = true;
  }
  if (!anyShown) return false;
  const GeoPoint centre = Midpoint(bounds.SouthWest(), bounds.NorthEast());
  int32_t offset = 0;
  if (!InView(frame, centre, offset)) return false;
  int32_t targetX = 0;
  int32_t targetY = 0;
  frame.painter->MapToScreen(targetX, targetY, &centre, offset);

  LabelPlacement placement(frame, label, targetX, targetY);
  for (uint32_t i = 0; i < label->GetEntryCount(); ++i) {
    AesBlok* entry = label->GetEntry(i);
    if (entry->marksHidden == 0) placement.TryEntry(entry);
  }
  return placement.Commit();
}

void DrawMapMarks(const MarkFrame& frame) {
  if (frame.painter == nullptr || frame.layer == nullptr) return;
  MarkLayer& layer = *frame.layer;
  AmsBlok* const selected = layer.Selected();

  // The selected mark is placed first: every other mark keeps clear of it.
  if (selected != nullptr) {
    selected->flags &= ~kMarkShown;
    if (ProjectIfInView(frame, selected) && Fits(frame, selected)) selected->flags |= kMarkShown;
  }

  // The marks shown so far are kept in the layer's grid while the ranked
  // marks are placed, so each overlap test looks only near the mark.
  layer.BeginPlacement(frame.screen);
  AmsBlok* firstRanked = layer.Head();
  while (firstRanked != nullptr && firstRanked->level == 0) firstRanked = firstRanked->NextMark();
  for (AmsBlok* mark = firstRanked; mark != nullptr; mark = mark->NextMark()) {
    if (mark == selected) continue;
    mark->flags &= ~kMarkShown;
    if (!LevelShownAtLayer(mark->level, frame.zoomLayer)) continue;
    if (mark->IsPointMark()) {
      if (ProjectIfInView(frame, mark) && Fits(frame, mark) && !OverlapsPlaced(frame, mark)) DrawShown(frame, mark);
      continue;
    }
    // A line label: kept where it was placed while that still serves, else
    // moved along its roads.
    int32_t offset = 0;
    const bool keepsPlace = mark->GetPlacedEntry() != nullptr && InView(frame, mark->geoPosition, offset);
    if (keepsPlace) {
      Project(frame, mark, mark->geoPosition, offset);
      if (Fits(frame, mark) && !OverlapsPlaced(frame, mark)) {
        DrawShown(frame, mark);
        continue;
      }
    }
    if (PlaceLabelOnLine(frame, mark)) DrawShown(frame, mark);
  }
  layer.EndPlacement();

  for (AmsBlok* mark = layer.Head(); mark != nullptr && mark->level == 0; mark = mark->NextMark()) {
    if (mark == selected) continue;
    mark->flags &= ~kMarkShown;
    if (ProjectIfInView(frame, mark) && Fits(frame, mark)) DrawShown(frame, mark);
  }

  if (selected != nullptr && (selected->flags & kMarkShown) != 0) {
    AmsBlok* companion = layer.companionMark;
    if (companion != nullptr && companion != selected && ProjectIfInView(frame, companion) &&
        InsideRect(frame.clip, companion->screenX, companion->screenY)) {
      DrawAtScreenPoint(frame, companion);
    }
    DrawAtScreenPoint(frame, selected);
  }

  AmsBlok* cursor = layer.CursorMark();
  if (cursor != nullptr && ProjectIfInView(frame, cursor) && Fits(frame, cursor)) DrawShown(frame, cursor);
}

}  // namespace ostrellib::ui
