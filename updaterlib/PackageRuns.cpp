#include "updaterlib/PackageRuns.h"

#include <map>

#include "ostrellib/files/FileSystem.h"
#include "updaterlib/FavoritesCategories.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageFileTask.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/PackageTransactionFactory.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kInfo;
using ostrellib::debug::kWarning;

namespace updaterlib {

PackageRuns::PackageRuns(RunHost* host) : host_(host) {}

PackageRuns::~PackageRuns() {
  DisconnectAll();
  transaction_.reset();
}

void PackageRuns::OnPreparePackages(const std::vector<std::pair<int32_t, int32_t>>& operations) {
  transaction_.reset();
  host_->ClearCancelRequested();
  std::vector<Package> records;
  if (host_->GetDatabase()->ApplyOperations(operations, records) != 0) {
    host_->FinishPreparation(kResultDatabaseFailed);
    return;
  }
  std::vector<Package> kept;
  for (Package& package : records) {
    if (package.operation == kOperationInstall && package.status == kStatusPrepared &&
        !DownloadsInPlace(package)) {
      // Prepared by an earlier run whose downloads are gone (another working
      // folder, a cleaned one): it is downloaded again.
      LMV_LOG(g_logUpdaterRuns, kWarning, "Package %s is prepared but its downloads are gone; it is downloaded again.",
              package.name.c_str());
      if (!SendBackToDownload(package)) {
        host_->FinishPreparation(kResultDatabaseFailed);
        return;
      }
    }
    // What has work to do here: a removal of a package that is there (done
    // by the processing run), an install not yet prepared. An installed
    // package or a removed one has none; left in, a request of only such
    // packages would build an empty transaction and fail.
    if ((package.operation == kOperationUninstall && package.status != kStatusNotInstalled) ||
        (package.operation == kOperationInstall && package.status != kStatusPrepared &&
         package.status != kStatusInstalled)) {
      kept.push_back(package);
    }
  }
  if (kept.empty()) {
    host_->FinishPreparation(kResultOk);
    return;
  }
  _StartPreparePackages(kept);
}

bool PackageRuns::DownloadsInPlace(const Package& package) const {
  for (const PackageFile& file : package.files) {
    if (file.mode != kFileVerified || !FileExists(PackageFileTask::PreparedPathOf(host_->GetDataFolder(), file))) {
      return false;
    }
  }
  return true;
}

bool PackageRuns::SendBackToDownload(Package& package) {
  PackageDatabase* database = host_->GetDatabase();
  for (PackageFile& file : package.files) {
    if (database->SetFileMode(file.id, kFileNotPresent) != 0) {
      return false;
    }
    file.mode = kFileNotPresent;
  }
  if (database->SetPackageStatus(package.id, kStatusNotInstalled) != 0) {
    return false;
  }
  package.status = kStatusNotInstalled;
  return true;
}

bool PackageRuns::_StartPreparePackages(const std::vector<Package>& packages) {
  // Neither component that keeps product files open exists in this system.
  LMV_LOG(g_logUpdaterRuns, kWarning, "No TranslationDomain");
  LMV_LOG(g_logUpdaterRuns, kWarning, "No VoiceGuidanceFileManager");
  // Only downloads take room in the working folder: removals free space on
  // the target, not here.
  uint64_t needed = 0;
  for (const Package& package : packages) {
    if (package.operation == kOperationInstall) {
      needed += package.size;
    }
  }
  if (needed > 0) {
    const uint64_t freeBytes = GetFreeDiskSpace(host_->GetDataFolder().c_str());
    if (freeBytes < needed) {
      host_->FinishPreparation(kResultNoFreeSpace);
      return false;
    }
  }
  // The favourites store keeps category databases of the product open;
  // they are closed before any package file changes.
  CloseFavoritesCategories();
  PackageTransactionFactory* factory = host_->GetTransactionFactory();
  std::unique_ptr<PackageTransaction> transaction =
      factory ? factory->CreateTransaction(host_, PackageTransaction::kPrepare, packages) : nullptr;
  if (!transaction || !StartTransaction(std::move(transaction))) {
    LMV_LOG(g_logUpdaterRuns, kWarning, "StartTransaction failed.");
    host_->FinishPreparation(kResultCancelled);
    return false;
  }
  return true;
}

void PackageRuns::OnStartProcessPackages() {
  PackageDatabase* database = host_->GetDatabase();
  std::vector<Package> installs;
  std::vector<Package> outdated;
  std::vector<Package> uninstalls;
  std::vector<Package> preparing;
  if (database->GetPackagesToInstall(installs) != 0 || database->GetOutdatedVersionsOfInstalls(outdated) != 0 ||
      database->GetPackagesToUninstall(uninstalls) != 0 || database->GetPreparingPackages(preparing) != 0) {
    host_->FinishProcessing(kResultSelectionFailed);
    return;
  }
  for (const Package& package : preparing) {
    if (database->SetPackageOperation(package.id, kOperationUninstall) != 0) {
      host_->FinishProcessing(kResultSelectionFailed);
      return;
    }
  }
  preparing.clear();
  if (database->GetPreparingPackages(preparing) != 0) {
    host_->FinishProcessing(kResultSelectionFailed);
    return;
  }
  // A package that two lists hold (an outdated version marked for removal
  // is also a removal; one left "being changed" is also outdated) is worked
  // on once, at its first place, with its latest record (the preparing ones
  // were read again after their operation was set).
  std::vector<Package> list;
  std::map<int32_t, size_t> placeOf;
  for (const std::vector<Package>* part : {&outdated, &uninstalls, &preparing, &installs}) {
    for (const Package& package : *part) {
      const auto [place, added] = placeOf.emplace(package.id, list.size());
      if (added) {
        list.push_back(package);
      } else {
        list[place->second] = package;
      }
    }
  }
  if (list.empty()) {
    host_->FinishProcessing(kResultOk);
    return;
  }
  PackageTransactionFactory* factory = host_->GetTransactionFactory();
  std::unique_ptr<PackageTransaction> transaction =
      factory ? factory->CreateTransaction(host_, PackageTransaction::kProcess, list) : nullptr;
  if (!transaction || !StartTransaction(std::move(transaction))) {
    LMV_LOG(g_logUpdaterRuns, kWarning, "StartTransaction failed.");
    host_->FinishProcessing(kResultCancelled);
  }
}

bool PackageRuns::StartTransaction(std::unique_ptr<PackageTransaction> transaction) {
  if (PackageTransactionFactory* factory = host_->GetTransactionFactory()) {
    // Only a working copy of the target's record may skip its syncs.
    host_->GetDatabase()->SetWorkingCopy(factory->WorksOnRecordCopy());
  }
  transaction_ = std::move(transaction);
  transaction_->StatusNotifier().AddListener(this, &PackageRuns::OnTransactionStatus);
  host_->ClearCancelRequested();
  host_->ConnectCancel(transaction_.get());
  return transaction_->Start();
}

void PackageRuns::OnTransactionStatus(TransactionStatusEvent* event) {
  LMV_LOG(g_logUpdaterRuns, kInfo, "Updater transaction result: %d", event->status);
  const int32_t code = ResultCodeOfTransaction(event->status, event->error);
  if (event->status != 0 && event->error.category == TaskError::kCategoryCancelled) {
    LMV_LOG(g_logUpdaterRuns, kInfo, "Transaction canceled by user.");
  }
  if (event->transaction && event->transaction->GetMode() == PackageTransaction::kProcess) {
    host_->FinishProcessing(code);
  } else {
    host_->FinishPreparation(code);
  }
}

} // namespace updaterlib
