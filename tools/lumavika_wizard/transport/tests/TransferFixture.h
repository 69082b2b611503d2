// A download manager with the libcurl transport, the loopback server with
// the answers below, a temporary folder and a thread-safe record of the
// manager's events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "tools/lumavika_wizard/transport/HttpRequestWizard.h"

using lmv::testing::HttpAnswer;
using lmv::testing::LoopbackServer;
using lmv::testing::TempFolder;
using ostrellib::network::http::HttpDownloadManager;
using ostrellib::network::http::HttpEvent;
using ostrellib::network::http::HttpProgressEvent;
using ostrellib::network::http::HttpRequest;

// Counts the requests alive, so that a test can wait until every transfer
// thread has deleted its request.
struct RequestCensus {
  std::mutex lock;
  std::condition_variable changed;
  int alive = 0;

  bool WaitForNone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, limit, [this] { return alive == 0; });
  }
};

class CountedRequest : public HttpRequestWizard {
public:
  CountedRequest(uint64_t taskId, const lumavika::transport::HttpTransportSettings& settings, RequestCensus* census)
      : HttpRequestWizard(taskId, settings), census_(census) {
    std::lock_guard<std::mutex> guard(census_->lock);
    ++census_->alive;
  }
  ~CountedRequest() override {
    std::lock_guard<std::mutex> guard(census_->lock);
    --census_->alive;
    census_->changed.notify_all();
  }

private:
  RequestCensus* census_;
};

class CountedFactory : public ostrellib::network::http::HttpFactory {
public:
  CountedFactory(const lumavika::transport::HttpTransportSettings& settings, RequestCensus* census)
      : inner_(settings), settings_(settings), census_(census) {}
  std::unique_ptr<HttpRequest> CreateRequest(uint64_t taskId) override {
    return std::make_unique<CountedRequest>(taskId, settings_, census_);
  }

private:
  HttpFactoryWizard inner_;  // sets libcurl up
  lumavika::transport::HttpTransportSettings settings_;
  RequestCensus* census_;
};

struct TimedEvent {
  uint64_t taskId;
  bool end;
  int64_t value;  // status or bytes
  std::chrono::steady_clock::time_point when;
};

class EventRecord : public ostrellib::core::ListenerBase {
public:
  explicit EventRecord(HttpDownloadManager& manager) {
    manager.finishedNotifier.AddListener(this, &EventRecord::OnEnd);
    manager.progressNotifier.AddListener(this, &EventRecord::OnProgress);
  }
  void OnEnd(HttpEvent* event) {
    std::function<void(const HttpEvent&)> hook;
    {
      std::lock_guard<std::mutex> guard(lock_);
      events_.push_back({event->taskId, true, event->status, std::chrono::steady_clock::now()});
      digests_[event->taskId] = event->digest;
      hook = onEnd;
    }
    if (hook) {
      hook(*event);
    }
    changed_.notify_all();
  }
  void OnProgress(HttpProgressEvent* event) {
    std::function<void(const HttpProgressEvent&)> hook;
    {
      std::lock_guard<std::mutex> guard(lock_);
      events_.push_back({event->taskId, false, event->bytesReceived, std::chrono::steady_clock::now()});
      hook = onProgress;
    }
    if (hook) {
      hook(*event);
    }
    changed_.notify_all();
  }
  // Waits for the task's end; its status, or -1 when it did not come in time.
  int64_t WaitForEnd(uint64_t taskId, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock<std::mutex> guard(lock_);
    int64_t status = -1;
    changed_.wait_for(guard, limit, [&] {
      for (const TimedEvent& event : events_) {
        if (event.end && event.taskId == taskId) {
          status = event.value;
          return true;
        }
      }
      return false;
    });
    return status;
  }
  bool WaitForProgress(uint64_t taskId, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
      for (const TimedEvent& event : events_) {
        if (!event.end && event.taskId == taskId) {
          return true;
        }
      }
      return false;
    });
  }
  // The digest the task's end carried (empty when none, or no end yet).
  std::optional<ostrellib::network::http::BodyDigest> Digest(uint64_t taskId) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = digests_.find(taskId);
    return it == digests_.end() ? std::nullopt : it->second;
  }
  std::vector<TimedEvent> Events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }
  // The ends in the order they came, as task ids.
  std::vector<uint64_t> EndOrder() {
    std::vector<uint64_t> order;
    for (const TimedEvent& event : Events()) {
      if (event.end) {
        order.push_back(event.taskId);
      }
    }
    return order;
  }

  std::function<void(const HttpEvent&)> onEnd;
  std::function<void(const HttpProgressEvent&)> onProgress;

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<TimedEvent> events_;
  std::map<uint64_t, std::optional<ostrellib::network::http::BodyDigest>> digests_;
};

