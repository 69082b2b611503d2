#include "updaterlib/PackageFileTask.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "ostrellib/core/AsyncMd5.h"
#include "ostrellib/core/Md5.h"
#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/network/http/BodyDigest.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "ostrellib/network/http/HttpStatus.h"
#include "ostrellib/system/AthrMan.h"
#include "platform/system/ErrorCodes.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageTask.h"
#include "updaterlib/PackageTransaction.h"
#include "updaterlib/TransactionHost.h"
#include "updaterlib/UpdaterTaskLog.h"

using ostrellib::debug::kError;
using ostrellib::debug::kInfo;
using ostrellib::debug::kWarning;

namespace updaterlib {
namespace {

Athr* ServiceThreadOf(PackageTask* task) {
  return task->GetTransaction()->GetService()->GetServiceThread();
}

int32_t LastError() { return static_cast<int32_t>(platform::GetLastError()); }

// Deletes the file at the path; true when it is gone (or was never there).
bool DeleteIfPresent(const Astring& path) {
  Afile file;
  if (!file.Exists(path.c_str())) {
    return true;
  }
  file.SetName(path.c_str());
  file.SetLogErrors(false);
  return file.Delete();
}

// Hexadecimal digits to bytes (the job reports its digest as text).
void DigestFromHex(const char* hex, uint8_t (&out)[PackageFile::kMd5Size]) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
  };
  for (size_t i = 0; i < PackageFile::kMd5Size; ++i) {
    out[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
}

// Computes the digest of a whole file; false when it cannot be read.
bool DigestOfFile(const Astring& path, uint8_t (&out)[PackageFile::kMd5Size]) {
  Afile file;
  file.SetLogErrors(false);
  if (!file.OpenRead(path.c_str())) {
    return false;
  }
  ostrellib::core::Md5Context context;
  std::vector<char> buffer(65536);
  for (;;) {
    int read = 0;
    if (!file.Read(buffer.data(), static_cast<int>(buffer.size()), &read)) {
      return false;
    }
    if (read == 0) {
      break;
    }
    context.Update(buffer.data(), read);
  }
  context.Final();
  for (size_t i = 0; i < PackageFile::kMd5Size; ++i) {
    out[i] = context.Digest()[i];
  }
  return true;
}

} // namespace

PackageFileTask::PackageFileTask(PackageTask* packageTask, const PackageFile& file)
    : file_(file),
      finishedNotifier_(ServiceThreadOf(packageTask)),
      progressNotifier_(ServiceThreadOf(packageTask)),
      jobEnds_(ServiceThreadOf(packageTask), [this](ostrellib::core::IJob* job) { OnJobEnded(job); }),
      progressRequestNotifier_(ServiceThreadOf(packageTask)),
      digestCheckNotifier_(ServiceThreadOf(packageTask)),
      packageTask_(packageTask) {
  finishedNotifier_.AddListener(this, &PackageFileTask::OnHttpEvent);
  progressNotifier_.AddListener(this, &PackageFileTask::OnHttpProgress);
  progressRequestNotifier_.AddListener(static_cast<ListenerBase*>(this),
                                       [this](ostrellib::core::Event* event) { OnProgressRequest(event); });
  digestCheckNotifier_.AddListener(static_cast<ListenerBase*>(this),
                                   [this](ostrellib::core::Event* event) { OnDownloadDigestCheck(event); });
}

PackageFileTask::~PackageFileTask() {
  StopListeningToManager();
  // A job still out belongs to its job thread until its end is delivered
  // (an end that arrives once this task is gone deletes its job): it is not
  // deleted here. Its call was waited for before the derived parts went
  // (CloseJobs by the package task and the targets' own destructors); this
  // is the last guard.
  CloseJobs();
}

void PackageFileTask::CloseJobs() { jobGuard_.CloseAndWait(); }

TransactionHost* PackageFileTask::Host() const { return packageTask_->GetTransaction()->GetService(); }

PackageTransaction* PackageFileTask::Transaction() const { return packageTask_->GetTransaction(); }

namespace {

Astring InstalledPathOf(const Astring& dataFolder, const PackageFile& file) {
  Astring path = dataFolder;
  if (!file.target_dir.empty()) {
    path.AppendPath(file.target_dir.c_str());
  }
  path.AppendPath(file.file_path.c_str());
  return path;
}

} // namespace

Astring PackageFileTask::PreparedPathOf(const Astring& dataFolder, const PackageFile& file) {
  Astring path = InstalledPathOf(dataFolder, file);
  path.Append("~");
  return path;
}

void PackageFileTask::GetInstalledPath(Astring& out) const { out = InstalledPathOf(Host()->GetDataFolder(), file_); }

void PackageFileTask::GetPreparedPath(Astring& out) const { out = PreparedPathOf(Host()->GetDataFolder(), file_); }

void PackageFileTask::GetLocalPath(Astring& out) const {
  if (file_.mode == kFileInstalled) {
    GetInstalledPath(out);
  } else {
    GetPreparedPath(out);
  }
}

uint64_t PackageFileTask::GetLocalFileSize() const {
  // Read-only: asking for the size must never create the file.
  Astring path;
  GetLocalPath(path);
  Afile file;
  file.SetLogErrors(false);
  if (!file.OpenRead(path.c_str())) {
    return 0;
  }
  return file.GetSize();
}

void PackageFileTask::ResetForStart() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  retryCount_ = 0;
  cancelled_.store(false, std::memory_order_release);
  removedFromTarget_.store(false, std::memory_order_release);
}

