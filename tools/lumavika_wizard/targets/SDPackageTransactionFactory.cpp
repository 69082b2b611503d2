/*
 * Supplies the memory card's file tasks and file access to the general transaction factory. It
 * holds no connection or path of its own, so every CardFiles it hands out is new and independent.
 */
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"

#include <new>

#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/targets/CardFiles.h"
#include "tools/lumavika_wizard/targets/SDPackageFileTask.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

SDPackageTransactionFactory::SDPackageTransactionFactory(const Astring& tempFolder)
    : WizardPackageTransactionFactory(tempFolder, g_logSDPackageTransactionFactory) {}

std::unique_ptr<updaterlib::PackageFileTask> SDPackageTransactionFactory::_CreatePackageFileTask(
    updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file) {
  // Gives null when the task cannot be allocated.
  return std::unique_ptr<updaterlib::PackageFileTask>(new (std::nothrow)
                                                          SDPackageFileTask(packageTask, file, TempFolder()));
}

std::unique_ptr<TargetFiles> SDPackageTransactionFactory::MakeTargetFiles() const {
  return std::make_unique<CardFiles>();
}

// Asked anew on each call, so a change of the selected card takes effect here, while existing
// tasks keep their path.
Astring SDPackageTransactionFactory::TargetFolder() const { return GetTargetProductPath(); }
