#include "tools/lumavika_wizard/app/StartupRegistrations.h"

#include <iterator>

#include "ostrellib/debug/LogModuleOrder.h"
#include "ostrellib/graphic/GraphicGlobals.h"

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
  ostrellib::debug::RegisterLogModulesInOrder(kStartupLogModuleNames, std::size(kStartupLogModuleNames));
  InitGraphicGlobalMap();
  DeriveMapViewDrawingValues();
}