namespace {

// Asks the service thread for a progress report of the transaction.
class ProgressRequestEvent : public ostrellib::core::Event {};

} // namespace

void PackageFileTask::RequestProgressReport() { progressRequestNotifier_.Post(std::make_unique<ProgressRequestEvent>()); }

void PackageFileTask::OnProgressRequest(ostrellib::core::Event* /*event*/) { Host()->ReportProgress(Transaction()); }

// --- Results -------------------------------------------------------------------

void PackageFileTask::Succeed() {
  error_ = TaskError();
  packageTask_->OnFileTaskDone(this, PackageTask::kSucceeded, error_);
}

void PackageFileTask::Fail(const TaskError& error, bool retryable) {
  error_ = error;
  if (retryable) {
    ++retryCount_;
    if (retryCount_ == 1) {
      packageTask_->OnFileTaskDone(this, PackageTask::kRetry, error_);
      return;
    }
  }
  packageTask_->SetStage(PackageTask::kStageFailed);
  packageTask_->SetError(error_);
  Transaction()->OnPackageTaskDone(packageTask_, PackageTask::kFailed, error_);
}

bool PackageFileTask::SetMode(int32_t mode) {
  verifiedModePending_ = false;
  const int32_t result = Host()->GetDatabase()->SetFileMode(file_.id, mode);
  file_.mode = mode;
  if (result != 0) {
    Fail(TaskError::Failure(TaskError::kCategoryDatabase, result), false);
    return false;
  }
  return true;
}

// --- Download ------------------------------------------------------------------

bool PackageFileTask::PrepareFolder() {
  const Astring& dataFolder = Host()->GetDataFolder();
  if (!IsDirectory(dataFolder)) {
    if (platform::GetLastError() == 0) {
      platform::SetLastError(platform::kErrorPathNotFound);
    }
    return false;
  }
  // Every missing level of data folder / target_dir / the folders of the
  // file path, outermost first. Both texts are relative and never climb up
  // (the merge stores no other), so every level lies below the data folder.
  Astring folder = dataFolder;
  std::string rest = file_.target_dir;
  const size_t lastSeparator = file_.file_path.find_last_of("/\\");
  if (lastSeparator != std::string::npos) {
    rest.push_back('/');
    rest.append(file_.file_path, 0, lastSeparator);
  }
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("/\\", start);
    if (end == std::string::npos) {
      end = rest.size();
    }
    if (end > start) {
      folder.AppendPath(rest.substr(start, end - start).c_str());
      if (!MakeDirectory(folder.c_str())) {
        return false;
      }
    }
    start = end + 1;
  }
  return true;
}

