/*
 * Holds one font service pointer for the whole process, null until set; replacing it hands back
 * the previous pointer for restoring.
 */
#include "ostrellib/ui/WidgetFonts.h"

namespace ostrellib::ui {
namespace {
graphic::FontService* g_fonts = nullptr;
} // namespace

graphic::FontService* SetWidgetFontService(graphic::FontService* service) {
  graphic::FontService* previous = g_fonts;
  g_fonts = service;
  return previous;
}

graphic::FontService* CurrentFontService() { return g_fonts; }

} // namespace ostrellib::ui
