// The preparation and processing runs of the updater service: what its
// thread does when a prepare or process command arrives and when the
// package transaction that the command started has ended.
//
// A preparation stores the chosen operations, checks that the working
// folder has room for the downloads and runs a transaction in prepare mode
// (download and check). A processing run removes every package to be
// removed and then installs every prepared one. Both end through the
// service's finishers with one result code.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ostrellib/core/Notifier.h"
#include "updaterlib/Package.h"
#include "updaterlib/TransactionHost.h"

namespace updaterlib {

class PackageTransaction;
class PackageTransactionFactory;
class TransactionStatusEvent;

// What the runs need of the service beyond what the transaction needs.
class RunHost : public TransactionHost {
public:
  virtual PackageTransactionFactory* GetTransactionFactory() = 0;
  virtual void FinishPreparation(int32_t code) = 0;
  virtual void FinishProcessing(int32_t code) = 0;
  // Connects the transaction to the service's cancel command.
  virtual void ConnectCancel(PackageTransaction* transaction) = 0;
  virtual void ClearCancelRequested() = 0;
};

class PackageRuns : public ostrellib::core::ListenerBase {
public:
  explicit PackageRuns(RunHost* host);
  ~PackageRuns() override;
  PackageRuns(const PackageRuns&) = delete;
  PackageRuns& operator=(const PackageRuns&) = delete;

  // Service thread: the prepare command with its (package id, operation) pairs.
  void OnPreparePackages(const std::vector<std::pair<int32_t, int32_t>>& operations);
  // Service thread: the process command.
  void OnStartProcessPackages();

  bool _StartPreparePackages(const std::vector<Package>& packages);
  bool StartTransaction(std::unique_ptr<PackageTransaction> transaction);
  void OnTransactionStatus(TransactionStatusEvent* event);

  // The last transaction started (kept after its end until the next one).
  PackageTransaction* Transaction() const { return transaction_.get(); }

private:
  // Whether every file of a prepared package has its verified download in the working folder.
  bool DownloadsInPlace(const Package& package) const;
  // Back to "not installed" with its files not present; false when the database failed.
  bool SendBackToDownload(Package& package);

  RunHost* host_;
  std::unique_ptr<PackageTransaction> transaction_;
};

} // namespace updaterlib
