// Widget type codes that the toolkit itself tests, and the identifiers of the
// engine's resource containers.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

inline constexpr uint32_t kTypeTextBox = 4;
inline constexpr uint32_t kTypeSet = 5;
inline constexpr uint32_t kTypeTimer = 9;
inline constexpr uint32_t kTypeOption = 10;
inline constexpr uint32_t kTypeScreen = 11;
inline constexpr uint32_t kTypeMap = 12;
inline constexpr uint32_t kTypeSpecial13 = 13;
inline constexpr uint32_t kTypeEditBox = 14;
inline constexpr uint32_t kTypeStyle = 15;
inline constexpr uint32_t kTypeSlider = 17;
inline constexpr uint32_t kTypeImageButton = 18;
inline constexpr uint32_t kTypeListBox = 19;
inline constexpr uint32_t kTypeProgress = 22;
inline constexpr uint32_t kTypeWindowed = 24;
inline constexpr uint32_t kTypeScaleBar = 26;
inline constexpr uint32_t kTypeVerticalBox = 29;
inline constexpr uint32_t kTypeHorizontalBox = 30;
inline constexpr uint32_t kTypeBitmapBackground = 31;
inline constexpr uint32_t kTypeSolidBackground = 32;
inline constexpr uint32_t kTypeGradientBackground = 33;
inline constexpr uint32_t kTypeTableLayout = 34;
inline constexpr uint32_t kTypeHue = 35;
inline constexpr uint32_t kTypeSaturation = 36;
inline constexpr uint32_t kTypeBrightness = 37;

// Slider-like types take limit and toggle where others take fonts.
inline bool IsSliderLike(uint32_t type) {
  return type == kTypeSlider || type == kTypeProgress || type == kTypeHue || type == kTypeSaturation ||
         type == kTypeBrightness;
}
// Slider types with fields of their own for alignment and pressed font.
inline bool IsSliderType(uint32_t type) { return IsSliderLike(type) && type != kTypeProgress; }
inline bool HasWindowType(uint32_t type) { return type == kTypeListBox || type == kTypeWindowed; }

} // namespace ostrellib::ui
