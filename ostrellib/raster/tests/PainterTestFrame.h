// What the painter tests share: a guarded frame, a raster
// painter attached to it with a view whose projection is exact (centre on
// the equator, 64 map units a pixel, north up), and map points at screen
// positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/tests/GuardedFrame.h"
#include "ostrellib/raster/RasterPainter.h"

namespace ostrellib::raster::testing {

inline constexpr int32_t kUnitsPerPixel = 64;
inline constexpr int32_t kCentreLon = 81000000;

// Two lines of `text` for DrawWrappedText: its ranges [starts[i], starts[i] +
// lengths[i]), placed in the box at (x, y) of width x height.
inline graphic::WrappedText TwoLines(const std::u16string& text, const int32_t (&starts)[2],
                                     const int32_t (&lengths)[2], uint32_t font, uint8_t alignment,
                                     const ScreenRect& box, const ScreenRect& clip) {
  graphic::WrappedText lines;
  lines.x = box.left;
  lines.y = box.top;
  lines.text = text.data();
  lines.lineStarts = starts;
  lines.lineLengths = lengths;
  lines.lineCount = 2;
  lines.font = font;
  lines.alignment = alignment;
  lines.width = box.right - box.left;
  lines.height = box.bottom - box.top;
  lines.clip = clip;
  return lines;
}

class PainterFrame {
public:
  PainterFrame(graphic::FontService* fonts, uint32_t width, uint32_t height, uint16_t fill = 0xFFFF,
               bool withOpacity = false, uint8_t bottomUp = 0, graphic::FontTable table = {})
      : painter(fonts, std::move(table)), frame_(width, height, withOpacity, fill), withOpacity_(withOpacity),
        bottomUp_(bottomUp) {
    painter.Attach(frame_.Pixels(), frame_.Opacity(), width, height, bottomUp);
    graphic::PainterView view;
    view.centre = {kCentreLon, kGeoEquator};
    view.unitsPerPixel = kUnitsPerPixel;
    view.viewRect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    painter.SetView(0, view, 0, Clip());
  }

  ScreenRect Clip() const { return {0, 0, static_cast<int32_t>(Width()), static_cast<int32_t>(Height())}; }
  uint32_t Width() const { return frame_.Width(); }
  uint32_t Height() const { return frame_.Height(); }

  // The pixel at picture (x, y).
  uint16_t At(int32_t x, int32_t y) const {
    const uint32_t row = bottomUp_ ? Height() - 1 - static_cast<uint32_t>(y) : static_cast<uint32_t>(y);
    return frame_.At(static_cast<uint32_t>(x), row);
  }
  // The frame in picture order.
  std::vector<uint16_t> Picture() const {
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < Height(); ++y) {
      for (uint32_t x = 0; x < Width(); ++x) out.push_back(At(static_cast<int32_t>(x), static_cast<int32_t>(y)));
    }
    return out;
  }
  bool GuardsIntact() const { return frame_.GuardsIntact(); }
  // The opacity plane in picture order; empty without one.
  std::vector<uint8_t> OpacityPicture() const {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; withOpacity_ && y < Height(); ++y) {
      const uint32_t row = bottomUp_ ? Height() - 1 - y : y;
      for (uint32_t x = 0; x < Width(); ++x) out.push_back(frame_.OpacityAt(x, row));
    }
    return out;
  }

  // The map point at continuous screen position (x, y).
  // (Far points are held at the ends of the latitude and longitude ranges.)
  static GeoPoint MapPoint(double x, double y, uint32_t width, uint32_t height) {
    const double lon = kCentreLon + (x - width / 2.0) * kUnitsPerPixel;
    const double lat = kGeoEquator - (y - height / 2.0) * kUnitsPerPixel;
    return {static_cast<int32_t>(std::clamp<double>(lon, INT32_MIN, INT32_MAX)),
            static_cast<uint32_t>(std::clamp<double>(lat, 0, kGeoNorthPole))};
  }
  GeoPoint Geo(double x, double y) const { return MapPoint(x, y, Width(), Height()); }

  RasterPainter painter;

private:
  graphic::testing::GuardedFrame frame_;
  bool withOpacity_;
  uint8_t bottomUp_;
};

} // namespace ostrellib::raster::testing
