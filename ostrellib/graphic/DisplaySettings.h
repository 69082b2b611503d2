// The display engine's settings that the application sets: the engine
// configuration (its four resource containers), the alternate colour and font
// set, and the font table. Nothing is set by default: no configuration, the
// normal set, an empty font table. Widgets without a configuration load no
// records and no resources.
//
// The widgets set the configuration (ostrellib::ui::SetEngineConfiguration),
// which also installs what reads widget records for the favourites and the
// image cache.
//
// Thread model: set and read on the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/graphic/FontService.h"

class ResourceFile;

namespace ostrellib::graphic {

// Identifiers of the engine's resource containers.
inline constexpr uint32_t kDefaultContainer = 0;
inline constexpr uint32_t kPoiIconContainer = 0x11A40CF4;
inline constexpr uint32_t kThirdContainer = 0x18CDE4EA;
inline constexpr uint32_t kFourthContainer = 0x234694C0;

struct EngineConfiguration {
  // The containers in the order of their identifiers above; not owned, null
  // where a container is missing.
  ResourceFile* containers[4] = {nullptr, nullptr, nullptr, nullptr};
  // The variant of the point-of-interest icon records.
  uint32_t iconVariant = 0;

  // The container of an identifier; null for an unknown identifier or a
  // missing container.
  ResourceFile* Container(uint32_t identifier) const;
};

struct DisplaySettings {
  const EngineConfiguration* configuration = nullptr;  // not owned
  bool alternateSet = false;  // value pairs of widget records take their second value
  FontTable fonts;
};

// The process-wide settings.
DisplaySettings& GetDisplaySettings();
// The container of an identifier under the current configuration, or null.
ResourceFile* CurrentContainer(uint32_t identifier);

} // namespace ostrellib::graphic
