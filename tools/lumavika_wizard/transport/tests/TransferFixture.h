// A download manager with the libcurl transport, a loopback server, a
// temporary folder and a thread-safe record of the manager's events.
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
#include <string>
#include <vector>

#include "ostrellib/core/Notifier.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "tools/lumavika_wizard/transport/HttpRequestWizard.h"
#include "tools/lumavika_wizard/transport/tests/LoopbackServer.h"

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
};

class TransferFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsRunning());
    folder = std::filesystem::temp_directory_path() /
             ("lmv_http_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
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
    std::filesystem::remove_all(folder);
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

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  LoopbackServer server;
  RequestCensus census;
  std::filesystem::path folder;
  std::shared_ptr<HttpDownloadManager> manager;
  std::unique_ptr<EventRecord> record;
};
