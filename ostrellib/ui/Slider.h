// Slider (widget type 17): a value on a track of count + 1 positions,
// value = position x step + minimum, shown by a thumb (its first child of
// type 18) that the slider moves along x (or y when vertical). A press
// before or after the thumb steps toward the pointer; a move only records
// where the pointer is.
//
// The thumb is a child id resolved through the widget lookup on each use
// (widgets never point at each other). Products of record values (position
// x track length, the value) are computed in 64 bits.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

class Slider : public WidgetBase {
public:
  static constexpr uint32_t kToggle = 0x2;
  static constexpr uint32_t kHeld = 0x4;
  enum PressMode : uint32_t { kNoPress = 0, kBeforeThumb = 1, kAfterThumb = 2 };

  Slider() { type = kTypeSlider; }

  void ApplyTypeDefaults() override { flags |= kShown | kHasChildren | 0x0040 | 0x0080; }
  bool CopySettings(const WidgetBase& source) override;
  void PointerDown(int32_t px, int32_t py) override;
  bool PointerMove(int32_t px, int32_t py, int32_t previousX, int32_t previousY) override;
  void PointerUp(int32_t px, int32_t py) override;
  void SetText(const char* newText, bool localised) override;
  void SetText(Astring newText, bool localised) override;
  void SetValue(int32_t newValue, bool localised) override;
  int32_t GetValue() const override;
  void SetToggle(bool toggle) override;
  bool GetToggle() const override { return (sliderState & kToggle) != 0; }
  // A slider's record carries its minimum where other widgets carry the
  // pressed font, and a copy from a template reads it back from there.
  uint32_t GetPressedFont() const override { return static_cast<uint32_t>(minimum); }
  void SetLimit(int32_t limit) override { SetCount(limit); }
  int32_t GetLimit() const override { return count; }
  void Update() override { UpdateThumb(); }
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;

  // Places the thumb for the position; true when it moved.
  bool UpdateThumb();
  virtual void MoveToValue(int32_t target);
  virtual void StepForward();
  virtual void StepBackward();
  void SetCount(int32_t n);
  void SetMinimum(int32_t m);
  void SetStep(int32_t s);
  // The thumb: the first child of type 18, or null.
  WidgetBase* Thumb();
  // The track's length: the slider's extent less the thumb's along the axis.
  int32_t TrackLength();

  uint32_t sliderState = 0;
  int32_t thumbOffset = 0;
  int32_t minimum = 1;
  int32_t step = 1;
  int32_t count = 99;
  int32_t position = 0;
  int32_t pressPos = -1;
  uint32_t pressMode = kNoPress;

protected:
  // The value's text follows a change of position; subclasses follow too.
  virtual void PositionChanged();
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  // position x T / count in 64 bits (count > 0).
  int64_t OffsetOf(int64_t at, int64_t track) const { return at * track / count; }
  // Half a step along the track (0 without steps).
  int64_t HalfStep(int64_t track) const { return count > 0 ? track / (2 * int64_t{count}) : 0; }
  // Half the thumb's length along the track.
  int64_t ThumbHalf();
  // The pointer coordinate along the track, relative to the slider.
  int32_t AlongTrack(int32_t px, int32_t py) const;

  uint32_t thumbId_ = 0;
};

} // namespace ostrellib::ui