void PackageFileTask::Download() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  receivedBytes_ = 0;
  downloadDigest_.reset();
  if (file_.source_path.empty()) {
    // No address: no download could ever report an end, so the package
    // would wait for ever. The file cannot be prepared.
    LMV_LOG(g_logPackageFileTask, kError, "File %s has no download address.", file_.file_path.c_str());
    state_ = kStateToDownload;
    Fail(TaskError::Failure(TaskError::kCategoryInconsistency, 0), false);
    return;
  }
  ostrellib::network::http::HttpDownloadManager* manager = Host()->GetDownloadManager();
  std::unique_ptr<ostrellib::network::http::HttpRequest> request = manager ? manager->CreateRequest() : nullptr;
  if (!request) {
    state_ = kStateToDownload;
    Fail(TaskError::Failure(TaskError::kCategoryDownload, ostrellib::network::http::kHttpStatusFailed), false);
    return;
  }
  state_ = kStateDownloading;
  request->SetUrl(file_.source_path.c_str());
  request->SetRequesterValue(1);
  if (!PrepareFolder()) {
    state_ = kStateToDownload;
    Fail(TaskError::Failure(TaskError::kCategoryFileSystem, LastError()), true);
    return;
  }
  Astring localPath;
  GetLocalPath(localPath);
  request->SetTargetFile(localPath.c_str());
  if (!SetMode(kFileDownloadStarted)) {
    state_ = kStateToDownload;
    return;
  }
  manager->finishedNotifier.AddListener(this, &PackageFileTask::ForwardHttpEvent);
  manager->progressNotifier.AddListener(this, &PackageFileTask::ForwardHttpProgress);
  listeningToManager_ = true;
  downloadId_ = static_cast<int64_t>(manager->AddTask(std::move(request)));
}

void PackageFileTask::ForwardHttpEvent(ostrellib::network::http::HttpEvent* event) {
  finishedNotifier_.Post(
      std::make_unique<ostrellib::network::http::HttpEvent>(event->taskId, event->status, event->digest));
}

void PackageFileTask::ForwardHttpProgress(ostrellib::network::http::HttpProgressEvent* event) {
  if (cancelled_.load(std::memory_order_acquire)) {
    return;
  }
  progressNotifier_.Post(
      std::make_unique<ostrellib::network::http::HttpProgressEvent>(event->taskId, event->bytesReceived));
}

void PackageFileTask::StopListeningToManager() {
  if (!listeningToManager_) {
    return;
  }
  listeningToManager_ = false;
  if (ostrellib::network::http::HttpDownloadManager* manager = Host()->GetDownloadManager()) {
    manager->finishedNotifier.RemoveListener(this);
    manager->progressNotifier.RemoveListener(this);
  }
}

