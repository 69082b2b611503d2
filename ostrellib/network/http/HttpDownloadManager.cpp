/*
 * Keeps one slot for the running request and a queue for those waiting behind it. AddTask fills
 * the slot or the queue; when the running request reports its end, OnTaskFinished emits the event,
 * frees the slot and starts the next in line. A request that fails to start goes to StartNext,
 * which reports it and tries the one behind it. The slot and the queue change under the queue
 * lock, while these methods post their events without it, so that listeners can call back in.
 */
#include "ostrellib/network/http/HttpDownloadManager.h"

#include <new>
#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "ostrellib/network/http/HttpStatus.h"

LMV_DEFINE_LOG_MODULE(g_logHttpDownloadManager, "HttpDownloadManager");

namespace ostrellib::network::http {

using debug::kError;
using debug::kInfo;
using debug::kWarning;

std::shared_ptr<HttpDownloadManager> HttpDownloadManager::Create() {
  try {
    std::shared_ptr<HttpDownloadManager> manager(new HttpDownloadManager);
    // Only a weak reference is kept, and CreateRequest hands it to the requests; a shared one
    // would keep the manager alive for good.
    manager->self_ = manager;
    return manager;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HttpDownloadManager::~HttpDownloadManager() {
  std::deque<std::unique_ptr<HttpRequest>> dropped;
  std::shared_ptr<RunningRequest> running;
  {
    // Both are moved to locals first, so that cancelling and reporting run without the queue lock.
    std::lock_guard<std::recursive_mutex> guard(queueLock_);
    running.swap(running_);
    dropped.swap(queue_);
  }
  if (running) {
    // It finds the manager gone and deletes itself without an event; one
    // that is ending already is not touched.
    running->Cancel();
  }
  for (std::unique_ptr<HttpRequest>& request : dropped) {
    ReportDropped(*request);
    request.reset();
  }
}

void HttpDownloadManager::SetFactory(std::unique_ptr<HttpFactory> factory) {
  LMV_DCHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  factory_ = std::move(factory);
}

std::unique_ptr<HttpRequest> HttpDownloadManager::CreateRequest() {
  if (!factory_) {
    return nullptr;
  }
  // The id is used up even when the request is never added.
  std::unique_ptr<HttpRequest> request = factory_->CreateRequest(NextTaskId());
  if (request) {
    request->SetManager(self_);
  }
  return request;
}

uint64_t HttpDownloadManager::AddTask(std::unique_ptr<HttpRequest> request) {
  if (!request) {
    LMV_LOG(g_logHttpDownloadManager, kError, "No request to add.");
    return 0;
  }
  // Read now, because the request is moved away below and, once started, may delete itself before
  // this returns.
  const uint64_t taskId = request->TaskId();
  std::unique_ptr<HttpRequest> failed;
  {
    std::lock_guard<std::recursive_mutex> guard(queueLock_);
    if (running_) {
      queue_.push_back(std::move(request));
      return taskId;
    }
    failed = StartTask(std::move(request));
  }
  if (failed) {
    StartNext(std::move(failed));
  }
  return taskId;
}

bool HttpDownloadManager::RemoveTask(uint64_t taskId) {
  std::unique_ptr<HttpRequest> removed;
  {
    std::lock_guard<std::recursive_mutex> guard(queueLock_);
    if (running_ && running_->TaskId() == taskId) {
      if (running_->Cancel()) {
        // Its end has been decided already and is on its way: too late to
        // take it back.
        LMV_LOG(g_logHttpDownloadManager, kWarning, "Failed to remove running task ID %i.", taskId);
        return false;
      }
      // The slot stays taken until the end report, so the next request waits for that.
      LMV_LOG(g_logHttpDownloadManager, kInfo, "Cancelling running task ID %i.", taskId);
      return true;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if ((*it)->TaskId() == taskId) {
        removed = std::move(*it);
        queue_.erase(it);
        break;
      }
    }
  }
  if (!removed) {
    return false;
  }
  ReportDropped(*removed);
  return true;
}

uint64_t HttpDownloadManager::NextTaskId() {
  std::lock_guard<std::mutex> guard(idLock_);
  return nextTaskId_++;
}

std::unique_ptr<HttpRequest> HttpDownloadManager::StartTask(std::unique_ptr<HttpRequest> request) {
  if (running_) {
    LMV_LOG(g_logHttpDownloadManager, kError, "Unable to start new task. One is already running.");
    return nullptr;  // deleted here; never the case through AddTask or StartNext
  }
  // The slot is filled before Start. If the transfer ends at once on another thread, its event may
  // go out, but OnTaskFinished then waits for the queue lock, held by the caller, before it looks
  // at the slot.
  running_ = request->Handle();
  if (!request->Start()) {
    LMV_LOG(g_logHttpDownloadManager, kError, "Failed to start new download.");
    running_.reset();
    return request;
  }
  request.release();  // it deletes itself after its end report
  return nullptr;
}

void HttpDownloadManager::StartNext(std::unique_ptr<HttpRequest> failed) {
  // A request that could not start is reported as failed, so that neither
  // its requester nor the queue waits for it.
  while (failed) {
    const uint64_t taskId = failed->TaskId();
    failed.reset();
    EmitFinished(taskId, kHttpStatusFailed);
    std::lock_guard<std::recursive_mutex> guard(queueLock_);
    // Checked on each pass: while the event went out without the lock, a listener or another
    // thread may have started a request.
    if (running_ || queue_.empty()) {
      return;
    }
    std::unique_ptr<HttpRequest> next = std::move(queue_.front());
    queue_.pop_front();
    failed = StartTask(std::move(next));
  }
}

void HttpDownloadManager::OnTaskFinished(HttpRequest* request, int32_t status) {
  // Emitted while the ended request still holds the slot, so a task added by a listener joins the
  // end of the queue instead of overtaking those waiting.
  EmitFinished(request->TaskId(), status, request->GetBodyDigest());
  std::unique_ptr<HttpRequest> failed;
  {
    std::lock_guard<std::recursive_mutex> guard(queueLock_);
    if (running_ && running_->Holds(request)) {
      running_.reset();
    }
    if (!running_ && !queue_.empty()) {
      std::unique_ptr<HttpRequest> next = std::move(queue_.front());
      queue_.pop_front();
      failed = StartTask(std::move(next));
    }
  }
  StartNext(std::move(failed));
}

void HttpDownloadManager::OnTaskProgress(HttpRequest* request, uint32_t bytesReceived) {
  EmitProgress(request->TaskId(), bytesReceived);
}

void HttpDownloadManager::ReportDropped(HttpRequest& request) {
  EmitProgress(request.TaskId(), 0);
  EmitFinished(request.TaskId(), kHttpStatusCancelled);
}

void HttpDownloadManager::EmitFinished(uint64_t taskId, int32_t status, const std::optional<BodyDigest>& digest) {
  // Listeners run with this lock held, and one that calls RemoveTask can come back here on the
  // same thread, hence the recursive lock. Taking it while holding the queue lock could deadlock
  // with a listener on another thread that waits for the queue lock.
  std::lock_guard<std::recursive_mutex> guard(emitLock_);
  finishedNotifier.Post(std::make_unique<HttpEvent>(taskId, status, digest));
}

void HttpDownloadManager::EmitProgress(uint64_t taskId, uint32_t bytesReceived) {
  std::lock_guard<std::recursive_mutex> guard(emitLock_);
  progressNotifier.Post(std::make_unique<HttpProgressEvent>(taskId, bytesReceived));
}

} // namespace ostrellib::network::http
