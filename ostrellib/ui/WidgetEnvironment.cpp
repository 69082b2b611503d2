/*
 * Holds the process-wide state that widgets consult: the current lookup, the current engine and
 * the screen size in pixels. Installing a lookup or engine hands back the previous pointer, so a
 * caller can put it back afterwards. Setting a configuration also connects or disconnects the two
 * readers that serve favourites icons and cached images from widget records.
 */
#include "ostrellib/ui/WidgetEnvironment.h"

#include "ostrellib/favorites/FavIconSource.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetIconSource.h"
#include "ostrellib/ui/WidgetRecordReader.h"

namespace ostrellib::ui {
namespace {

WidgetLookup* g_lookup = nullptr;
WidgetEngine* g_engine = nullptr;
uint32_t g_screenWidth = 0;
uint32_t g_screenHeight = 0;

// The image cache's record images: the widget of the record, its bitmap name.
bool RecordBitmapName(ResourceFile& file, Astring& name) {
  std::unique_ptr<WidgetBase> widget = CreateWidgetFromRecord(file);
  // On failure name keeps what the caller had in it.
  if (!widget || widget->GetBitmapName() == nullptr) return false;
  name = widget->GetBitmapName();
  return true;
}

// One instance built at first use; its fixed address lets SetEngineConfiguration recognise its own
// source.
WidgetIconSource& IconSource() {
  static WidgetIconSource source;
  return source;
}

} // namespace

WidgetLookup* SetWidgetLookup(WidgetLookup* lookup) {
  WidgetLookup* previous = g_lookup;
  g_lookup = lookup;
  return previous;
}

WidgetLookup* CurrentWidgetLookup() { return g_lookup; }

WidgetEngine* SetWidgetEngine(WidgetEngine* engine) {
  WidgetEngine* previous = g_engine;
  g_engine = engine;
  return previous;
}

WidgetEngine* CurrentWidgetEngine() { return g_engine; }

void SetScreenSize(uint32_t width, uint32_t height) {
  g_screenWidth = width;
  g_screenHeight = height;
}

uint32_t ScreenWidth() { return g_screenWidth; }
uint32_t ScreenHeight() { return g_screenHeight; }

void SetEngineConfiguration(const graphic::EngineConfiguration* configuration) {
  graphic::GetDisplaySettings().configuration = configuration;
  if (configuration != nullptr) {
    favorites::SetFavIconSource(&IconSource());
    graphic::ImageCache::SetRecordBitmapName(&RecordBitmapName);
  } else {
    // A source that someone else installed in the meantime stays in place.
    if (favorites::CurrentFavIconSource() == &IconSource()) favorites::SetFavIconSource(nullptr);
    graphic::ImageCache::SetRecordBitmapName(nullptr);
  }
}

} // namespace ostrellib::ui
