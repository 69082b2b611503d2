#include "tools/lumavika_wizard/transport/RequestThr.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "ostrellib/debug/Log.h"
#include "ostrellib/network/http/HttpStatus.h"
#include "platform/system/Tick.h"

LMV_DEFINE_LOG_MODULE(g_logHttpRequestWizard, "HttpRequestWizard");

using ostrellib::debug::kError;
using ostrellib::network::http::kHttpStatusCancelled;
using ostrellib::network::http::kHttpStatusFailed;
using ostrellib::network::http::kHttpStatusNotFound;

namespace {

// A first block that starts like markup and says this is a "not found"
// page, although the server answered it with another status.
constexpr std::string_view kNotFoundText = "404 Not Found";
constexpr std::size_t kSniffMinimum = 13;

} // namespace

bool HttpRequestWizard::RequestThr::OutputFile::Create(const char* path) {
  Close();
  // A file left by an earlier run goes first (a link itself, never what it
  // points to); the new one is then created exclusively, so that a link
  // planted at the path cannot send the download anywhere else.
  platform::DeleteFile(path);
  handle_ = platform::OpenFile(path, true, platform::FileDisposition::kCreateNew);
  return IsOpen();
}

bool HttpRequestWizard::RequestThr::OutputFile::Write(const char* data, std::size_t bytes, std::size_t* written) {
  *written = 0;
  while (*written < bytes) {
    const std::size_t block = std::min<std::size_t>(bytes - *written, UINT32_MAX);
    uint32_t done = 0;
    const bool ok = platform::WriteFile(handle_, data + *written, static_cast<uint32_t>(block), &done);
    *written += done;
    if (!ok) {
      return false;
    }
  }
  return true;
}

void HttpRequestWizard::RequestThr::OutputFile::Close() {
  if (IsOpen()) {
    platform::CloseFile(handle_);
    handle_ = platform::kInvalidFileHandle;
  }
}

void HttpRequestWizard::RequestThr::CurlCleanup::operator()(void* handle) const {
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

void HttpRequestWizard::RequestThr::MultiCleanup::operator()(void* handle) const {
  curl_multi_cleanup(static_cast<CURLM*>(handle));
}

HttpRequestWizard::RequestThr::RequestThr(HttpRequestWizard* owner,
                                          const lumavika::transport::HttpTransportSettings& settings)
    : owner_(owner), settings_(settings) {}

HttpRequestWizard::RequestThr::~RequestThr() = default;

bool HttpRequestWizard::RequestThr::RequestCancel() {
  std::lock_guard<std::mutex> guard(endLock_);
  if (!ended_) {
    cancel_.store(true, std::memory_order_release);
    // A transfer waiting for data sees the flag now, not at its next timer.
    std::lock_guard<std::mutex> wakeGuard(wakeLock_);
    if (multi_ != nullptr) {
      curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
  }
  return ended_;
}

std::string HttpRequestWizard::RequestThr::BuildUrl(void* curl) const {
  const char* base = owner_->GetUrl();
  std::string url = base ? base : "";
  const ostrellib::network::http::HttpRequest::Parameters& parameters = owner_->GetParameters();
  if (parameters.empty()) {
    return url;
  }
  // Every name and value is escaped, so that '&', '=', '#' or a space in a
  // setting cannot change the query.
  auto escaped = [curl](const std::string& text) {
    std::string result;
    if (char* out = curl_easy_escape(static_cast<CURL*>(curl), text.c_str(), static_cast<int>(text.size()))) {
      result = out;
      curl_free(out);
    }
    return result;
  };
  // The query goes before a fragment ("#..." is never sent, and what follows
  // it is no query); a base URL that has a query of its own is continued,
  // not given a second '?'.
  const size_t hash = url.find('#');
  const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  url.resize(std::min(hash, url.size()));
  url += url.find('?') == std::string::npos ? '?' : '&';
  bool first = true;
  for (const auto& [name, value] : parameters) {
    if (!first) {
      url += '&';
    }
    first = false;
    url += escaped(name);
    url += '=';
    url += escaped(value);
  }
  return url + fragment;
}

void HttpRequestWizard::RequestThr::Run() {
  ran_ = true;
  status_ = kHttpStatusFailed;
  const char* target = owner_->GetTargetFile();
  if (!target || !*target) {
    LMV_LOG(g_logHttpRequestWizard, kError, "Task %i has no target file.", owner_->TaskId());
    return;
  }
  if (!output_.Create(target)) {
    LMV_LOG(g_logHttpRequestWizard, kError, "Failed to open %s for writing.", target);
    return;
  }
  bytesWritten_ = 0;
  curl_.reset(curl_easy_init());
  if (!curl_) {
    LMV_LOG(g_logHttpRequestWizard, kError, "Failed to set up a transfer for task %i.", owner_->TaskId());
    output_.Close();
    DeleteTarget();
    return;
  }
  CURL* curl = static_cast<CURL*>(curl_.get());
  const std::string url = BuildUrl(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // A server redirecting in a circle ends the transfer (too many redirects)
  // instead of holding the queue for ever.
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(settings_.maxRedirects));
  // Only web addresses, also after a redirection: an address taken from a
  // downloaded description must never reach local files or other services.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RequestThr::WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // The cancel flag is also seen while no data arrives.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &RequestThr::TransferInfoCallback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  // A server that does not answer or stalls ends the transfer instead of
  // blocking this request and every one queued behind it.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings_.lowSpeedLimit));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.lowSpeedTimeS));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);

  const auto result = static_cast<CURLcode>(Perform(curl));

  long responseCode = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode) != CURLE_OK) {
    responseCode = 0;
  }
  curl_.reset();

  const bool closed = CloseOutput();
  if (notFound_) {
    status_ = kHttpStatusNotFound;
  } else if (fileFailed_ || !closed) {
    status_ = kHttpStatusFailed;
  } else if (result != CURLE_OK) {
    // A transfer that broke off, also after the answer began: the file is
    // incomplete, whatever the server's status said.
    status_ = kHttpStatusFailed + static_cast<int32_t>(result);
  } else if (responseCode == 0) {
    status_ = kHttpStatusFailed;
  } else {
    status_ = static_cast<int32_t>(responseCode);
  }
  const bool failed = !notFound_ && (fileFailed_ || !closed || result != CURLE_OK) && !IsCancelRequested();
  if (!notFound_ && !failed && !IsCancelRequested() && responseCode != 0) {
    // Every byte of the body is in the file and in the digest.
    ostrellib::network::http::BodyDigest body;
    digest_.Final(body.md5);
    body.bytes = bytesWritten_;
    owner_->SetBodyDigest(body);
  }
  if (bytesWritten_ == 0 || failed) {
    // Nothing usable arrived: no file is left that could pass for the download.
    DeleteTarget();
  }
  if (failed) {
    LMV_LOG(g_logHttpRequestWizard, kError, "Task %i failed: %s (status %d).", owner_->TaskId(),
            curl_easy_strerror(result), status_);
  }
}

