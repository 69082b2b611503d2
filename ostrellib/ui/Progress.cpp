/*
 * Cuts a bar's area in two at a point proportional to the value and paints each part in its own
 * colour. Draw passes the value, maximum, direction and orientation to SplitProgress, which only
 * computes rectangles; the direction lives in an option bit behind GetToggle and SetToggle.
 */
#include "ostrellib/ui/Progress.h"

#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/WidgetUpdate.h"

namespace ostrellib::ui {
namespace {

bool PartEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// An area from 10 to 110 with value 33 of 99 has 33 pixels filled: 10 to 43, or 77 to 110 when
// reversed. The division is reached only when 0 < value < maximum, so a maximum of 0 cannot
// divide.
ProgressParts SplitProgress(const ScreenRect& area, int32_t value, int32_t maximum, bool reversed, bool vertical) {
  const int32_t start = vertical ? area.top : area.left;
  const int32_t end = vertical ? area.bottom : area.right;
  int32_t split = 0;  // where the filled part meets the rest, along the axis
  if (value <= 0) {
    split = reversed ? end : start;
  } else if (value >= maximum) {
    split = reversed ? start : end;
  } else {
    // L x v overflows 32 bits on record values.
    const int64_t filled = (int64_t{end} - start) * value / maximum;
    split = static_cast<int32_t>(reversed ? end - filled : start + filled);
  }
  // Both parts start as the whole area, so the edges across the axis stay as they are.
  ProgressParts parts{area, area};
  auto setAxis = [vertical](ScreenRect& r, int32_t from, int32_t to) {
    if (vertical) {
      r.top = from;
      r.bottom = to;
    } else {
      r.left = from;
      r.right = to;
    }
  };
  if (reversed) {
    setAxis(parts.filled, split, end);
    setAxis(parts.rest, start, split);
  } else {
    setAxis(parts.filled, start, split);
    setAxis(parts.rest, split, end);
  }
  return parts;
}

void CopyOrientationAndToggle(WidgetBase& target, const WidgetBase& source) {
  target.vertical = source.vertical;
  target.propertyMask |= 0x200000;
  // Goes through the virtual accessors, as each widget type may store its toggle its own way.
  target.SetToggle(source.GetToggle());
}

bool Progress::CopySettings(const WidgetBase& source) {
  WidgetBase::CopySettings(source);
  CopyOrientationAndToggle(*this, source);
  return true;
}

void Progress::SetToggle(bool toggle) {
  options = toggle ? (options | kReversed) : (options & ~kReversed);
  propertyMask |= 0x800000;
}

void Progress::SetLimit(int32_t limit) {
  // A limit of 0 or less keeps the old maximum, yet the property is still marked as set.
  if (limit > 0) maximum = limit;
  propertyMask |= 0x800;
}

void Progress::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  const ProgressParts parts = SplitProgress(area, GetValue(), maximum, GetToggle(), vertical != 0);
  auto fill = [&](const ScreenRect& r, uint32_t colour) {
    painter.FillRect(r.left, r.top, r.right, r.bottom, colour, 0, 0, clip, true, true, true, true);
  };
  // At either end of the range one part has no length and is skipped.
  if (!PartEmpty(parts.filled)) fill(parts.filled, GetStateColor());
  if (!PartEmpty(parts.rest) && GetStateColor2() != 0) fill(parts.rest, GetStateColor2());
}

void Progress::Update() { RunPeriodicActions(*this); }

} // namespace ostrellib::ui