void PackageFileTask::OnHttpEvent(ostrellib::network::http::HttpEvent* event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (downloadId_ < 0 || event->taskId != static_cast<uint64_t>(downloadId_)) {
    return;
  }
  downloadId_ = -1;
  StopListeningToManager();
  if (CheckCancelled()) {
    return;
  }
  const int32_t status = event->status;
  if (status >= 100 && status <= 299) {
    Astring localPath;
    GetLocalPath(localPath);
    VerifiedFiles::Shared().Forget(localPath.c_str());
    if (!FileExists(localPath)) {
      // An empty body leaves no file behind; an empty file is what arrived.
      Afile empty;
      empty.SetLogErrors(false);
      if (!empty.Create(localPath.c_str())) {
        state_ = kStateToDownload;
        Fail(TaskError::Failure(TaskError::kCategoryFileSystem, LastError()), true);
        return;
      }
    }
    // The digest stands for the file only while the file is what the
    // transfer wrote: all of its bytes, and nothing since.
    if (event->digest && ReadFileIdentity(localPath.c_str(), downloadIdentity_) &&
        downloadIdentity_.size == event->digest->bytes) {
      downloadDigest_ = event->digest;
    }
    state_ = kStateDownloaded;
    LMV_LOG(g_logStatusReports, kInfo, "File %s successfully downloaded with code %d", file_.file_path.c_str(),
            status);
    if (SetMode(kFileDownloaded)) {
      Succeed();
    }
    return;
  }
  state_ = kStateToDownload;
  if (status >= 500 && status <= 599) {
    Fail(TaskError::Failure(TaskError::kCategoryDownload, status), false);
    return;
  }
  if (status == 416) {
    Astring localPath;
    GetLocalPath(localPath);
    if (!DeleteIfPresent(localPath)) {
      Fail(TaskError::Failure(TaskError::kCategoryFileSystem, LastError()), false);
      return;
    }
  }
  Fail(TaskError::Failure(TaskError::kCategoryDownload, status), true);
}

void PackageFileTask::OnHttpProgress(ostrellib::network::http::HttpProgressEvent* event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (downloadId_ < 0 || event->taskId != static_cast<uint64_t>(downloadId_)) {
    return;
  }
  receivedBytes_ = event->bytesReceived;
  ReportProgressOfStage(kStageDownload, receivedBytes_);
}

void PackageFileTask::ReportProgressOfStage(int32_t stage, uint64_t done) {
  packageTask_->OnProgress(ProgressEvent(stage, file_.file_path.c_str(), done, 0));
}

// --- Checksum ------------------------------------------------------------------

namespace {

// Asks the service thread to check a download by its transfer's digest.
class DigestCheckEvent : public ostrellib::core::Event {};

} // namespace

void PackageFileTask::StartMd5Check() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  Astring localPath;
  GetLocalPath(localPath);
  FileIdentity now;
  const bool readable = ReadFileIdentity(localPath.c_str(), now);
  if (downloadDigest_ && readable && now == downloadIdentity_) {
    // Downloaded in this run and unchanged since: the digest of the bytes
    // as they arrived is the file's. The verdict comes as a job's would,
    // from the service thread's loop.
    state_ = kStateChecking;
    digestCheckNotifier_.Post(std::make_unique<DigestCheckEvent>());
    return;
  }
  downloadDigest_.reset();
  hashedIdentity_.reset();
  if (readable) {
    hashedIdentity_ = now;
  }
  auto job = std::make_unique<ostrellib::core::AsyncMd5>(Host()->GetServiceThread(), localPath.c_str());
  job->Progress().AddListener(this, &PackageFileTask::OnMd5Progress);
  auto request = std::make_unique<ostrellib::core::JobStartRequest>();
  request->job = job.get();
  jobEnds_.Expect(*request);
  AthrMan* manager = AthrMan::Instance();
  if (!manager || !manager->StartJob(request.get())) {
    jobEnds_.Forget(job.get());
    Fail(TaskError::Failure(TaskError::kCategoryCheck, TaskError::kCodeCheckFailed), true);
    return;
  }
  request.release();  // the job thread's now
  state_ = kStateChecking;
  md5Job_ = job.release();
}

void PackageFileTask::OnMd5Progress(ostrellib::core::ProgressMonitorEvent* event) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  hashedBytes_ = event->bytesDone;
  ReportProgressOfStage(kStageChecksum, hashedBytes_);
}

