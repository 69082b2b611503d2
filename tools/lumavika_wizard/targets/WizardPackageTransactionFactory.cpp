/*
 * Fetches the target's package database into the working folder and later writes it back, with the
 * outcome of the fetch deciding what may follow. CopyDBtoTmp has to run first: it sets
 * databaseCopy_, and unless that is kCopied or kNotFound, CopyDBtoTarget and RecordOnTarget refuse
 * to write. _CreatePackageTask refuses only after kFailed. Each of these copies asks
 * MakeTargetFiles for a new object, and each write goes through ReplaceTargetFile.
 */
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

#include <new>

#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/targets/DatabasePaths.h"
#include "tools/lumavika_wizard/targets/InstalledPackageCheck.h"
#include "tools/lumavika_wizard/targets/PreparedFile.h"
#include "tools/lumavika_wizard/targets/TargetFileReplace.h"
#include "updaterlib/PackageTask.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kError;

WizardPackageTransactionFactory::WizardPackageTransactionFactory(const Astring& tempFolder,
                                                                 ostrellib::debug::LogModule& log)
    : tempFolder_(tempFolder), log_(log) {}

std::unique_ptr<updaterlib::PackageTask> WizardPackageTransactionFactory::_CreatePackageTask(
    updaterlib::PackageTransaction* transaction, const updaterlib::Package& package) {
  // A null result has two causes the caller cannot tell apart: this failed copy, or the nothrow
  // new below finding no memory.
  if (databaseCopy_ == DatabaseCopy::kFailed) {
    LMV_LOG(updaterlib::g_logPackageTransactionFactory, kError,
            "The target's package database could not be read; no package is installed or removed.");
    return nullptr;
  }
  return std::unique_ptr<updaterlib::PackageTask>(new (std::nothrow) updaterlib::PackageTask(transaction, package));
}

Astring WizardPackageTransactionFactory::TargetFile(const char* name) const {
  Astring path = EnsureTrailingSlash(TargetFolder(), false);
  path.Append(name);
  return path;
}

bool WizardPackageTransactionFactory::CopyDBtoTmp() {
  const Astring target = TargetFile(kPackageDatabaseName);
  const Astring working = WorkingDatabase();
  // The old working copy goes first, so that a fetch failing later cannot leave the last run's
  // records to be taken for the target's.
  if (!DeleteExistingFile(working)) {
    LMV_LOG(log_, kError, "Failed to remove old database file '%s'.", working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  const std::unique_ptr<TargetFiles> files = MakeTargetFiles();
  Astring source;
  // The lookup fills source with the path to read, which need not be target: after an interrupted
  // replacement it is the complete copy under kCompleteSuffix.
  const TargetFileLookup lookup = ReadableTargetFile(*files, target, source);
  if (lookup == TargetFileLookup::kNotFound) {
    // What a copy of a missing file leaves is the target's own: the
    // handheld's leaves an empty working copy, the card's none. The service
    // starts a new database in either.
    files->CopyOut(source, working);
    SetDatabaseCopy(DatabaseCopy::kNotFound);
    return false;
  }
  if (lookup == TargetFileLookup::kFailed || !files->CopyOut(source, working)) {
    LMV_LOG(log_, kError, "Failed to copy the package database '%s' from the target.", target);
    // A partly read copy is removed, so that no later step opens it as a database.
    DeleteExistingFile(working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  // Only a package database is the target's record: an empty or foreign
  // file says nothing of what is installed and is left as it is.
  if (!CheckInstalledPackages(working, *files, TargetFolder(), log_)) {
    LMV_LOG(log_, kError, "The target's file '%s' is not a package database; it is left as it is.", target);
    DeleteExistingFile(working);
    SetDatabaseCopy(DatabaseCopy::kFailed);
    return false;
  }
  SetDatabaseCopy(DatabaseCopy::kCopied);
  return true;
}

bool WizardPackageTransactionFactory::CopyDBtoTarget() {
  if (!MayWriteDatabaseBack()) {
    LMV_LOG(log_, kError, "The target's package database was not read; it is left as it is.");
    return false;
  }
  const std::unique_ptr<TargetFiles> files = MakeTargetFiles();
  const Astring packageDat = ProgramPackageDat();
  // Without a package.dat on the PC this step is skipped, and only a failed replacement asks
  // StopsWithoutPackageDat. When that answers true, the database is not written either.
  if (PcFileExists(packageDat) && !ReplaceTargetFile(*files, packageDat, TargetFile(kPackageDatName)) &&
      StopsWithoutPackageDat()) {
    return false;
  }
  return ReplaceTargetFile(*files, WorkingDatabase(), TargetFile(kPackageDatabaseName));
}

uint64_t WizardPackageTransactionFactory::BytesWrittenBesidePackages() const {
  // A database of 40 KB and a package.dat of 3 KB give 2 * 40 + 3 = 83 KB.
  return 2 * PcFileSize(WorkingDatabase()) + PcFileSize(ProgramPackageDat());
}

bool WizardPackageTransactionFactory::RecordOnTarget() {
  if (!MayWriteDatabaseBack()) {
    return false;
  }
  const std::unique_ptr<TargetFiles> files = MakeTargetFiles();
  return ReplaceTargetFile(*files, WorkingDatabase(), TargetFile(kPackageDatabaseName));
}
