/*
 * Passes widget requests on to the engine held by reference, and answers null for every shared
 * background.
 */
#include "ostrellib/ui/EngineWidgetServices.h"

#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ScaleBar.h"

namespace ostrellib::ui {

WidgetBase* EngineWidgetServices::SharedBackground(uint32_t) { return nullptr; }

bool EngineWidgetServices::ViewChanged() const { return engine_.View().viewChanged != 0; }

void EngineWidgetServices::RunWidgetActions(WidgetBase& widget) { engine_.RunTimerActions(widget); }

void EngineWidgetServices::DrawScaleBar(WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                                        const ScreenRect& clip) {
  // The qualifier is needed: a plain DrawScaleBar would find this member and hide the free
  // function.
  ui::DrawScaleBar(widget, painter, area, clip, {ScreenWidth(), ScreenHeight(), engine_.View().viewRect});
}

} // namespace ostrellib::ui
