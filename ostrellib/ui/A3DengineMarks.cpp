// The engine's last map drawing step: the mark layer's marks placed and drawn
// over the map (MarkDrawing.h), and line label placement in the engine's view.
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/MarkDrawing.h"

namespace ostrellib::ui {

void A3Dengine::DrawMarks(const ScreenRect& clip) {
  MarkFrame frame;
  frame.painter = painter_;
  frame.layer = markLayer_.get();
  frame.visible = VisibleRect(0);
  frame.screen = view_.viewRect;
  frame.clip = clip;
  frame.zoomLayer = view_.layer;
  DrawMapMarks(frame);
}

bool A3Dengine::PlaceLineLabel(AmsBlok* label, const GeoRect& view, const ScreenRect& screen) {
  MarkFrame frame;
  frame.painter = painter_;
  frame.layer = markLayer_.get();
  frame.visible = view;
  frame.screen = screen;
  frame.clip = screen;
  frame.zoomLayer = view_.layer;
  return painter_ != nullptr && label != nullptr && PlaceLabelOnLine(frame, label);
}

}  // namespace ostrellib::ui
