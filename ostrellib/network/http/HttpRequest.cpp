#include "ostrellib/network/http/HttpRequest.h"

#include "ostrellib/debug/Log.h"
#include "ostrellib/network/http/HttpDownloadManager.h"

LMV_DEFINE_LOG_MODULE(g_logHttpRequest, "HttpRequest");

namespace ostrellib::network::http {

using debug::kError;
using debug::kWarning;

RunningRequest::RunningRequest(HttpRequest* request)
    : request_(request), identity_(request), taskId_(request->TaskId()) {}

bool RunningRequest::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  return request_ == nullptr || request_->Cancel();
}

void RunningRequest::Leave() {
  std::lock_guard<std::mutex> guard(lock_);
  request_ = nullptr;
}

HttpRequest::HttpRequest(uint64_t taskId) : taskId_(taskId), handle_(std::make_shared<RunningRequest>(this)) {}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::SetUrl(const char* url) {
  url_.reset();
  if (url) {
    url_ = url;
  }
  return true;
}

const char* HttpRequest::GetUrl() const {
  return url_ ? url_->c_str() : nullptr;
}

void HttpRequest::SetTargetFile(const char* path) {
  targetFile_.reset();
  if (path) {
    targetFile_ = path;
  }
}

const char* HttpRequest::GetTargetFile() const {
  return targetFile_ ? targetFile_->c_str() : nullptr;
}

void HttpRequest::AddParameter(const char* name, const char* value) {
  if (!name || !*name) {
    LMV_LOG(g_logHttpRequest, kError, "Request parameter must have name.");
    return;
  }
  if (!value) {
    LMV_LOG(g_logHttpRequest, kWarning, "Request parameter '%s' with NULL value.", name);
    value = "";
  }
  parameters_.emplace_back(name, value);
}

const HttpRequest::Parameters& HttpRequest::GetParameters() const {
  return parameters_;
}

void HttpRequest::Release() {
  delete this;
}

void HttpRequest::NotifyProgress(uint32_t bytesReceived) {
  if (std::shared_ptr<HttpDownloadManager> manager = manager_.lock()) {
    manager->OnTaskProgress(this, bytesReceived);
  }
}

void HttpRequest::NotifyFinished(int32_t status) {
  if (std::shared_ptr<HttpDownloadManager> manager = manager_.lock()) {
    manager->OnTaskFinished(this, status);
  }
  // The last reference may have been ours: the manager is gone by now then,
  // and it never deletes a request that has started. A manager being
  // destroyed on another thread may be cancelling this request through its
  // handle right now: leaving the handle waits for that.
  handle_->Leave();
  Release();
}

} // namespace ostrellib::network::http
