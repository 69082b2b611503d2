// The periodic update that text boxes and progress bars share with the
// periodic (type 9) widgets: the engine runs the widget's bindings.
#pragma once

#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {

inline void RunPeriodicActions(WidgetBase& widget) {
  WidgetEngine* engine = CurrentWidgetEngine();
  if (engine != nullptr && widget.eventCount > 0) engine->RunWidgetActions(widget);
}

} // namespace ostrellib::ui