// The loopback server's answers, by path:
//   /body       200 "hello, loopback"
//   /missing    404 with a plain-text body
//   /fake404    200 with an HTML page saying "404 Not Found"
//   /plain404   200 with text that mentions "404 Not Found" but is no markup
//   /empty      200 with an empty body
//   /drop       announces 100000 bytes, sends 1000 and drops the connection
//   /stall      announces 100000 bytes, sends 100 and then nothing
//   /slow       8 pieces of 1000 bytes, 100 ms apart
//   /echo       200 with the request's path and query as its body
//   /tofile     302 to a file:// address
//   /loop       302 to itself
//   /hops/<n>   302 to /hops/<n-1> (n up to 20); /hops/0 is 200 "arrived"
//   /drip       one byte every 500 ms (60 bytes)
inline void ServeTransferAnswers(LoopbackServer& server) {
  server.Serve("/body", {.body = "hello, loopback", .contentType = "text/plain"});
  server.Serve("/missing", {.status = 404, .body = "no such file here", .contentType = "text/plain"});
  server.Serve("/fake404", {.body = "<html><head><title>404 Not Found</title></head><body>gone</body></html>",
                            .contentType = "text/html"});
  server.Serve("/plain404",
               {.body = "this text mentions 404 Not Found but is no markup", .contentType = "text/plain"});
  server.Serve("/empty", {.contentType = "text/plain"});
  server.Serve("/drop", {.body = std::string(100000, 'd'), .sendOnly = 1000});
  server.Serve("/stall", {.body = std::string(100000, 's'), .sendOnly = 100, .holdOpen = true});
  server.Serve("/slow",
               {.body = std::string(8000, 'w'), .pieceSize = 1000, .pieceDelay = std::chrono::milliseconds(100)});
  server.ServeFrom("/echo", LoopbackServer::Responder([](const std::string& target) {
                 return HttpAnswer{.body = target, .contentType = "text/plain"};
               }));
  server.Serve("/tofile", {.status = 302, .location = "file:///etc/hostname"});
  server.Serve("/loop", {.status = 302, .location = "/loop"});
  server.Serve("/hops/0", {.body = "arrived", .contentType = "text/plain"});
  for (int left = 1; left <= 20; ++left) {
    server.Serve("/hops/" + std::to_string(left), {.status = 302, .location = "/hops/" + std::to_string(left - 1)});
  }
  server.Serve("/drip", {.body = std::string(60, 'd'), .pieceSize = 1, .pieceDelay = std::chrono::milliseconds(500)});
}

class TransferFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsRunning());
    ServeTransferAnswers(server);
    folder = temp.Path();
    manager = HttpDownloadManager::Create();
    ASSERT_TRUE(manager);
    lumavika::transport::HttpTransportSettings settings;
    settings.connectTimeoutMs = 2000;
    manager->SetFactory(std::make_unique<CountedFactory>(settings, &census));
    record = std::make_unique<EventRecord>(*manager);
  }
  void TearDown() override {
    manager.reset();
    EXPECT_TRUE(census.WaitForNone(std::chrono::milliseconds(5000)));
    record.reset();
  }

  std::string Target(const std::string& name) const { return (folder / name).string(); }

  uint64_t Add(const std::string& url, const std::string& target,
               const std::vector<std::pair<const char*, const char*>>& parameters = {}) {
    std::unique_ptr<HttpRequest> request = manager->CreateRequest();
    request->SetUrl(url.c_str());
    request->SetTargetFile(target.c_str());
    for (const auto& [name, value] : parameters) {
      request->AddParameter(name, value);
    }
    return manager->AddTask(std::move(request));
  }

  static std::string ReadFile(const std::string& path) { return lmv::testing::ReadWholeFile(path); }

  LoopbackServer server;
  TempFolder temp;
  RequestCensus census;
  std::filesystem::path folder;
  std::shared_ptr<HttpDownloadManager> manager;
  std::unique_ptr<EventRecord> record;
};