void PackageFileTask::OnJobEnded(ostrellib::core::IJob* job) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  switch (job ? job->GetJobType() : 0) {
    case ostrellib::core::AsyncMd5::kJobType:
      OnMd5JobFinished(static_cast<ostrellib::core::AsyncMd5*>(job));
      return;
    case kInstallJobType:
      OnInstallJobDone(static_cast<CallJob*>(job));
      return;
    case kUninstallJobType:
      OnUninstallJobDone(static_cast<CallJob*>(job));
      return;
    default:
      delete job;
      LMV_LOG(g_logPackageFileTask, kError, "Handling unknown job.");
      Fail(TaskError::Failure(TaskError::kCategoryInconsistency, 0), false);
  }
}

void PackageFileTask::OnMd5JobFinished(ostrellib::core::AsyncMd5* finished) {
  std::unique_ptr<ostrellib::core::AsyncMd5> job(finished);
  if (md5Job_ == finished) {
    md5Job_ = nullptr;
  }
  if (CheckCancelled()) {
    return;
  }
  if (job->Error() != 0) {
    LMV_LOG(g_logPackageFileTask, kError, "MD5Sum of %s failed with error: %d", file_.file_path.c_str(),
            static_cast<int>(job->Error()));
    state_ = kStateToDownload;
    Fail(TaskError::Failure(TaskError::kCategoryFileSystem, static_cast<int32_t>(job->Error())), true);
    return;
  }
  const std::string digest = job->HexDigest();
  uint8_t computed[PackageFile::kMd5Size];
  DigestFromHex(digest.c_str(), computed);
  // The file read is the one whose identity was taken before the job began
  // only when that identity has not changed while it ran.
  std::optional<FileIdentity> checked = hashedIdentity_;
  hashedIdentity_.reset();
  FileIdentity after;
  Astring localPath;
  GetLocalPath(localPath);
  if (!checked || !ReadFileIdentity(localPath.c_str(), after) || after != *checked) {
    checked.reset();
  }
  FinishCheck(computed, checked ? &*checked : nullptr);
}

void PackageFileTask::OnDownloadDigestCheck(ostrellib::core::Event* /*event*/) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (state_ != kStateChecking && !cancelled_.load(std::memory_order_acquire)) {
    return;  // a check that was given up before its turn
  }
  const std::optional<ostrellib::network::http::BodyDigest> digest = downloadDigest_;
  downloadDigest_.reset();
  if (CheckCancelled()) {
    return;
  }
  if (!digest) {
    StartMd5Check();  // nothing to go by: the job reads the file
    return;
  }
  uint8_t computed[PackageFile::kMd5Size];
  for (size_t i = 0; i < PackageFile::kMd5Size; ++i) {
    computed[i] = digest->md5[i];
  }
  FinishCheck(computed, &downloadIdentity_);
}

void PackageFileTask::FinishCheck(const uint8_t (&computed)[PackageFile::kMd5Size], const FileIdentity* checked) {
  Astring localPath;
  GetLocalPath(localPath);
  // Only a full checksum that matches verifies a file.
  if (file_.Md5Matches(computed)) {
    LMV_LOG(g_logStatusReports, kInfo, "MD5 check of file %s finished successfully", file_.file_path.c_str());
    if (checked) {
      VerifiedFiles::Shared().Remember(localPath.c_str(), *checked, file_.md5);
    }
    state_ = kStateVerified;
    hashedBytes_ = GetLocalFileSize();
    ReportProgressOfStage(kStageChecksum, hashedBytes_);
    file_.mode = kFileVerified;
    verifiedModePending_ = true;
    Succeed();
    return;
  }
  VerifiedFiles::Shared().Forget(localPath.c_str());
  static const char kDigits[] = "0123456789abcdef";
  std::string digest;
  for (uint8_t byte : computed) {
    digest.push_back(kDigits[byte >> 4]);
    digest.push_back(kDigits[byte & 0x0F]);
  }
  LMV_LOG(g_logStatusReports, kWarning, "Failed MD5 check of file %s: downloaded file has %s, should have %s",
          file_.file_path.c_str(), digest.c_str(), file_.GetMd5Hex().c_str());
  OnMd5Failed();
}

