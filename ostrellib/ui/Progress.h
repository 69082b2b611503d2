// Progress (widget type 22): a bar filled in proportion to its value out of
// its maximum, along x (or y when vertical), from the start edge or, reversed,
// from the far edge. The filled part takes the fill colour of the state's
// solid background, the rest its border colour (nothing when that is 0).
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

// The filled part and the rest of a bar's area for a value out of a maximum.
struct ProgressParts {
  ScreenRect filled;
  ScreenRect rest;
};
ProgressParts SplitProgress(const ScreenRect& area, int32_t value, int32_t maximum, bool reversed, bool vertical);

class Progress : public WidgetBase {
public:
  static constexpr uint32_t kReversed = 0x2;

  Progress() { type = kTypeProgress; }
  bool CopySettings(const WidgetBase& source) override;
  void SetToggle(bool toggle) override;
  bool GetToggle() const override { return (options & kReversed) != 0; }
  void SetLimit(int32_t limit) override;
  int32_t GetLimit() const override { return maximum; }
  void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) override;
  void Update() override;

  uint32_t options = 0;
  int32_t maximum = 99;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

// What a slider, a progress bar and a colour picker copy from a template: the
// orientation and the toggle.
void CopyOrientationAndToggle(WidgetBase& target, const WidgetBase& source);

} // namespace ostrellib::ui
