/*
 * Turns a list of packages into a transaction that is ready to start. Each package gets a task
 * filled with its file tasks, the tasks with work to do are sorted into removals and installs, and
 * the transaction takes over both lists in that order. Tasks are made through the two virtual
 * functions, so a derived factory changes their kind while the path check and the ordering stay
 * the same. One task that cannot be made gives up the whole build.
 */
#include "updaterlib/PackageTransactionFactory.h"

#include <new>

#include "updaterlib/LocalPackageFileTask.h"
#include "updaterlib/LocalPackageTask.h"
#include "updaterlib/PackageFileChecks.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kError;

namespace updaterlib {

std::unique_ptr<PackageTask> PackageTransactionFactory::_CreatePackageTask(PackageTransaction* transaction,
                                                                           const Package& package) {
  std::unique_ptr<PackageTask> task(new (std::nothrow) LocalPackageTask(transaction, package));
  if (!task) {
    LMV_LOG(g_logPackageTransactionFactory, kError, "Failed to allocate memory for PackageTask.");
  }
  return task;
}

std::unique_ptr<PackageFileTask> PackageTransactionFactory::_CreatePackageFileTask(PackageTask* packageTask,
                                                                                   const PackageFile& file) {
  std::unique_ptr<PackageFileTask> task(new (std::nothrow) LocalPackageFileTask(packageTask, file));
  if (!task) {
    LMV_LOG(g_logPackageTransactionFactory, kError, "Failed to allocate memory for PackageFileTask.");
  }
  return task;
}

bool PackageTransactionFactory::AddFileTasks(PackageTask* task) {
  // The loop runs over its own copy, so adding file tasks to the task cannot disturb the list.
  const std::vector<PackageFile> files = task->GetPackage().files;
  for (const PackageFile& file : files) {
    // A refused file does not fail its package: of three files with one leaving its folder, two
    // get tasks and the result is still true.
    if (!IsContainedRelativePath(file.file_path, false) || !IsContainedRelativePath(file.target_dir, true)) {
      LMV_LOG(g_logPackageTransactionFactory, kError, "File %s in %s of package %s leaves its folder; it is left alone.",
              file.file_path.c_str(), file.target_dir.c_str(), task->GetPackage().name.c_str());
      continue;
    }
    std::unique_ptr<PackageFileTask> fileTask = _CreatePackageFileTask(task, file);
    if (!fileTask) {
      return false;
    }
    task->AddFileTask(std::move(fileTask));
  }
  return true;
}

std::unique_ptr<PackageTransaction> PackageTransactionFactory::CreateTransaction(
    TransactionHost* service, int32_t mode, const std::vector<Package>& packages) {
  std::unique_ptr<PackageTransaction> transaction(new (std::nothrow) PackageTransaction(service, mode));
  if (!transaction) {
    LMV_LOG(g_logPackageTransactionFactory, kError, "Failed to allocate memory for PackageTransaction.");
    return nullptr;
  }
  transaction->SetTargetRecorder([this] { return RecordOnTarget(); });
  std::vector<std::unique_ptr<PackageTask>> uninstalls;
  std::vector<std::unique_ptr<PackageTask>> installs;
  for (const Package& package : packages) {
    // Every package gets its tasks before the filter below, so a failure ends the build even for a
    // package with nothing to do.
    std::unique_ptr<PackageTask> task = _CreatePackageTask(transaction.get(), package);
    if (!task || !AddFileTasks(task.get())) {
      return nullptr;  // the tasks made so far go with their lists
    }
    // A package already in the wanted state enters neither list, and its task is dropped here.
    // Install A, uninstall B, install C is appended as B, A, C.
    if (package.operation == kOperationUninstall && package.status != kStatusNotInstalled) {
      uninstalls.push_back(std::move(task));
    } else if (package.operation == kOperationInstall && package.status != kStatusInstalled) {
      installs.push_back(std::move(task));
    }
  }
  for (auto& task : uninstalls) {
    transaction->AppendTask(std::move(task));
  }
  for (auto& task : installs) {
    transaction->AppendTask(std::move(task));
  }
  // With no work at all this is still a valid transaction without tasks, whose Start returns
  // false.
  return transaction;
}

} // namespace updaterlib
