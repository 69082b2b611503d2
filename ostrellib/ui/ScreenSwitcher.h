// The engine's screen switch as the marks and the mark layer see it: a mark
// that is activated, or a selection that changes, asks the engine to make a
// screen current by its control-set ident. The engine implements it; without
// one (nothing set) every switch is skipped.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

// Control-set idents of the screens that marks open.
inline constexpr uint32_t kMapScreen = 0x29DBD75A;
inline constexpr uint32_t kFavouriteScreen = 0xCB25F2E2;
inline constexpr uint32_t kPoiScreen = 0x0722AE6F;
inline constexpr uint32_t kTrafficScreen = 0x04BD9F72;
inline constexpr uint32_t kNoFavouriteScreen = 0x43F25C29;

class ScreenSwitcher {
public:
  virtual ~ScreenSwitcher() = default;
  // Makes the screen current (looked up or loaded), keeping the previous
  // one; false when it can be neither found nor loaded.
  virtual bool SwitchScreen(uint32_t ident) = 0;
};

// The process-wide switcher (the engine); null until the application sets it.
ScreenSwitcher* CurrentScreenSwitcher();
void SetScreenSwitcher(ScreenSwitcher* switcher);
// Switches through the switcher when there is one.
void SwitchScreenIfAny(ScreenSwitcher* switcher, uint32_t ident);

}  // namespace ostrellib::ui
