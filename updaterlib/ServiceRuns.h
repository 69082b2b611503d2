// The updater service as the host of its package transactions: what the
// preparation and processing runs and their transactions use of it.
#pragma once

#include <memory>

#include "updaterlib/PackageRuns.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/PackageTransactionFactory.h"
#include "updaterlib/UpdaterService.h"

namespace updaterlib {

// Stands between the runs and the service: most calls are passed straight on, while the progress
// figures and the factory are put together here. It does not own the service, which must outlive
// it.
class ServiceRuns : public RunHost {
public:
  explicit ServiceRuns(UpdaterService* service) : service_(service), runs_(this) {}

  Athr* GetServiceThread() override { return service_; }
  PackageDatabase* GetDatabase() override { return service_->Database().get(); }
  const Astring& GetDataFolder() const override { return service_->DataFolder(); }
  ostrellib::network::http::HttpDownloadManager* GetDownloadManager() override {
    return service_->DownloadManager().get();
  }
  void PostProgress(const ProgressEvent& event) override { service_->PostProgress(event); }
  // Reads the totals afresh from the transaction for each report, so no running sum is kept here
  // that could drift from the tasks.
  void ReportProgress(PackageTransaction* transaction) override {
    TransferProgress progress;
    progress.installed = transaction->GetInstalledBytes();
    progress.installTotal = transaction->GetInstallSize();
    transaction->GetCurrentInstallFile(progress.installPath);
    progress.removed = transaction->GetUninstalledBytes();
    progress.removeTotal = transaction->GetUninstallSize();
    transaction->GetCurrentUninstallFile(progress.removePath);
    service_->ReportProgress(progress);
  }
  PackageTransactionFactory* GetTransactionFactory() override {
    // A factory set on the service wins on every call. Otherwise one default is made at first need
    // and kept, because a transaction's recorder goes on calling the factory that built it.
    if (service_->transactionFactory_) {
      return service_->transactionFactory_.get();
    }
    if (!defaultFactory_) {
      defaultFactory_ = std::make_unique<PackageTransactionFactory>();
    }
    return defaultFactory_.get();
  }
  void FinishPreparation(int32_t code) override { service_->FinishPreparation(code); }
  void FinishProcessing(int32_t code) override { service_->FinishProcessing(code); }
  void ConnectCancel(PackageTransaction* transaction) override {
    // The cast is unchecked: cancelCommand may only be raised with a PrepareCommandEvent. Command
    // 0 aborts the transaction.
    service_->cancelCommand.AddListener(transaction, [transaction](ostrellib::core::Event* event) {
      transaction->OnCommand(static_cast<UpdaterService::PrepareCommandEvent*>(event)->command);
    });
  }
  void ClearCancelRequested() override { service_->cancelRequested_.store(false, std::memory_order_release); }

  PackageRuns& Runs() { return runs_; }

private:
  UpdaterService* service_;
  std::unique_ptr<PackageTransactionFactory> defaultFactory_;
  // Declared last, so the other members exist when it receives this host, and it is destroyed
  // before them.
  PackageRuns runs_;
};

} // namespace updaterlib
