#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"

#include <new>

#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/ProductFolder.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/targets/DatabasePaths.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/RapiPackageFileTask.h"
#include "tools/lumavika_wizard/targets/TargetFileReplace.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

using ostrellib::debug::kError;

RapiPackageTransactionFactory::RapiPackageTransactionFactory(const Astring& tempFolder)
    : tempFolder_(tempFolder), targetFolder_(GetTargetProductPath()) {}

std::unique_ptr<updaterlib::PackageFileTask> RapiPackageTransactionFactory::_CreatePackageFileTask(
    updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file) {
  return std::unique_ptr<updaterlib::PackageFileTask>(
      new (std::nothrow) RapiPackageFileTask(packageTask, file, tempFolder_, targetFolder_, connector_));
}

bool RapiPackageTransactionFactory::PrepareTarget() {
  connector_ = std::make_shared<RapiConnector>();
  return EnsureDeviceConnection(connector_.get()) && IsRapiLoaded();
}

bool RapiPackageTransactionFactory::CopyDBtoTmp() {
  const Astring target = TargetProductFile(kPackageDatabaseName);
  Astring working = WorkingDatabase();
  if (!DeleteExistingFile(working)) {
    LMV_LOG_FN(g_logRapiPackageTransactionFactory, kError, "RapiPackageTransactionFactory::CopyDBtoTmp",
               "Failed to remove old database file '%s'.", working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  if (!connector_ || !connector_->connected) {
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  std::u16string source;
  const DeviceFileLookup lookup = ReadableDeviceFile(target, source);
  if (lookup == DeviceFileLookup::kNotFound) {
    // Leaves the empty working copy in which the service starts a new database.
    connector_->CopyFromDevice(source, working.WStr(), nullptr);
    SetDatabaseCopy(DatabaseCopy::kNotFound);
    return false;
  }
  if (lookup == DeviceFileLookup::kFailed || !connector_->CopyFromDevice(source, working.WStr(), nullptr)) {
    LMV_LOG_FN(g_logRapiPackageTransactionFactory, kError, "RapiPackageTransactionFactory::CopyDBtoTmp",
               "Failed to copy the package database '%s' from the handheld.", target);
    DeleteExistingFile(working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  SetDatabaseCopy(DatabaseCopy::kCopied);
  return true;
}

bool RapiPackageTransactionFactory::CopyDBtoTarget() {
  if (!MayWriteDatabaseBack()) {
    LMV_LOG_FN(g_logRapiPackageTransactionFactory, kError, "RapiPackageTransactionFactory::CopyDBtoTarget",
               "The handheld's package database was not read; it is left as it is.");
    return false;
  }
  if (!connector_) {
    return false;
  }
  const Astring packageDat = ProgramPackageDat();
  if (PcFileExists(packageDat)) {
    ReplaceDeviceFile(*connector_, packageDat, TargetProductFile(kPackageDatName));
  }
  return ReplaceDeviceFile(*connector_, WorkingDatabase(), TargetProductFile(kPackageDatabaseName));
}
