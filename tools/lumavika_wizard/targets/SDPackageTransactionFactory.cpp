#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"

#include <new>

#include "platform/system/ErrorCodes.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/device/LocalFiles.h"
#include "tools/lumavika_wizard/targets/DatabasePaths.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/SDPackageFileTask.h"
#include "tools/lumavika_wizard/targets/TargetFileReplace.h"
#include "tools/lumavika_wizard/targets/TargetsLog.h"

using ostrellib::debug::kError;

SDPackageTransactionFactory::SDPackageTransactionFactory(const Astring& tempFolder) : tempFolder_(tempFolder) {}

std::unique_ptr<updaterlib::PackageFileTask> SDPackageTransactionFactory::_CreatePackageFileTask(
    updaterlib::PackageTask* packageTask, const updaterlib::PackageFile& file) {
  return std::unique_ptr<updaterlib::PackageFileTask>(new (std::nothrow)
                                                          SDPackageFileTask(packageTask, file, tempFolder_));
}

bool SDPackageTransactionFactory::CopyDBtoTmp() {
  Astring target = TargetProductFile(kPackageDatabaseName);
  Astring working = WorkingDatabase();
  if (!DeleteExistingFile(working)) {
    LMV_LOG_FN(g_logSDPackageTransactionFactory, kError, "SDPackageTransactionFactory::CopyDBtoTmp",
               "Failed to remove old database file '%s'.", working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  if (platform::GetFileAttributes(target.c_str()) == platform::kInvalidFileAttributes) {
    const uint32_t error = platform::GetLastError();
    if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
      SetDatabaseCopy(DatabaseCopy::kNotFound);
      return false;
    }
  }
  if (!CopyLocalFile(target.WStr(), working.WStr(), nullptr, nullptr)) {
    LMV_LOG_FN(g_logSDPackageTransactionFactory, kError, "SDPackageTransactionFactory::CopyDBtoTmp",
               "Failed to copy the package database '%s' from the card.", target);
    DeleteExistingFile(working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  SetDatabaseCopy(DatabaseCopy::kCopied);
  return true;
}

bool SDPackageTransactionFactory::CopyDBtoTarget() {
  if (!MayWriteDatabaseBack()) {
    LMV_LOG_FN(g_logSDPackageTransactionFactory, kError, "SDPackageTransactionFactory::CopyDBtoTarget",
               "The card's package database was not read; it is left as it is.");
    return false;
  }
  const Astring packageDat = ProgramPackageDat();
  if (PcFileExists(packageDat) && !ReplaceCardFile(packageDat, TargetProductFile(kPackageDatName))) {
    return false;
  }
  return ReplaceCardFile(WorkingDatabase(), TargetProductFile(kPackageDatabaseName));
}
