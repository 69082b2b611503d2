/*
 * Keeps a position on the track and derives both the value and the thumb's place from it. Changes
 * to position, count, minimum or step end in PositionChanged, which rewrites the text, while the
 * thumb child is moved separately by UpdateThumb. PointerDown sets pressPos and pressMode for the
 * two step methods to read, then sets kHeld, which blocks further stepping and thumb placement
 * until PointerUp clears it.
 */
#include "ostrellib/ui/Slider.h"

#include <algorithm>
#include <cstdlib>

#include "ostrellib/ui/Progress.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetLayout.h"

namespace ostrellib::ui {
namespace {

int32_t ClampValue(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The widget's top-left on the screen: its rectangle inside each parent's,
// up to a root that takes the whole screen. A cycle of parents ends at the
// depth bound.
void AbsoluteOrigin(const WidgetBase& w, int32_t& left, int32_t& top, int depth = 0) {
  WidgetLookup* lookup = CurrentWidgetLookup();
  const WidgetBase* parent = lookup != nullptr && w.parentId != 0 && depth < 64 ? lookup->Find(w.parentId) : nullptr;
  int32_t parentLeft = 0;
  int32_t parentTop = 0;
  int32_t parentWidth = static_cast<int32_t>(ScreenWidth());
  int32_t parentHeight = static_cast<int32_t>(ScreenHeight());
  if (parent != nullptr) {
    // The parent's origin must be known before ComputeRect can place this widget, so the recursion
    // resolves the outermost widget first.
    AbsoluteOrigin(*parent, parentLeft, parentTop, depth + 1);
    parentWidth = parent->width;
    parentHeight = parent->height;
  }
  const WidgetRect r = ComputeRect(w, parentLeft, parentTop, parentWidth, parentHeight);
  left = r.x;
  top = r.y;
}

} // namespace

bool Slider::CopySettings(const WidgetBase& source) {
  WidgetBase::CopySettings(source);
  CopyOrientationAndToggle(*this, source);
  return true;
}

bool Slider::StoreRecordField(RecordField field, uint32_t, uint32_t a, uint32_t) {
  // The record's alignment byte and pressed-font word carry the step and the minimum.
  if (field == RecordField::kSliderAlignment) {
    // Going through the setter means a record's step below 1 leaves the current step in place.
    SetStep(static_cast<int32_t>(a));
    return true;
  }
  if (field == RecordField::kSliderPressed) {
    SetMinimum(static_cast<int32_t>(a));
    return true;
  }
  return false;
}

int32_t Slider::GetValue() const {
  // Bit 0x0040 selects the stored value instead of the derived one. Otherwise position 5 with step
  // 10 and minimum 1 gives 51.
  if ((localisedMask & 0x0040) != 0) return value;
  return ClampValue(int64_t{position} * step + minimum);
}

void Slider::PositionChanged() {
  Astring text;
  text.AppendInt(GetValue());
  // Calling SetText with localised false here would come back through MoveToValue and recurse.
  SetTextQuiet(text.c_str());
}

void Slider::SetText(const char* newText, bool localised) {
  if (!localised) {
    // Parsing stops at the first character that is no digit, so "12 km" gives 12, and null or text
    // without a leading number gives 0.
    const int32_t parsed = newText != nullptr ? ClampValue(std::strtoll(newText, nullptr, 10)) : 0;
    value = parsed;
    MoveToValue(parsed);
  }
  WidgetBase::SetText(newText, localised);
}

void Slider::SetText(Astring newText, bool localised) { SetText(newText.c_str(), localised); }

void Slider::SetValue(int32_t newValue, bool localised) {
  if (localised) {
    WidgetBase::SetValue(newValue, true);
    return;
  }
  // The move writes the text of the nearest position; the text set afterwards is the number as
  // requested, which may lie between two positions.
  MoveToValue(newValue);
  propertyMask |= 0x40000;
  Astring text;
  text.AppendInt(newValue);
  SetTextQuiet(text.c_str());
}

void Slider::SetToggle(bool toggle) {
  sliderState = toggle ? (sliderState | kToggle) : (sliderState & ~kToggle);
  propertyMask |= 0x800000;
}

void Slider::MoveToValue(int32_t target) {
  if (count < 0 || step <= 0) return;
  if (count == 0 || target < minimum) {
    position = 0;
  } else {
    // Rounds to the nearest position, an exact half going down. With minimum 1 and step 10, target
    // 27 gives offset 26, q 2 and r 6, so position 3; target 26 leaves r 5 and stays at 2.
    // Comparing q with count before the cast keeps a huge quotient out of 32 bits.
    const int64_t offset = int64_t{target} - minimum;
    const int64_t q = offset / step;
    const int64_t r = offset % step;
    position = q >= count ? count : static_cast<int32_t>(r > step / 2 ? q + 1 : q);
  }
  PositionChanged();
}

void Slider::SetCount(int32_t n) {
  propertyMask |= 0x800;
  if (n < 0 || n == count) return;
  // Position may not exceed count, so it is lowered first: going from 99 to 10 with position 40
  // leaves 10. The text is rewritten only in that case.
  const bool moved = n < position;
  if (moved) position = n;
  count = n;
  if (moved) PositionChanged();
}

void Slider::SetMinimum(int32_t m) {
  propertyMask |= 0x1000;
  if (m == minimum) return;
  // The position stays and the value shifts with the minimum: at position 5 and step 1, raising it
  // from 1 to 11 turns 6 into 16.
  minimum = m;
  PositionChanged();
}

void Slider::SetStep(int32_t s) {
  propertyMask |= 0x400;
  if (s < 1 || s == step) return;
  step = s;
  PositionChanged();
}

WidgetBase* Slider::Thumb() {
  WidgetLookup* lookup = CurrentWidgetLookup();
  if (lookup == nullptr) return nullptr;
  // The remembered id is checked again on each call, type included, because the widget may have
  // gone or the id may name another one; a stale id is dropped and the children are searched in
  // order.
  if (thumbId_ != 0) {
    WidgetBase* known = lookup->Find(thumbId_);
    if (known != nullptr && known->type == kTypeImageButton) return known;
    thumbId_ = 0;
  }
  for (uint32_t childId : WalkChildren()) {
    WidgetBase* child = lookup->Find(childId);
    if (child != nullptr && child->type == kTypeImageButton) {
      thumbId_ = childId;
      return child;
    }
  }
  return nullptr;
}

int32_t Slider::TrackLength() {
  const WidgetBase* thumb = Thumb();
  if (thumb == nullptr) return 0;
  // A slider 200 wide with a thumb 20 wide has a track of 180. A thumb longer than the slider
  // gives a negative length, which UpdateThumb refuses.
  return vertical != 0 ? height - thumb->height : width - thumb->width;
}

bool Slider::UpdateThumb() {
  WidgetBase* thumb = Thumb();
  const int32_t track = TrackLength();
  if (thumb == nullptr || (sliderState & kHeld) != 0 || track < 1) return false;
  // A count of 0 would divide by zero in OffsetOf, so the thumb is centred instead. Position 50 of
  // 99 on a track of 180 gives 90.
  thumbOffset = count == 0 ? track / 2 : static_cast<int32_t>(OffsetOf(position, track));
  int32_t& coordinate = vertical != 0 ? thumb->y : thumb->x;
  if (coordinate == thumbOffset) return false;
  coordinate = thumbOffset;
  thumb->propertyMask |= 0x2000;
  thumb->flags |= kNeedsRedraw;
  flags |= kNeedsRedraw;
  return true;
}

int64_t Slider::ThumbHalf() {
  const WidgetBase* thumb = Thumb();
  if (thumb == nullptr) return 0;
  return (vertical != 0 ? thumb->height : thumb->width) / 2;
}

int32_t Slider::AlongTrack(int32_t px, int32_t py) const {
  int32_t left = 0;
  int32_t top = 0;
  AbsoluteOrigin(*this, left, top);
  return ClampValue(vertical != 0 ? int64_t{py} - top : int64_t{px} - left);
}

void Slider::PointerDown(int32_t px, int32_t py) {
  WidgetBase* thumb = Thumb();
  if (thumb == nullptr) return;
  thumbOffset = vertical != 0 ? thumb->y : thumb->x;
  pressPos = AlongTrack(px, py);
  // The mode lets only one of the two step calls below act, since each returns at once on the
  // other's mode.
  pressMode = pressPos < thumbOffset ? kBeforeThumb : kAfterThumb;
  StepForward();
  StepBackward();
  sliderState &= ~kHeld;
  pressMode = kNoPress;
  pressPos = -1;
  // This has to run while kHeld is clear, or the thumb would not follow the step just made.
  UpdateThumb();
  thumbOffset = vertical != 0 ? thumb->y : thumb->x;
  sliderState |= kHeld;
  thumb->flags |= 0x0400;
}

bool Slider::PointerMove(int32_t px, int32_t py, int32_t, int32_t) {
  pressPos = AlongTrack(px, py);
  return true;
}

void Slider::PointerUp(int32_t, int32_t) {
  sliderState &= ~kHeld;
  pressMode = kNoPress;
  pressPos = -1;
}

void Slider::StepForward() {
  if ((sliderState & kHeld) != 0 || count <= 0 || position >= count || pressMode == kBeforeThumb) return;
  const int64_t track = TrackLength();
  const int64_t half = HalfStep(track);
  const int64_t thumbHalf = ThumbHalf();
  // Returns while the press is within half a step past the thumb's middle. With track 100, count
  // 10 and a thumb of 20, half is 5 and thumbHalf 10; a press at 62 from position 2 passes 35, 45
  // and 55 and stops at 5, whose limit is 65.
  if (pressMode == kAfterThumb && thumbOffset + half + thumbHalf > pressPos) return;
  while (position < count && pressPos > OffsetOf(position, track) + half + thumbHalf) ++position;
  PositionChanged();
}

void Slider::StepBackward() {
  if ((sliderState & kHeld) != 0 || count <= 0 || position < 1 || pressMode == kAfterThumb) return;
  const int64_t track = TrackLength();
  const int64_t half = HalfStep(track);
  const int64_t thumbHalf = ThumbHalf();
  // The mirror of StepForward: with the same sizes, a press at 33 from position 8 steps down until
  // the limit, 25 at position 2, is below it.
  if (pressMode == kBeforeThumb && thumbOffset - half + thumbHalf < pressPos) return;
  while (position >= 1 && pressPos <= OffsetOf(position, track) - half + thumbHalf) --position;
  PositionChanged();
}

} // namespace ostrellib::ui
