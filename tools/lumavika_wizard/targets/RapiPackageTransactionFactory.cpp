/*
 * Supplies the handheld's file tasks and file access to the general transaction factory.
 * PrepareTarget must come first: until then connector_ is null, and whatever is made with it
 * reports "not connected".
 */
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"

#include <new>

#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/targets/HandheldFiles.h"
#include "tools/lumavika_wizard/targets/RapiPackageFileTask.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

RapiPackageTransactionFactory::RapiPackageTransactionFactory(const Astring& tempFolder)
    : WizardPackageTransactionFactory(tempFolder, g_logRapiPackageTransactionFactory),
      targetFolder_(GetTargetProductPath()) {}

std::unique_ptr<updaterlib::PackageFileTask> RapiPackageTransactionFactory::_CreatePackageFileTask(
    updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file) {
  // The nothrow form turns a failed allocation of the task into a null result.
  return std::unique_ptr<updaterlib::PackageFileTask>(
      new (std::nothrow) RapiPackageFileTask(packageTask, file, TempFolder(), targetFolder_, connector_));
}

bool RapiPackageTransactionFactory::PrepareTarget() {
  // Replaced, not reused: tasks made earlier keep the old connector alive through their own shared
  // pointers.
  connector_ = std::make_shared<RapiConnector>();
  return EnsureDeviceConnection(connector_.get()) && IsRapiLoaded();
}

std::unique_ptr<TargetFiles> RapiPackageTransactionFactory::MakeTargetFiles() const {
  return std::make_unique<HandheldFiles>(connector_);
}
