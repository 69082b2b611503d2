// A request whose transfer the test plays by hand: Start and Cancel are
// recorded, and the test reports progress and the end itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/network/http/HttpFactory.h"
#include "ostrellib/network/http/HttpRequest.h"

// Each request writes its task id to one shared log when started, cancelled or destroyed, while
// the log's two flags decide what Start and Cancel return; the log must outlive the requests,
// since their destructors still write to it.
struct ScriptLog {
  std::vector<uint64_t> started;
  std::vector<uint64_t> cancelled;
  std::vector<uint64_t> deleted;
  bool failStart = false;
  bool cancelReportsEnded = false;
};

class ScriptedRequest : public ostrellib::network::http::HttpRequest {
public:
  ScriptedRequest(uint64_t taskId, ScriptLog* log) : HttpRequest(taskId), log_(log) {}
  ~ScriptedRequest() override { log_->deleted.push_back(TaskId()); }
  bool Start() override {
    // A refused start leaves no entry in started.
    if (log_->failStart) {
      return false;
    }
    log_->started.push_back(TaskId());
    return true;
  }
  bool Cancel() override {
    log_->cancelled.push_back(TaskId());
    return log_->cancelReportsEnded;
  }

private:
  ScriptLog* log_;
};

class ScriptedFactory : public ostrellib::network::http::HttpFactory {
public:
  explicit ScriptedFactory(ScriptLog* log) : log_(log) {}
  std::unique_ptr<ostrellib::network::http::HttpRequest> CreateRequest(uint64_t taskId) override {
    auto request = std::make_unique<ScriptedRequest>(taskId, log_);
    last = request.get();
    return request;
  }
  // Not owned: it dangles once the holder of the returned request destroys it.
  ScriptedRequest* last = nullptr;

private:
  ScriptLog* log_;
};
