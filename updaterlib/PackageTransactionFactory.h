// Builds the package transaction of a prepare or process request: one
// package task per package with work to do, one file task per file, every
// removal before every install. Targets derive from it and make their own
// tasks through the two creation operations; this base makes the local
// tasks, which install into the updater's data folder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "updaterlib/Package.h"

namespace updaterlib {

class PackageFileTask;
class PackageTask;
class PackageTransaction;
class TransactionHost;

class PackageTransactionFactory {
public:
  PackageTransactionFactory() = default;
  virtual ~PackageTransactionFactory() = default;
  PackageTransactionFactory(const PackageTransactionFactory&) = delete;
  PackageTransactionFactory& operator=(const PackageTransactionFactory&) = delete;

  // A new package task for the package, or null.
  virtual std::unique_ptr<PackageTask> _CreatePackageTask(PackageTransaction* transaction, const Package& package);
  // A new file task for one file of the task's package, or null.
  virtual std::unique_ptr<PackageFileTask> _CreatePackageFileTask(PackageTask* packageTask, const PackageFile& file);

  // Service thread, during a processing run: writes the working database to
  // the target's own record of its packages; true when written. Here the
  // working database is the target's record itself.
  virtual bool RecordOnTarget() { return true; }
  // Whether the working database is a copy of the target's record that is
  // only ever copied back whole (under a temporary name, then renamed), and
  // made again from the target by the next run: such a copy needs no sync
  // of its own. Here it is the target's record itself: fully durable.
  virtual bool WorksOnRecordCopy() const { return false; }

  // The transaction (not started), or null when a task could not be made.
  // A processing transaction records on the target through this factory,
  // which outlives it (the service holds both).
  std::unique_ptr<PackageTransaction> CreateTransaction(TransactionHost* service, int32_t mode,
                                                        const std::vector<Package>& packages);

  // A file task for every file of the task's package; false at the first
  // that could not be made. A file whose place would leave the target's
  // folder (a target's database is not to be trusted) gets none: it is
  // logged and never touched.
  bool AddFileTasks(PackageTask* task);
};

} // namespace updaterlib
