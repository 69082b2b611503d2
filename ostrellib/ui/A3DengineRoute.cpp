// The route on the map: its four parts (the part ahead of the point reached
// is clipped to the view and rebuilt only when the view or the point
// reached moves on), the alternative routes, the direction arrows with
// their heads, and the highlight lines.
#include <algorithm>
#include <cmath>

#include "ostrellib/graphic/GraphicGlobals.h"
#include "ostrellib/graphic/Mercator.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MapDrawing.h"
#include "ostrellib/ui/MapPens.h"
#include "ostrellib/ui/MapScale.h"

namespace ostrellib::ui {
namespace {

constexpr int32_t kRebuildAdvance = 15;  // points reached past the split before the view shape is rebuilt
constexpr int32_t kHeadPoints = 16;      // points drawn from the full shape from the point reached on
constexpr uint16_t kHighlightColour = 0xF800;
constexpr uint32_t kLastArrowSegment = 0x10001;

// A route's clipping rectangle: its east end kept inside one turn (or, when
// the view lies across longitude 180 east of it, the rectangle moved a turn
// west and started at 0).
GeoRect KeptInsideOneTurn(GeoRect rect, bool wraps) {
  if (rect.lon1 >= kGeoFullTurn) {
    if (wraps) {
      rect.lon1 -= kGeoFullTurn;
      rect.lon0 = 0;
    } else {
      rect.lon1 = kGeoFullTurn - 1;
    }
  }
  return rect;
}

// A route width: painter-scaled at layers 0 and 1, else in the painter's
// units shifted up (by 2 up to layer 13, by 1 above).
int32_t RouteWidth(graphic::Painter& painter, int32_t width, int32_t layer) {
  if (layer <= 1) return painter.ScaleWidth(width);
  return layer <= 13 ? width << 2 : width << 1;
}

uint16_t ArrowPenStyle(int32_t extra) {
  const MapViewDrawingValues& values = GetMapViewDrawingValues();
  if (extra == 4 && values.plusFour != 0) return values.plusFour;
  if (extra == 1 && values.plusOne != 0) return values.plusOne;
  return uint16_t(values.base + extra);
}

}  // namespace

void A3Dengine::DrawRoute(AesBlok* part, const ScreenRect& clip) {
  const uint32_t kind = part->element.id;
  if (kind >= RouteData::kParts) return;
  const ShapePart* shape = part->element.Shape();
  if (shape == nullptr) return;
  MapDrawingState& drawing = drawing_;
  graphic::Painter& painter = *painter_;
  const int32_t layer = view_.layer;
  const bool tilted = camera_.tilted != 0;
  const bool wraps = drawing.wrapOffset != 0;
  const int32_t reached = std::max(route_.pointReached, 0);
  const int32_t total = int32_t(shape->PointCount());
  int32_t& split = drawing.routeSplit[kind];

  const bool stale = part->Level() != uint8_t(layer) || part->ViewShape() == nullptr ||
                     !part->ViewBounds().ContainsRect(drawing.visibleRect) ||
                     (split != MapDrawingState::kNoSplit && reached >= split + kRebuildAdvance);
  if (stale) {
    int32_t margin = tilted ? 40 : 60;
    if (layer <= 1) margin *= 2;
    const GeoRect view = KeptInsideOneTurn(VisibleRect(uint32_t(margin)), wraps);
    const GeoRect bounds = KeptInsideOneTurn(VisibleRect(uint32_t(margin - 10)), wraps);
    if (total > reached + kHeadPoints) {
      part->BuildViewShape(uint8_t(layer), &view, tilted ? nullptr : &bounds, reached + kRebuildAdvance,
                           drawing.work);
      split = reached;
    } else {
      part->BuildViewShape(uint8_t(layer), nullptr, tilted ? nullptr : &bounds, 0, drawing.work);
      split = MapDrawingState::kNoSplit;
    }
  }

  const MapStyle& style = style_;
  painter.SetPenColors(style.routes[kind].colour, style.routes[kind].outline);
  painter.SetPenStyle(kRoutePenStyles.At(layer, style.layers));
  const int32_t width = RouteWidth(painter, style.routeWidths[kind], layer);

  bool first = true;
  ForEachVisiblePart(*part, drawing.cullRect, drawing.wrapOffset, [&](const ShapePart& viewPart, int32_t offset) {
    if (first) {
      first = false;
      // The stretch from the point reached up to where the view shape starts
      // comes from the full shape, after the line from the current position.
      if (reached < total) {
        const GeoPoint* points = shape->Points();
        if (route_.positionSet != 0 &&
            (route_.position.lon != points[reached].lon || route_.position.Lat() != points[reached].Lat())) {
          const GeoPoint line[2] = {route_.position, points[reached]};
          painter.DrawPolyline(line, 2, offset, width, nullptr, 0, 0, 3, clip);
        }
        const int32_t count =
            split != MapDrawingState::kNoSplit ? std::min(split - reached + kHeadPoints, total - reached) : total - reached;
        if (count >= 2) painter.DrawPolyline(points + reached, uint32_t(count), offset, width, nullptr, 0, 0, 3, clip);
      }
    }
    if (viewPart.PointCount() > 1) {
      painter.DrawPolyline(viewPart.Points(), viewPart.PointCount(), offset, width, nullptr, 0, 0, 3, clip);
    }
  });
}

void A3Dengine::DrawAlternative(AesBlok* entry, const ScreenRect& clip) {
  if (entry->element.Shape() == nullptr) return;
  MapDrawingState& drawing = drawing_;
  graphic::Painter& painter = *painter_;
  const int32_t layer = view_.layer;
  const bool tilted = camera_.tilted != 0;
  if (entry->Level() != uint8_t(layer) || entry->ViewShape() == nullptr ||
      !entry->ViewBounds().ContainsRect(drawing.visibleRect)) {
    const bool wraps = drawing.wrapOffset != 0;
    const GeoRect view = KeptInsideOneTurn(VisibleRect(layer <= 1 ? 160 : 80), wraps);
    if (!entry->element.bounds.Intersects(view)) return;
    const GeoRect bounds = KeptInsideOneTurn(VisibleRect(layer <= 1 ? 150 : 70), wraps);
    entry->BuildViewShape(uint8_t(layer), &view, tilted ? nullptr : &bounds, 0, drawing.work);
  }
  const MapStyle& style = style_;
  const ColourPair& colours = style.alternatives[entry->element.id & 1];
  painter.SetPenColors(colours.colour, colours.outline);
  painter.SetPenStyle(kRoutePenStyles.At(layer, style.layers));
  int32_t width = RouteWidth(painter, style.roadWidths[MapStyle::kRoadWidths - 1], layer);
  if (width < kHairlineLimit) width = 0;
  ForEachVisiblePart(*entry, drawing.cullRect, drawing.wrapOffset, [&](const ShapePart& part, int32_t offset) {
    if (part.PointCount() > 1) painter.DrawPolyline(part.Points(), part.PointCount(), offset, width, nullptr, 0, 0, 3, clip);
  });
}

void A3Dengine::DrawArrows() {
  graphic::Painter& painter = *painter_;
  const MapStyle& style = style_;
  const ScreenRect& clip = drawing_.clip;
  int32_t width = painter.ScaleWidth(style.arrowWidth);
  if (width < kHairlineLimit) {
    width = 0;
    painter.SetPenColors(style.arrows.colour, 0);
  } else {
    painter.SetPenColors(style.arrows.colour, style.arrows.outline);
  }
  const uint16_t lineStyle = ArrowPenStyle(0);
  painter.SetPenStyle(lineStyle);
  // The head's length on the screen: three line widths (in quarter pixels
  // of the painter's width units), at least 12 pixels.
  const double headPixels = std::max(12.0, 3.0 * width / 4.0);
  const double headUnits = headPixels * UnitsPerPixel(view_.scale);
  for (const ArrowPolyline& arrow : arrows_) {
    const std::vector<GeoPoint>& points = arrow.points;
    if (points.size() < 2) continue;
    if (arrow.arrowHead == 0) {
      painter.DrawPolyline(points.data(), uint32_t(points.size()), 0, width, nullptr, 0, 0, 3, clip);
      continue;
    }
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const bool last = k + 2 == points.size();
      painter.DrawPolyline(&points[k], 2, 0, width, last ? &kLastArrowSegment : nullptr, last ? 1 : 0, 0, 3, clip);
    }
    // The head: two triangles about the last segment's direction, taken in
    // Mercator space so that it keeps its shape away from the equator.
    const GeoPoint& from = points[points.size() - 2];
    const GeoPoint& to = points.back();
    const double x0 = from.lon;
    const double y0 = LatitudeToMercator(from.lat);
    const double x1 = to.lon;
    const double y1 = LatitudeToMercator(to.lat);
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length > 0) {
      const double ux = (x1 - x0) / length;
      const double uy = (y1 - y0) / length;
      auto at = [&](double along, double across) {
        const double x = x1 + ux * along - uy * across;
        const double y = y1 + uy * along + ux * across;
        return GeoPoint{int32_t(std::lround(x)), MercatorToLatitude(int32_t(std::lround(y)))};
      };
      const GeoPoint tip = at(headUnits, 0);
      const GeoPoint centre = at(0, 0);
      const GeoPoint left[3] = {tip, at(0, 0.6 * headUnits), centre};
      const GeoPoint right[3] = {tip, centre, at(0, -0.6 * headUnits)};
      painter.SetPenStyle(ArrowPenStyle(4));
      painter.FillPenPolygon(left, 3, 0, clip);
      painter.FillPenPolygon(right, 3, 0, clip);
      painter.SetPenStyle(lineStyle);
    }
  }
}

void A3Dengine::DrawHighlightLines() {
  graphic::Painter& painter = *painter_;
  const ScreenRect& clip = drawing_.clip;
  painter.SetPenColors(kHighlightColour, 0);
  painter.SetPenStyle(ArrowPenStyle(1));
  int32_t width = painter.ScaleWidth(style_.arrowWidth);
  if (width < kHairlineLimit) width = 0;
  for (const HighlightPolyline& highlight : highlightLines_) {
    if (highlight.line.size() >= 2) {
      painter.DrawPolyline(highlight.line.data(), uint32_t(highlight.line.size()), 0, width, nullptr, 0, 0, 3, clip);
    }
    if (highlight.area.size() >= 3) painter.FillPenPolygon(highlight.area.data(), uint32_t(highlight.area.size()), 0, clip);
  }
}

}  // namespace ostrellib::ui
