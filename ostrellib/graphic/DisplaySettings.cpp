/*
 * Resolves container identifiers to the four slots of the current configuration, which is reached
 * through one settings object shared by the process.
 */
#include "ostrellib/graphic/DisplaySettings.h"

namespace ostrellib::graphic {

ResourceFile* EngineConfiguration::Container(uint32_t identifier) const {
  switch (identifier) {
    case kDefaultContainer: return containers[0];
    case kPoiIconContainer: return containers[1];
    case kThirdContainer: return containers[2];
    case kFourthContainer: return containers[3];
    default: return nullptr;
  }
}

DisplaySettings& GetDisplaySettings() {
  // Constructed on the first call, so static initialisers elsewhere can already use it.
  static DisplaySettings settings;
  return settings;
}

ResourceFile* CurrentContainer(uint32_t identifier) {
  const EngineConfiguration* configuration = GetDisplaySettings().configuration;
  // Null until a configuration is set.
  return configuration != nullptr ? configuration->Container(identifier) : nullptr;
}

} // namespace ostrellib::graphic
