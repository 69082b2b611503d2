/*
 * Fetches the package description and passes its content to the updater service. Start clears the
 * old state, removes the previous description file and queues the request; the manager's finished
 * event then leads through OnHttpEvent to ParseDescription and the merge. The run number goes
 * along with each step, so that the service can turn away work of a run that was cancelled
 * meanwhile. The task id picks this object's download out of the manager's events.
 */
#include "updaterlib/SynchronizationService.h"

#include <string>

#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/core/ProductVersion.h"
#include "ostrellib/core/Translator.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"
#include "ostrellib/localization/LocalizationConfig.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "updaterlib/PackageParser.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterService.h"

LMV_DEFINE_LOG_MODULE(g_logSynchronizationService, "SynchronizationService");

namespace updaterlib {
namespace {

using ostrellib::debug::kError;
using ostrellib::network::http::HttpEvent;

// Makes the folder and every missing parent.
bool CreateFolderChain(const Astring& folder) {
  // The recursion climbs to the first folder that exists and creates downwards from there: with
  // only "a" present, "a/b/c" makes "a/b" and then "a/b/c".
  if (IsDirectory(folder)) {
    return true;
  }
  Astring parent = folder;
  if (parent.RemoveLastPathComponent() && !parent.IsEmpty() && !IsDirectory(parent)) {
    if (!CreateFolderChain(parent)) {
      return false;
    }
  }
  return MakeDirectory(folder.c_str()) && IsDirectory(folder);
}

// The decimal value as the settings write it: blanks and a sign, then digits
// up to the first other character; anything else reads 0.
int32_t ReadDecimal(const char* text) {
  if (text == nullptr) {
    return 0;
  }
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// A progress step of the synchronisation, its text through the installed translator.
ProgressEvent Step(const char* text, uint64_t done) {
  // The second argument counts towards 100: 0 while preparing, 25 once queued, 50 before parsing.
  return ProgressEvent(kStageSynchronization, TranslateText(GetTranslator(), text), done, 100);
}

} // namespace

SynchronizationService::SynchronizationService(
    const std::string& brand, const std::string& platform, const std::string& appVersion, UpdaterService* service,
    std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager, const Astring& descriptionFile,
    const ostrellib::localization::LocalizationConfig* localizationConfig)
    : brand_(brand),
      platform_(platform),
      appVersion_(appVersion),
      descriptionFile_(descriptionFile),
      localizationConfig_(localizationConfig),
      downloadManager_(std::move(downloadManager)),
      service_(service),
      guard_(std::make_shared<HandlerGuard>()) {
  guard_->owner = this;
  if (Aini* settings = GetConfigIni()) {
    // A missing or empty entry keeps the default base URL.
    if (const AiniEntry* url = settings->FindEntry("Updater", "PackagesUrl"); url && url->value && *url->value) {
      baseUrl_ = url->value;
    }
    // Without an entry the value stays -1 and no "rcstatus" is sent. An entry that holds no number
    // reads 0, which is sent.
    if (const AiniEntry* rc = settings->FindEntry("Updater", "RcStatus")) {
      rcStatus_ = ReadDecimal(rc->value);
    }
  }
}

SynchronizationService::~SynchronizationService() {
  {
    // Taking the lock waits for a running handler, and a later one finds no owner. The object must
    // therefore not be destroyed from within its own handler, whose thread already holds this
    // mutex.
    std::lock_guard<std::mutex> hold(guard_->lock);
    guard_->owner = nullptr;
  }
  DisconnectAll();
}

void SynchronizationService::Detach() {
  // Marks this object's entries dead: safe inside the manager's notification.
  DisconnectAll();
}

void SynchronizationService::Reset() {
  // Clears the cancel mark and the id of the earlier run; otherwise the new download's end would
  // be ignored as cancelled.
  cancelled_.store(false, std::memory_order_release);
  taskId_.store(kNoTask, std::memory_order_release);
  if (downloadManager_) {
    Detach();
  }
}

void SynchronizationService::Start(uint64_t run) {
  Reset();
  // Stored before the download is prepared, which reads the run number from here, as the finished
  // event does later.
  run_.store(run, std::memory_order_release);
  const int32_t result = DownloadAvailablePackages();
  // A positive result is still to be reported, 0 means the request is queued, and -1 stays silent
  // because the cancel has already ended the run.
  if (result > 0) {
    FinishWithError(run, result, nullptr);
  } else if (result == 0) {
    service_->PostProgress(Step("downloading available packages info", 25));
  }
}

int32_t SynchronizationService::DownloadAvailablePackages() {
  const uint64_t run = run_.load(std::memory_order_acquire);
  service_->PostProgress(Step("preparing for download", 0));
  if (!downloadManager_) {
    LMV_LOG(g_logSynchronizationService, kError, "Download Manager does not exists.");
    return kResultNoDownloadManager;
  }
  Astring cacheFolder = descriptionFile_;
  if (!cacheFolder.RemoveLastPathComponent() || cacheFolder.IsEmpty()) {
    LMV_LOG(g_logSynchronizationService, kError, "Cache file '%s' is root.", descriptionFile_);
    return kResultCacheFileIsRoot;
  }
  if (!IsDirectory(cacheFolder) && !CreateFolderChain(cacheFolder)) {
    LMV_LOG(g_logSynchronizationService, kError, "Unable to create cache dir '%s'.", cacheFolder);
    return kResultCacheFolderNotCreated;
  }
  // An earlier answer must be gone before the download, so that it cannot be parsed as the new
  // one.
  if (FileExists(descriptionFile_)) {
    Afile old(descriptionFile_.c_str());
    if (!old.Delete()) {
      LMV_LOG(g_logSynchronizationService, kError, "Failed to delete old file '%s'.", descriptionFile_);
      return kResultOldDescriptionNotDeleted;
    }
  }

  std::unique_ptr<ostrellib::network::http::HttpRequest> request = downloadManager_->CreateRequest();
  if (!request) {
    return kResultDownloadNotQueued;
  }
  request->SetUrl(baseUrl_.c_str());
  request->SetTargetFile(descriptionFile_.c_str());
  request->SetRequesterValue(0);
  Astring installer;
  // An unknown version is sent as an empty parameter and does not stop the synchronisation.
  if (!GetProductVersion(installer)) {
    installer = "";
  }
  request->AddParameter("platform", platform_.c_str());
  request->AddParameter("appversion", appVersion_.c_str());
  request->AddParameter("installer", installer.c_str());
  request->AddParameter("installer_platform", GetPlatformInfo()->c_str());
  request->AddParameter("brand", brand_.c_str());
  request->AddParameter("lang", localizationConfig_ ? localizationConfig_->GetLanguageId() : "");
  if (rcStatus_ >= 0) {
    request->AddParameter("rcstatus", std::to_string(rcStatus_).c_str());
  }

  // Read while the request is still held here, since AddTask takes it over. The service and
  // taskId_ thus know the id before the download can finish.
  const uint64_t taskId = request->TaskId();
  // A run cancelled before this point ends here: its end has been reported
  // and nothing is queued.
  if (!service_->AdmitSynchronization(run, taskId)) {
    return -1;
  }
  taskId_.store(taskId, std::memory_order_release);
  std::shared_ptr<HandlerGuard> guard = guard_;
  // Registered before the request is queued, so that even a very quick end is heard. The handler
  // shares the guard, which keeps the mutex alive after this object is gone.
  downloadManager_->finishedNotifier.AddListener(this, [guard](ostrellib::core::Event* event) {
    std::lock_guard<std::mutex> hold(guard->lock);
    if (guard->owner) {
      guard->owner->OnHttpEvent(static_cast<HttpEvent*>(event));
    }
  });
  const uint64_t queued = downloadManager_->AddTask(std::move(request));
  if (queued == 0) {
    return kResultDownloadNotQueued;
  }
  // A Cancel between the admission and the queueing found no task to remove.
  if (!service_->IsSynchronizationCurrent(run)) {
    downloadManager_->RemoveTask(queued);
    return -1;
  }
  return 0;
}

void SynchronizationService::OnHttpEvent(HttpEvent* event) {
  const uint64_t expected = taskId_.load(std::memory_order_acquire);
  // The notifier also announces other downloads of the manager. After a cancel, only the end of
  // the own download removes the listener; foreign events change nothing.
  if (cancelled_.load(std::memory_order_acquire)) {
    if (event->taskId == expected) {
      Detach();
    }
    return;
  }
  if (event->taskId != expected) {
    return;
  }
  const uint64_t run = run_.load(std::memory_order_acquire);
  // Cleared and detached before the answer is handled, so a repeated event for the same download
  // no longer matches.
  taskId_.store(kNoTask, std::memory_order_release);
  Detach();
  if (event->status >= 200 && event->status <= 299) {
    const int32_t result = ParseDescription(run);
    // A server error was reported with its text inside ParseDescription; reporting it here again
    // would end the run twice.
    if (result != kResultOk && result != kResultServerError) {
      FinishWithError(run, result, nullptr);
    }
    return;
  }
  // Any status outside 200 to 299 lands here: 404 gives "(Error code [6-404])" followed by the
  // support hint.
  const std::string text =
      "(Error code [6-" + std::to_string(event->status) + "]). Please contact technical support.";
  FinishWithError(run, kResultDownloadFailed, text.c_str());
}

int32_t SynchronizationService::ParseDescription(uint64_t run) {
  if (!service_->IsSynchronizationCurrent(run)) {
    return kResultOk;  // cancelled meanwhile: reported already
  }
  service_->PostProgress(Step("parsing packages info", 50));
  PackageParser parser;
  if (!parser.ParseFile(descriptionFile_.c_str())) {
    return kResultParseFailed;
  }
  // A file that parses well can still carry an error text from the server. That text ends the run,
  // and nothing is merged.
  const std::string error = parser.GetErrorText();
  if (!error.empty()) {
    FinishWithError(run, kResultServerError, error.c_str());
    return kResultServerError;
  }
  // From here the service carries the run on; the result only says that the description was handed
  // over.
  service_->MergeUpdateDescription(run, parser.Groups(), parser.Packages());
  return kResultOk;
}

// The text is null where only the code describes the failure.
void SynchronizationService::FinishWithError(uint64_t run, int32_t code, const char* text) {
  service_->FinishSynchronization(run, code, text);
}

} // namespace updaterlib
