// The map engine's services to its widgets (WidgetEnvironment.h's
// WidgetEngine) over an A3Dengine: a periodic (type 9) widget's update runs
// its bindings through the engine's action dispatch, map and scale-bar
// widgets see whether the view changed, and the scale bar reads the view
// rectangle. The engine keeps no pool of shared backgrounds, so none is
// found.
//
// The application installs it (SetWidgetEngine) beside the engine instance.
//
// Thread model: the engine's thread.
#pragma once

#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {

class A3Dengine;

class EngineWidgetServices : public WidgetEngine {
public:
  explicit EngineWidgetServices(A3Dengine& engine) : engine_(engine) {}

  WidgetBase* SharedBackground(uint32_t id) override;
  bool ViewChanged() const override;
  void RunWidgetActions(WidgetBase& widget) override;
  void DrawScaleBar(WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                    const ScreenRect& clip) override;

private:
  A3Dengine& engine_;
};

} // namespace ostrellib::ui
