// The preparation and processing runs of the updater service: the service
// as the host of its package transactions.
#include <memory>

#include "updaterlib/PackageDatabase.h"
#include "updaterlib/ServiceRuns.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/PackageTransactionFactory.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterService.h"

namespace updaterlib {

void UpdaterService::RunPreparation(const std::vector<std::pair<int32_t, int32_t>>& operations) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (!runs_) {
    runs_ = std::make_unique<ServiceRuns>(this);
  }
  runs_->Runs().OnPreparePackages(operations);
}

void UpdaterService::RunProcessing() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (!runs_) {
    runs_ = std::make_unique<ServiceRuns>(this);
  }
  runs_->Runs().OnStartProcessPackages();
}

} // namespace updaterlib
