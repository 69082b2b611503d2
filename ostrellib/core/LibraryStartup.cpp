#include "ostrellib/core/LibraryStartup.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/graphic/GraphicGlobals.h"

namespace ostrellib::core {

namespace {

// The debug-console channels "RouteSearch" (right after the module of that
// name) and "A3dEngine" (right before "A3Dengine") belong to the route search
// and the 3D engine and are declared with them.
const char* const kStartupLogModuleNames[] = {
    "RapiPackageFileTask",
    "RapiPackageTransactionFactory",
    "SDPackageFileTask",
    "SDPackageTransactionFactory",
    "AthrMan",
    "Afile",
    "RouteSearch",
    "Athr",
    "HttpRequest",
    "FavCat",
    "Favorites",
    "HttpDownloadManager",
    "A3Dengine",
    "EventLoop",
    "Sqlite",
    "MemoryMappedFile",
    "OstFile",
    "FilemappedMemory",
    "Journey",
    "Location",
    "Poi",
    "ForeignNeighbourFinder",
    "NeighbourFinder",
    "PackageDb",
    "UpdaterService",
    "PackageFileTask",
    "StatusReports",
    "PackageTask",
    "PackageTransactionFactory",
    "PackageTransaction",
    "SynchronizationService",
    "LocalPackageFileTask",
};

} // namespace

const char* const* StartupLogModuleNames(size_t* count) {
  *count = std::size(kStartupLogModuleNames);
  return kStartupLogModuleNames;
}

void RegisterLibraryStatics() {
  std::vector<debug::LogModule*> all;
  for (debug::LogModule* module = debug::FirstLogModule(); module != nullptr; module = module->Next()) {
    all.push_back(module);
  }
  const auto listedPlace = [](const debug::LogModule* module) -> size_t {
    for (size_t i = 0; i < std::size(kStartupLogModuleNames); ++i) {
      if (std::strcmp(module->Name(), kStartupLogModuleNames[i]) == 0) {
        return i;
      }
    }
    return std::size(kStartupLogModuleNames);
  };
  debug::ClearLogModuleRegistry();
  // Modules outside the list (helpers of the program, tests) keep their
  // relative order, behind the listed ones: dropping them would leave them
  // without sinks for good.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (listedPlace(*it) == std::size(kStartupLogModuleNames)) {
      debug::RegisterLogModule(**it);
    }
  }
  for (size_t i = 0; i < std::size(kStartupLogModuleNames); ++i) {
    for (debug::LogModule* module : all) {
      if (listedPlace(module) == i) {
        debug::RegisterLogModule(*module);
      }
    }
  }
  InitGraphicGlobalMap();
  DeriveMapViewDrawingValues();
}

} // namespace ostrellib::core