void PackageFileTask::OnMd5Failed() {
  state_ = kStateToDownload;
  packageTask_->SetOrder(PackageTask::kDownload);
  Astring localPath;
  GetLocalPath(localPath);
  if (!FileExists(localPath)) {
    LMV_LOG(g_logPackageFileTask, kError, "Integrity check failed, file %s does not exist.", localPath.c_str());
    if (SetMode(kFileNotPresent)) {
      Fail(TaskError::Failure(TaskError::kCategoryInconsistency, 0), true);
    }
    return;
  }
  VerifiedFiles::Shared().Forget(localPath.c_str());
  if (!DeleteIfPresent(localPath)) {
    LMV_LOG(g_logPackageFileTask, kError, "Failed to delete file %s", file_.file_path.c_str());
    Fail(TaskError::Failure(TaskError::kCategoryFileSystem, LastError()), false);
    return;
  }
  LMV_LOG(g_logPackageFileTask, kInfo, "Deleted file %s because invalid checksum", file_.file_path.c_str());
  if (SetMode(kFileNotPresent)) {
    Fail(TaskError::Failure(TaskError::kCategoryCheck, TaskError::kCodeCheckFailed), true);
  }
}

// --- Install and uninstall -------------------------------------------------------

bool PackageFileTask::StartJob(std::unique_ptr<CallJob> job, int32_t notStartedCode, CallJob*& held) {
  auto request = std::make_unique<ostrellib::core::JobStartRequest>();
  request->job = job.get();
  jobEnds_.Expect(*request);
  AthrMan* manager = AthrMan::Instance();
  if (!manager || !manager->StartJob(request.get())) {
    jobEnds_.Forget(job.get());
    Fail(TaskError::Failure(TaskError::kCategoryCheck, notStartedCode), true);
    return false;
  }
  request.release();  // the job thread's until its finished event comes back
  held = job.release();
  return true;
}

bool PackageFileTask::StartInstall() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  PackageDatabase* database = Host()->GetDatabase();
  bool installed = false;
  if (file_.mode == kFileVerified && file_.HasFullMd5() &&
      database->IsFileOfOtherInstalledPackage(packageTask_->GetPackage().id, file_, true, installed) == 0 &&
      installed) {
    // Two packages that list the same file share it: it is on the target
    // already, installed once and counted for both.
    LMV_LOG(g_logPackageFileTask, kInfo, "File %s is installed already for another package.",
            file_.file_path.c_str());
    state_ = kStateDone;
    if (!SetMode(kFileInstalled)) {
      return false;
    }
    sharedInstallBytes_ = GetLocalFileSize();  // its installed copy's
    Host()->ReportProgress(Transaction());
    Succeed();
    return true;
  }
  Astring prepared;
  GetPreparedPath(prepared);
  std::function<TaskError()> body = [this, database, prepared] { return DoInstall(database, prepared); };
  auto job = std::make_unique<CallJob>(kInstallJobType, jobGuard_.Wrap(std::move(body), TaskError::Cancelled()));
  if (!StartJob(std::move(job), TaskError::kCodeInstallJobNotStarted, installJob_)) {
    return false;
  }
  state_ = kStateInstalling;
  return true;
}

