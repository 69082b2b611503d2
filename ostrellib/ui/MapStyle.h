// The map style's entries that map marks measure and draw with: plain data
// that the engine fills (fonts are Painter font handles, 0 meaning absent;
// icons come from the image cache and stay the engine's).
#pragma once

#include <array>
#include <cstdint>

class Image;

namespace ostrellib::ui {

struct MapStyle {
  static constexpr uint32_t kRoadClasses = 10;   // road classes 1..9 (0 unused)
  static constexpr uint32_t kCityClasses = 5;    // 0..4
  static constexpr uint32_t kRegionClasses = 6;  // 0..5

  uint32_t trafficEventFont = 0;
  uint32_t trafficSignFont = 0;
  uint32_t houseNumberFont = 0;
  uint32_t elevationFont = 0;
  Image* lineLabelIcon = nullptr;
  std::array<uint32_t, kRoadClasses> streetFonts{};
  std::array<Image*, kRoadClasses> roadIcons{};
  std::array<uint32_t, kCityClasses> cityFonts{};
  std::array<uint32_t, kCityClasses> cityLayoutWords{};
  std::array<uint32_t, kRegionClasses> regionFonts{};
  std::array<uint32_t, kRegionClasses> regionLayoutWords{};
};

}  // namespace ostrellib::ui
