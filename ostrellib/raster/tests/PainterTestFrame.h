// What the painter tests share: a frame with guard rows around it, a raster
// painter attached to it with a view whose projection is exact (centre on
// the equator, 64 map units a pixel, north up), and map points at screen
// positions.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/raster/RasterPainter.h"

namespace ostrellib::raster::testing {

inline constexpr uint32_t kGuardRows = 3;
inline constexpr uint16_t kGuardPixel = 0xA5A5;
inline constexpr int32_t kUnitsPerPixel = 64;
inline constexpr int32_t kCentreLon = 81000000;

class PainterFrame {
public:
  PainterFrame(graphic::FontService* fonts, uint32_t width, uint32_t height, uint16_t fill = 0xFFFF,
               bool withOpacity = false, uint8_t bottomUp = 0, graphic::FontTable table = {})
      : painter(fonts, std::move(table)), width_(width), height_(height),
        pixels_(static_cast<size_t>(width) * (height + 2 * kGuardRows), kGuardPixel),
        opacity_(withOpacity ? pixels_.size() : 0, 0), bottomUp_(bottomUp) {
    std::fill(pixels_.begin() + Guard(), pixels_.end() - Guard(), fill);
    painter.Attach(pixels_.data() + Guard(), withOpacity ? opacity_.data() + Guard() : nullptr, width, height,
                   bottomUp);
    graphic::PainterView view;
    view.centre = {kCentreLon, kGeoEquator};
    view.unitsPerPixel = kUnitsPerPixel;
    view.viewRect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    painter.SetView(0, view, 0, Clip());
  }

  ScreenRect Clip() const { return {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)}; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }

  // The pixel at picture (x, y).
  uint16_t At(int32_t x, int32_t y) const {
    const size_t row = bottomUp_ ? height_ - 1 - static_cast<uint32_t>(y) : static_cast<uint32_t>(y);
    return pixels_[Guard() + row * width_ + static_cast<size_t>(x)];
  }
  // The frame in picture order.
  std::vector<uint16_t> Picture() const {
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < height_; ++y) {
      for (uint32_t x = 0; x < width_; ++x) out.push_back(At(static_cast<int32_t>(x), static_cast<int32_t>(y)));
    }
    return out;
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < Guard(); ++i) {
      if (pixels_[i] != kGuardPixel || pixels_[pixels_.size() - 1 - i] != kGuardPixel) return false;
    }
    return true;
  }

  // The map point at continuous screen position (x, y).
  static GeoPoint MapPoint(double x, double y, uint32_t width, uint32_t height) {
    return {static_cast<int32_t>(kCentreLon + (x - width / 2.0) * kUnitsPerPixel),
            static_cast<uint32_t>(kGeoEquator - (y - height / 2.0) * kUnitsPerPixel)};
  }
  GeoPoint Geo(double x, double y) const { return MapPoint(x, y, width_, height_); }

  RasterPainter painter;

private:
  size_t Guard() const { return static_cast<size_t>(width_) * kGuardRows; }
  uint32_t width_;
  uint32_t height_;
  std::vector<uint16_t> pixels_;
  std::vector<uint8_t> opacity_;
  uint8_t bottomUp_;
};

} // namespace ostrellib::raster::testing
