#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

#include <new>

#include "updaterlib/PackageTask.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kError;

std::unique_ptr<updaterlib::PackageTask> WizardPackageTransactionFactory::_CreatePackageTask(
    updaterlib::PackageTransaction* transaction, const updaterlib::Package& package) {
  if (databaseCopy_ == DatabaseCopy::kFailed) {
    LMV_LOG(updaterlib::g_logPackageTransactionFactory, kError,
            "The target's package database could not be read; no package is installed or removed.");
    return nullptr;
  }
  return std::unique_ptr<updaterlib::PackageTask>(new (std::nothrow) updaterlib::PackageTask(transaction, package));
}
