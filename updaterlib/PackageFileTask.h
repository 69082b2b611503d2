// The work on one file of a package inside a package transaction: download
// into the working folder under the file's name followed by "~", the MD5
// check as a job on a job thread, install and uninstall as jobs, the file's
// `mode` in the package database, the retry decision of every failure, and
// the undo on cancel. Targets derive from it and supply the install and
// uninstall bodies (which run on a job thread) and their progress units.
//
// Everything but the job bodies and the two download forwarders runs on the
// updater service thread. A job body reads only what was fixed when its job
// started (the file's record, the paths, the database) and never the
// transaction: its progress reaches the transaction as a request posted to
// the service thread. Every job is waited for before any part of a task is
// destroyed (CloseJobs).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/JobSimpleCall.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/network/http/BodyDigest.h"
#include "updaterlib/JobCallGuard.h"
#include "updaterlib/JobEnds.h"
#include "updaterlib/PackageFile.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/VerifiedFiles.h"

namespace ostrellib::core {
class AsyncMd5;
class ProgressMonitorEvent;
} // namespace ostrellib::core
namespace ostrellib::network::http {
class HttpEvent;
class HttpProgressEvent;
} // namespace ostrellib::network::http

namespace updaterlib {

class PackageDatabase;
class PackageTask;
class PackageTransaction;
class TransactionHost;

class PackageFileTask : public ostrellib::core::ListenerBase {
public:
  enum State : int32_t {
    kStateNew = 0,
    kStateToDownload = 1,
    kStateDownloading = 2,
    kStateDownloaded = 3,
    kStateChecking = 4,
    kStateVerified = 5,
    kStateInstalling = 6,
    kStateUninstalling = 8,
    kStateDone = 9,
  };
  static constexpr uint32_t kInstallJobType = 0x4000;
  static constexpr uint32_t kUninstallJobType = 0x8000;
  using CallJob = ostrellib::core::JobSimpleCall<TaskError>;

  PackageFileTask(PackageTask* packageTask, const PackageFile& file);
  ~PackageFileTask() override;
  PackageFileTask(const PackageFileTask&) = delete;
  PackageFileTask& operator=(const PackageFileTask&) = delete;

  // --- What a target supplies ---------------------------------------------
  // How much of this file is installed / removed so far, in the unit of the
  // package task's size operations.
  virtual uint64_t GetInstalledSize() = 0;
  virtual uint64_t GetUninstalledSize() = 0;
  // Job thread: puts the verified file in its final place / removes the
  // installed file. All zero on success, else a category other than 0.
  virtual TaskError InstallImpl() = 0;
  virtual TaskError UninstallImpl() = 0;
  // Whether an install job of this run began to put the file onto a target
  // outside the working folder (the copy may be whole or partial): undoing
  // the install has to remove it there too. Here the installed file is the
  // local file that the undo deletes: never.
  virtual bool CopiedToTarget() const { return false; }
  // Service thread, once no job of the task runs: removes that copy from the
  // target; true when it is gone.
  virtual bool RemoveTargetCopy() { return true; }

  // --- Steps, called by the package task (service thread) -------------------
  void Download();
  void StartMd5Check();
  // False when the job could not be started (already reported).
  bool StartInstall();
  bool StartUninstall();
  void Cancel();
  // Back to "not present": mode 1 in the database, the local file deleted.
  void _UndoInstall();
  // Lets no job call into this task any more and waits for a call that is
  // running. Runs before any part of a task is destroyed: a job thread must
  // never find a task half gone.
  void CloseJobs();

  // The size of the local file, read without creating it; 0 when missing.
  uint64_t GetLocalFileSize() const;
  void GetPath(Astring& out) const { out = file_.file_path.c_str(); }
  // Data folder / target_dir / file_path, followed by "~" unless installed.
  void GetLocalPath(Astring& out) const;
  // Where a file's verified download lies below the data folder: its
  // installed local path followed by "~".
  static Astring PreparedPathOf(const Astring& dataFolder, const PackageFile& file);
  PackageFile GetFile() const { return file_; }

