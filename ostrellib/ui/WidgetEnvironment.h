// What widgets reach beyond themselves: the widget lookup that resolves ids
// (the control set implements it), the engine's services to widgets (shared
// backgrounds, the view-changed flag, running bindings, the scale bar), the
// real screen size, and the engine configuration.
//
// All are plain pointers and values that the application (or a test) sets;
// each user checks for null and does nothing without one.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::graphic {
class Painter;
struct EngineConfiguration;
}

namespace ostrellib::ui {

class WidgetBase;

// Resolves widget ids; the current control set implements it.
class WidgetLookup {
public:
  virtual ~WidgetLookup() = default;
  // The widget of an id when it exists already; null otherwise.
  virtual WidgetBase* Find(uint32_t id) = 0;
  // The widget of an id, created and loaded from its records when needed;
  // null when it has none.
  virtual WidgetBase* Create(uint32_t id) = 0;
  // Loads the records of an id into a widget; false when it has none.
  virtual bool Load(WidgetBase& widget, uint32_t id) = 0;
  // A new widget of the type code under a fresh id that the lookup owns and
  // finds from then on (a table's generated cells); null when it cannot make
  // one.
  virtual WidgetBase* CreateWidget(uint32_t /*type*/) { return nullptr; }
  // The design screen sizes (width low 16 bits, height high 16 bits).
  virtual uint32_t LandscapeDesignSize() const = 0;
  virtual uint32_t PortraitDesignSize() const = 0;
};

// The engine's services to widgets.
class WidgetEngine {
public:
  virtual ~WidgetEngine() = default;
  // The shared background of an id in the engine's pool, or null.
  virtual WidgetBase* SharedBackground(uint32_t id) = 0;
  virtual bool ViewChanged() const = 0;
  // Runs the bindings of a periodic (type 9) widget.
  virtual void RunWidgetActions(WidgetBase& widget) = 0;
  // Draws a scale bar widget (type 26).
  virtual void DrawScaleBar(WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                            const ScreenRect& clip) = 0;
};

// Install (not owned; null for none); each returns the previous one.
WidgetLookup* SetWidgetLookup(WidgetLookup* lookup);
WidgetLookup* CurrentWidgetLookup();
WidgetEngine* SetWidgetEngine(WidgetEngine* engine);
WidgetEngine* CurrentWidgetEngine();

// The real screen in pixels.
void SetScreenSize(uint32_t width, uint32_t height);
uint32_t ScreenWidth();
uint32_t ScreenHeight();

// Makes the configuration the engine's (null: none) and installs, or with
// none removes, what reads widget records for others: the favourites'
// container icons and the image cache's record images.
void SetEngineConfiguration(const graphic::EngineConfiguration* configuration);

} // namespace ostrellib::ui
