// The position arrow and the sky of the engine's map frame, in the engine's
// view and style (SkyDrawing.h).
#include <algorithm>

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/SkyDrawing.h"

namespace ostrellib::ui {

void A3Dengine::DrawPositionMark() {
  if (painter_ == nullptr || markLayer_->positionMark == nullptr) return;
  // A style number past the end takes the last style; the same index then serves all three tables.
  const uint32_t index = std::min<uint32_t>(positionStyle_, MapStyle::kPositionStyles - 1);
  PositionArrowLook look;
  look.image = style_.positionImages[index];
  look.size = style_.positionSizes[index];
  look.colour = style_.positionColours[index].colour;
  look.secondColour = style_.positionColours[index].outline;
  // Margin 0 gives the shown rectangle alone, and shownHeading is the heading after the layer's
  // limit, so the arrow agrees with the map as drawn.
  DrawPositionArrow(painter_, markLayer_->positionMark, VisibleRect(0), view_.viewRect, view_.viewRect,
                    view_.shownHeading, look);
}

void A3Dengine::DrawSky(int32_t rows, const ScreenRect& clip) {
  SkyLook look;
  look.colour = style_.sky;
  // The copy has no bound of its own: look.clouds must be at least as long as style_.clouds.
  std::copy(style_.clouds.begin(), style_.clouds.end(), look.clouds.begin());
  DrawSkyRows(painter_, view_.viewRect, rows, clip, look, Now());
}

}  // namespace ostrellib::ui
