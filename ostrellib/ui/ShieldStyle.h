// The style of a road-number shield: its font, fill and frame colours,
// padding and the minimum width of its digits.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

struct ShieldStyle {
  uint32_t font = 0;
  uint32_t fillColour = 0;
  uint32_t frameColour = 0;
  uint32_t padding = 0;
  uint32_t digits = 0;
  uint32_t minWidth = 0;
  uint8_t valid = 0;
};

}  // namespace ostrellib::ui