bool PackageFileTask::StartUninstall() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  if (file_.mode <= kFileNotPresent) {
    state_ = kStateDone;
    Succeed();
    return true;
  }
  PackageDatabase* database = Host()->GetDatabase();
  bool shared = false;
  const int32_t queried = database->IsFileOfOtherInstalledPackage(packageTask_->GetPackage().id, file_, false, shared);
  if (queried != 0) {
    Fail(TaskError::Failure(TaskError::kCategoryDatabase, queried), false);
    return false;
  }
  if (shared) {
    // Another installed package needs the file at that place (the installed
    // version of a package whose new version is removed again, or a file
    // that two packages list): only this package's record of it goes.
    LMV_LOG(g_logPackageFileTask, kInfo, "File %s stays on the target for another installed package.",
            file_.file_path.c_str());
  }
  // The file's own download, when its record says there is one (a file
  // downloaded but not installed): a download at that place of an installed
  // file belongs to another version, which is about to replace it.
  Astring download;
  if (file_.mode >= kFileDownloadStarted && file_.mode <= kFileVerified) {
    GetPreparedPath(download);
  }
  const bool removeFromTarget = !shared;
  std::function<TaskError()> body = [this, database, download, removeFromTarget] {
    return DoUninstall(database, download, removeFromTarget);
  };
  auto job = std::make_unique<CallJob>(kUninstallJobType, jobGuard_.Wrap(std::move(body), TaskError::Cancelled()));
  if (!StartJob(std::move(job), TaskError::kCodeUninstallJobNotStarted, uninstallJob_)) {
    return false;
  }
  state_ = kStateUninstalling;
  return true;
}

TaskError PackageFileTask::VerifyPreparedFile(PackageDatabase* database, const Astring& path) {
  // The prepared file may have changed or vanished since it was verified
  // (another run, another program): only the file that was checked may be
  // installed.
  if (!FileExists(path)) {
    VerifiedFiles::Shared().Forget(path.c_str());
    LMV_LOG(g_logPackageFileTask, kError, "Prepared file %s is missing.", path.c_str());
    database->MarkFileRemoved(file_.id);
    return TaskError::Failure(TaskError::kCategoryInconsistency, 0);
  }
  // The file verified in this process and not changed since (same size,
  // inode, modification and change times) needs no second read.
  if (VerifiedFiles::Shared().IsStillVerified(path.c_str(), file_.md5)) {
    return TaskError();
  }
  LMV_LOG(g_logPackageFileTask, kInfo, "Prepared file %s is checked again before it is installed.", path.c_str());
  uint8_t computed[PackageFile::kMd5Size];
  if (!DigestOfFile(path, computed) || !file_.Md5Matches(computed)) {
    LMV_LOG(g_logPackageFileTask, kError, "Prepared file %s no longer has its checksum.", path.c_str());
    DeleteIfPresent(path);
    database->MarkFileRemoved(file_.id);
    return TaskError::Failure(TaskError::kCategoryCheck, TaskError::kCodeCheckFailed);
  }
  return TaskError();
}

TaskError PackageFileTask::DoInstall(PackageDatabase* database, const Astring& prepared) {
  if (file_.mode == kFileVerified) {
    const TaskError verified = VerifyPreparedFile(database, prepared);
    if (!verified.IsSuccess()) {
      return verified;
    }
  }
  const TaskError result = InstallImpl();
  if (!result.IsSuccess()) {
    return result;
  }
  // Whatever is left at the prepared path now is not what was verified.
  VerifiedFiles::Shared().Forget(prepared.c_str());
  if (database->MarkFileInstalled(file_.id) != 0) {
    return TaskError::Failure(TaskError::kCategoryDatabase, 0);
  }
  return TaskError();
}

TaskError PackageFileTask::DoUninstall(PackageDatabase* database, const Astring& download, bool removeFromTarget) {
  if (!download.IsEmpty() && !DeleteIfPresent(download)) {
    return TaskError::Failure(TaskError::kCategoryFileSystem, LastError());
  }
  if (removeFromTarget) {
    const TaskError result = UninstallImpl();
    if (!result.IsSuccess()) {
      return result;
    }
    removedFromTarget_.store(true, std::memory_order_release);
  }
  if (database->MarkFileRemoved(file_.id) != 0) {
    return TaskError::Failure(TaskError::kCategoryDatabase, 0);
  }
  return TaskError();
}

