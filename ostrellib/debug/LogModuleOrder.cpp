/*
 * Takes a snapshot of the registered modules, empties the registry and registers each module
 * again, first the unnamed ones and then the named ones in table order.
 */
#include "ostrellib/debug/LogModuleOrder.h"

#include <cstring>
#include <vector>

#include "ostrellib/debug/Log.h"

namespace ostrellib::debug {

void RegisterLogModulesInOrder(const char* const* names, size_t count) {
  std::vector<LogModule*> all;
  for (LogModule* module = FirstLogModule(); module != nullptr; module = module->Next()) {
    all.push_back(module);
  }
  const auto listedPlace = [names, count](const LogModule* module) -> size_t {
    for (size_t i = 0; i < count; ++i) {
      if (std::strcmp(module->Name(), names[i]) == 0) {
        return i;
      }
    }
    return count;
  };
  ClearLogModuleRegistry();
  // The registry lists the last registered module first, so walking the snapshot backwards keeps
  // the unnamed modules' relative order.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (listedPlace(*it) == count) {
      RegisterLogModule(**it);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    for (LogModule* module : all) {
      if (listedPlace(module) == i) {
        RegisterLogModule(*module);
      }
    }
  }
}

} // namespace ostrellib::debug
