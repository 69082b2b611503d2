// The preparation and processing runs of the updater service.
//
// The package transactions that these runs start are not part of the
// library yet: until they are, a run ends as a run whose transaction could
// not be made (code 22, logged), so that every accepted command still
// reports its one end and the service returns to idle.
#include "ostrellib/debug/Log.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterService.h"

LMV_DECLARE_LOG_MODULE(g_logUpdaterService);

namespace updaterlib {

void UpdaterService::RunPreparation(const std::vector<std::pair<int32_t, int32_t>>& /*operations*/) {
  LMV_LOG(g_logUpdaterService, ostrellib::debug::kWarning, "StartTransaction failed.");
  FinishPreparation(kResultCancelled);
}

void UpdaterService::RunProcessing() {
  LMV_LOG(g_logUpdaterService, ostrellib::debug::kWarning, "StartTransaction failed.");
  FinishProcessing(kResultCancelled);
}

} // namespace updaterlib
