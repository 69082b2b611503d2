/*
 * Draws the position arrow and the sky through the painter. The arrow's position goes from map to
 * screen, its corners are laid out and turned there in pixels, and each corner is converted back
 * because the polygon calls take map points. The sky is blended row by row, and its clouds are
 * placed from the time alone, so nothing is remembered between frames.
 */
#include "ostrellib/ui/SkyDrawing.h"

#include <algorithm>

#include "ostrellib/geomath/FixedTrig.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/MapMark.h"
#include "ostrellib/ui/ScreenRects.h"

namespace ostrellib::ui {

namespace {

constexpr int32_t kFullCircle = 360;
constexpr int32_t kTextureOne = 0x1000000;  // the image's full width or height in DrawTexturedQuad
constexpr int32_t kFadeRows = 15;
constexpr uint32_t kFullWeight = 16;

// A point of the arrow's own frame (x right, y down, the arrow pointing up)
// turned clockwise by the heading about the screen point, as a map point.
class TurnedFrame {
public:
  TurnedFrame(graphic::Painter* painter, int32_t x, int32_t y, int32_t heading)
      : painter_(painter), x_(x), y_(y), sin_(SinDegrees(heading)), cos_(CosDegrees(heading)) {}

  GeoPoint At(int32_t dx, int32_t dy) const {
    // Sine and cosine carry 24 fraction bits, hence the 64-bit products and the shift. At heading
    // 90 the point (0, -10) above the centre becomes (10, 0), to its right.
    const int64_t turnedX = (int64_t{dx} * cos_ - int64_t{dy} * sin_) >> 24;
    const int64_t turnedY = (int64_t{dx} * sin_ + int64_t{dy} * cos_) >> 24;
    GeoPoint point;
    painter_->ScreenToMap(point, x_ + static_cast<int32_t>(turnedX), y_ + static_cast<int32_t>(turnedY));
    return point;
  }

private:
  graphic::Painter* painter_;
  int32_t x_;
  int32_t y_;
  int32_t sin_;
  int32_t cos_;
};

ScreenRect Intersect(ScreenRect a, const ScreenRect& b) {
  RectIntersectInPlace(a, b);
  return a;
}

}  // namespace

int32_t PositionArrowHeading(const AmsBlok& mark, int32_t mapHeading) {
  const int32_t heading = (mark.flags & kMarkTurnsWithMap) != 0 ? mapHeading - mark.heading : mark.heading;
  // The remainder of a negative heading is negative, so a full circle is added before the second
  // one: map 10 less mark 30 is -20, which becomes 340.
  return ((heading % kFullCircle) + kFullCircle) % kFullCircle;
}

bool DrawPositionArrow(graphic::Painter* painter, const AmsBlok* mark, const GeoRect& visible,
                       const ScreenRect& screen, const ScreenRect& clip, int32_t mapHeading,
                       const PositionArrowLook& look) {
  if (painter == nullptr || mark == nullptr) return false;
  int32_t offset = 0;
  // The test also fills offset, which MapToScreen takes below, so it has to run first.
  if (!visible.ContainsPointInclusive(mark->geoPosition, &offset)) return false;
  int32_t x = 0;
  int32_t y = 0;
  painter->MapToScreen(x, y, &mark->geoPosition, offset);
  if (x < screen.left || x >= screen.right || y < screen.top || y >= screen.bottom) return false;

  // Halving drops an odd pixel: a scaled size of 33 gives half 16 and a square 32 across.
  const int32_t half = painter->ScaleMarkSize(look.size) / 2;
  const TurnedFrame frame(painter, x, y, PositionArrowHeading(*mark, mapHeading));
  if (look.image != nullptr) {
    const GeoPoint corners[4] = {frame.At(-half, -half), frame.At(half, -half), frame.At(half, half),
                                 frame.At(-half, half)};
    // These pair with the corners by index, clockwise from the top left, so both lists must keep
    // the same order.
    const int32_t u[4] = {0, kTextureOne, kTextureOne, 0};
    const int32_t v[4] = {0, 0, kTextureOne, kTextureOne};
    painter->DrawTexturedQuad(corners, u, v, 4, look.image, 0, clip);
    return true;
  }
  // The tip at the top of the square, the back corners at its bottom, and a
  // notch between them: two halves, each in its own colour.
  const GeoPoint tip = frame.At(0, -half);
  // With half 16 the notch lies 8 below the centre and the back corners 16 below. Both triangles
  // share the edge from tip to notch, so they meet without a gap.
  const GeoPoint notch = frame.At(0, half / 2);
  const GeoPoint left[3] = {tip, frame.At(-half, half), notch};
  const GeoPoint right[3] = {tip, notch, frame.At(half, half)};
  painter->SetPenColors(look.colour, 0);
  painter->FillPenPolygon(left, 3, 0, clip);
  painter->SetPenColors(look.secondColour, 0);
  painter->FillPenPolygon(right, 3, 0, clip);
  return true;
}

void DrawSkyRows(graphic::Painter* painter, const ScreenRect& view, int32_t rows, const ScreenRect& clip,
                 const SkyLook& look, uint32_t time) {
  if (painter == nullptr || rows <= 0) return;
  const ScreenRect inView = Intersect(view, clip);
  for (int32_t row = 0; row < rows; ++row) painter->BlendRow(view.top + row, look.colour, kFullWeight, inView);
  for (int32_t step = 0; step < kFadeRows; ++step) {
    painter->BlendRow(view.top + rows + step, look.colour, kFullWeight - 1 - step, inView);
  }

  // One null cloud is enough to leave out all four, after the sky rows are already painted; the
  // loop below dereferences each without a check.
  if (std::any_of(look.clouds.begin(), look.clouds.end(), [](const Image* cloud) { return cloud == nullptr; })) {
    return;
  }
  // Clouds are clipped to the rows above the horizon, so they do not reach into the fading rows.
  const ScreenRect sky = Intersect(inView, ScreenRect{view.left, view.top, view.right, view.top + rows});
  const uint32_t phase = time / kCloudPeriod;
  const int32_t width = view.right - view.left;
  for (size_t k = 0; k < look.clouds.size(); ++k) {
    const Image* cloud = look.clouds[k];
    // Each cloud enters at the west edge and leaves at the east, a quarter
    // of the way after the one before it.
    const int64_t span = int64_t{width} + cloud->width;
    if (span <= 0) continue;
    // A view 320 wide and a cloud 80 wide give a span of 400. At phase 350, cloud 1 has travelled
    // (350 + 100) % 400 = 50, so it starts 30 pixels left of the view and is still entering.
    const int64_t travelled = (int64_t{phase} + span * int64_t(k) / 4) % span;
    const int32_t x = view.left - static_cast<int32_t>(cloud->width) + static_cast<int32_t>(travelled);
    // With 60 rows and clouds 20 high the bands start at 0, 10, 20 and 30. A cloud taller than the
    // sky stays at the top.
    const int32_t band = std::max<int32_t>(rows - static_cast<int32_t>(cloud->height), 0) * int32_t(k) / 4;
    // The bob advances one row every four phases, 180 time units, and then jumps from 3 back to 0;
    // adding k keeps neighbouring clouds out of step.
    const int32_t bob = static_cast<int32_t>((phase / 4 + k) % 4);
    painter->DrawBitmap(x, view.top + band + bob, cloud, sky);
  }
}

}  // namespace ostrellib::ui
