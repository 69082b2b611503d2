// Runs HTTP requests one at a time, first in first out, gives each a task
// id and reports progress and ends through two notifiers. The notifiers have
// no target thread: their listeners run on the thread that reports (the
// transport's thread for progress and ends, the caller's for RemoveTask and
// the destructor). Listeners may call the manager again. Requests are made,
// added and removed from any thread; the factory is set on the thread that
// made the manager (checked), before requests are made.
//
//   auto manager = HttpDownloadManager::Create();
//   manager->SetFactory(std::make_unique<SomeTransportFactory>());
//   manager->finishedNotifier.AddListener(this, &Me::OnHttpEnd);
//   std::unique_ptr<HttpRequest> request = manager->CreateRequest();
//   request->SetUrl(url); request->SetTargetFile(path);
//   request->AddParameter("lang", "en");
//   uint64_t id = manager->AddTask(std::move(request));
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/network/http/HttpFactory.h"
#include "ostrellib/network/http/HttpRequest.h"

namespace ostrellib::network::http {

class HttpDownloadManager : public core::ListenerBase {
public:
  // A new manager, always held by a shared pointer; empty when it could not be made.
  static std::shared_ptr<HttpDownloadManager> Create();
  // Cancels the running request (it ends on its own, without an event) and
  // reports every queued one as cancelled (progress 0, then status 450). A
  // running request that is ending meanwhile on its own thread is left alone.
  ~HttpDownloadManager() override;

  // The factory that makes the requests; the previous one is deleted. On
  // the thread that made the manager, before requests are made.
  void SetFactory(std::unique_ptr<HttpFactory> factory);
  // A new request with the next task id, not yet queued; null without a factory.
  std::unique_ptr<HttpRequest> CreateRequest();
  // Starts the request at once when none runs, else queues it. Returns its
  // task id (0 for a null request).
  uint64_t AddTask(std::unique_ptr<HttpRequest> request);
  // A queued request is taken out and reported cancelled (progress 0, then
  // status 450) before this returns. The running one is asked to stop; its
  // status 450 follows from its own thread. True in both cases; false when
  // no request has the id or the running one has already ended.
  bool RemoveTask(uint64_t taskId);
  // 1, 2, 3, ...
  uint64_t NextTaskId();

  // Reports of a running request (called through HttpRequest).
  void OnTaskFinished(HttpRequest* request, int32_t status);
  void OnTaskProgress(HttpRequest* request, uint32_t bytesReceived);

  // Emits HttpEvent.
  core::Notifier finishedNotifier;
  // Emits HttpProgressEvent.
  core::Notifier progressNotifier;

private:
  HttpDownloadManager() = default;

  // Called with the queue lock held. On failure the request is handed back
  // for reporting outside the lock.
  std::unique_ptr<HttpRequest> StartTask(std::unique_ptr<HttpRequest> request);
  // Starts queued requests until one runs; each that fails to start is
  // reported with status 451. Called without the queue lock.
  void StartNext(std::unique_ptr<HttpRequest> failed);
  void EmitFinished(uint64_t taskId, int32_t status, const std::optional<BodyDigest>& digest = std::nullopt);
  void EmitProgress(uint64_t taskId, uint32_t bytesReceived);
  void ReportDropped(HttpRequest& request);

  uint64_t nextTaskId_ = 1;
  std::unique_ptr<HttpFactory> factory_;
  // The running request's handle (a started request deletes itself; the
  // handle reaches it only until it ends).
  std::shared_ptr<RunningRequest> running_;
  // Guards running_ and queue_. Never held while emitting an event.
  std::recursive_mutex queueLock_;
  std::mutex idLock_;
  // Serialises the notifiers' walks, which reports from several threads would overlap.
  std::recursive_mutex emitLock_;
  std::deque<std::unique_ptr<HttpRequest>> queue_;
  std::weak_ptr<HttpDownloadManager> self_;
  // The thread that made the manager. The destructor is not checked: the
  // last reference may be dropped by a request's end report on its own thread.
  core::ThreadChecker ownerThread_{"HttpDownloadManager"};
};

} // namespace ostrellib::network::http
