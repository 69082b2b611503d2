// One synchronisation with the update server: the update request (the base
// URL with the updater's query parameters) is queued on the download
// manager, which writes the answer into the description file; the answer is
// judged, parsed and handed to the updater service for the merge. Made by
// the service on its first synchronisation and reused for every later one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Notifier.h"

namespace ostrellib::localization {
class LocalizationConfig;
}
namespace ostrellib::network::http {
class HttpDownloadManager;
class HttpEvent;
}

namespace updaterlib {

class UpdaterService;

class SynchronizationService : public ostrellib::core::ListenerBase {
public:
  static constexpr uint64_t kNoTask = ~uint64_t{0};
  static constexpr const char* kDefaultBaseUrl = "http://updates.ostrel-software.com/lumavika/packages/";

  // Reads "PackagesUrl" and "RcStatus" of section "Updater" from the settings.
  SynchronizationService(const std::string& brand, const std::string& platform, const std::string& appVersion,
                         UpdaterService* service,
                         std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager,
                         const Astring& descriptionFile,
                         const ostrellib::localization::LocalizationConfig* localizationConfig);
  // Waits for a completion handler that is running, then detaches.
  ~SynchronizationService() override;

  // Runs synchronisation `run` of the service (service thread).
  void Start(uint64_t run);
  void Reset();
  // The request's preparation and queueing: 0, or a result code 1 to 5.
  // -1 when the run was cancelled before its request was queued.
  int32_t DownloadAvailablePackages();
  // Marks the outstanding request cancelled (its end is then ignored).
  void MarkCancelled() { cancelled_.store(true, std::memory_order_release); }
  uint64_t TaskId() const { return taskId_.load(std::memory_order_acquire); }

  const std::string& BaseUrl() const { return baseUrl_; }
  int32_t RcStatus() const { return rcStatus_; }

private:
  // Shared with the handler registered on the manager, so that a handler
  // running while this object is destroyed finds it gone.
  struct HandlerGuard {
    std::mutex lock;
    SynchronizationService* owner;
  };

  void OnHttpEvent(ostrellib::network::http::HttpEvent* event);
  // 0, 7 or 23 (23 already reported).
  int32_t ParseDescription(uint64_t run);
  void FinishWithError(uint64_t run, int32_t code, const char* text);
  void Detach();

  std::atomic<bool> cancelled_{false};
  const std::string brand_;
  const std::string platform_;
  const std::string appVersion_;
  const Astring descriptionFile_;
  const ostrellib::localization::LocalizationConfig* const localizationConfig_;
  std::shared_ptr<ostrellib::network::http::HttpDownloadManager> downloadManager_;
  UpdaterService* const service_;
  std::atomic<uint64_t> taskId_{kNoTask};
  std::atomic<uint64_t> run_{0};
  std::string baseUrl_ = kDefaultBaseUrl;
  int32_t rcStatus_ = -1;
  std::shared_ptr<HandlerGuard> guard_;
};

} // namespace updaterlib
