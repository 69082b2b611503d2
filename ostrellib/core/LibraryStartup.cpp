#include "ostrellib/core/LibraryStartup.h"

#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/graphic/GraphicGlobals.h"

LMV_DECLARE_LOG_MODULE(g_logAfile);
LMV_DECLARE_LOG_MODULE(g_logAthr);
LMV_DECLARE_LOG_MODULE(g_logAthrMan);
LMV_DECLARE_LOG_MODULE(g_logOstFile);
namespace ostrellib::files {
LMV_DECLARE_LOG_MODULE(g_logMemoryMappedFile);
}
namespace ostrellib::system {
LMV_DECLARE_LOG_MODULE(g_logFilemappedMemory);
}

namespace ostrellib::core {

namespace {

// Components that are not built yet have a null module: when one lands, its
// module's address replaces the null at its place (and nothing else moves).
// The debug-console channels "RouteSearch" (right after the module of that
// name) and "A3dEngine" (right before "A3Dengine") belong to the route search
// and the 3D engine and are declared with them.
const StartupLogModule kStartupLogModules[] = {
    {"RapiPackageFileTask", nullptr},
    {"RapiPackageTransactionFactory", nullptr},
    {"SDPackageFileTask", nullptr},
    {"SDPackageTransactionFactory", nullptr},
    {"AthrMan", &g_logAthrMan},
    {"Afile", &g_logAfile},
    {"RouteSearch", nullptr},
    {"Athr", &g_logAthr},
    {"HttpRequest", nullptr},
    {"FavCat", nullptr},
    {"Favorites", nullptr},
    {"HttpDownloadManager", nullptr},
    {"A3Dengine", nullptr},
    {"EventLoop", nullptr},
    {"Sqlite", nullptr},
    {"MemoryMappedFile", &files::g_logMemoryMappedFile},
    {"OstFile", &g_logOstFile},
    {"FilemappedMemory", &system::g_logFilemappedMemory},
    {"Journey", nullptr},
    {"Location", nullptr},
    {"Poi", nullptr},
    {"ForeignNeighbourFinder", nullptr},
    {"NeighbourFinder", nullptr},
    {"PackageDb", nullptr},
    {"UpdaterService", nullptr},
    {"PackageFileTask", nullptr},
    {"StatusReports", nullptr},
    {"PackageTask", nullptr},
    {"PackageTransactionFactory", nullptr},
    {"PackageTransaction", nullptr},
    {"SynchronizationService", nullptr},
    {"LocalPackageFileTask", nullptr},
};

} // namespace

const StartupLogModule* StartupLogModules(size_t* count) {
  *count = std::size(kStartupLogModules);
  return kStartupLogModules;
}

void RegisterLibraryStatics() {
  // Modules outside the list (helpers of the library, tests) keep their
  // registration, behind the listed ones: dropping them would leave them
  // without sinks for good.
  std::vector<debug::LogModule*> others;
  for (debug::LogModule* module = debug::FirstLogModule(); module != nullptr; module = module->Next()) {
    bool listed = false;
    for (const StartupLogModule& slot : kStartupLogModules) {
      listed = listed || slot.module == module;
    }
    if (!listed) {
      others.push_back(module);
    }
  }
  debug::ClearLogModuleRegistry();
  for (auto it = others.rbegin(); it != others.rend(); ++it) {
    debug::RegisterLogModule(**it);
  }
  for (const StartupLogModule& slot : kStartupLogModules) {
    if (slot.module != nullptr) {
      debug::RegisterLogModule(*slot.module);
    }
  }
  InitGraphicGlobalMap();
  DeriveMapViewDrawingValues();
}

} // namespace ostrellib::core
