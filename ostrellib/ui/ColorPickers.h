// Colour pickers: sliders that draw a table of colours along their track,
// one entry per pixel of their length, and report the colour, saturation or
// brightness of their position:
//   Hue (type 35)         the colour wheel, 360 positions;
//   Saturation (type 36)  from one colour to another, scaled by a brightness;
//   Brightness (type 37)  from one colour to another.
// The owning code sets the from and to colours (and the saturation picker's
// brightness) and reads the results.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/ui/Slider.h"

namespace ostrellib::ui {

struct ColourEntry {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
};

class ColorPicker : public Slider {
public:
  void SetSize(PackedSize size, bool forced) override;
  void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) override;
  virtual void UpdateColour() = 0;
  virtual void FillTable() = 0;
  static uint32_t MakeColour(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

  std::vector<ColourEntry> table;
  int32_t entries = 0;
  int32_t red = 0, green = 0, blue = 0;
  int32_t brightness = 0;
  int32_t saturation = 0;
  int32_t fromRed = 0, fromGreen = 0, fromBlue = 0;
  int32_t toRed = 0, toGreen = 0, toBlue = 0;

protected:
  void PositionChanged() override;
  // Entry i of the table: from + (to - from) x i / entries per channel.
  ColourEntry Ramp(int32_t i) const;
  uint32_t OwnSize() const override { return sizeof(*this); }
};

class Hue : public ColorPicker {
public:
  Hue();
  void UpdateColour() override;
  void FillTable() override;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

class Saturation : public ColorPicker {
public:
  Saturation();
  void UpdateColour() override { saturation = GetValue(); }
  void FillTable() override;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

class Brightness : public ColorPicker {
public:
  Brightness();
  void UpdateColour() override { brightness = GetValue(); }
  void FillTable() override;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

} // namespace ostrellib::ui
