// One HTTP transfer: a URL with its query parameters, fetched into a target
// file. Made by the download manager's factory, filled in by the requester,
// run by a transport. A started request reports its end exactly once
// (NotifyFinished) and then deletes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostrellib/network/http/BodyDigest.h"

namespace ostrellib::network::http {

class HttpDownloadManager;
class HttpRequest;

// A started request as its manager holds it. The request leaves its handle
// (under the handle's lock) before it deletes itself at its end, and the
// manager reaches the request only through the handle, under that lock: a
// request that ends on its own thread is never touched once it may be gone,
// and never goes while the manager is cancelling it.
class RunningRequest {
public:
  explicit RunningRequest(HttpRequest* request);
  RunningRequest(const RunningRequest&) = delete;
  RunningRequest& operator=(const RunningRequest&) = delete;

  // Whether this is the handle of the request (compared, never touched).
  bool Holds(const HttpRequest* request) const { return request == identity_; }
  uint64_t TaskId() const { return taskId_; }
  // Asks the request to stop (HttpRequest::Cancel). True when the request
  // has ended (or is ending) already, without touching it.
  bool Cancel();
  // The request's end: from here on the handle no longer reaches it.
  void Leave();

private:
  std::mutex lock_;
  HttpRequest* request_;
  const HttpRequest* const identity_;
  const uint64_t taskId_;
};

class HttpRequest {
public:
  using Parameter = std::pair<std::string, std::string>;
  using Parameters = std::vector<Parameter>;

  explicit HttpRequest(uint64_t taskId);
  virtual ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Replaces the URL; null leaves none. Always true.
  virtual bool SetUrl(const char* url);
  // The URL, or null.
  virtual const char* GetUrl() const;
  // Replaces the target file's path; null leaves none.
  virtual void SetTargetFile(const char* path);
  virtual const char* GetTargetFile() const;
  // Appends a query parameter (duplicates allowed, order kept). A null or
  // empty name is refused and logged; a null value becomes empty.
  virtual void AddParameter(const char* name, const char* value);
  virtual const Parameters& GetParameters() const;

  // Begins the transfer; it runs and ends on its own.
  virtual bool Start() = 0;
  // Asks a started transfer to stop (it then ends with status 450). True
  // when the transfer had already ended, so the request changes nothing.
  virtual bool Cancel() = 0;
  // Deletes the request.
  virtual void Release();

  // Reports from the transport's thread. Both reach the manager only while
  // it still exists. NotifyFinished then leaves the request's handle and
  // deletes the request: nothing may touch it afterwards.
  void NotifyProgress(uint32_t bytesReceived);
  void NotifyFinished(int32_t status);
  // Set by the transport's thread before NotifyFinished when the whole body
  // arrived and was digested; the end event carries it.
  void SetBodyDigest(const BodyDigest& digest) { bodyDigest_ = digest; }
  const std::optional<BodyDigest>& GetBodyDigest() const { return bodyDigest_; }

  uint64_t TaskId() const { return taskId_; }
  // A value of the requester's own; the library never reads it.
  int32_t RequesterValue() const { return requesterValue_; }
  void SetRequesterValue(int32_t value) { requesterValue_ = value; }
  void SetManager(std::weak_ptr<HttpDownloadManager> manager) { manager_ = std::move(manager); }
  // The handle through which the manager reaches the request once it has started.
  const std::shared_ptr<RunningRequest>& Handle() const { return handle_; }

private:
  const uint64_t taskId_;
  int32_t requesterValue_ = 0;
  std::optional<std::string> url_;
  std::optional<std::string> targetFile_;
  Parameters parameters_;
  std::optional<BodyDigest> bodyDigest_;
  std::weak_ptr<HttpDownloadManager> manager_;
  const std::shared_ptr<RunningRequest> handle_;
};

} // namespace ostrellib::network::http
