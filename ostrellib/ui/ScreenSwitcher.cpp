/*
 * Holds one process-wide switcher pointer without owning it, and forwards a switch only through a
 * non-null switcher, dropping its result.
 */
#include "ostrellib/ui/ScreenSwitcher.h"

namespace ostrellib::ui {
namespace {
ScreenSwitcher* g_switcher = nullptr;
}  // namespace

ScreenSwitcher* CurrentScreenSwitcher() { return g_switcher; }
void SetScreenSwitcher(ScreenSwitcher* switcher) { g_switcher = switcher; }

void SwitchScreenIfAny(ScreenSwitcher* switcher, uint32_t ident) {
  if (switcher != nullptr) switcher->SwitchScreen(ident);
}

}  // namespace ostrellib::ui
