/*
 * Drives the download manager with scripted requests that progress and end when a test says so,
 * which lets the queue's order be checked without a network. The fixture's recorder turns events
 * into short strings, and the script log notes which requests were started, cancelled and deleted;
 * the tests compare both after each step. Since a started request owns itself, a test must end it
 * with NotifyFinished or it leaks. Two tests outside the fixture use a real second thread: one for
 * a request ending during its manager's destruction, one for the thread check in SetFactory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/core/ThreadChecker.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/debug/LogSink.h"
#include "ostrellib/network/http/HttpDownloadManager.h"
#include "ostrellib/network/http/HttpEvents.h"
#include "ostrellib/network/http/HttpStatus.h"
#include "ostrellib/network/http/tests/ScriptedRequest.h"
#include "tests/support/CaptureSink.h"
#include "ostrellib/system/tests/ThreadTestHelpers.h"

using namespace ostrellib::network::http;

namespace {

using lmv::testing::CaptureSink;

// Records every event as "p<id>:<bytes>" or "e<id>:<status>".
class Recorder : public ostrellib::core::ListenerBase {
public:
  explicit Recorder(HttpDownloadManager& manager) {
    manager.finishedNotifier.AddListener(this, &Recorder::OnEnd);
    manager.progressNotifier.AddListener(this, &Recorder::OnProgress);
  }
  void OnEnd(HttpEvent* event) {
    events.push_back("e" + std::to_string(event->taskId) + ":" + std::to_string(event->status));
    if (onEnd) {
      onEnd(*event);
    }
  }
  void OnProgress(HttpProgressEvent* event) {
    EXPECT_EQ(event->totalSize, -1);
    events.push_back("p" + std::to_string(event->taskId) + ":" + std::to_string(event->bytesReceived));
  }
  std::vector<std::string> events;
  // Runs inside the manager's report, after the event is recorded, so a test can call the manager
  // from there.
  std::function<void(const HttpEvent&)> onEnd;
};

class HttpDownloadManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ostrellib::debug::AttachSink("HttpDownloadManager", ostrellib::debug::kDebug, &sink);
    manager = HttpDownloadManager::Create();
    ASSERT_TRUE(manager);
    auto owned = std::make_unique<ScriptedFactory>(&log);
    // A plain pointer to a factory that the manager owns from the next line on; it is valid only
    // as long as the manager keeps it.
    factory = owned.get();
    manager->SetFactory(std::move(owned));
    recorder = std::make_unique<Recorder>(*manager);
  }
  void TearDown() override {
    recorder.reset();
    manager.reset();
  }

  // Creates and adds a request; returns the request (alive while running or queued).
  ScriptedRequest* Add() {
    std::unique_ptr<HttpRequest> request = manager->CreateRequest();
    request->SetUrl("http://127.0.0.1/");
    request->SetTargetFile("/tmp/x");
    ScriptedRequest* raw = factory->last;
    manager->AddTask(std::move(request));
    return raw;
  }

  CaptureSink sink;
  // Declared before the manager, so it outlives the queued requests, which note their deletion
  // here.
  ScriptLog log;
  ScriptedFactory* factory = nullptr;
  std::shared_ptr<HttpDownloadManager> manager;
  std::unique_ptr<Recorder> recorder;
};

TEST_F(HttpDownloadManagerTest, NoFactoryNoRequest) {
  auto bare = HttpDownloadManager::Create();
  EXPECT_EQ(bare->CreateRequest(), nullptr);
}

// Ids 1 and 2 go to requests dropped without being added, so the added one gets 3; a null request
// gives 0.
TEST_F(HttpDownloadManagerTest, TaskIdsCountEveryCreatedRequest) {
  EXPECT_EQ(manager->CreateRequest()->TaskId(), 1u);
  EXPECT_EQ(manager->CreateRequest()->TaskId(), 2u);
  ScriptedRequest* third = Add();
  EXPECT_EQ(third->TaskId(), 3u);
  EXPECT_EQ(manager->AddTask(nullptr), 0u);
  third->NotifyFinished(200);
}

TEST_F(HttpDownloadManagerTest, OneRequestRunsAtATimeInOrderAdded) {
  ScriptedRequest* first = Add();
  ScriptedRequest* second = Add();
  Add();
  EXPECT_EQ(log.started, std::vector<uint64_t>{1});
  first->NotifyProgress(100);
  first->NotifyFinished(200);
  EXPECT_EQ(log.started, (std::vector<uint64_t>{1, 2}));
  // A 404 end moves the queue on just as a 200 does.
  second->NotifyFinished(404);
  EXPECT_EQ(log.started, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"p1:100", "e1:200", "e2:404"}));
  EXPECT_EQ(log.deleted, (std::vector<uint64_t>{1, 2}));
  factory->last->NotifyFinished(200);
}

TEST_F(HttpDownloadManagerTest, RemovingQueuedRequestReportsItCancelledAndItNeverStarts) {
  ScriptedRequest* first = Add();
  Add();
  Add();
  EXPECT_TRUE(manager->RemoveTask(2));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"p2:0", "e2:450"}));
  EXPECT_EQ(log.deleted, std::vector<uint64_t>{2});
  // A second removal finds nothing and emits nothing, so the event count stays at two.
  EXPECT_FALSE(manager->RemoveTask(2));
  EXPECT_FALSE(manager->RemoveTask(99));
  EXPECT_EQ(recorder->events.size(), 2u);
  first->NotifyFinished(200);
  EXPECT_EQ(log.started, (std::vector<uint64_t>{1, 3}));
  factory->last->NotifyFinished(200);
}

TEST_F(HttpDownloadManagerTest, RemovingRunningRequestCancelsItAndSaysSo) {
  ScriptedRequest* first = Add();
  EXPECT_TRUE(manager->RemoveTask(1));
  EXPECT_EQ(log.cancelled, std::vector<uint64_t>{1});
  EXPECT_TRUE(sink.Heard("Cancelling running task ID 1."));
  EXPECT_TRUE(recorder->events.empty());  // its end comes from its own thread
  // From here the scripted Cancel answers that the end is already decided, which makes RemoveTask
  // return false.
  log.cancelReportsEnded = true;
  EXPECT_FALSE(manager->RemoveTask(1));
  EXPECT_TRUE(sink.Heard("HttpDownloadManager:2:Failed to remove running task ID 1."));
  first->NotifyFinished(kHttpStatusCancelled);
  EXPECT_EQ(recorder->events, std::vector<std::string>{"e1:450"});
}

TEST_F(HttpDownloadManagerTest, DestroyedManagerReportsQueuedRequestsAndCancelsRunningOne) {
  ScriptedRequest* first = Add();
  Add();
  Add();
  // Points into the recorder object, which stays where it is when its unique_ptr is moved.
  std::vector<std::string>* events = &recorder->events;
  auto keep = std::move(recorder);  // outlives the manager
  manager.reset();
  EXPECT_EQ(*events, (std::vector<std::string>{"p2:0", "e2:450", "p3:0", "e3:450"}));
  EXPECT_EQ(log.cancelled, std::vector<uint64_t>{1});
  EXPECT_EQ(log.deleted, (std::vector<uint64_t>{2, 3}));
  // The running request ends later, finds no manager and only deletes itself.
  first->NotifyFinished(kHttpStatusCancelled);
  EXPECT_EQ(events->size(), 4u);
  EXPECT_EQ(log.deleted, (std::vector<uint64_t>{2, 3, 1}));
}

// When request 1 ends, the queue holds 2 and 3. The listener removes 3 and adds 4, which is queued
// because request 1 still holds the slot; so 2 starts next and 4 waits behind it.
TEST_F(HttpDownloadManagerTest, ListenersMayCallTheManagerFromInsideItsReports) {
  ScriptedRequest* first = Add();
  ScriptedRequest* second = Add();
  Add();
  // At the end of the first request, remove the third and add a fourth.
  recorder->onEnd = [this](const HttpEvent& event) {
    if (event.taskId == 1) {
      EXPECT_TRUE(manager->RemoveTask(3));
      Add();
    }
  };
  first->NotifyFinished(200);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"e1:200", "p3:0", "e3:450"}));
  EXPECT_EQ(log.started, (std::vector<uint64_t>{1, 2}));
  recorder->onEnd = nullptr;
  EXPECT_TRUE(manager->RemoveTask(4));  // queued behind request 2
  second->NotifyFinished(200);
}

// Ending request 1 makes the manager try 2 and then 3 in one go, each failing with 451. The slot
// is then free, so request 4 starts at once.
TEST_F(HttpDownloadManagerTest, RequestThatFailsToStartIsReportedAndTheQueueMovesOn) {
  ScriptedRequest* first = Add();
  Add();
  Add();
  log.failStart = true;
  first->NotifyFinished(200);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"e1:200", "e2:451", "e3:451"}));
  EXPECT_TRUE(sink.Heard("Failed to start new download."));
  log.failStart = false;
  Add();
  EXPECT_EQ(log.started, (std::vector<uint64_t>{1, 4}));
  factory->last->NotifyFinished(200);
}

// A request whose transfer ends on a thread of its own at the very moment
// its manager, being destroyed, cancels it: its Cancel lets that thread
// report the end and then gives the request time to delete itself.
struct EndRace {
  // Kept outside the request, so that it can be joined after the request has deleted itself.
  std::thread transfer;
  std::atomic<bool> deleted{false};
  std::atomic<bool> deletedDuringCancel{false};
};

class EndingRequest : public HttpRequest {
public:
  EndingRequest(uint64_t taskId, EndRace* race) : HttpRequest(taskId), race_(race) {}
  ~EndingRequest() override { race_->deleted = true; }
  bool Start() override { return true; }
  bool Cancel() override {
    EndRace* race = race_;  // the request itself may be gone below
    // NotifyFinished finds no manager, as the destructor is already running, and then blocks in
    // Leave on the handle's lock, which RunningRequest::Cancel holds around this call. So the
    // request cannot be deleted until Cancel has returned.
    race->transfer = std::thread([this] { NotifyFinished(kHttpStatusCancelled); });
    // With the lock in place this wait runs to its limit; without it, the request could be deleted
    // meanwhile and the flag below would be set.
    lmvtest::WaitUntil([race] { return race->deleted.load(); }, 300);
    race->deletedDuringCancel = race->deleted.load();
    return false;
  }

private:
  EndRace* race_;
};

class EndingFactory : public HttpFactory {
public:
  explicit EndingFactory(EndRace* race) : race_(race) {}
  std::unique_ptr<HttpRequest> CreateRequest(uint64_t taskId) override {
    return std::make_unique<EndingRequest>(taskId, race_);
  }

private:
  EndRace* race_;
};

TEST(HttpDownloadManagerEnd, RequestEndingAsItsManagerIsDestroyedIsNotDeletedDuringItsCancel) {
  EndRace race;
  std::shared_ptr<HttpDownloadManager> manager = HttpDownloadManager::Create();
  manager->SetFactory(std::make_unique<EndingFactory>(&race));
  manager->AddTask(manager->CreateRequest());
  // Drops the last reference: the destructor calls Cancel on this thread, and that starts the
  // transfer thread.
  manager.reset();
  ASSERT_TRUE(race.transfer.joinable());
  // The request deletes itself only after Cancel has returned, so its deletion is certain only
  // once the thread is joined.
  race.transfer.join();
  EXPECT_TRUE(race.deleted.load());
  EXPECT_FALSE(race.deletedDuringCancel.load());
}

TEST(HttpDownloadManagerDeathTest, TheFactoryIsSetOnTheThreadThatMadeTheManager) {
  if (!ostrellib::core::ThreadChecksEnabled()) {
    GTEST_SKIP() << "built without thread checks (NDEBUG without LMV_THREAD_CHECKS)";
  }
  // Runs the death test in a freshly started process, since forking one that has threads is
  // unreliable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScriptLog log;
  std::shared_ptr<HttpDownloadManager> manager = HttpDownloadManager::Create();
  EXPECT_DEATH(std::thread([&] { manager->SetFactory(std::make_unique<ScriptedFactory>(&log)); }).join(),
               "Thread check failed: .*HttpDownloadManager::SetFactory.* called on HttpDownloadManager from thread");
}

} // namespace
