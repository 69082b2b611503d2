#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/system/AmemoryManager.h"

namespace ostrellib::system {

uint32_t GetCacheShrinkStep() {
  // Read once: a changed setting takes effect at the next start.
  static const uint32_t step = [] {
    constexpr int kDefaultStep = 1048576;
    Aini* ini = GetConfigIni();
    if (ini == nullptr) {
      return static_cast<uint32_t>(kDefaultStep);
    }
    return static_cast<uint32_t>(ini->GetInt("SYSTEM", "CacheShrinkStep", kDefaultStep));
  }();
  return step;
}

} // namespace ostrellib::system
