/*
 * Installs a block cache and a memory manager that knows it, once per process through a static
 * initialiser, and changes nothing when a cache is already present.
 */
#include "tests/maps/MapMemory.h"

#include <memory>

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/system/AmemoryManager.h"

namespace map_writer {

void InstallMapMemory() {
  static const bool installed = [] {
    if (ostrellib::files::SharedBlockCache::Instance() != nullptr) {
      return true;
    }
    auto memory = std::make_unique<ostrellib::system::AmemoryManager>(256u << 20);
    auto cache = std::make_unique<ostrellib::files::SharedBlockCache>(64u << 20);
    // Must come before the moves below, after which neither local pointer may be used.
    memory->SetBlockCache(cache.get());
    ostrellib::files::SharedBlockCache::InstallInstance(std::move(cache));
    ostrellib::system::AmemoryManager::InstallInstance(std::move(memory));
    return true;
  }();
  (void)installed;
}

} // namespace map_writer