  int32_t GetState() const { return state_; }
  int32_t GetRetryCount() const { return retryCount_; }
  uint32_t GetReceivedBytes() const { return receivedBytes_; }
  uint64_t GetHashedBytes() const { return hashedBytes_; }
  const TaskError& GetError() const { return error_; }
  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Verified in this run, its mode 4 not yet in the database: the package
  // writes it together with its own status "prepared" (one commit), and
  // until then the database says "downloaded", which is never more than
  // what is on disk.
  bool VerifiedModePending() const { return verifiedModePending_; }
  void VerifiedModeWritten() { verifiedModePending_ = false; }
  // Whether an uninstall job removed this file from the target in this
  // transaction (final once the job has ended or was waited for).
  bool RemovedFromTarget() const { return removedFromTarget_.load(std::memory_order_acquire); }
  // Retry count 0, cancel flag cleared (when the transaction starts).
  void ResetForStart();
  PackageTask* GetPackageTask() const { return packageTask_; }

protected:
  TransactionHost* Host() const;
  PackageTransaction* Transaction() const;
  const PackageFile& File() const { return file_; }
  // Data folder / target_dir / file_path, and the same followed by "~".
  void GetInstalledPath(Astring& out) const;
  void GetPreparedPath(Astring& out) const;

  // Bytes of the verified download when the file was found installed for
  // another package and not copied again; 0 otherwise. Service thread.
  uint64_t SharedInstallBytes() const { return sharedInstallBytes_; }
  // Any thread: asks for the transaction's install and uninstall progress
  // report, which is made on the service thread (its sums walk the
  // transaction's tasks).
  void RequestProgressReport();

  void Succeed();
  void Fail(const TaskError& error, bool retryable);
  // Writes the mode to the database and the record; a failed write fails
  // the package (false).
  bool SetMode(int32_t mode);

private:
  void OnHttpEvent(ostrellib::network::http::HttpEvent* event);
  void OnHttpProgress(ostrellib::network::http::HttpProgressEvent* event);
  void OnJobEnded(ostrellib::core::IJob* job);
  void OnMd5Progress(ostrellib::core::ProgressMonitorEvent* event);
  void ForwardHttpEvent(ostrellib::network::http::HttpEvent* event);
  void ForwardHttpProgress(ostrellib::network::http::HttpProgressEvent* event);
  void OnMd5JobFinished(ostrellib::core::AsyncMd5* job);
  // The check of a download by the digest its transfer computed.
  void OnDownloadDigestCheck(ostrellib::core::Event* event);
  // The verdict of a check, by the MD5 job or the download's digest.
  void FinishCheck(const uint8_t (&computed)[PackageFile::kMd5Size], const FileIdentity* checked);
  void OnMd5Failed();
  void OnInstallJobDone(CallJob* job);
  void OnUninstallJobDone(CallJob* job);
  bool CheckCancelled();
  bool PrepareFolder();
  void StopListeningToManager();
  void ReportProgressOfStage(int32_t stage, uint64_t done);
  void OnProgressRequest(ostrellib::core::Event* event);
  bool StartJob(std::unique_ptr<CallJob> job, int32_t notStartedCode, CallJob*& held);

  // Job thread; the arguments were fixed on the service thread when the job started.
  TaskError DoInstall(PackageDatabase* database, const Astring& prepared);
  TaskError DoUninstall(PackageDatabase* database, const Astring& download, bool removeFromTarget);

  // Job thread: the prepared file is still there and still has its checksum.
  TaskError VerifyPreparedFile(PackageDatabase* database, const Astring& prepared);

  std::atomic<bool> cancelled_{false};
  mutable std::recursive_mutex lock_;
  int32_t retryCount_ = 0;
  int32_t state_ = kStateNew;
  TaskError error_;
  uint32_t receivedBytes_ = 0;
  uint64_t hashedBytes_ = 0;
  // This run's download of the file: the digest its transfer computed and
  // the file's identity when the transfer ended. The check uses the digest
  // while the file is unchanged since; otherwise the MD5 job reads it.
  std::optional<ostrellib::network::http::BodyDigest> downloadDigest_;
  FileIdentity downloadIdentity_;
  // The file's identity when the running MD5 job started (when it could be read).
  std::optional<FileIdentity> hashedIdentity_;
  bool verifiedModePending_ = false;
  PackageFile file_;
  ostrellib::core::Notifier finishedNotifier_;
  ostrellib::core::Notifier progressNotifier_;
  JobEnds jobEnds_;
  ostrellib::core::Notifier progressRequestNotifier_;
  ostrellib::core::Notifier digestCheckNotifier_;
  PackageTask* packageTask_;
  int64_t downloadId_ = -1;
  bool listeningToManager_ = false;
  std::atomic<bool> removedFromTarget_{false};
  uint64_t sharedInstallBytes_ = 0;
  ostrellib::core::AsyncMd5* md5Job_ = nullptr;
  CallJob* installJob_ = nullptr;
  CallJob* uninstallJob_ = nullptr;
  JobCallGuard jobGuard_;
  // The service thread, bound by the first checked call.
  ostrellib::core::ThreadChecker serviceThread_{"PackageFileTask", ostrellib::core::ThreadChecker::kDetached};
};

} // namespace updaterlib