void PackageFileTask::OnInstallJobDone(CallJob* finished) {
  std::unique_ptr<CallJob> job(finished);
  if (installJob_ == finished) {
    installJob_ = nullptr;
  }
  state_ = kStateDone;
  const TaskError result = job->GetResult();
  if (result.IsSuccess()) {
    file_.mode = kFileInstalled;
  } else if (result.category == TaskError::kCategoryCheck || result.category == TaskError::kCategoryInconsistency) {
    file_.mode = kFileNotPresent;  // the prepared file was found missing or changed
  }
  Host()->ReportProgress(Transaction());
  if (CheckCancelled()) {
    return;
  }
  if (!result.IsSuccess()) {
    Fail(result, false);
  } else {
    Succeed();
  }
}

void PackageFileTask::OnUninstallJobDone(CallJob* finished) {
  std::unique_ptr<CallJob> job(finished);
  if (uninstallJob_ == finished) {
    uninstallJob_ = nullptr;
  }
  state_ = kStateDone;
  const TaskError result = job->GetResult();
  if (result.IsSuccess()) {
    file_.mode = kFileNotPresent;
  }
  Host()->ReportProgress(Transaction());
  if (CheckCancelled()) {
    return;
  }
  if (!result.IsSuccess()) {
    Fail(result, false);
  } else {
    Succeed();
  }
}

// --- Cancel and undo -------------------------------------------------------------

void PackageFileTask::Cancel() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  cancelled_.store(true, std::memory_order_release);
  AthrMan* manager = AthrMan::Instance();
  switch (state_) {
    case kStateDownloading:
      if (downloadId_ >= 0 && Host()->GetDownloadManager()) {
        Host()->GetDownloadManager()->RemoveTask(static_cast<uint64_t>(downloadId_));
      }
      state_ = kStateToDownload;
      break;
    case kStateChecking:
      if (manager && md5Job_) {
        manager->CancelJob(md5Job_, ostrellib::core::AsyncMd5::kJobType);
      }
      state_ = kStateDownloaded;
      break;
    case kStateInstalling:
      if (manager && installJob_) {
        manager->CancelJob(installJob_, kInstallJobType);
      }
      state_ = kStateVerified;
      break;
    case kStateUninstalling:
      if (manager && uninstallJob_) {
        manager->CancelJob(uninstallJob_, kUninstallJobType);
      }
      // The revert of a removal goes by what was removed: a delete that runs
      // is let finish (it is short), and none starts after it.
      CloseJobs();
      state_ = kStateToDownload;
      break;
    default:
      if (packageTask_->GetPackage().operation == kOperationInstall) {
        _UndoInstall();
      }
  }
}

bool PackageFileTask::CheckCancelled() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!cancelled_.load(std::memory_order_acquire)) {
    return false;
  }
  // Only an installation is undone: a file of a removal that was not
  // removed is still installed.
  if (packageTask_->GetPackage().operation == kOperationInstall) {
    _UndoInstall();
  }
  error_ = TaskError::Cancelled();
  packageTask_->SetError(error_);
  packageTask_->SetStage(PackageTask::kStageFailed);
  Transaction()->OnPackageTaskDone(packageTask_, PackageTask::kFailed, error_);
  return true;
}

void PackageFileTask::_UndoInstall() {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(serviceThread_);
  Astring localPath;
  GetLocalPath(localPath);
  VerifiedFiles::Shared().Forget(localPath.c_str());
  downloadDigest_.reset();
  verifiedModePending_ = false;
  if (Host()->GetDatabase()->SetFileMode(file_.id, kFileNotPresent) != 0) {
    LMV_LOG(g_logPackageFileTask, kError, "Failed to revert changes in database for canceled file '%s'.",
            localPath.c_str());
    return;
  }
  if (!DeleteIfPresent(localPath)) {
    LMV_LOG(g_logPackageFileTask, kError, "Failed to delete canceled file '%s'.", localPath.c_str());
  }
}

} // namespace updaterlib