int HttpRequestWizard::RequestThr::Perform(void* easy) {
  CURL* curl = static_cast<CURL*>(easy);
  std::unique_ptr<void, MultiCleanup> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(static_cast<CURLM*>(multi.get()), curl) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLM* handle = static_cast<CURLM*>(multi.get());
  {
    std::lock_guard<std::mutex> guard(wakeLock_);
    multi_ = handle;
  }
  // The transfer runs in steps; between them it waits for data, for libcurl's
  // own timers (time-outs, the low-speed check) or for a cancel's wake-up.
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(handle, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(handle, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) {
      break;
    }
    if (IsCancelRequested()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(handle, nullptr, 0, kPollIntervalMs, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> guard(wakeLock_);
    multi_ = nullptr;
  }
  curl_multi_remove_handle(handle, curl);
  return result;
}

int HttpRequestWizard::RequestThr::ExitInstance() {
  std::lock_guard<std::mutex> guard(endLock_);
  ended_ = true;
  if (IsCancelRequested()) {
    status_ = kHttpStatusCancelled;
  }
  return 0;
}

void HttpRequestWizard::RequestThr::OnThreadEnd() {
  if (ran_) {
    // Deletes the request and, with it, this object.
    owner_->NotifyFinished(status_);
  }
}

bool HttpRequestWizard::RequestThr::CloseOutput() {
  // Every block went to the file as it came (a failed write is seen there).
  output_.Close();
  return true;
}

void HttpRequestWizard::RequestThr::DeleteTarget() {
  if (const char* target = owner_->GetTargetFile()) {
    platform::DeleteFile(target);
  }
}

std::size_t HttpRequestWizard::RequestThr::WriteCallback(char* data, std::size_t size, std::size_t count,
                                                         void* thread) {
  if (!thread) {
    return 0;
  }
  return static_cast<RequestThr*>(thread)->Write(data, size * count);
}

int HttpRequestWizard::RequestThr::TransferInfoCallback(void* thread, int64_t, int64_t, int64_t, int64_t) {
  return thread && static_cast<RequestThr*>(thread)->IsCancelRequested() ? 1 : 0;
}

std::size_t HttpRequestWizard::RequestThr::Write(const char* data, std::size_t bytes) {
  if (IsCancelRequested()) {
    return 0;
  }
  if (!output_.IsOpen()) {
    fileFailed_ = true;
    return 0;
  }
  if (bytesWritten_ == 0 && bytes > kSniffMinimum && data[0] == '<' &&
      std::string_view(data, bytes).find(kNotFoundText) != std::string_view::npos) {
    output_.Close();
    DeleteTarget();
    notFound_ = true;
    return 0;
  }
  std::size_t written = 0;
  if (!output_.Write(data, bytes, &written)) {
    fileFailed_ = true;
  }
  digest_.Update(data, written);
  bytesWritten_ += written;
  const uint32_t now = platform::GetTickCount();
  if (!progressReported_ || now - lastProgressTick_ >= kProgressIntervalMs) {
    progressReported_ = true;
    lastProgressTick_ = now;
    owner_->NotifyProgress(static_cast<uint32_t>(bytesWritten_));
  }
  return written;
}
