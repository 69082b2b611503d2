// The font service the widgets measure, break and pre-render their texts
// with (text boxes, edit boxes). The engine sets it; without one the widgets
// skip their text layout and measure every character as 0.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include "ostrellib/graphic/FontService.h"

namespace ostrellib::ui {

// Installs the service (not owned; null for none); returns the previous one.
graphic::FontService* SetWidgetFontService(graphic::FontService* service);
graphic::FontService* CurrentFontService();

} // namespace ostrellib::ui
